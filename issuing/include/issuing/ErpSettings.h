#pragma once
// The company's ERP settings in db/<key>ODBC.ini: where the ERP data live (the
// stored connection text, its password protected), the SQL text of every
// stored query, the built-in SAE 3.0 queries, the mapping of the stored
// connection text to unixODBC, and the progress of the settings form's query
// tests. Both invoicing roads read the connection and the queries from here.
#include <cstdint>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/Odbc.h"

namespace travesa {

// The section of the connection text: the file has always spelt it so.
inline constexpr const char* kSeccionConexion = "OBDC";

// Messages of the settings form (also used by the forms that connect).
inline constexpr const char* kMsgErrorConectar = "Error a conectar, verifique su orgien de datos ODBC";
inline constexpr const char* kMsgConexionCorrecta = "Conexión correcta";
inline constexpr const char* kMsgErrorConsulta = "Error en la consulta";
inline constexpr const char* kMsgOdbcGuardado = "Datos de conexión ODBC guardados";
inline constexpr const char* kMsgOdbcNoGuardado = "Ocurrio un problema al guardar los datos de conexión ODBC";
inline constexpr const char* kMsgSaeGuardado = "Datos de conexión con SAE3.0 guardados";
inline constexpr const char* kMsgSaeNoGuardado =
    "Ocurrio un problema al guardar los datos de conexión con SAE3.0";

// The source kinds of the settings form, as its list shows them.
enum class ErpKind { None, Access, SqlServer, Sae };
inline constexpr const char* kKindAccess = "MS ACCESS";
inline constexpr const char* kKindSqlServer = "SQL SERVER 7 - 2008";
inline constexpr const char* kKindSae = "SAE 3.0";
ErpKind erpKindFromText(std::string_view text);

// A connection text or a name for one that cannot be used: a data source,
// user or database name holding ";", "{" or "}" (it could smuggle other
// connection keywords in), or no data source at all.
class ErpConnectionError : public std::invalid_argument {
public:
    ErpConnectionError() : std::invalid_argument(kMsgErrorConectar) {}
};

// db/<key>ODBC.ini of the program folder. Throws CompanyKeyError for a key
// that cannot name a file.
std::filesystem::path odbcIniPath(const std::string& claveEmpresa);

// ---- connection texts ----

// "Provider=MSDASQL.1;Persist Security Info=False;Data Source=" + name.
// Throws ErpConnectionError for a name that holds ";", "{" or "}".
std::string accessConnectionString(const std::string& dataSource);
// The same, then ";User Id=", ";Password=", ";Initial Catalog=". A password
// holding ";" or a double quote is written between double quotes.
std::string sqlServerConnectionString(const std::string& dataSource, const std::string& user,
                                      const std::string& password, const std::string& database);

// The items of a connection text, in order, keys as written and values
// unquoted.
struct ConnectionItem {
    std::string key, value;
};
std::vector<ConnectionItem> parseConnectionString(std::string_view text);
// The value of one item (key without letter case), "" when absent.
std::string connectionValue(std::string_view text, std::string_view key);

// The text with its Password value protected for the current user (Base64),
// or given back; an item kept in the clear is used as it stands, one of ours
// that does not open throws DataProtect::NotOpened. Other items are kept
// exactly as written.
std::string protectConnectionPassword(std::string_view text);
std::string restoreConnectionPassword(std::string_view text);

// The stored (ADO) connection text as unixODBC takes it: Data Source -> DSN,
// User Id -> UID, Password -> PWD (in braces), Initial Catalog -> DATABASE,
// every other item dropped. A text with no Data Source but "Extended
// Properties" gives those properties as they stand (a driver-and-database
// connection). Throws ErpConnectionError.
std::string toOdbcConnectionString(std::string_view adoText);

// A connection to the ERP from the stored connection text. Throws
// ErpConnectionError or OdbcError.
void openErpConnection(OdbcConnection& connection, std::string_view adoText);

// A value read from the ERP as the CFDI model takes it: a floating number's
// "16.0" as "16"; a date at midnight ("2013-03-01 00:00:00.000") as the date
// alone. The ODBC rows already give windows-1252 text as UTF-8.
std::string erpText(std::string value);

// ---- ODBC.ini ----

// [OBDC] conn with its password restored; "" when the file or key is
// missing. Throws CompanyKeyError.
std::string readConexionODBC(const std::string& claveEmpresa);

// [SAE3.0] conn of the file ("1" after the SAE save); false when missing.
bool readIsSae(const std::string& claveEmpresa);

// One stored query: its name in the invoicing form's query table and its
// place in ODBC.ini.
struct ErpQueryKey {
    const char* name;
    const char* section;
    const char* key;
};
// The seventeen query keys the SQL Server invoicing form reads.
const std::vector<ErpQueryKey>& erpQueryKeys();
// name -> SQL text of every key ("" for a missing one); empty when the file
// does not exist.
std::map<std::string, std::string> readErpQueries(const std::string& claveEmpresa);

// The fifteen queries the settings form edits: memo name -> section and key.
struct ErpMemoKey {
    const char* memo;
    const char* section;
    const char* key;
};
const std::vector<ErpMemoKey>& erpMemoKeys();

// The built-in queries of SAE 3.0 company number n (1 to 30).
struct SaeQueries {
    std::string venta, imp, detalle, cliente, dfiscal;
};
SaeQueries saeBuiltInQueries(int n);

// What the ODBC save writes.
struct OdbcSettings {
    ErpKind kind = ErpKind::None;
    // The connection text built by this form's SQL Server connection test;
    // empty when no test ran (the stored one is kept then).
    std::string sqlServerConnection;
    // The connection text of the settings' connection otherwise.
    std::string currentConnection;
    std::string origenDatos;
    std::map<std::string, std::string> memos;  // memo name -> SQL text
};
// Throws std::runtime_error (file untouched) when no source kind is chosen.
void saveOdbcSettings(const std::string& claveEmpresa, const OdbcSettings& settings);

// The SAE save: [OBDC] conn = folder + "\" (a connection string, one holding
// "=", as it stands), the built-in queries, the empty
// keys, origendatos, [SAE3.0] conn = 1. Throws for n outside 1..30.
void saveSaeSettings(const std::string& claveEmpresa, const std::string& saeFolder, int empresa,
                     const std::string& origenDatos);

// ---- query tests of the settings form ----

struct ErpTestButton {
    const char* button;
    const char* memo;
    const char* placeholder;    // "$IDVENTA$"
    const char* caption;        // of the input box
    const char* prompt;
    const char* emptyMessage;
    uint8_t flag;               // 0: none
    uint8_t pair;               // both flags of its pair; 0: none
    int step;                   // enabled when the pair completes (or on success)
};
const std::vector<ErpTestButton>& erpTestButtons();
const ErpTestButton* findErpTestButton(std::string_view button);

// Eight flags in four pairs; a completed pair enables a step.
class ErpTestProgress {
public:
    uint8_t flags() const { return flags_; }
    // After a successful test: the step to enable, 0 for none.
    int succeeded(const ErpTestButton& b);
    // The additional-fields test ends (also when it stopped early).
    int additionalFieldsFinished();
    // The hidden "Seguir" buttons: flags 64 and 128.
    int seguir();

private:
    int set(uint8_t flag, uint8_t pair, int step);
    uint8_t flags_ = 0;
};

// The names of the pages each step enables ("Información Adicional 3" is
// never disabled).
std::vector<std::string> erpStepPages(int step);

// Runs a test query with `value` bound to its placeholder. Throws
// OdbcError or std::invalid_argument.
OdbcResult runErpTestQuery(OdbcConnection& connection, std::string_view sql,
                           std::string_view placeholder, const std::string& value);

}  // namespace travesa
