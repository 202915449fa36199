#include <sqlite3.h>

#include <climits>
#include <cstring>
#include <string>
#include <system_error>

#include "Database.h"

namespace fs = std::filesystem;

namespace kestrom {

namespace {

// Letter case folded for lookups: ASCII and the Latin-1 letters of Spanish
// names (Á É Í Ó Ú Ñ Ü ...), so "ñ" finds "Ñ" as "a" finds "A".
std::string foldCase(const void* data, int size) {
    const auto* p = static_cast<const unsigned char*>(data);
    std::string out(reinterpret_cast<const char*>(p), static_cast<size_t>(size));
    for (size_t i = 0; i < out.size(); ++i) {
        auto c = static_cast<unsigned char>(out[i]);
        if (c >= 'A' && c <= 'Z') {
            out[i] = static_cast<char>(c + 32);
        } else if (c == 0xC3 && i + 1 < out.size()) {
            auto d = static_cast<unsigned char>(out[i + 1]);
            if (d >= 0x80 && d <= 0x9E && d != 0x97) out[i + 1] = static_cast<char>(d + 0x20);
            ++i;
        }
    }
    return out;
}

int compareFolded(void*, int n1, const void* s1, int n2, const void* s2) {
    // SQLite gives no way to report a failure from a collation; on memory
    // exhaustion compare unfolded rather than let an exception escape.
    try {
        return foldCase(s1, n1).compare(foldCase(s2, n2));
    } catch (...) {
        int c = std::memcmp(s1, s2, static_cast<size_t>(n1 < n2 ? n1 : n2));
        return c != 0 ? c : n1 - n2;
    }
}

}  // namespace

fs::path storeFile(std::string_view appPath, const char* name) {
    if (appPath.empty()) throw StoreError("AppPath: no folder given");
    std::error_code ec;
    fs::path file = fs::absolute(fs::path(appPath), ec) / name;
    if (ec) throw StoreError("AppPath: the folder cannot be made absolute: " + ec.message());
    // The path itself is left out of these messages: it is the long part.
    const size_t length = file.native().size();
    if (length >= PATH_MAX)
        throw StoreError("AppPath: the path is too long (" + std::to_string(length) +
                         " bytes with the file name; the system takes at most " +
                         std::to_string(PATH_MAX - 1) + ")");
    for (const fs::path& part : file)
        if (part.native().size() > NAME_MAX)
            throw StoreError("AppPath: a folder name is longer than " + std::to_string(NAME_MAX) +
                             " bytes (" + std::to_string(part.native().size()) + ")");
    return file;
}

bool storeFileExists(const fs::path& file) {
    std::error_code ec;
    const bool exists = fs::exists(file, ec);
    if (ec && ec != std::errc::no_such_file_or_directory && ec != std::errc::not_a_directory)
        throw StoreError(file.string() + ": " + ec.message());
    return exists;
}

void addFoldCollation(Database& db) {
    if (sqlite3_create_collation_v2(db.handle(), "FOLD", SQLITE_UTF8, nullptr, compareFolded, nullptr) !=
        SQLITE_OK)
        throw StoreError(db.path().filename().string() + ": collation: " + sqlite3_errmsg(db.handle()));
}

bool hasTable(Database& db, const char* table) {
    Statement s = db.prepare("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE");
    s.bind(1, arg(table));
    return s.step();
}

}  // namespace kestrom
