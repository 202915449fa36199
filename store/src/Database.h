#pragma once
// A thin layer over the SQLite C API for the store: one connection per
// operation, prepared statements with bound values only, and failures raised
// as StoreError carrying SQLite's own reason.
#include <sqlite3.h>

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace kestrom {

class StoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The text of a C argument; NULL reads as empty (and is bound as an empty
// text, never as SQL NULL).
inline std::string_view arg(const char* s) { return s ? std::string_view(s) : std::string_view("", 0); }

// The database file `name` inside `appPath`, made absolute so no path is
// ever read as an SQLite URI. nullopt when no folder is given.
std::optional<std::filesystem::path> storeFile(std::string_view appPath, const char* name);

bool storeFileExists(const std::filesystem::path& file);

enum class OpenMode {
    // The file must exist. Reads open it for writing too, so a journal left
    // by an interrupted write can be rolled back; a file that may not be
    // written is opened read-only.
    Existing,
    // A missing file is created.
    Create
};

class Statement;

class Database {
public:
    Database(const std::filesystem::path& file, OpenMode mode);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    void exec(const char* sql);
    Statement prepare(std::string_view sql);
    bool hasTable(const char* table);
    sqlite3_int64 lastInsertId() const { return sqlite3_last_insert_rowid(db_); }
    [[noreturn]] void fail(std::string_view what) const;

private:
    sqlite3* db_ = nullptr;
    std::string name_;  // the file name, for messages
};

class Statement {
public:
    Statement(const Database& owner, sqlite3_stmt* stmt) : owner_(&owner), stmt_(stmt) {}
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(Statement&& other) noexcept : owner_(other.owner_), stmt_(other.stmt_) { other.stmt_ = nullptr; }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Binds a text to the named parameter (":name"); the text is copied.
    void bind(const char* name, std::string_view value);
    // true while a row is available.
    bool step();
    // Column of the current row by name, as text ("" for NULL).
    std::string_view text(const char* column);

private:
    const Database* owner_;
    sqlite3_stmt* stmt_;
};

// BEGIN IMMEDIATE on creation; rolled back unless committed.
class Transaction {
public:
    explicit Transaction(Database& db) : db_(db) { db_.exec("BEGIN IMMEDIATE"); }
    ~Transaction() {
        if (!done_) rollbackQuietly();
    }
    void commit() {
        db_.exec("COMMIT");
        done_ = true;
    }

private:
    void rollbackQuietly() noexcept {
        try {
            db_.exec("ROLLBACK");
        } catch (...) {
        }
    }
    Database& db_;
    bool done_ = false;
};

}  // namespace kestrom
