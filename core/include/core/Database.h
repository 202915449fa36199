#pragma once
// A thin RAII layer over the SQLite C API for the company tables in
// db/Travesa.db. Values reach SQL only as bound parameters; identifiers that
// are built from data (a company key) go through quoteIdentifier().
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace travesa {

// A connection's prepared statements kept for reuse (Database.cpp).
struct StatementCache;

class DbError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The file is not a database or its contents are damaged (SQLite's
// SQLITE_CORRUPT or SQLITE_NOTADB): only a restored copy mends it.
class DbDamaged : public DbError {
public:
    using DbError::DbError;
};

// NULL, integer, double or UTF-8 text.
using DbValue = std::variant<std::monostate, int64_t, double, std::string>;

// "name" with inner double quotes doubled; safe for any text.
std::string quoteIdentifier(std::string_view name);

class Statement {
public:
    Statement(sqlite3* db, std::string_view sql);
    ~Statement();
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&& other) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Parameters are numbered from 1.
    Statement& bind(int index, const DbValue& value);
    Statement& bind(int index, std::string_view text);
    Statement& bind(int index, const char* text) { return bind(index, std::string_view(text)); }
    Statement& bind(int index, const std::string& text) { return bind(index, std::string_view(text)); }
    Statement& bind(int index, int64_t value);
    Statement& bind(int index, int value) { return bind(index, static_cast<int64_t>(value)); }
    Statement& bind(int index, double value);
    Statement& bindNull(int index);
    Statement& bindAll(std::initializer_list<DbValue> values);
    Statement& bindAll(const std::vector<DbValue>& values);
    // Binds a text to a named parameter (":name"); DbError when the
    // statement has no such parameter.
    Statement& bindName(std::string_view name, std::string_view text);

    // Runs to the next row; false when done. Throws DbError on failure.
    bool step();
    // Runs a statement that returns no rows.
    void run() { while (step()) {} }
    void reset();

    int columnCount() const;
    std::string columnName(int column) const;
    // Index of a column by name compared without letter case; -1 when absent.
    int columnIndex(std::string_view name) const;

    bool isNull(int column) const;
    std::string text(int column) const;     // "" for NULL
    int64_t integer(int column) const;      // 0 for NULL
    double real(int column) const;          // 0 for NULL
    DbValue value(int column) const;
    // A column of the current row by name, as text ("" for NULL); DbError
    // when the row has no such column.
    std::string textOf(std::string_view column) const;

private:
    friend class Database;
    Statement(sqlite3_stmt* stmt, sqlite3* db, std::weak_ptr<StatementCache> cache, std::string key);
    // Hands the statement back to its connection's cache, or finalizes it.
    void release() noexcept;

    sqlite3_stmt* stmt_ = nullptr;
    sqlite3* db_ = nullptr;
    std::weak_ptr<StatementCache> cache_;
    std::string key_;
};

enum class OpenMode {
    Create,   // a missing file is created
    Existing  // the file must exist
};

// Every connection writes ahead to a -wal file and syncs it on each commit
// (journal_mode=WAL, synchronous=FULL): one flush per durable commit. A copy
// of the file alone may miss committed rows; read it through SQLite.
class Database {
public:
    // Opens the database file (by default creating it when missing).
    explicit Database(const std::filesystem::path& file, OpenMode mode = OpenMode::Create);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    const std::filesystem::path& path() const { return path_; }

    // A statement for the text; one prepared earlier on this connection and
    // since released is reused, reset and with its bindings cleared.
    Statement prepare(std::string_view sql);
    // SQL text kept in the settings: exactly one statement that only reads
    // (nothing may follow it but blanks and comments). Throws DbError for
    // anything else, so stored text can never change the company's tables.
    Statement prepareReadOnly(std::string_view sql);
    // Runs one or more statements without parameters.
    void exec(std::string_view sql);
    // Runs one statement with bound parameters.
    void exec(std::string_view sql, std::initializer_list<DbValue> params);

    bool tableExists(std::string_view name);
    // Column names of a table in their order; empty when the table is missing.
    std::vector<std::string> columns(std::string_view table);
    int64_t lastInsertRowid() const;
    int changes() const;

    sqlite3* handle() const { return db_; }

private:
    std::filesystem::path path_;
    sqlite3* db_ = nullptr;
    std::shared_ptr<StatementCache> cache_;
};

// The whole database file as one consistent image, read through SQLite's
// backup API, so rows committed to a -wal are in it and a half-done
// transaction is not. Throws DbError when the file is no database.
std::string snapshotDatabase(const std::filesystem::path& file);

// Plays a -wal's committed rows into the database file (and rolls back a
// half-done transaction's journal) through SQLite; when it returns, no
// journal beside the file holds anything the file lacks. Throws DbError.
void foldJournals(const std::filesystem::path& file);

// A savepoint: rolled back when destroyed without commit(). Nests.
// `Immediate` outside any transaction takes the write lock at once (BEGIN
// IMMEDIATE), so a read followed by a write cannot lose a race to another
// writer; inside one it is a savepoint like the rest.
class Transaction {
public:
    enum Kind { Deferred, Immediate };
    explicit Transaction(Database& db, Kind kind = Deferred);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void commit();

private:
    Database& db_;
    std::string name_;  // empty: a BEGIN IMMEDIATE transaction
    bool done_ = false;
};

}  // namespace travesa
