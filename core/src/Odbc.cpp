/*
 * Runs SQL templates against an ODBC data source and holds results as text. bindErpPlaceholders
 * turns each $NAME$ or '$NAME$' into a ? marker and collects the matching values in order.
 * OdbcConnection::execute prepares that SQL, binds each value as VARCHAR input and fetches every
 * row as character data, keeping NULL apart from empty text. OdbcConnection allocates its
 * environment and connection handles on first open and reuses them, while ErpQuery::open builds a
 * throw-away connection per call. MemDataset is an in-memory table of string fields that cuts
 * values to a character width.
 */
#include "core/Odbc.h"

#include <sql.h>
#include <sqlext.h>

#include <cctype>

#include "core/Encoding.h"

namespace travesa {

namespace {

bool isNameChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// Length of a placeholder "$NAME$" starting at `pos`, or 0.
size_t placeholderAt(std::string_view s, size_t pos) {
    // Names are letters, digits and '_' between two '$'. "$ID$" at pos gives 5, while "$$" and an
    // unclosed "$ID" give 0.
    if (pos >= s.size() || s[pos] != '$') return 0;
    size_t i = pos + 1;
    while (i < s.size() && isNameChar(s[i])) ++i;
    if (i == pos + 1 || i >= s.size() || s[i] != '$') return 0;
    return i - pos + 1;
}

const std::string& valueOf(const ErpParams& params, std::string_view name) {
    // Names match without letter case and the first match wins; a missing value throws instead of
    // binding nothing.
    for (const auto& [k, v] : params)
        if (iequals(k, name)) return v;
    throw std::invalid_argument("Falta el valor del parámetro $" + std::string(name) + "$");
}

std::string diagnostics(SQLSMALLINT type, SQLHANDLE handle) {
    std::string out;
    SQLCHAR state[6], text[1024];
    SQLINTEGER native = 0;
    SQLSMALLINT len = 0;
    // Records count from 1; the loop stops at the first call not returning SQL_SUCCESS and joins
    // each record as state: text with '; '.
    for (SQLSMALLINT i = 1;
         SQLGetDiagRec(type, handle, i, state, &native, text, sizeof text, &len) == SQL_SUCCESS;
         ++i) {
        if (!out.empty()) out += "; ";
        out += reinterpret_cast<char*>(state);
        out += ": ";
        out += reinterpret_cast<char*>(text);
    }
    return out;
}

bool ok(SQLRETURN rc) { return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO; }

[[noreturn]] void fail(std::string_view what, SQLSMALLINT type, SQLHANDLE handle) {
    std::string msg(what);
    if (handle) {
        std::string d = diagnostics(type, handle);
        if (!d.empty()) msg += ": " + d;
    }
    throw OdbcError(msg);
}

// Frees a statement handle on every path.
struct StmtGuard {
    SQLHSTMT h = SQL_NULL_HSTMT;
    ~StmtGuard() {
        if (h) SQLFreeHandle(SQL_HANDLE_STMT, h);
    }
};

}  // namespace

ErpSql bindErpPlaceholders(std::string_view s, const ErpParams& params) {
    ErpSql out;
    size_t i = 0;
    // WHERE a='$ID$' AND b=$N$ with ID=7 and N=3 gives WHERE a=? AND b=? with values 7 and 3. The
    // quotes go because a bound parameter is already a string.
    while (i < s.size()) {
        char c = s[i];
        if (c == '\'') {
            // "'$NAME$'" is one placeholder, quotes included.
            size_t n = placeholderAt(s, i + 1);
            // For '$ID$', n is 4, the name is the 2 characters from i+2, and i moves past all 6
            // characters, quotes included.
            if (n && i + 1 + n < s.size() && s[i + 1 + n] == '\'') {
                out.values.push_back(valueOf(params, s.substr(i + 2, n - 2)));
                out.sql += '?';
                i += n + 2;
                continue;
            }
            // Any other literal is copied as it stands ('' is a quote inside).
            size_t j = i + 1;
            // A doubled quote is skipped as one character, so $X$ inside 'it''s $X$' is copied,
            // not bound; an unclosed literal runs to the end.
            for (;;) {
                if (j >= s.size()) break;
                if (s[j] == '\'') {
                    if (j + 1 < s.size() && s[j + 1] == '\'') {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            size_t end = j < s.size() ? j + 1 : s.size();
            out.sql.append(s.substr(i, end - i));
            i = end;
            continue;
        }
        // Quoted and bracketed identifiers are copied to their first closing mark, so a '$' in
        // them is never a placeholder.
        if (c == '"' || c == '[') {
            char close = c == '"' ? '"' : ']';
            size_t j = s.find(close, i + 1);
            size_t end = j == std::string_view::npos ? s.size() : j + 1;
            out.sql.append(s.substr(i, end - i));
            i = end;
            continue;
        }
        if (size_t n = placeholderAt(s, i)) {
            out.values.push_back(valueOf(params, s.substr(i + 1, n - 2)));
            out.sql += '?';
            i += n;
            continue;
        }
        out.sql += c;
        ++i;
    }
    return out;
}

int OdbcResult::columnIndex(std::string_view name) const {
    for (size_t i = 0; i < columns.size(); ++i)
        if (iequals(columns[i], name)) return static_cast<int>(i);
    return -1;
}

bool OdbcResult::isDateColumn(size_t column) const {
    if (column >= types.size()) return false;
    switch (types[column]) {
    case SQL_TYPE_DATE:
    case SQL_TYPE_TIMESTAMP:
    case SQL_DATE:
    case SQL_TIMESTAMP:
        return true;
    default:
        return false;
    }
}

bool OdbcResult::isNumericColumn(size_t column) const {
    if (column >= types.size()) return false;
    switch (types[column]) {
    case SQL_NUMERIC:
    case SQL_DECIMAL:
    case SQL_INTEGER:
    case SQL_SMALLINT:
    case SQL_FLOAT:
    case SQL_REAL:
    case SQL_DOUBLE:
    case SQL_BIGINT:
    case SQL_TINYINT:
        return true;
    default:
        return false;
    }
}

std::string OdbcResult::value(size_t row, std::string_view column) const {
    int c = columnIndex(column);
    // An unknown column or row gives empty text, as does NULL, so callers cannot tell these apart
    // here.
    if (c < 0 || row >= rows.size()) return {};
    const auto& v = rows[row][static_cast<size_t>(c)];
    return v ? *v : std::string();
}

struct OdbcConnection::Handles {
    SQLHENV env = SQL_NULL_HENV;
    SQLHDBC dbc = SQL_NULL_HDBC;
    bool connected = false;
};

OdbcConnection::OdbcConnection() : h_(std::make_unique<Handles>()) {}

// The connection is closed before its handle is freed, and that handle before the environment it
// came from.
OdbcConnection::~OdbcConnection() {
    close();
    if (h_->dbc) SQLFreeHandle(SQL_HANDLE_DBC, h_->dbc);
    if (h_->env) SQLFreeHandle(SQL_HANDLE_ENV, h_->env);
}

void OdbcConnection::open() {
    // Dropping any open connection first lets open reconnect with a changed connectionString while
    // keeping the handles.
    close();
    if (!h_->env) {
        if (!ok(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &h_->env)))
            throw OdbcError("No se pudo iniciar ODBC");
        SQLSetEnvAttr(h_->env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    }
    if (!h_->dbc && !ok(SQLAllocHandle(SQL_HANDLE_DBC, h_->env, &h_->dbc)))
        fail("No se pudo iniciar la conexión ODBC", SQL_HANDLE_ENV, h_->env);
    // A server that does not answer must not hold the program: drivers that
    // know no time-out ignore these.
    SQLSetConnectAttr(h_->dbc, SQL_ATTR_LOGIN_TIMEOUT,
                      reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(timeoutSeconds)), 0);
    SQLSetConnectAttr(h_->dbc, SQL_ATTR_CONNECTION_TIMEOUT,
                      reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(timeoutSeconds)), 0);
    SQLCHAR out[1024];
    SQLSMALLINT outLen = 0;
    // With SQL_DRIVER_NOPROMPT, the driver fails rather than showing a dialog; the completed
    // string in out is not used.
    SQLRETURN rc = SQLDriverConnect(
        h_->dbc, nullptr,
        reinterpret_cast<SQLCHAR*>(const_cast<char*>(connectionString.c_str())),
        static_cast<SQLSMALLINT>(connectionString.size()), out, sizeof out, &outLen,
        SQL_DRIVER_NOPROMPT);
    if (!ok(rc)) fail("No se pudo conectar con el origen de datos", SQL_HANDLE_DBC, h_->dbc);
    h_->connected = true;
}

void OdbcConnection::close() {
    if (h_->connected) {
        SQLDisconnect(h_->dbc);
        h_->connected = false;
    }
}

bool OdbcConnection::isOpen() const { return h_->connected; }

OdbcResult OdbcConnection::execute(std::string_view sql, const std::vector<std::string>& values) {
    if (!h_->connected) throw OdbcError("La conexión ODBC no está abierta");
    // StmtGuard frees the statement on return and on every throw from fail.
    StmtGuard st;
    if (!ok(SQLAllocHandle(SQL_HANDLE_STMT, h_->dbc, &st.h)))
        fail("No se pudo preparar la consulta", SQL_HANDLE_DBC, h_->dbc);
    SQLSetStmtAttr(st.h, SQL_ATTR_QUERY_TIMEOUT,
                   reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(timeoutSeconds)), 0);
    std::string text(sql);
    if (!ok(SQLPrepare(st.h, reinterpret_cast<SQLCHAR*>(text.data()),
                       static_cast<SQLINTEGER>(text.size()))))
        fail("Error en la consulta", SQL_HANDLE_STMT, st.h);

    // lengths is sized before binding and never resized, because the driver reads the addresses of
    // lengths[i] and each value's bytes only at SQLExecute.
    std::vector<SQLLEN> lengths(values.size());
    for (size_t i = 0; i < values.size(); ++i) {
        lengths[i] = static_cast<SQLLEN>(values[i].size());
        // An empty value is bound with column size 1 and length 0, so it goes as empty text, not
        // NULL.
        SQLULEN size = values[i].empty() ? 1 : values[i].size();
        if (!ok(SQLBindParameter(st.h, static_cast<SQLUSMALLINT>(i + 1), SQL_PARAM_INPUT,
                                 SQL_C_CHAR, SQL_VARCHAR, size, 0,
                                 const_cast<char*>(values[i].data()),
                                 static_cast<SQLLEN>(values[i].size()), &lengths[i])))
            fail("No se pudo asignar un parámetro", SQL_HANDLE_STMT, st.h);
    }
    SQLRETURN rc = SQLExecute(st.h);
    // SQL_NO_DATA is accepted, as ODBC 3 drivers return it for a searched update or delete that
    // touched no rows.
    if (!ok(rc) && rc != SQL_NO_DATA) fail("Error en la consulta", SQL_HANDLE_STMT, st.h);

    OdbcResult result;
    SQLSMALLINT cols = 0;
    SQLNumResultCols(st.h, &cols);
    for (SQLSMALLINT c = 1; c <= cols; ++c) {
        SQLCHAR name[256];
        SQLSMALLINT nameLen = 0, type = 0, digits = 0, nullable = 0;
        SQLULEN size = 0;
        SQLDescribeCol(st.h, c, name, sizeof name, &nameLen, &type, &size, &digits, &nullable);
        result.columns.emplace_back(reinterpret_cast<char*>(name));
        result.types.push_back(type);
    }
    if (cols == 0) return result;
    for (;;) {
        rc = SQLFetch(st.h);
        if (rc == SQL_NO_DATA) break;
        if (!ok(rc)) fail("Error al leer el resultado", SQL_HANDLE_STMT, st.h);
        std::vector<std::optional<std::string>> row;
        for (SQLSMALLINT c = 1; c <= cols; ++c) {
            std::string value;
            bool isNull = false;
            for (;;) {
                char buf[4096];
                SQLLEN ind = 0;
                // Each piece is NUL-terminated in a 4096-byte buffer, so a full piece carries 4095
                // characters. For a 10000-character value, ind reports 10000, then 5905, then
                // 1810, and the loop appends 4095, 4095 and 1810.
                rc = SQLGetData(st.h, c, SQL_C_CHAR, buf, sizeof buf, &ind);
                if (rc == SQL_NO_DATA) break;
                if (!ok(rc)) fail("Error al leer el resultado", SQL_HANDLE_STMT, st.h);
                if (ind == SQL_NULL_DATA) {
                    isNull = true;
                    break;
                }
                if (ind == SQL_NO_TOTAL || ind >= static_cast<SQLLEN>(sizeof buf)) {
                    value.append(buf, sizeof buf - 1);  // more follows
                    continue;
                }
                value.append(buf, static_cast<size_t>(ind));
                break;
            }
            // Text that is not valid UTF-8 goes through Win1252ToUtf8; NULL becomes nullopt.
            if (!isNull && !isValidUtf8(value)) value = Win1252ToUtf8(value);
            row.push_back(isNull ? std::nullopt : std::optional<std::string>(std::move(value)));
        }
        result.rows.push_back(std::move(row));
    }
    return result;
}

OdbcResult OdbcConnection::query(std::string_view sqlText, const ErpParams& params) {
    ErpSql bound = bindErpPlaceholders(sqlText, params);
    return execute(bound.sql, bound.values);
}

const OdbcResult& ErpQuery::open(const ErpParams& params) {
    // Uses database as the connection string. On a throw, conn's destructor disconnects; the
    // returned reference is result, replaced by the next call.
    ErpSql bound = bindErpPlaceholders(sql, params);
    OdbcConnection conn;
    conn.connectionString = database;
    conn.open();
    result = conn.execute(bound.sql, bound.values);
    conn.close();
    return result;
}

int MemDataset::fieldIndex(std::string_view name) const {
    for (size_t i = 0; i < fields_.size(); ++i)
        if (iequals(fields_[i].name, name)) return static_cast<int>(i);
    return -1;
}

size_t MemDataset::append() {
    // The new row holds one empty string per field.
    rows_.emplace_back(fields_.size());
    return rows_.size() - 1;
}

void MemDataset::set(size_t row, std::string_view field, std::string value) {
    int f = fieldIndex(field);
    if (f < 0) throw std::out_of_range("No existe el campo " + std::string(field));
    int width = fields_[static_cast<size_t>(f)].width;
    // A width of zero or less keeps the whole value.
    if (width > 0) {
        // Cut at a character boundary after `width` characters.
        size_t chars = 0, i = 0;
        for (; i < value.size(); ++i) {
            // Only lead bytes, not 10xxxxxx ones, count as characters. With width 3, "añob" is cut
            // at byte 4 to "año", keeping both bytes of ñ.
            if ((static_cast<unsigned char>(value[i]) & 0xC0) != 0x80) {
                if (chars == static_cast<size_t>(width)) break;
                ++chars;
            }
        }
        value.resize(i);
    }
    // rows_.at throws std::out_of_range for a row never appended.
    rows_.at(row)[static_cast<size_t>(f)] = std::move(value);
}

const std::string& MemDataset::get(size_t row, std::string_view field) const {
    int f = fieldIndex(field);
    if (f < 0) throw std::out_of_range("No existe el campo " + std::string(field));
    return rows_.at(row)[static_cast<size_t>(f)];
}

}  // namespace travesa
