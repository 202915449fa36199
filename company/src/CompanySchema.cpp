#include "company/CompanySchema.h"

#include <array>
#include <cctype>
#include <cmath>
#include <limits>

#include "core/Constants.h"
#include "core/Encoding.h"
#include "core/ProgramFolder.h"

namespace travesa {

namespace {

using FT = FieldType;
constexpr bool R = true;   // required
constexpr bool O = false;  // optional

constexpr FieldDef kProductos[] = {
    {"ncontrol", FT::String, 25, O},   {"codebar", FT::String, 25, O},
    {"categoria", FT::String, 50, O},  {"desc", FT::String, 255, O},
    {"descc", FT::String, 14, O},      {"precioc", FT::Currency, 0, O},
    {"util", FT::Currency, 0, O},      {"preciov", FT::Currency, 0, O},
    {"mdesc", FT::String, 50, O},      {"mtdesc", FT::Currency, 0, O},
    {"tdesc", FT::Currency, 0, O},     {"precioai", FT::Currency, 0, O},
    {"iva", FT::Currency, 0, O},       {"tasa", FT::Currency, 0, O},
    {"oimp", FT::Currency, 0, O},      {"otasa", FT::Currency, 0, O},
    {"nimp", FT::String, 10, O},       {"impview", FT::String, 50, O},
    {"preciof", FT::Currency, 0, O},
};

constexpr FieldDef kConcept[] = {
    {"ncontrol", FT::String, 25, O},  {"codebar", FT::String, 25, O},
    {"categoria", FT::String, 50, O}, {"conceptos", FT::String, 450, O},
    {"precio", FT::String, 13, O},    {"mdesc", FT::Currency, 0, O},
    {"tdesc", FT::Currency, 0, O},    {"iva", FT::Currency, 0, O},
    {"tasa", FT::Currency, 0, O},     {"oimp", FT::Currency, 0, O},
    {"otasa", FT::Currency, 0, O},    {"nimp", FT::String, 10, O},
};

constexpr FieldDef kClientes[] = {
    {"razon", FT::String, 200, R},    {"rfc", FT::String, 13, R},
    {"direccion", FT::String, 200, O}, {"noe", FT::String, 50, O},
    {"noi", FT::String, 50, O},       {"colonia", FT::String, 200, O},
    {"cp", FT::String, 6, O},         {"loc", FT::String, 50, O},
    {"mun", FT::String, 50, O},       {"edo", FT::String, 50, O},
    {"pais", FT::String, 50, R},      {"tel", FT::String, 50, O},
    {"mail", FT::String, 100, O},
};

constexpr FieldDef kDirSuc[] = {
    {"sucname", FT::String, 150, R},
    {"direccion", FT::String, 200, R, true},
    {"noe", FT::String, 50, R, true},
    {"noi", FT::String, 50, O},
    {"colonia", FT::String, 200, R, true},
    {"cp", FT::String, 6, R, true},
};

constexpr FieldDef kSucursales[] = {
    {"sucname", FT::String, 150, R},
    {"sucalias", FT::String, 150, R},
    {"tipo", FT::String, 1, R},
    {"local", FT::String, 75, O},
    {"muni", FT::String, 75, R, true},
    {"edo", FT::String, 75, R, true},
    {"pais", FT::String, 75, R},
    {"cadu", FT::String, 12, R},
    {"seriecer", FT::String, 20, R},
    {"sello", FT::String, 75, R},
    {"certi", FT::String, 75, R},
    {"pass", FT::String, kProtectedPasswordWidth, R},
    {"tel", FT::String, 50, O},
    {"mail", FT::String, 50, O},
};

constexpr FieldDef kSeries[] = {
    {"sucname", FT::String, 150, R}, {"serie", FT::String, 10, O},
    {"fini", FT::Integer, 0, R},     {"fdin", FT::Integer, 0, R},
    {"folio", FT::Integer, 0, R},    {"cant", FT::Integer, 0, R},
    {"exped", FT::Integer, 0, R},    {"tipo", FT::Integer, 0, R},
};

constexpr FieldDef kNotaC[] = {
    {"sucname", FT::String, 150, R},
    {"serie", FT::String, 10, O},
    {"folio", FT::Integer, 0, R},
};

constexpr FieldDef kDivisas[] = {
    {"sucname", FT::String, 150, R}, {"serie", FT::String, 10, O},
    {"folio", FT::Integer, 0, R},    {"tcambio", FT::Currency, 0, R},
    {"monedab", FT::Integer, 0, R},  {"monedao", FT::Integer, 0, R},
};

constexpr FieldDef kCfd[] = {
    {"sucname", FT::String, 150, R}, {"idfact", FT::String, 64, R},
    {"serie", FT::String, 10, O},    {"folio", FT::Integer, 0, R},
    {"fecha", FT::String, 20, R},    {"rfc_fac", FT::String, 13, R},
    {"total", FT::String, 13, R},    {"imp", FT::String, 13, R},
    {"state", FT::Integer, 0, R},    {"ivaex", FT::Integer, 0, R},
    {"ivaret", FT::Currency, 0, O},  {"isrret", FT::Currency, 0, O},
    {"lretna", FT::String, 10, O},   {"locret", FT::Currency, 0, O},
    {"ltrana", FT::String, 10, O},   {"loctra", FT::Currency, 0, O},
    {"tipo", FT::Integer, 0, R},     {"dia", FT::Integer, 0, R},
    {"pagada", FT::Integer, 0, R},   {"credito", FT::Integer, 0, R},
};

constexpr FieldDef kAduanas[] = {
    {"idfact", FT::String, 64, R},
    {"nombre", FT::String, 500, O},
    {"pedimento", FT::String, 500, R},
    {"fechap", FT::String, 500, R},
};

constexpr FieldDef kMovtos[] = {
    {"nmov", FT::AutoIncrement, 0, R}, {"sucname", FT::String, 150, R},
    {"fecha", FT::Date, 0, R},         {"tipo", FT::String, 4, O},
    {"concep", FT::String, 120, R},    {"monto", FT::Currency, 0, R},
    {"cancel", FT::Integer, 0, R},
};

constexpr FieldDef kLM[] = {
    {"cuentas", FT::String, 10, R}, {"ctap", FT::String, 10, O},
    {"descrip", FT::String, 120, R}, {"debe", FT::Currency, 0, R},
    {"haber", FT::Currency, 0, R},  {"saldos", FT::Currency, 0, R},
};

constexpr FieldDef kLD[] = {
    {"nomovto", FT::AutoIncrement, 0, R}, {"fecha", FT::Date, 0, R},
    {"cuenta", FT::String, 10, R},        {"concepto", FT::String, 120, R},
    {"debe", FT::Currency, 0, R},         {"haber", FT::Currency, 0, R},
};

constexpr FieldDef kCxc[] = {
    {"nmov", FT::AutoIncrement, 0, R}, {"fecha", FT::Date, 0, R},
    {"idfact", FT::String, 64, R},     {"serie", FT::String, 10, O},
    {"folio", FT::Integer, 0, R},      {"rfc", FT::String, 13, R},
    {"deuda", FT::Currency, 0, R},     {"pagos", FT::Currency, 0, R},
    {"saldo", FT::Currency, 0, R},     {"flpago", FT::Date, 0, R},
    {"fpago", FT::Date, 0, R},         {"pagada", FT::Integer, 0, R},
    {"cxnc", FT::Integer, 0, R},       {"cancelada", FT::Integer, 0, R},
    {"sucname", FT::String, 150, R},
};

constexpr FieldDef kCfdReports[] = {
    {"sucname", FT::String, 150, R}, {"idfact", FT::String, 64, R},
    {"serie", FT::String, 10, O},    {"folio", FT::String, 25, R},
    {"fecha", FT::String, 20, R},    {"rfc_fac", FT::String, 13, R},
    {"total", FT::Currency, 0, R},   {"imp", FT::Currency, 0, R},
    {"state", FT::Integer, 0, R},    {"ivaex", FT::Integer, 0, R},
    {"ivaret", FT::String, 13, O},   {"isrret", FT::String, 13, O},
    {"locret", FT::String, 13, O},   {"tipo", FT::Integer, 0, R},
    {"femision", FT::Date, 0, R},    {"nc", FT::Logical, 0, R},
    {"tcambio", FT::Currency, 0, R}, {"moneda", FT::String, 3, R},
    {"dia", FT::Integer, 0, R},      {"mes", FT::Integer, 0, R},
    {"ano", FT::Integer, 0, R},      {"cxc", FT::Logical, 0, R},
    {"pagada", FT::Logical, 0, R},   {"fpago", FT::Date, 0, R},
    {"hora", FT::Integer, 0, O},     {"uuid", FT::String, 36, O},
};

constexpr FieldDef kPass[] = {
    {"usuario", FT::String, 30, O},
    {"tipo", FT::Integer, 0, O},
    {"pass", FT::String, kVerifierWidth, O},
    {"cancel", FT::Logical, 0, O},
    {"printers", FT::Logical, 0, O},
    {"divisas", FT::Logical, 0, O},
    {"folios", FT::Logical, 0, O},
    {"Matriz", FT::Logical, 0, O},
    {"facturar", FT::Logical, 0, O},
    {"recibo", FT::Logical, 0, O},
    {"exportar", FT::Logical, 0, O},
    {"importar", FT::Logical, 0, O},
    {"foliosagregar", FT::Logical, 0, O},
    {"visor", FT::Logical, 0, O},
    {"buzon", FT::Logical, 0, O},
    {"contabilidad", FT::Logical, 0, O},
    {"coi", FT::Logical, 0, O},
    {"cxc", FT::Logical, 0, O},
    {"clientes", FT::Logical, 0, O},
    {"reportesat", FT::Logical, 0, O},
    {"reporteerp", FT::Logical, 0, O},
    {"graficos", FT::Logical, 0, O},
    {"micolor", FT::Logical, 0, O},
    {"usuarios", FT::Logical, 0, O},
    {"avanzadas", FT::Logical, 0, O},
    {"velmar", FT::Logical, 0, O},
    {"factvelmar", FT::Logical, 0, O},
};

constexpr FieldDef kCtrFolios[] = {
    {"id", FT::AutoIncrement, 0, O},
    {"serie", FT::String, 15, O},
    {"folio", FT::Integer, 0, O},
};

// An issue whose folio is reserved and whose end is not yet recorded: what
// a later run needs to finish it after the program died half-way (road,
// state, header, the sealed text sent and the rows to register).
constexpr FieldDef kPendientes[] = {
    {"id", FT::AutoIncrement, 0, O},
    {"reserva", FT::Integer, 0, R},
    {"serie", FT::String, 15, O},
    {"folio", FT::Integer, 0, R},
    {"sucname", FT::String, 50, O},
    {"via", FT::Integer, 0, R},
    {"estado", FT::Integer, 0, R},
    {"fecha", FT::String, 19, R},
    {"idfact", FT::String, 30, O},
    {"archivo", FT::String, 4096, R},
    {"addenda", FT::String, 1000000, O},
    {"cierre", FT::String, 1000, O},
    {"registro", FT::String, 10000000, O},
    // The output the issue still owes: "T" a ticket, "P" + the layout
    // customisation a PDF.
    {"salida", FT::String, 4096, O},
    // The sealed text as sent to be stamped (a record of an older program
    // has none: its sealed file is at the first name, "archivo").
    {"sellado", FT::String, 10000000, O},
};

constexpr FieldDef kSaeCtr[] = {
    {"idfac", FT::String, 32, O},    {"tip_doc", FT::String, 3, O},
    {"clv_doc", FT::String, 15, O},  {"serie", FT::String, 15, O},
    {"folio", FT::Integer, 0, O},    {"fecha", FT::Date, 0, O},
    {"mes", FT::Integer, 0, O},      {"ano", FT::Integer, 0, O},
    {"noParc", FT::Integer, 0, O},   {"uuid", FT::String, 36, O},
    {"montoTot", FT::String, 36, O}, {"fecOrig", FT::String, 20, O},
    {"uuidOrig", FT::String, 36, O},
};

constexpr FieldDef kMail[] = {
    {"host", FT::String, 100, O},
    {"puerto", FT::String, 25, O},
    {"usuario", FT::String, 100, O},
    {"pass", FT::String, 100, O},
};

constexpr FieldDef kIvaComprobante[] = {
    {"idfac", FT::String, 32, R},
    {"UUID", FT::String, 255, R},
    {"tipoIVA", FT::String, 255, R},
};

// The real RFC beside the key: the key writes "&" as "_", and the CFDI and
// the stamping service need the RFC itself.
constexpr FieldDef kEmpresas[] = {
    {"rfc", FT::String, 13, R},
    {"nombre", FT::String, 50, R},
    {"rfcfiscal", FT::String, 13, O},
};

using TS = TableScope;
const TableDef kTables[] = {
    {"Productos", "dbProductos", TS::Company, kProductos},
    {"Conceptos", "dbconcept", TS::Shared, kConcept},
    {"Clientes", "dbclientes", TS::Shared, kClientes},
    {"DirSuc", "dbdirsuc", TS::Company, kDirSuc},
    {"Sucursales", "dbsucursales", TS::Company, kSucursales},
    {"Series", "dbseries", TS::Company, kSeries},
    {"NotaC", "dbnotac", TS::Company, kNotaC},
    {"Divisas", "dbdivisas", TS::Company, kDivisas},
    {"CFD", "cfd", TS::CompanyMonth, kCfd},
    {"Aduanas", "Aduanas", TS::Company, kAduanas},
    {"MovTos", "movtos", TS::CompanyMonth, kMovtos},
    {"LM", "LM", TS::CompanyMonth, kLM},
    {"LD", "LD", TS::Company, kLD},
    {"cxc", "cxc", TS::Company, kCxc},
    {"ERPVentas", "CFD_Reports", TS::Company, kCfdReports},
    {"pass", "dbpass", TS::Shared, kPass},
    {"ctrFolios", "ctr_folios", TS::Company, kCtrFolios},
    {"SAECTR_FAC", "sae_ctr", TS::Company, kSaeCtr},
    {"Mail", "dbMail", TS::Shared, kMail},
    {"IVAComprobante", "IVAComprobante", TS::Company, kIvaComprobante},
};

const TableDef kEmpresasTable{"empresas", "dbempresas", TS::Shared, kEmpresas};
const TableDef kPendientesTable{"ctrPendientes", "ctr_pendientes", TS::Company, kPendientes};

// The sale ids the TXT drop folder has issued, with the company that issued
// them: the same id in another company is another sale.
constexpr FieldDef kFacturaa[] = {
    {"empresa", FT::String, 20, R},
    {"idventa", FT::String, 50, R},
    // The dropped file that issued the sale, until the cycle has filed it.
    {"archivo", FT::String, 4096, O},
};
const TableDef kFacturaaTable{"Facturaa", "Facturaa", TS::Shared, kFacturaa};

constexpr LedgerSeed kSeed[] = {
    {"1000000000", "", "Flujo de Efectivo"},
    {"1000000001", "1000000000", "Caja/Banco"},
    {"2000000000", "", "Ventas"},
    {"2000000001", "2000000000", "Ventas Contado"},
    {"2000000002", "2000000000", "Ventas Credito"},
    {"3000000000", "", "Compras"},
    {"3000000001", "3000000000", "Compras Contado"},
    {"3000000002", "3000000000", "Compras Credito"},
    {"4000000000", "", "Cuentas Pendientes"},
    {"4000000001", "4000000000", "Cuentas por Cobrar"},
    {"4000000002", "4000000000", "Cuentas por Pagar"},
};

// Characters (code points) of UTF-8 text: every byte that does not continue
// a sequence.
size_t charCount(std::string_view s) {
    size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

bool isLedger(const TableDef& def) { return std::string_view(def.suffix) == "LM"; }

void seedLedger(Database& db, const std::string& name) {
    Statement st = db.prepare("INSERT INTO " + quoteIdentifier(name) +
                              " (cuentas, ctap, descrip, debe, haber, saldos)"
                              " VALUES (?, ?, ?, 0, 0, 0)");
    for (const auto& s : kSeed) {
        st.reset();
        st.bind(1, s.cuentas).bind(2, s.ctap).bind(3, s.descrip);
        st.run();
    }
}

std::string fieldSql(const FieldDef& f, Creator creator) {
    std::string q = quoteIdentifier(f.name);
    bool req = f.required && !(creator == Creator::Wizard && f.wizardOptional);
    std::string out = q;
    std::string check;
    switch (f.type) {
        case FT::String:
            out += " TEXT";
            check = "length(" + q + ") <= " + std::to_string(f.size);
            if (req) check += " AND " + q + " <> ''";
            break;
        case FT::Integer:
            out += " INTEGER";
            check = "typeof(" + q + ") = 'integer' AND " + q +
                    " BETWEEN -2147483648 AND 2147483647";
            break;
        case FT::Currency:
            out += " REAL";
            check = "typeof(" + q + ") IN ('real', 'integer')";
            break;
        case FT::Date:
            out += " TEXT";
            check = q + " GLOB '[0-9][0-9][0-9][0-9]-[0-1][0-9]-[0-3][0-9]'";
            break;
        case FT::Logical:
            out += " INTEGER";
            check = q + " IN (0, 1)";
            break;
        case FT::AutoIncrement:
            // The rowid alias: assigned on insert, never reused.
            return q + " INTEGER PRIMARY KEY AUTOINCREMENT";
    }
    if (req) out += " NOT NULL";
    out += " CHECK (" + q + " IS NULL OR (" + check + "))";
    return out;
}

}  // namespace

const FieldDef* TableDef::field(std::string_view name) const {
    for (const auto& f : fields)
        if (iequals(f.name, name)) return &f;
    return nullptr;
}

std::string companyKey(std::string_view rfc) {
    std::string key(rfc);
    for (char& c : key)
        if (c == '-' || c == '&') c = '_';
    return key;
}

std::string rfcFromKey(std::string_view key) {
    std::string rfc(key);
    for (char& c : rfc)
        if (c == '_') c = '-';
    return rfc;
}

bool isValidCompanyKey(std::string_view key) {
    size_t chars = 0;
    for (size_t i = 0; i < key.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(key[i]);
        if (std::isalnum(c) || c == '_') {
            ++chars;
            continue;
        }
        // "Ñ" (C3 91) and "ñ" (C3 B1) are letters of the RFC.
        if (c == 0xC3 && i + 1 < key.size() &&
            (static_cast<unsigned char>(key[i + 1]) == 0x91 ||
             static_cast<unsigned char>(key[i + 1]) == 0xB1)) {
            ++i;
            ++chars;
            continue;
        }
        return false;
    }
    return chars >= 1 && chars <= 20;
}

std::span<const TableDef> companyTables() { return kTables; }

const TableDef& companyListTable() { return kEmpresasTable; }

const TableDef& pendingIssueTable() { return kPendientesTable; }

const TableDef& facturaaTable() { return kFacturaaTable; }

const TableDef* findTable(std::string_view name) {
    for (const auto& t : kTables)
        if (iequals(t.component, name) || iequals(t.suffix, name)) return &t;
    if (iequals(kEmpresasTable.component, name) || iequals(kEmpresasTable.suffix, name))
        return &kEmpresasTable;
    if (iequals(kPendientesTable.component, name) || iequals(kPendientesTable.suffix, name))
        return &kPendientesTable;
    if (iequals(kFacturaaTable.component, name)) return &kFacturaaTable;
    return nullptr;
}

std::string tableName(const TableDef& def, std::string_view key, int month, int year) {
    if (def.scope == TableScope::Shared) return def.suffix;
    if (!isValidCompanyKey(key))
        throw CompanyKeyError("La clave de empresa \"" + std::string(key) + "\" no es válida");
    std::string name = std::string(key) + def.suffix;
    if (def.scope == TableScope::CompanyMonth) {
        if (month < 1 || month > 12) throw std::invalid_argument("Mes fuera de rango");
        if (year < 1 || year > 9999) throw std::invalid_argument("Año fuera de rango");
        std::string y = std::to_string(year);
        name += std::to_string(month) + std::string(4 - std::min<size_t>(4, y.size()), '0') + y;
    }
    return name;
}

std::filesystem::path companyDatabasePath() { return programFolder() / "db" / "Travesa.db"; }

std::string damagedDatabaseText() {
    return "La base de datos de las empresas (" + companyDatabasePath().string() +
           ") está dañada y no se puede leer. Restaure su último respaldo con Respalvo (botón "
           "\"Restaurar\") y vuelva a abrir " + std::string(TituloSistema) + ".";
}

std::string createTableSql(const TableDef& def, std::string_view name, Creator creator) {
    std::string sql = "CREATE TABLE " + quoteIdentifier(name) + " (";
    bool first = true;
    for (const auto& f : def.fields) {
        if (!first) sql += ", ";
        first = false;
        sql += fieldSql(f, creator);
    }
    sql += ")";
    return sql;
}

bool ensureTable(Database& db, const TableDef& def, std::string_view key, int month, int year,
                 Creator creator) {
    std::string name = tableName(def, key, month, year);
    if (db.tableExists(name)) return false;
    Transaction tx(db);
    db.exec(createTableSql(def, name, creator));
    if (isLedger(def)) seedLedger(db, name);
    tx.commit();
    return true;
}

void ensureCompanyTables(Database& db, std::string_view key, int month, int year) {
    Transaction tx(db);
    for (const auto& def : kTables) {
        if (std::string_view(def.suffix) == "dbpass") convertUserTable(db);
        else ensureTable(db, def, key, month, year);
    }
    ensureTable(db, kPendientesTable, key, month, year);
    tx.commit();
}

void ensureMonthTables(Database& db, std::string_view key, int month, int year) {
    Transaction tx(db);
    for (const auto& def : kTables)
        if (def.scope == TableScope::CompanyMonth) ensureTable(db, def, key, month, year);
    tx.commit();
}

void ensureCompanyList(Database& db) { ensureTable(db, kEmpresasTable, {}, 0, 0); }

bool convertUserTable(Database& db) {
    const TableDef& def = *findTable("dbpass");
    if (ensureTable(db, def, {}, 0, 0)) return false;
    std::vector<std::string> old = db.columns("dbpass");
    if (old.size() != 7) return false;

    Transaction tx(db);
    const std::string temp = "dbpass_anterior";
    if (db.tableExists(temp)) db.exec("DROP TABLE " + quoteIdentifier(temp));
    db.exec("ALTER TABLE \"dbpass\" RENAME TO " + quoteIdentifier(temp));
    db.exec(createTableSql(def, "dbpass"));

    std::string cols, values;
    for (const auto& f : def.fields) {
        const std::string* match = nullptr;
        for (const auto& o : old)
            if (iequals(o, f.name)) match = &o;
        if (!match) continue;
        std::string src = quoteIdentifier(*match);
        std::string expr;
        switch (f.type) {
            case FT::Logical:
                expr = "CASE WHEN " + src + " IS NULL THEN NULL WHEN upper(CAST(" + src +
                       " AS TEXT)) IN ('1', 'T', 'TRUE', 'S', 'SI', 'Y', 'YES') THEN 1 ELSE 0 END";
                break;
            case FT::Integer:
                expr = "CAST(" + src + " AS INTEGER)";
                break;
            default:
                expr = "CAST(" + src + " AS TEXT)";
        }
        if (!cols.empty()) {
            cols += ", ";
            values += ", ";
        }
        cols += quoteIdentifier(f.name);
        values += expr;
    }
    // Rows that break a field's limits are left behind (OR IGNORE); the
    // administrator creates those users again.
    if (!cols.empty())
        db.exec("INSERT OR IGNORE INTO \"dbpass\" (" + cols + ") SELECT " + values + " FROM " +
                quoteIdentifier(temp) + " ORDER BY rowid");
    db.exec("DROP TABLE " + quoteIdentifier(temp));
    tx.commit();
    return true;
}

std::span<const LedgerSeed> ledgerSeed() { return kSeed; }

std::optional<std::string> checkValue(const FieldDef& f, const DbValue& value) {
    const std::string name = f.name;
    if (std::holds_alternative<std::monostate>(value)) {
        if (f.required && f.type != FT::AutoIncrement)
            return "El campo " + name + " es requerido";
        return std::nullopt;
    }
    switch (f.type) {
        case FT::String: {
            const auto* s = std::get_if<std::string>(&value);
            if (!s) return "El campo " + name + " debe ser texto";
            if (f.required && s->empty()) return "El campo " + name + " es requerido";
            if (charCount(*s) > static_cast<size_t>(f.size))
                return "El campo " + name + " admite a lo más " + std::to_string(f.size) +
                       " caracteres";
            return std::nullopt;
        }
        case FT::Integer:
        case FT::AutoIncrement: {
            const auto* i = std::get_if<int64_t>(&value);
            if (!i) return "El campo " + name + " debe ser un número entero";
            if (*i < std::numeric_limits<int32_t>::min() || *i > std::numeric_limits<int32_t>::max())
                return "El campo " + name + " está fuera de rango";
            return std::nullopt;
        }
        case FT::Currency: {
            if (const auto* d = std::get_if<double>(&value)) {
                if (!std::isfinite(*d)) return "El campo " + name + " debe ser un número";
                return std::nullopt;
            }
            if (std::holds_alternative<int64_t>(value)) return std::nullopt;
            return "El campo " + name + " debe ser un número";
        }
        case FT::Logical: {
            const auto* i = std::get_if<int64_t>(&value);
            if (!i || (*i != 0 && *i != 1)) return "El campo " + name + " debe ser 0 o 1";
            return std::nullopt;
        }
        case FT::Date: {
            const auto* s = std::get_if<std::string>(&value);
            bool ok = s && s->size() == 10 && (*s)[4] == '-' && (*s)[7] == '-';
            if (ok)
                for (size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
                    ok = ok && std::isdigit(static_cast<unsigned char>((*s)[i]));
            if (ok)
                ok = isValidDate(std::stoi(s->substr(0, 4)), std::stoi(s->substr(5, 2)),
                                 std::stoi(s->substr(8, 2)));
            if (!ok) return "El campo " + name + " debe ser una fecha aaaa-mm-dd";
            return std::nullopt;
        }
    }
    return std::nullopt;
}

void checkRow(const TableDef& def, const Row& row, bool wholeRow) {
    for (const auto& [col, value] : row) {
        const FieldDef* f = def.field(col);
        if (!f) throw FieldError("El campo " + col + " no existe en " + def.suffix);
        if (auto why = checkValue(*f, value)) throw FieldError(*why);
    }
    if (!wholeRow) return;
    for (const auto& f : def.fields) {
        if (!f.required || f.type == FT::AutoIncrement) continue;
        bool given = false;
        for (const auto& [col, value] : row) given = given || iequals(col, f.name);
        if (!given) throw FieldError(std::string("El campo ") + f.name + " es requerido");
    }
}

int64_t insertRow(Database& db, const TableDef& def, std::string_view table, const Row& row) {
    checkRow(def, row);
    std::string cols, marks;
    for (const auto& [col, value] : row) {
        if (!cols.empty()) {
            cols += ", ";
            marks += ", ";
        }
        cols += quoteIdentifier(def.field(col)->name);
        marks += "?";
    }
    std::string sql = "INSERT INTO " + quoteIdentifier(table) +
                      (cols.empty() ? " DEFAULT VALUES" : " (" + cols + ") VALUES (" + marks + ")");
    Statement st = db.prepare(sql);
    int i = 1;
    for (const auto& [col, value] : row) st.bind(i++, value);
    st.run();
    return db.lastInsertRowid();
}

void updateRow(Database& db, const TableDef& def, std::string_view table, int64_t rowid,
               const Row& row) {
    checkRow(def, row, false);
    std::string set;
    for (const auto& [col, value] : row)
        set += (set.empty() ? "" : ", ") + quoteIdentifier(def.field(col)->name) + " = ?";
    Statement st = db.prepare("UPDATE " + quoteIdentifier(table) + " SET " + set + " WHERE rowid = ?");
    int i = 1;
    for (const auto& [col, value] : row) st.bind(i++, value);
    st.bind(i, rowid).run();
}

std::string dateValue(const DateTime& dt) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", dt.year, dt.month, dt.day);
    return buf;
}

bool registerCompany(Database& db, std::string_view rfc, std::string_view nombre) {
    ensureCompanyList(db);
    std::string key = companyKey(rfc);
    if (!isValidCompanyKey(key))
        throw CompanyKeyError("La clave de empresa \"" + key + "\" no es válida");
    Transaction tx(db);
    {
        Statement find = db.prepare("SELECT 1 FROM \"dbempresas\" WHERE upper(rfc) = upper(?)");
        find.bind(1, key);
        if (find.step()) return false;
    }
    Row row{{"rfc", key}, {"nombre", std::string(nombre)}};
    // Only an RFC that the key cannot give back ("&") is kept beside it.
    bool hasReal = false;
    for (const auto& c : db.columns("dbempresas")) hasReal = hasReal || iequals(c, "rfcfiscal");
    if (hasReal && rfc.find('&') != std::string_view::npos)
        row.push_back({"rfcfiscal", std::string(rfc)});
    insertRow(db, kEmpresasTable, "dbempresas", row);
    tx.commit();
    return true;
}

std::vector<CompanyEntry> listCompanies(Database& db) {
    std::vector<CompanyEntry> out;
    if (!db.tableExists("dbempresas")) return out;
    Statement st = db.prepare("SELECT * FROM \"dbempresas\" ORDER BY rowid");
    int cRfc = st.columnIndex("rfc"), cNombre = st.columnIndex("nombre"),
        cReal = st.columnIndex("rfcfiscal");
    while (st.step()) {
        CompanyEntry e;
        e.key = cRfc >= 0 ? st.text(cRfc) : "";
        e.nombre = cNombre >= 0 ? st.text(cNombre) : "";
        std::string real = cReal >= 0 ? st.text(cReal) : "";
        e.rfc = !real.empty() && companyKey(real) == e.key ? real : rfcFromKey(e.key);
        out.push_back(std::move(e));
    }
    return out;
}

std::string companyRfc(Database& db, std::string_view key) {
    for (const auto& e : listCompanies(db))
        if (e.key == key) return e.rfc;
    return rfcFromKey(key);
}

}  // namespace travesa
