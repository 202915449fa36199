#include "core/Database.h"

#include <sqlite3.h>

#include <atomic>
#include <cctype>
#include <mutex>
#include <unordered_map>

#include "core/Encoding.h"

namespace travesa {

namespace {
// A damaged file is told apart from every other failure: the person must
// restore it, not set the company up again.
[[noreturn]] void raise(int rc, std::string msg) {
    const int primary = rc & 0xff;
    if (primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB) throw DbDamaged(msg);
    throw DbError(msg);
}

[[noreturn]] void fail(sqlite3* db, std::string_view what) {
    std::string msg(what);
    if (db) {
        msg += ": ";
        msg += sqlite3_errmsg(db);
    }
    raise(db ? sqlite3_errcode(db) : SQLITE_ERROR, std::move(msg));
}

}  // namespace

// Statements released by their users, by SQL text. Bounded: a text built
// from data (a month's table name) must not grow it without end.
struct StatementCache {
    static constexpr size_t kMaxIdle = 64;
    std::mutex mutex;
    std::unordered_multimap<std::string, sqlite3_stmt*> idle;

    ~StatementCache() {
        for (auto& entry : idle) sqlite3_finalize(entry.second);
    }
    sqlite3_stmt* take(const std::string& key) {
        std::lock_guard<std::mutex> hold(mutex);
        auto it = idle.find(key);
        if (it == idle.end()) return nullptr;
        sqlite3_stmt* s = it->second;
        idle.erase(it);
        return s;
    }
    void give(std::string key, sqlite3_stmt* s) {
        sqlite3_reset(s);
        sqlite3_clear_bindings(s);
        std::lock_guard<std::mutex> hold(mutex);
        if (idle.size() >= kMaxIdle) {
            auto victim = idle.begin();
            sqlite3_finalize(victim->second);
            idle.erase(victim);
        }
        idle.emplace(std::move(key), s);
    }
};

std::string quoteIdentifier(std::string_view name) {
    std::string out;
    out.reserve(name.size() + 2);
    out += '"';
    for (char c : name) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
    return out;
}

// ---- Statement ----

Statement::Statement(sqlite3* db, std::string_view sql) : db_(db) {
    const char* tail = nullptr;
    if (sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &stmt_, &tail) != SQLITE_OK)
        fail(db, "SQL no válido");
    if (!stmt_) throw DbError("SQL vacío");
}

Statement::Statement(sqlite3_stmt* stmt, sqlite3* db, std::weak_ptr<StatementCache> cache, std::string key)
    : stmt_(stmt), db_(db), cache_(std::move(cache)), key_(std::move(key)) {}

void Statement::release() noexcept {
    if (!stmt_) return;
    sqlite3_stmt* s = stmt_;
    stmt_ = nullptr;
    if (auto cache = cache_.lock()) {
        try {
            cache->give(std::move(key_), s);
            return;
        } catch (...) {
        }
    }
    sqlite3_finalize(s);
}

Statement::~Statement() { release(); }

Statement::Statement(Statement&& other) noexcept
    : stmt_(other.stmt_), db_(other.db_), cache_(std::move(other.cache_)), key_(std::move(other.key_)) {
    other.stmt_ = nullptr;
}

Statement& Statement::operator=(Statement&& other) noexcept {
    if (this != &other) {
        release();
        stmt_ = other.stmt_;
        db_ = other.db_;
        cache_ = std::move(other.cache_);
        key_ = std::move(other.key_);
        other.stmt_ = nullptr;
    }
    return *this;
}

Statement& Statement::bind(int index, const DbValue& value) {
    std::visit(
        [&](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::monostate>) bindNull(index);
            else if constexpr (std::is_same_v<T, std::string>) bind(index, std::string_view(v));
            else bind(index, v);
        },
        value);
    return *this;
}

Statement& Statement::bind(int index, std::string_view text) {
    // An empty view may carry no data pointer, which SQLite would bind as
    // NULL; a text is always bound as a text.
    const char* data = text.data() ? text.data() : "";
    if (sqlite3_bind_text64(stmt_, index, data, text.size(), SQLITE_TRANSIENT, SQLITE_UTF8) != SQLITE_OK)
        fail(db_, "No se pudo asignar un parámetro");
    return *this;
}

