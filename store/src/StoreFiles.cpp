#include <sqlite3.h>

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

std::optional<fs::path> storeFile(std::string_view appPath, const char* name) {
    if (appPath.empty()) return std::nullopt;
    std::error_code ec;
    fs::path folder = fs::absolute(fs::path(appPath), ec);
    if (ec) return std::nullopt;
    return folder / name;
}

bool storeFileExists(const fs::path& file) {
    std::error_code ec;
    return fs::exists(file, ec);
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
