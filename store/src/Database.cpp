/*
 * Opens SQLite connections for the store and turns their failures into StoreError exceptions. The
 * constructor opens a file, turns on extended result codes and a busy wait, and registers the FOLD
 * collation. prepare hands out Statement objects that bind named parameters, step through rows and
 * read text columns by name. storeFile and storeFileExists build and probe a path; file-system
 * errors come back as nullopt or false rather than as exceptions.
 */
#include "Database.h"

#include <cstring>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

namespace kestrom {

namespace {

// Letter case folded for lookups: ASCII and the Latin-1 letters of Spanish
// names (Á É Í Ó Ú Ñ Ü ...), so "ñ" finds "Ñ" as "a" finds "A".
std::string foldCase(const void* data, int size) {
    const auto* p = static_cast<const unsigned char*>(data);
    // The copy keeps the byte length, so folding changes byte values but never offsets or sizes.
    std::string out(reinterpret_cast<const char*>(p), static_cast<size_t>(size));
    for (size_t i = 0; i < out.size(); ++i) {
        auto c = static_cast<unsigned char>(out[i]);
        // ASCII upper case moves down by 32, e.g. 'A' (65) becomes 'a' (97).
        if (c >= 'A' && c <= 'Z') {
            out[i] = static_cast<char>(c + 32);
        } else if (c == 0xC3 && i + 1 < out.size()) {
            auto d = static_cast<unsigned char>(out[i + 1]);
            // Continuation bytes 0x80 to 0x9E, except 0x97, move up by 0x20, e.g. the pair 0xC3
            // 0x89 becomes 0xC3 0xA9; the lead byte stays unchanged.
            if (d >= 0x80 && d <= 0x9E && d != 0x97) out[i + 1] = static_cast<char>(d + 0x20);
            // Skips the continuation byte so it is not examined again on its own.
            ++i;
        }
    }
    return out;
}

int compareFolded(void*, int n1, const void* s1, int n2, const void* s2) {
    // SQLite gives no way to report a failure from a collation; on memory
    // exhaustion compare unfolded rather than let an exception escape.
    try {
        // Ordering is plain byte order of the folded copies, so texts that fold to the same bytes
        // compare equal.
        return foldCase(s1, n1).compare(foldCase(s2, n2));
    } catch (...) {
        // Unfolded fallback: compare the shorter length, then the lengths. For example, "ab"
        // against "abc" gets 0 from memcmp and returns 2 - 3 = -1.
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

Database::Database(const fs::path& file, OpenMode mode) : name_(file.filename().string()) {
    // With NOMUTEX SQLite does no locking of its own, so one Database must not be used from two
    // threads at once.
    int flags = SQLITE_OPEN_NOMUTEX;
    switch (mode) {
        // Existing never creates a file: a missing path fails to open and throws.
        case OpenMode::Existing: flags |= SQLITE_OPEN_READWRITE; break;
        case OpenMode::Create: flags |= SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE; break;
    }
    int rc = sqlite3_open_v2(file.c_str(), &db_, flags, nullptr);
    if (rc != SQLITE_OK) {
        // The reason is read from the handle, which SQLite may return even on failure, before that
        // handle is closed.
        std::string why = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
        sqlite3_close_v2(db_);
        db_ = nullptr;
        throw StoreError(file.string() + ": " + why);
    }
    sqlite3_extended_result_codes(db_, 1);
    // Another program may be writing the same file; wait for it a little.
    sqlite3_busy_timeout(db_, 5000);
    // FOLD exists only on connections opened here, so any SQL using COLLATE FOLD needs such a
    // connection.
    if (sqlite3_create_collation_v2(db_, "FOLD", SQLITE_UTF8, nullptr, compareFolded, nullptr) != SQLITE_OK)
        fail("collation");
}

Database::~Database() { sqlite3_close_v2(db_); }

// Always throws, e.g. "store.db: step: <SQLite reason>" when what is "step".
void Database::fail(std::string_view what) const {
    throw StoreError(name_ + ": " + std::string(what) + ": " + sqlite3_errmsg(db_));
}

void Database::exec(const char* sql) {
    char* err = nullptr;
    // sqlite3_exec runs each statement in sql in turn; the error text it allocates is copied
    // before sqlite3_free.
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        std::string why = err ? err : sqlite3_errmsg(db_);
        sqlite3_free(err);
        throw StoreError(name_ + ": " + why);
    }
}

Statement Database::prepare(std::string_view sql) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &stmt, nullptr) != SQLITE_OK)
        fail("prepare");
    return Statement(*this, stmt);
}

bool Database::hasTable(const char* table) {
    // NOCASE on the name means "Cliente" finds a table named cliente.
    Statement s = prepare("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = :name COLLATE NOCASE");
    s.bind(":name", table);
    return s.step();
}

void Statement::bind(const char* name, std::string_view value) {
    // Names carry their prefix, e.g. ":uuid"; index 0 means the statement has no such parameter.
    int index = sqlite3_bind_parameter_index(stmt_, name);
    if (index == 0) throw StoreError(std::string("no parameter ") + name);
    // A null data pointer would bind SQL NULL; texts are never NULL here.
    const char* data = value.data() ? value.data() : "";
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so value may go out of scope right after the
    // call.
    if (sqlite3_bind_text64(stmt_, index, data, value.size(), SQLITE_TRANSIENT, SQLITE_UTF8) != SQLITE_OK)
        owner_->fail("bind");
}

bool Statement::step() {
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    // Any code other than ROW or DONE throws here, so callers can loop while step() is true.
    owner_->fail("step");
}

std::string_view Statement::text(const char* column) {
    int n = sqlite3_column_count(stmt_);
    for (int i = 0; i < n; ++i) {
        // Columns are matched by name on every call, without letter case, by a linear scan.
        if (sqlite3_stricmp(sqlite3_column_name(stmt_, i), column) == 0) {
            // The view points into SQLite's memory and is valid only until the statement is
            // stepped, reset or finalized.
            const unsigned char* t = sqlite3_column_text(stmt_, i);
            if (!t) {
                // A null pointer for a non-NULL value means the conversion failed; a SQL NULL
                // reads as an empty view.
                if (sqlite3_column_type(stmt_, i) != SQLITE_NULL) owner_->fail("read");
                return {};
            }
            // Bytes are asked after sqlite3_column_text, so they count the text form of the value.
            return {reinterpret_cast<const char*>(t), static_cast<size_t>(sqlite3_column_bytes(stmt_, i))};
        }
    }
    throw StoreError(std::string("no column ") + column);
}

}  // namespace kestrom