Statement& Statement::bind(int index, int64_t value) {
    if (sqlite3_bind_int64(stmt_, index, value) != SQLITE_OK)
        fail(db_, "No se pudo asignar un parámetro");
    return *this;
}

Statement& Statement::bind(int index, double value) {
    if (sqlite3_bind_double(stmt_, index, value) != SQLITE_OK)
        fail(db_, "No se pudo asignar un parámetro");
    return *this;
}

Statement& Statement::bindNull(int index) {
    if (sqlite3_bind_null(stmt_, index) != SQLITE_OK) fail(db_, "No se pudo asignar un parámetro");
    return *this;
}

Statement& Statement::bindAll(std::initializer_list<DbValue> values) {
    int i = 1;
    for (const auto& v : values) bind(i++, v);
    return *this;
}

Statement& Statement::bindAll(const std::vector<DbValue>& values) {
    int i = 1;
    for (const auto& v : values) bind(i++, v);
    return *this;
}

bool Statement::step() {
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    std::string msg = sqlite3_errmsg(db_);
    sqlite3_reset(stmt_);
    raise(rc, "Error de base de datos: " + msg);
}

void Statement::reset() {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
}

int Statement::columnCount() const { return sqlite3_column_count(stmt_); }

std::string Statement::columnName(int column) const {
    const char* n = sqlite3_column_name(stmt_, column);
    return n ? n : "";
}

int Statement::columnIndex(std::string_view name) const {
    for (int i = 0, n = columnCount(); i < n; ++i)
        if (iequals(columnName(i), name)) return i;
    return -1;
}

std::string Statement::textOf(std::string_view column) const {
    int i = columnIndex(column);
    if (i < 0) throw DbError("No existe la columna " + std::string(column));
    return text(i);
}

Statement& Statement::bindName(std::string_view name, std::string_view text) {
    const std::string n(name);
    int index = sqlite3_bind_parameter_index(stmt_, n.c_str());
    if (index == 0) throw DbError("No existe el parámetro " + n);
    return bind(index, text);
}

bool Statement::isNull(int column) const {
    return sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}

std::string Statement::text(int column) const {
    const unsigned char* t = sqlite3_column_text(stmt_, column);
    if (!t) return {};
    return std::string(reinterpret_cast<const char*>(t),
                       static_cast<size_t>(sqlite3_column_bytes(stmt_, column)));
}

int64_t Statement::integer(int column) const { return sqlite3_column_int64(stmt_, column); }

double Statement::real(int column) const { return sqlite3_column_double(stmt_, column); }

DbValue Statement::value(int column) const {
    switch (sqlite3_column_type(stmt_, column)) {
        case SQLITE_NULL: return std::monostate{};
        case SQLITE_INTEGER: return integer(column);
        case SQLITE_FLOAT: return real(column);
        default: return text(column);
    }
}

// ---- Database ----

