#include "issuing/ErpSettings.h"

#include "company/CompanySchema.h"
#include "core/DataProtect.h"
#include "core/Encoding.h"
#include "core/IniFile.h"
#include "core/ProgramFolder.h"
#include "core/Regex.h"

namespace fs = std::filesystem;

namespace travesa {

namespace {

const char* const kProviderStart = "Provider=MSDASQL.1;Persist Security Info=False;Data Source=";

bool holdsConnectionSyntax(std::string_view s) {
    return s.find_first_of(";{}") != std::string_view::npos;
}

// One item of a connection text with the span of its raw value, so that a
// single value can be replaced and every other byte kept.
struct RawItem {
    std::string key;
    std::string value;
    size_t valueBegin = 0, valueEnd = 0;
};

std::vector<RawItem> scanItems(std::string_view s) {
    std::vector<RawItem> items;
    size_t i = 0;
    while (i < s.size()) {
        size_t eq = s.find('=', i), semi = s.find(';', i);
        if (eq == std::string_view::npos || (semi != std::string_view::npos && semi < eq)) {
            // An item without "=": skipped.
            if (semi == std::string_view::npos) break;
            i = semi + 1;
            continue;
        }
        RawItem item;
        item.key = trim(s.substr(i, eq - i));
        size_t v = eq + 1;
        while (v < s.size() && s[v] == ' ') ++v;
        item.valueBegin = v;
        if (v < s.size() && (s[v] == '"' || s[v] == '\'')) {
            // A quoted value; a doubled quote stands for one.
            const char q = s[v];
            size_t j = v + 1;
            for (; j < s.size(); ++j) {
                if (s[j] == q) {
                    if (j + 1 < s.size() && s[j + 1] == q) {
                        item.value += q;
                        ++j;
                        continue;
                    }
                    break;
                }
                item.value += s[j];
            }
            item.valueEnd = j < s.size() ? j + 1 : s.size();
            size_t next = s.find(';', item.valueEnd);
            i = next == std::string_view::npos ? s.size() : next + 1;
        } else {
            size_t end = semi == std::string_view::npos ? s.size() : semi;
            item.valueEnd = end;
            item.value = std::string(s.substr(v, end - v));
            i = end + (end < s.size() ? 1 : 0);
        }
        items.push_back(std::move(item));
    }
    return items;
}

// A value as a connection text holds it: quoted when it would end the item.
std::string quoteValue(const std::string& value) {
    if (value.find_first_of(";\"'") == std::string::npos && trim(value) == value) return value;
    std::string out = "\"";
    for (char c : value) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

std::string replacePassword(std::string_view text, std::string (*transform)(const std::string&)) {
    for (const RawItem& item : scanItems(text)) {
        if (!iequals(item.key, "Password")) continue;
        std::string out(text.substr(0, item.valueBegin));
        out += transform(item.value);
        out.append(text.substr(item.valueEnd));
        return out;
    }
    return std::string(text);
}

std::string protectValue(const std::string& plain) {
    return plain.empty() ? plain : DataProtect::protect(plain);
}

std::string restoreValue(const std::string& stored) {
    return quoteValue(DataProtect::unprotect(
        stored, "la contraseña de la conexión ODBC al sistema administrativo (configuración VELMAR)"));
}

std::string braced(const std::string& value) { return "{" + value + "}"; }

}  // namespace

ErpKind erpKindFromText(std::string_view text) {
    if (text == kKindAccess) return ErpKind::Access;
    if (text == kKindSqlServer) return ErpKind::SqlServer;
    if (text == kKindSae) return ErpKind::Sae;
    return ErpKind::None;
}

fs::path odbcIniPath(const std::string& claveEmpresa) {
    if (!isValidCompanyKey(claveEmpresa))
        throw CompanyKeyError("La clave de empresa \"" + claveEmpresa + "\" no es válida");
    return programFolder() / "db" / (claveEmpresa + "ODBC.ini");
}

// ---- connection texts ----

std::string accessConnectionString(const std::string& dataSource) {
    if (holdsConnectionSyntax(dataSource)) throw ErpConnectionError();
    return kProviderStart + dataSource;
}

std::string sqlServerConnectionString(const std::string& dataSource, const std::string& user,
                                      const std::string& password, const std::string& database) {
    if (holdsConnectionSyntax(dataSource) || holdsConnectionSyntax(user) ||
        holdsConnectionSyntax(database))
        throw ErpConnectionError();
    return kProviderStart + dataSource + ";User Id=" + user + ";Password=" + quoteValue(password) +
           ";Initial Catalog=" + database;
}

std::vector<ConnectionItem> parseConnectionString(std::string_view text) {
    std::vector<ConnectionItem> out;
    for (RawItem& item : scanItems(text)) out.push_back({std::move(item.key), std::move(item.value)});
    return out;
}

std::string connectionValue(std::string_view text, std::string_view key) {
    for (const RawItem& item : scanItems(text))
        if (iequals(item.key, key)) return item.value;
    return {};
}

std::string protectConnectionPassword(std::string_view text) {
    return replacePassword(text, protectValue);
}

std::string restoreConnectionPassword(std::string_view text) {
    return replacePassword(text, restoreValue);
}

std::string toOdbcConnectionString(std::string_view adoText) {
    std::string dsn, uid, pwd, database, extended;
    bool hasUid = false, hasPwd = false, hasDatabase = false;
    for (const RawItem& item : scanItems(adoText)) {
        if (iequals(item.key, "Extended Properties")) {
            extended = trim(item.value);
        } else if (iequals(item.key, "Data Source")) {
            dsn = item.value;
        } else if (iequals(item.key, "User Id")) {
            uid = item.value;
            hasUid = true;
        } else if (iequals(item.key, "Password")) {
            pwd = item.value;
            hasPwd = true;
        } else if (iequals(item.key, "Initial Catalog")) {
            database = item.value;
            hasDatabase = true;
        }
    }
    // Without a data source name, the ODBC provider hands its "Extended
    // Properties" to the driver manager as they stand (a driver and its
    // database, with no DSN to register): the whole text is the settings'
    // own, nothing in it comes from a name typed elsewhere.
    if (trim(dsn).empty() && !extended.empty()) return extended.back() == ';' ? extended : extended + ";";
    // unixODBC ends a braced value at its first "}": a password holding one
    // could add items of its own.
    if (trim(dsn).empty() || holdsConnectionSyntax(dsn) || holdsConnectionSyntax(uid) ||
        holdsConnectionSyntax(database) || pwd.find('}') != std::string::npos)
        throw ErpConnectionError();
    // Names hold no ";", "{" or "}", so they stand bare (some drivers, the
    // SQLite one among them, look a braced DSN up with its braces); only the
    // password, which may hold ";", is braced.
    std::string out = "DSN=" + dsn + ";";
    if (hasUid) out += "UID=" + uid + ";";
    if (hasPwd) out += "PWD=" + braced(pwd) + ";";
    if (hasDatabase) out += "DATABASE=" + database + ";";
    return out;
}

void openErpConnection(OdbcConnection& connection, std::string_view adoText) {
    connection.close();
    connection.connectionString = toOdbcConnectionString(adoText);
    connection.open();
}

std::string erpText(std::string value) {
    static const std::regex floatZero(R"(-?[0-9]+\.0)");
    static const std::regex midnight(R"([0-9]{4}-[0-9]{2}-[0-9]{2}[ T]00:00:00(\.0+)?)");
    if (value.size() > 2 && value.size() < 40) {
        if (std::regex_match(value, floatZero)) value.resize(value.size() - 2);
        else if (std::regex_match(value, midnight)) value.resize(10);
    }
    return value;
}

// ---- ODBC.ini ----

std::string readConexionODBC(const std::string& claveEmpresa) {
    IniFile ini(odbcIniPath(claveEmpresa));
    if (!ini.fileExists()) return {};
    return restoreConnectionPassword(ini.readString(kSeccionConexion, "conn"));
}

bool readIsSae(const std::string& claveEmpresa) {
    IniFile ini(odbcIniPath(claveEmpresa));
    return ini.fileExists() && ini.readBool("SAE3.0", "conn", false);
}

const std::vector<ErpQueryKey>& erpQueryKeys() {
    static const std::vector<ErpQueryKey> keys = {
        {"Query_Venta", "Venta", "General"},
        {"Query_Parcialidad", "Venta", "Parcialidad"},
        {"Query_Cliente", "Receptor", "General"},
        {"Query_DFiscal", "Receptor", "DireccionFiscal"},
        {"Query_GlobalDetalle", "Venta", "GlobalDetalle"},
        {"Query_GlobalAduana", "Venta", "GlobalAduana"},
        {"Query_GlobalPredial", "Venta", "GlobalCuentaPredial"},
        {"Query_GlobalImpuestos", "Venta", "GlobalImpuestos"},
        {"Query_Adicional", "Adicional", "Info"},
        {"Query_Adicional_Leyenda", "Adicional", "Leyenda"},
        {"Query_Adicional_Etiqueta", "Adicional", "Etiqueta"},
        {"Query_Adicional_Firma", "Adicional", "Firma"},
        {"Query_Adicional_Imagen", "Adicional", "Imagen"},
        {"Query_Adicional_Desglose", "Adicional", "Desglose"},
        {"Query_Adicional_Extra", "Adicional", "Extra"},
        {"Query_Registra", "Facturacion", "Registra"},
        {"Query_Actualiza", "Facturacion", "Actualiza"},
    };
    return keys;
}

std::map<std::string, std::string> readErpQueries(const std::string& claveEmpresa) {
    std::map<std::string, std::string> out;
    IniFile ini(odbcIniPath(claveEmpresa));
    if (!ini.fileExists()) return out;
    for (const ErpQueryKey& k : erpQueryKeys()) out[k.name] = ini.readString(k.section, k.key);
    return out;
}

const std::vector<ErpMemoKey>& erpMemoKeys() {
    static const std::vector<ErpMemoKey> keys = {
        {"Memo1", "Venta", "General"},
        {"Memo2", "Venta", "Parcialidad"},
        {"Memo3", "Venta", "GlobalDetalle"},
        {"Memo4", "Venta", "GlobalAduana"},
        {"Memo5", "Venta", "GlobalCuentaPredial"},
        {"Memo7", "Venta", "GlobalImpuestos"},
        {"Memo6", "Receptor", "General"},
        {"Memo12", "Receptor", "DireccionFiscal"},
        {"Memo11", "Adicional", "Info"},
        {"Memo8", "Adicional", "Etiqueta"},
        {"Memo13", "Adicional", "Leyenda"},
        {"Memo14", "Adicional", "Firma"},
        {"Memo15", "Adicional", "Imagen"},
        {"Memo16", "Adicional", "Extra"},
        {"Memo17", "Adicional", "Desglose"},
    };
    return keys;
}

SaeQueries saeBuiltInQueries(int n) {
    if (n < 1 || n > 30) throw std::invalid_argument("Numero de empresa fuera de 1 a 30");
    const std::string ns = std::to_string(n);
    const std::string nn = n < 10 ? "0" + ns : ns;
    const std::string t = n < 10 ? "FA0TY" + ns : "FAYT" + ns;
    const std::string inve = "INVE" + nn;
    SaeQueries q;
    q.venta =
        "select cve_doc,(can_tot) as subtotal,(des_tot) as descuento,(can_tot-des_tot+imp_tot1+"
        "imp_tot4)as total,(imp_tot1)as TIEPS,(imp_tot4)as TIVA, FECHA_DOC, FECHA_VEN, TIP_DOC "
        "from FACT" + nn + " where ((TRIM(cve_doc) = '$IDVENTA$')and(tip_doc='$IDDOC$'))";
    q.imp = "select (prec*cant)as PRECIO,(desc1)as DESCUENTO,(impu1)as IEPS,(impu4)as IVA from " + t +
            " where ((TRIM(cve_doc) ='$IDVENTA$')and(tip_doc='$IDDOC$')) ";
    // The two forms differ in one blank after "as ID,".
    q.detalle = "select (" + t + ".cve_art)as ID," + (n < 10 ? " " : "") + "(" + inve +
                ".uni_med)as UNIDAD, (" + inve + ".descr)as DESCRIP,(" + t + ".cant)as CANTIDAD,(" +
                t + ".prec)as PRECIO,(" + t + ".prec*" + t + ".cant)as IMPORTE,('T')as IVA,(" + t +
                ".impu4)as TIVA,(IMPU1)as TIEPS from " + t + "," + inve + "  where ((" + t +
                ".cve_art=" + inve + ".clv_art)and(TRIM(" + t + ".cve_doc) = '$IDVENTA$')and(" + t +
                ".tip_doc='$IDDOC$')) ";
    q.cliente = "select rfc,razon,mail from dbclientes where rfc ='$IDCLIENTE$'";
    q.dfiscal =
        "select (direccion)as calle,(noe)as next,(noi)as nint,(colonia)as COL,cp,(loc)as LOCALIDAD,"
        "(mun)as muni,edo,pais from dbclientes where rfc = '$IDCLIENTE$'";
    return q;
}

void saveOdbcSettings(const std::string& claveEmpresa, const OdbcSettings& s) {
    if (s.kind == ErpKind::None || s.kind == ErpKind::Sae)
        throw std::runtime_error("No se eligió el tipo de origen de datos");
    const fs::path path = odbcIniPath(claveEmpresa);
    fs::create_directories(path.parent_path());
    IniFile ini(path);
    if (s.kind == ErpKind::SqlServer) {
        // Without a connection test in this form there is no new text: the
        // stored one stays as it is.
        if (!s.sqlServerConnection.empty())
            ini.writeString(kSeccionConexion, "conn", protectConnectionPassword(s.sqlServerConnection));
    } else {
        ini.writeString(kSeccionConexion, "conn", protectConnectionPassword(s.currentConnection));
    }
    for (const ErpMemoKey& k : erpMemoKeys()) {
        auto it = s.memos.find(k.memo);
        std::string sql = it == s.memos.end() ? std::string() : it->second;
        // The file keeps one line per value: a line break becomes one blank.
        for (size_t p = sql.find("\r\n"); p != std::string::npos; p = sql.find("\r\n", p)) sql.erase(p, 1);
        ini.writeString(k.section, k.key, sql);
    }
    ini.writeString("OODBC", "origendatos", s.origenDatos);
    ini.writeBool("SAE3.0", "conn", false);
}

void saveSaeSettings(const std::string& claveEmpresa, const std::string& saeFolder, int empresa,
                     const std::string& origenDatos) {
    const SaeQueries q = saeBuiltInQueries(empresa);
    const fs::path path = odbcIniPath(claveEmpresa);
    fs::create_directories(path.parent_path());
    IniFile ini(path);
    // A folder is stored with its closing "\\"; a connection string as typed.
    const bool cadena = saeFolder.find('=') != std::string::npos;
    ini.writeString(kSeccionConexion, "conn", cadena ? trim(saeFolder) : saeFolder + "\\");
    ini.writeString("salesquery", "venta", q.venta);
    ini.writeString("salesquery", "imp", q.imp);
    ini.writeString("salesquery", "detalle", q.detalle);
    ini.writeString("salesquery", "cliente", q.cliente);
    ini.writeString("salesquery", "dfiscal", q.dfiscal);
    ini.writeString("salesquery", "regis", "");
    ini.writeString("salesquery", "update", "");
    for (const char* key : {"venta", "imp", "detalle", "regis", "update"})
        ini.writeString("salesglobalquery", key, "");
    ini.writeString("OODBC", "origendatos", origenDatos);
    ini.writeBool("SAE3.0", "conn", true);
}

// ---- query tests ----

const std::vector<ErpTestButton>& erpTestButtons() {
    static const char* const kIdVenta = "Debe de ingresar un ID de venta válido";
    static const char* const kIdArticulo = "Debe de ingresar un IDARTICULO válido";
    static const char* const kRfc = "Debe de ingresar un RFC válido";
    static const char* const kPromptLe = "Capture un valor para le IDVENTA y pruebe su consulta";
    static const char* const kPromptVenta = "Capture un valor para IDVENTA y pruebe su consulta";
    static const char* const kPromptCliente = "Capture un valor para IDCLIENTE y pruebe su consulta";
    static const std::vector<ErpTestButton> buttons = {
        {"BitBtn1", "Memo1", "$IDVENTA$", "IDVenta", kPromptLe, kIdVenta, 1, 3, 3},
        {"Button2", "Memo2", "$IDCOMPROBANTEPARCIALIDAD$", "$IDCOMPROBANTEPARCIALIDAD$",
         "Capture un valor para le IDCOMPROBANTEPARCIALIDAD y pruebe su consulta", kIdVenta, 2, 3, 3},
        {"BitBtn3", "Memo3", "$IDVENTA$", "IDVenta", kPromptVenta, kIdVenta, 4, 12, 4},
        {"Button3", "Memo7", "$IDVENTA$", "$IDVENTA$", kPromptVenta, kIdVenta, 8, 12, 4},
        {"BitBtn4", "Memo4", "$IDARTICULO$", "$IDARTICULO$",
         "Capture un valor para IDARTICULO y pruebe su consulta", kIdArticulo, 16, 48, 5},
        {"BitBtn5", "Memo5", "$IDARTICULO$", "IDARTICULO",
         "Capture un valor para $IDARTICULO$ y pruebe su consulta", kIdArticulo, 32, 48, 5},
        {"BitBtn6", "Memo6", "$IDCLIENTE$", "IDCliente", kPromptCliente, kRfc, 64, 192, 8},
        {"BitBtn2", "Memo12", "$IDCLIENTE$", "IDCliente", kPromptCliente, kRfc, 128, 192, 8},
        {"BitBtn12", "Memo11", "$IDVENTA$", "IDVenta", kPromptLe, kIdVenta, 0, 0, 9},
        {"Button4", "Memo8", "$IDVENTA$", "IDVenta", kPromptLe, kIdVenta, 0, 0, 9},
        {"Button5", "Memo13", "$IDVENTA$", "IDVenta", kPromptLe, kIdVenta, 0, 0, 9},
        {"BitBtn7", "Memo14", "$IDVENTA$", "IDVenta", kPromptLe, kIdVenta, 0, 0, 9},
        {"Button6", "Memo15", "$IDVENTA$", "IDVenta", kPromptLe, kIdVenta, 0, 0, 9},
        {"Button7", "Memo16", "$IDVENTA$", "IDVenta", kPromptLe, kIdVenta, 0, 0, 9},
        {"BitBtn8", "Memo17", "$IDVENTA$", "IDVenta", kPromptLe, kIdVenta, 0, 0, 9},
    };
    return buttons;
}

const ErpTestButton* findErpTestButton(std::string_view button) {
    for (const ErpTestButton& b : erpTestButtons())
        if (button == b.button) return &b;
    return nullptr;
}

int ErpTestProgress::set(uint8_t flag, uint8_t pair, int step) {
    flags_ |= flag;
    if ((flags_ & pair) != pair) return 0;
    if (pair == 192) flags_ = 0;  // the last pair starts the round again
    return step;
}

int ErpTestProgress::succeeded(const ErpTestButton& b) {
    if (b.flag == 0) return b.step;
    return set(b.flag, b.pair, b.step);
}

int ErpTestProgress::additionalFieldsFinished() { return set(1, 3, 9); }

int ErpTestProgress::seguir() { return set(64 | 128, 192, 8); }

std::vector<std::string> erpStepPages(int step) {
    static const std::vector<std::pair<int, std::vector<std::string>>> added = {
        {1, {"Conexión"}},
        {2, {"Venta"}},
        {3, {"Detalle"}},
        {4, {"Detalle Información Adicional"}},
        {5, {"Cliente"}},
        {8, {"Facturación", "Información Adicional", "Información Adicional 2"}},
        {9, {"Finalizar"}},
    };
    std::vector<std::string> pages;
    for (const auto& [s, names] : added)
        if (s <= step) pages.insert(pages.end(), names.begin(), names.end());
    return pages;
}

OdbcResult runErpTestQuery(OdbcConnection& connection, std::string_view sql,
                           std::string_view placeholder, const std::string& value) {
    std::string name(placeholder);
    if (name.size() > 2 && name.front() == '$' && name.back() == '$') name = name.substr(1, name.size() - 2);
    OdbcResult r = connection.query(sql, {{name, value}});
    for (auto& row : r.rows)
        for (auto& v : row)
            if (v) *v = erpText(std::move(*v));
    return r;
}

}  // namespace travesa
