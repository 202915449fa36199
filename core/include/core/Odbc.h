#pragma once
// The ERP link over unixODBC: a connection opened from a connection string,
// queries whose "$NAME$" placeholders become bound text parameters, results
// as rows of text, and the small in-memory tables that hold a loaded sale.
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace travesa {

class OdbcError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Values of the placeholders, by name without the dollar signs; names are
// compared without letter case.
using ErpParams = std::map<std::string, std::string>;

// SQL text with every placeholder "$NAME$" (and "'$NAME$'", which takes its
// quotes with it) replaced by "?", and the values to bind, in order. A
// placeholder inside another quoted literal is left as it stands (it is
// never spliced). Throws std::invalid_argument for a placeholder that has no
// value.
struct ErpSql {
    std::string sql;
    std::vector<std::string> values;
};
ErpSql bindErpPlaceholders(std::string_view sqlText, const ErpParams& params);

// A result: column names, their ODBC SQL types (SQL_INTEGER, SQL_TYPE_DATE
// ...) and rows of UTF-8 text (nullopt for NULL). Text that is not valid
// UTF-8 is read as windows-1252, the code page of older ERP databases.
struct OdbcResult {
    std::vector<std::string> columns;
    std::vector<int> types;
    std::vector<std::vector<std::optional<std::string>>> rows;

    int columnIndex(std::string_view name) const;  // without letter case; -1
    // Whether a column holds dates (with or without a time) or numbers.
    bool isDateColumn(size_t column) const;
    bool isNumericColumn(size_t column) const;
    bool empty() const { return rows.empty(); }
    // The value of a named column of a row, "" for NULL or a missing column.
    std::string value(size_t row, std::string_view column) const;
};

class OdbcConnection {
public:
    OdbcConnection();
    ~OdbcConnection();
    OdbcConnection(const OdbcConnection&) = delete;
    OdbcConnection& operator=(const OdbcConnection&) = delete;

    // The connection string used by open(); set by the settings and the
    // invoicing forms.
    std::string connectionString;
    // Login and query time-out in seconds (0: none).
    int timeoutSeconds = 30;

    // Connects with connectionString (no prompt). Throws OdbcError.
    void open();
    void close();
    bool isOpen() const;

    // Runs SQL with text parameters bound in order. Throws OdbcError.
    OdbcResult execute(std::string_view sql, const std::vector<std::string>& values = {});
    // Runs SQL text with "$NAME$" placeholders bound from `params`.
    OdbcResult query(std::string_view sqlText, const ErpParams& params = {});

private:
    struct Handles;
    std::unique_ptr<Handles> h_;
};

// A query holder of the data module: the connection text of its database,
// the SQL text set before each use, and the rows of its last run.
struct ErpQuery {
    std::string database;  // connection string
    std::string sql;
    OdbcResult result;

    // Connects, runs `sql` with the placeholders bound, keeps the rows and
    // disconnects. Throws OdbcError or std::invalid_argument.
    const OdbcResult& open(const ErpParams& params = {});
    void close() { result = {}; }
};

// An in-memory table of text values with named fields. A field with a width
// keeps at most that many characters (a longer value is cut, as the sale
// lines' unit field asks).
class MemDataset {
public:
    struct Field {
        std::string name;
        int width = 0;  // 0: any length
    };
    explicit MemDataset(std::vector<Field> fields) : fields_(std::move(fields)) {}

    const std::vector<Field>& fields() const { return fields_; }
    int fieldIndex(std::string_view name) const;  // without letter case; -1

    size_t append();  // a new empty row; returns its index
    // Throws std::out_of_range for a field the table does not have.
    void set(size_t row, std::string_view field, std::string value);
    const std::string& get(size_t row, std::string_view field) const;
    size_t rowCount() const { return rows_.size(); }
    const std::vector<std::string>& row(size_t i) const { return rows_.at(i); }
    void clear() { rows_.clear(); }

private:
    std::vector<Field> fields_;
    std::vector<std::vector<std::string>> rows_;
};

}  // namespace travesa