Database::Database(const std::filesystem::path& file, OpenMode mode) : path_(file) {
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX;
    if (mode == OpenMode::Create) flags |= SQLITE_OPEN_CREATE;
    int rc = sqlite3_open_v2(file.c_str(), &db_, flags, nullptr);
    if (rc != SQLITE_OK) {
        std::string msg = db_ ? sqlite3_errmsg(db_) : "sin memoria";
        if (db_) sqlite3_close(db_);
        db_ = nullptr;
        raise(rc, "No se pudo abrir la base de datos " + file.string() + ": " + msg);
    }
    // The wizard and the main program may touch the file at the same time.
    sqlite3_busy_timeout(db_, 5000);
    sqlite3_extended_result_codes(db_, 1);
    // A commit appends to the -wal and syncs it once, instead of the several
    // flushes of a rollback journal, and stays as durable. The mode is kept
    // in the file; a file that cannot take it (read-only, damaged) keeps
    // its journal and shows its fault at the first statement, as before.
    sqlite3_exec(db_, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    sqlite3_exec(db_, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
    cache_ = std::make_shared<StatementCache>();
}

Database::~Database() {
    cache_.reset();  // idle statements finalized before the connection closes
    if (db_) sqlite3_close_v2(db_);
}

namespace {

// Lets a statement read tables and call functions, nothing else (no
// ATTACH, PRAGMA or writes, which sqlite3_stmt_readonly alone lets through).
int onlyReads(void*, int action, const char*, const char*, const char*, const char*) {
    switch (action) {
    case SQLITE_SELECT:
    case SQLITE_READ:
    case SQLITE_FUNCTION:
    case SQLITE_RECURSIVE:
        return SQLITE_OK;
    default:
        return SQLITE_DENY;
    }
}

}  // namespace

Statement Database::prepareReadOnly(std::string_view sql) {
    // The text after the first statement must prepare to nothing.
    sqlite3_stmt* first = nullptr;
    const char* tail = nullptr;
    sqlite3_set_authorizer(db_, onlyReads, nullptr);
    const int prepared = sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &first, &tail);
    sqlite3_set_authorizer(db_, nullptr, nullptr);
    if (prepared != SQLITE_OK) fail(db_, "SQL no válido");
    if (!first) throw DbError("SQL vacío");
    const bool readOnly = sqlite3_stmt_readonly(first) != 0;
    sqlite3_finalize(first);
    if (!readOnly) throw DbError("La consulta no es de solo lectura");
    std::string_view rest = sql.substr(static_cast<size_t>(tail - sql.data()));
    sqlite3_stmt* next = nullptr;
    int rc = sqlite3_prepare_v2(db_, rest.data(), static_cast<int>(rest.size()), &next, nullptr);
    if (next) sqlite3_finalize(next);
    if (rc != SQLITE_OK || next) throw DbError("La consulta tiene más de una sentencia");
    return prepare(sql);
}

Statement Database::prepare(std::string_view sql) {
    std::string key(sql);
    if (sqlite3_stmt* idle = cache_->take(key)) return Statement(idle, db_, cache_, std::move(key));
    Statement fresh(db_, sql);
    fresh.cache_ = cache_;
    fresh.key_ = std::move(key);
    return fresh;
}

void Database::exec(std::string_view sql) {
    std::string s(sql);
    char* err = nullptr;
    if (const int rc = sqlite3_exec(db_, s.c_str(), nullptr, nullptr, &err); rc != SQLITE_OK) {
        std::string msg = err ? err : sqlite3_errmsg(db_);
        sqlite3_free(err);
        raise(rc, "Error de base de datos: " + msg);
    }
}

void Database::exec(std::string_view sql, std::initializer_list<DbValue> params) {
    Statement st = prepare(sql);
    st.bindAll(params);
    st.run();
}

bool Database::tableExists(std::string_view name) {
    Statement st = prepare("SELECT 1 FROM sqlite_master WHERE type='table' AND name=?");
    st.bind(1, name);
    return st.step();
}

std::vector<std::string> Database::columns(std::string_view table) {
    std::vector<std::string> out;
    Statement st = prepare("SELECT name FROM pragma_table_info(?) ORDER BY cid");
    st.bind(1, table);
    while (st.step()) out.push_back(st.text(0));
    return out;
}

int64_t Database::lastInsertRowid() const { return sqlite3_last_insert_rowid(db_); }

int Database::changes() const { return sqlite3_changes(db_); }

// ---- whole files ----

namespace {

// A connection that opens an existing file as it is: no mode is changed.
struct RawConnection {
    sqlite3* db = nullptr;
    explicit RawConnection(const std::filesystem::path& file) {
        if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
            std::string msg = db ? sqlite3_errmsg(db) : "sin memoria";
            sqlite3_close(db);
            throw DbError("No se pudo abrir la base de datos " + file.string() + ": " + msg);
        }
        sqlite3_busy_timeout(db, 5000);
        // SQLite removes a -wal when its last connection closes, even one it
        // could not play into a damaged file: this one keeps it.
        int keep = 1;
        sqlite3_file_control(db, "main", SQLITE_FCNTL_PERSIST_WAL, &keep);
    }
    ~RawConnection() { sqlite3_close_v2(db); }
    void run(const char* sql, const std::filesystem::path& file) {
        if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
            throw DbError("No se pudo leer la base de datos " + file.string() + ": " + sqlite3_errmsg(db));
    }
    int64_t integer(const char* sql, const std::filesystem::path& file) {
        sqlite3_stmt* st = nullptr;
        int64_t out = 0;
        if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
            out = sqlite3_column_int64(st, 0);
        int rc = sqlite3_finalize(st);
        if (rc != SQLITE_OK)
            throw DbError("No se pudo leer la base de datos " + file.string() + ": " + sqlite3_errmsg(db));
        return out;
    }
};

}  // namespace

