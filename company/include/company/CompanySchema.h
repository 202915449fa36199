#pragma once
// The company tables: one declarative schema (name pattern, fields, types,
// widths, required flags) used by the data module when it opens a company
// and by the configuration wizard when it sets one up. All tables live in the
// one SQLite file db/Travesa.db; a per-company table name starts with the
// company key, a month table ends with the month and the four-digit year.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/Clock.h"
#include "core/Database.h"

namespace travesa {

enum class FieldType {
    String,         // text of at most `size` characters
    Integer,        // signed 32-bit
    Currency,       // double
    Date,           // text "yyyy-mm-dd"
    Logical,        // 0 or 1
    AutoIncrement,  // assigned by the table on insert
};

struct FieldDef {
    const char* name;
    FieldType type;
    int size;                     // characters, for String
    bool required;                // may not be NULL (nor "" for text) when posted
    bool wizardOptional = false;  // not required when the wizard creates the table
};

enum class TableScope { Shared, Company, CompanyMonth };

struct TableDef {
    const char* component;  // the data module's name for it ("Series", "CFD")
    const char* suffix;     // the name after the key ("dbseries", "cfd")
    TableScope scope;
    std::span<const FieldDef> fields;

    const FieldDef* field(std::string_view name) const;  // without letter case
};

// Which program creates a missing table; the wizard's definitions require
// fewer fields of the office tables, and whichever program runs first fixes
// the table's definition.
enum class Creator { MainProgram, Wizard };

// Width of the protected seal-key password of the office table: wider than
// the 75 characters of the plain password so the protected, Base64 form is
// never cut.
inline constexpr int kProtectedPasswordWidth = 255;
// Width of the user table's password verifier.
inline constexpr int kVerifierWidth = 255;

class CompanyKeyError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// A value that does not fit its field: too long, empty where required, or of
// the wrong kind. The message names the field and says what is wrong.
class FieldError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// ---- names ----

// The company key: the RFC with every "-" and every "&" written "_".
std::string companyKey(std::string_view rfc);
// The RFC shown for a key: every "_" written "-".
std::string rfcFromKey(std::string_view key);
// A key may become part of a table, file or folder name: 1 to 20 characters,
// each a letter A-Z/a-z, a digit, "_" or "Ñ"/"ñ".
bool isValidCompanyKey(std::string_view key);

// The tables the data module opens, in the order it opens them.
std::span<const TableDef> companyTables();
// The company list "dbempresas" (opened by the company chooser).
const TableDef& companyListTable();
// <key>ctr_pendientes: the issues a run started and did not end, each with
// its folio reservation (kept apart from companyTables(), whose order the
// data module binds).
const TableDef& pendingIssueTable();
// The TXT drop folder's table of issued sale ids "Facturaa" (company key,
// sale id); made when automatic invoicing is switched on, not by the data
// module.
const TableDef& facturaaTable();
// A table of the schema by component name or suffix (without letter case).
const TableDef* findTable(std::string_view componentOrSuffix);

// The table's name for a company and month; throws CompanyKeyError for a bad
// key and std::invalid_argument for a month outside 1..12 or a year outside
// 1..9999 (month and year are ignored by tables that have none).
std::string tableName(const TableDef& def, std::string_view key, int month = 0, int year = 0);

// db/Travesa.db in the program folder.
std::filesystem::path companyDatabasePath();
// What the person is told when that file is damaged or is not a database:
// setting the company up again would not mend it, a restored backup does.
std::string damagedDatabaseText();

// ---- creation ----

std::string createTableSql(const TableDef& def, std::string_view name,
                           Creator creator = Creator::MainProgram);

// Creates the table when it is missing (a month ledger gets its seed rows
// at once); an existing table is used as it stands. True when created.
bool ensureTable(Database& db, const TableDef& def, std::string_view key, int month, int year,
                 Creator creator = Creator::MainProgram);

// Every table of a company for the given month, in order, in one
// transaction: the user table follows its own rule (convertUserTable).
void ensureCompanyTables(Database& db, std::string_view key, int month, int year);

// The register, movements and ledger of any month.
void ensureMonthTables(Database& db, std::string_view key, int month, int year);

// The company list, created empty when missing.
void ensureCompanyList(Database& db);

// The user table: created when missing; a table of exactly seven fields
// (an earlier layout) is converted to the current one, carrying the columns
// of the same name; a row that does not fit is dropped. True when converted.
bool convertUserTable(Database& db);

struct LedgerSeed {
    const char* cuentas;
    const char* ctap;
    const char* descrip;
};
std::span<const LedgerSeed> ledgerSeed();

// ---- rows ----

using Row = std::vector<std::pair<std::string, DbValue>>;

// Why the value does not fit the field, or nullopt when it fits. Text width
// is counted in characters (UTF-8 code points).
std::optional<std::string> checkValue(const FieldDef& field, const DbValue& value);
// Checks every value (unknown columns included) and that no required field
// is missing; throws FieldError with the first fault.
void checkRow(const TableDef& def, const Row& row, bool wholeRow = true);

// Inserts a checked row with bound values; returns its rowid.
int64_t insertRow(Database& db, const TableDef& def, std::string_view table, const Row& row);

// Sets the given columns of one row (by rowid), each value checked.
void updateRow(Database& db, const TableDef& def, std::string_view table, int64_t rowid,
               const Row& row);

// "yyyy-mm-dd", the stored form of a date field.
std::string dateValue(const DateTime& dt);

// ---- company list ----

struct CompanyEntry {
    std::string key;     // the stored form, as the list keeps it in `rfc`
    std::string nombre;
    std::string rfc;     // the real RFC ("&" kept), for the CFDI and stamping
};

// Adds the company when no row has its key (compared without letter case);
// keeps the real RFC beside the key. True when added.
bool registerCompany(Database& db, std::string_view rfc, std::string_view nombre);
std::vector<CompanyEntry> listCompanies(Database& db);
// The real RFC of a company: the one kept beside its key when that matches
// the key, else the key with "_" shown as "-".
std::string companyRfc(Database& db, std::string_view key);

}  // namespace travesa