std::string snapshotDatabase(const std::filesystem::path& file) {
    RawConnection src(file);
    // Reading the schema replays a -wal or rolls back a half-done journal.
    src.run("SELECT count(*) FROM sqlite_master", file);
    const int64_t pageSize = src.integer("PRAGMA page_size", file);

    sqlite3* mem = nullptr;
    if (sqlite3_open(":memory:", &mem) != SQLITE_OK) {
        sqlite3_close(mem);
        throw DbError("sin memoria");
    }
    std::unique_ptr<sqlite3, int (*)(sqlite3*)> hold(mem, sqlite3_close);
    // An in-memory copy takes only the source's page size.
    const std::string setSize = "PRAGMA page_size=" + std::to_string(pageSize);
    sqlite3_exec(mem, setSize.c_str(), nullptr, nullptr, nullptr);
    sqlite3_backup* b = sqlite3_backup_init(mem, "main", src.db, "main");
    if (!b) throw DbError("No se pudo copiar la base de datos " + file.string() + ": " + sqlite3_errmsg(mem));
    const int stepped = sqlite3_backup_step(b, -1);
    const int finished = sqlite3_backup_finish(b);
    if (stepped != SQLITE_DONE || finished != SQLITE_OK)
        throw DbError("No se pudo copiar la base de datos " + file.string() + ": " + sqlite3_errstr(stepped));

    sqlite3_int64 size = 0;
    unsigned char* bytes = sqlite3_serialize(mem, "main", &size, 0);
    if (!bytes) throw DbError("No se pudo copiar la base de datos " + file.string() + ": sin memoria");
    std::string out(reinterpret_cast<const char*>(bytes), static_cast<size_t>(size));
    sqlite3_free(bytes);
    return out;
}

void foldJournals(const std::filesystem::path& file) {
    RawConnection db(file);
    db.run("SELECT count(*) FROM sqlite_master", file);
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db.db, "PRAGMA wal_checkpoint(TRUNCATE)", -1, &st, nullptr) != SQLITE_OK)
        throw DbError("No se pudo leer la base de datos " + file.string() + ": " + sqlite3_errmsg(db.db));
    bool busy = true;
    if (sqlite3_step(st) == SQLITE_ROW) busy = sqlite3_column_int(st, 0) != 0;
    sqlite3_finalize(st);
    if (busy) throw DbError("La base de datos " + file.string() + " está en uso");
}

// ---- Transaction ----

Transaction::Transaction(Database& db, Kind kind) : db_(db) {
    if (kind == Immediate && sqlite3_get_autocommit(db_.handle())) {
        db_.prepare("BEGIN IMMEDIATE").run();
        return;
    }
    static std::atomic<unsigned> counter{0};
    name_ = "sp" + std::to_string(++counter);
    db_.exec("SAVEPOINT " + name_);
}

Transaction::~Transaction() {
    if (done_) return;
    try {
        if (name_.empty()) {
            db_.prepare("ROLLBACK").run();
            return;
        }
        db_.exec("ROLLBACK TO " + name_);
        db_.exec("RELEASE " + name_);
    } catch (...) {
        // Nothing more can be done in a destructor; the outer transaction
        // (or the connection's close) discards the work.
    }
}

void Transaction::commit() {
    if (name_.empty()) db_.prepare("COMMIT").run();
    else db_.exec("RELEASE " + name_);
    done_ = true;
}

}  // namespace travesa
