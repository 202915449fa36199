#include "issuing/FacturacionSae.h"

#include <algorithm>
#include <charconv>
#include <filesystem>

#include "company/Data.h"
#include "core/Constants.h"
#include "core/Database.h"
#include "core/Encoding.h"
#include "core/Format.h"
#include "core/IniFile.h"
#include "core/ProgramFolder.h"
#include "issuing/ErpSettings.h"
#include "issuing/SaeText.h"
#include "issuing/VelmarSale.h"

namespace fs = std::filesystem;

namespace travesa {

std::string CorreoReceptor;

namespace {

const char* const kReceptorKeys[] = {"RFC", "RAZON", "CALLE", "NEXT", "NINT", "COL",
                                     "CP",  "LOCALIDAD", "MUNI", "EDO", "PAIS", "MAIL"};

// A date the ERP gives as "yyyy-mm-dd[ hh:mm:ss]" as the form shows it
// ("d/m/yyyy"); other text unchanged.
std::string fechaCorta(const std::string& text) {
    std::string t = trim(text);
    if (t.size() >= 10 && t[4] == '-' && t[7] == '-') {
        std::string iso = t.substr(0, 10) + "T00:00:00";
        if (std::optional<DateTime> dt = parseIsoDateTime(iso)) return formatDate(*dt);
    }
    return text;
}

// Dates of date columns in the form's format.
void normalizaFechas(OdbcResult& r) {
    for (size_t c = 0; c < r.columns.size(); ++c)
        if (r.isDateColumn(c))
            for (auto& row : r.rows)
                if (row[c]) row[c] = fechaCorta(*row[c]);
}

// A number of a loaded row; NULL and "" count as 0, junk fails the load.
double numero(const OdbcResult& r, size_t row, std::string_view column) {
    int c = r.columnIndex(column);
    if (c < 0) throw std::invalid_argument("Falta la columna " + std::string(column));
    const auto& v = r.rows[row][static_cast<size_t>(c)];
    if (!v || trim(*v).empty()) return 0;
    std::optional<double> d = parseDecimal(*v);
    if (!d) throw std::invalid_argument("'" + *v + "' no es un valor numérico válido");
    return *d;
}

// A rate list kept in the order in which a rate first appears; each amount
// is kept as its shortest text and read back before the next addition.
using Tasas = std::vector<std::pair<std::string, std::string>>;

double leeCorto(const std::string& text) {
    double v = 0;
    std::from_chars(text.data(), text.data() + text.size(), v);  // "1e-05" too
    return v;
}

void suma(Tasas& tasas, const std::string& tasa, double importe) {
    for (auto& [k, v] : tasas)
        if (k == tasa) {
            v = decimalCorto(leeCorto(v) + importe);
            return;
        }
    tasas.emplace_back(tasa, decimalCorto(0.0 + importe));
}

}  // namespace

void ListaValores::set(std::string_view name, std::string value) {
    for (auto& [k, v] : items_)
        if (iequals(k, name)) {
            v = std::move(value);
            return;
        }
    items_.emplace_back(std::string(name), std::move(value));
}

std::string ListaValores::get(std::string_view name) const {
    for (const auto& [k, v] : items_)
        if (iequals(k, name)) return v;
    return {};
}

bool ListaValores::has(std::string_view name) const {
    for (const auto& [k, v] : items_)
        if (iequals(k, name)) return true;
    return false;
}

std::string saeConnectionString(std::string_view conn) {
    std::string c = trim(conn);
    if (c.find('=') != std::string::npos) return c;
    while (c.size() > 1 && (c.back() == '\\' || c.back() == '/')) c.pop_back();
    if (c.empty()) throw OdbcError("No se ha indicado la carpeta de SAE");
    // No other connection keyword may ride in on the folder's name.
    if (c.find_first_of(";{}") != std::string::npos)
        throw OdbcError("La carpeta de SAE no se puede usar");
    return "Driver=SQLite3;Database=" + (fs::path(c) / "sae.db").string() + ";NoCreat=1";
}

std::string decimalCorto(double value) {
    if (value == 0) return "0";  // never "-0"
    return formatFloat("", value);
}

std::string decimalCorto(std::string_view text) {
    std::optional<double> d = parseDecimal(text);
    return d ? decimalCorto(*d) : std::string(text);
}

std::optional<char32_t> filtraTeclaRfc(char32_t key) {
    if (key >= U'a' && key <= U'z') key = key - U'a' + U'A';
    if (key == U'ñ') key = U'Ñ';
    if ((key >= U'A' && key <= U'Z') || (key >= U'0' && key <= U'9') || key == U'Ñ' || key == U'&' ||
        key == U'\b')
        return key;
    return std::nullopt;
}

std::string letraDocumento(CategoriaSae c) {
    switch (c) {
    case CategoriaSae::FacturaNormal:
        return "F";
    case CategoriaSae::NotaCredito:
        return "D";
    case CategoriaSae::Ninguna:
        break;
    }
    return {};
}

FacturacionSae::FacturacionSae(TData& data, Prompter& prompter, const Clock& clock)
    : data_(data), prompter_(prompter), clock_(clock) {
    for (const char* k : kReceptorKeys) receptor.set(k, "");
}

void ensureSaeCtrIndex(TData& data) {
    data.KORVIDB().exec("CREATE INDEX IF NOT EXISTS " + quoteIdentifier(data.SAECTR_FAC.name + "_doc") + " ON " +
                        data.SAECTR_FAC.quoted() + " (tip_doc, clv_doc, noParc)");
}

bool FacturacionSae::abrir() {
    const fs::path ini = odbcIniPath(data_.claveEmpresa);
    if (!fs::exists(ini)) {
        prompter_.message(std::string(TituloSistema) + " VELMAR",
                          std::string("No puede utilizar este modulo sin haber configurado ") +
                              TituloSistema + " VELMAR, configurelo en el menu configuración",
                          MsgIcon::Information);
        return false;
    }
    carpetaSae = readConexionODBC(data_.claveEmpresa);
    ensureSaeCtrIndex(data_);
    IniFile f(ini);
    querySalesVenta = f.readString("salesquery", "venta");
    querySalesImp = f.readString("salesquery", "imp");
    querySalesDetalle = f.readString("salesquery", "detalle");
    querySalesCliente = f.readString("salesquery", "cliente");
    querySalesDFiscal = f.readString("salesquery", "dfiscal");
    return true;
}

std::vector<std::string> FacturacionSae::series(const std::string& sucursal, int tipo) const {
    std::vector<std::string> out;
    Statement st = data_.KORVIDB().prepare("SELECT serie, folio FROM " + data_.Series.quoted() +
                                           " WHERE sucname = ? AND tipo = ?");
    st.bind(1, sucursal).bind(2, tipo);
    while (st.step()) out.push_back(st.text(0) + "->" + std::to_string(st.integer(1)));
    return out;
}

std::string FacturacionSae::findFacturaSAE(const std::string& tipo, const std::string& id) const {
    Statement st = data_.KORVIDB().prepare("SELECT serie, folio, uuid FROM " +
                                           data_.SAECTR_FAC.quoted() +
                                           " WHERE tip_doc = ? AND clv_doc = ? AND noParc = 0");
    st.bind(1, tipo).bind(2, id);
    if (!st.step()) return {};
    return st.text(0) + "->" + st.text(1);
}

std::string FacturacionSae::findParcialidadSAE(const std::string& tipo,
                                               const std::string& id) const {
    Statement st = data_.KORVIDB().prepare("SELECT uuid FROM " + data_.SAECTR_FAC.quoted() +
                                           " WHERE tip_doc = ? AND clv_doc = ? AND noParc = -1");
    st.bind(1, tipo).bind(2, id);
    return st.step() ? st.text(0) : std::string();
}

std::string FacturacionSae::pdfFacturaAnterior(const std::string& serieFolio) const {
    const size_t arrow = serieFolio.find("->");
    const std::string serie = serieFolio.substr(0, arrow);
    const size_t gt = serieFolio.find('>');
    const std::string folio = gt == std::string::npos ? std::string() : serieFolio.substr(gt + 1);
    Statement st = data_.KORVIDB().prepare("SELECT uuid FROM " + data_.ERPVentas.quoted() +
                                           " WHERE serie = ? AND folio = ?");
    st.bind(1, serie).bind(2, folio);
    const std::string uuid = st.step() ? trim(st.text(0)) : std::string();
    const std::string& key = data_.claveEmpresa;
    const fs::path pdfexped = programFolder() / "pdfexped";
    if (uuid.empty()) {
        std::string name = "CFD" + key + serie + folio + ".pdf";
        return isPlainSegment(name) ? (pdfexped / name).string() : std::string();
    }
    if (!isValidUuid(uuid) || !isPlainSegment(key) || !isPlainSegment(serie + folio)) return {};
    fs::path first = pdfexped / key / (uuid + "-" + serie + folio + ".pdf");
    if (fs::exists(first)) return first.string();
    return (pdfexped / key / (serie + folio + "-" + uuid + ".pdf")).string();
}

ErpParams FacturacionSae::parametros() const {
    const DateTime now = toLocal(clock_.now());
    return {{"IDVENTA", idVentaTecleado_},
            {"IDDOC", tipoDocumento},
            {"IDMES", std::to_string(now.month)},
            {"IDANO", std::to_string(now.year)}};
}

OdbcResult FacturacionSae::consultaSae(ErpQuery& q, const std::string& sql) {
    q.database = saeConnectionString(carpetaSae);
    q.sql = sql;
    OdbcResult r = q.open(parametros());
    q.close();
    normalizaFechas(r);
    return r;
}

OdbcResult FacturacionSae::consultaLocal(const std::string& sql, const ErpParams& params) const {
    ErpSql bound = bindErpPlaceholders(sql, params);
    Statement st = data_.KORVIDB().prepareReadOnly(bound.sql);
    for (size_t i = 0; i < bound.values.size(); ++i) st.bind(static_cast<int>(i + 1), bound.values[i]);
    OdbcResult r;
    for (int c = 0; c < st.columnCount(); ++c) r.columns.push_back(st.columnName(c));
    while (st.step()) {
        std::vector<std::optional<std::string>> row;
        for (int c = 0; c < st.columnCount(); ++c)
            row.push_back(st.isNull(c) ? std::nullopt : std::optional<std::string>(st.text(c)));
        r.rows.push_back(std::move(row));
    }
    return r;
}

void FacturacionSae::limpiaVenta() {
    data_.ODBC_DETALLE.clear();
    data_.ODBC_IMP.clear();
    encabezado.clear();
    totalIva = totalIeps = total = subtotal = descuento = 0;
    fechaDoc.clear();
    fechaVen.clear();
    tipDoc.clear();
}

void FacturacionSae::loadDetalleVentaSAE(const std::string& sql) {
    OdbcResult r = consultaSae(data_.QSAEDetelle, sql);
    MemDataset& t = data_.ODBC_DETALLE;
    t.clear();
    static const char* const kNumericos[] = {"CANTIDAD", "PRECIO", "IMPORTE", "TIVA", "TIEPS"};
    for (size_t row = 0; row < r.rows.size(); ++row) {
        size_t i = t.append();
        for (size_t c = 0; c < r.columns.size(); ++c) {
            std::string v = r.rows[row][c].value_or("");
            for (const char* n : kNumericos)
                if (iequals(r.columns[c], n)) v = decimalCorto(v);
            t.set(i, r.columns[c], asciiUpper(v));  // a column the table lacks fails the load
        }
    }
}

void FacturacionSae::loadEncabezadoSAE(const std::string& sql) {
    OdbcResult r = consultaSae(data_.QSAEVenta, sql);
    filasEncabezado = r.rows.size();
    totalIva = totalIeps = total = subtotal = descuento = 0;
    for (size_t row = 0; row < r.rows.size(); ++row) {
        for (size_t c = 0; c < r.columns.size(); ++c) {
            const std::string v = r.rows[row][c].value_or("");
            encabezado.set(r.columns[c], v);
            const std::string name = asciiUpper(r.columns[c]);
            if (name == "SUBTOTAL") subtotal += numero(r, row, name);
            else if (name == "DESCUENTO") descuento += numero(r, row, name);
            else if (name == "TOTAL") total += numero(r, row, name);
            else if (name == "TIEPS") totalIeps += numero(r, row, name);
            else if (name == "TIVA") totalIva += numero(r, row, name);
            else if (name == "FECHA_DOC") fechaDoc = fechaCorta(v);
            else if (name == "FECHA_VEN") fechaVen = fechaCorta(v);
            else if (name == "TIP_DOC") tipDoc = trim(v);
        }
    }
}

void FacturacionSae::loadImpuestosSAE(const std::string& sql) {
    OdbcResult r = consultaSae(data_.QSAEImp, sql);
    Tasas ieps, iva;
    for (size_t row = 0; row < r.rows.size(); ++row) {
        const double precio = numero(r, row, "PRECIO");
        const double d = numero(r, row, "DESCUENTO") / 100;
        const double e = numero(r, row, "IEPS") / 100;
        const double v = numero(r, row, "IVA") / 100;
        const double base = precio - precio * d;
        suma(ieps, decimalCorto(r.value(row, "IEPS")), base * e);
        suma(iva, decimalCorto(r.value(row, "IVA")), (base + base * e) * v);
    }
    MemDataset& t = data_.ODBC_IMP;
    t.clear();
    for (const auto& [lista, nombre] : {std::pair{&ieps, "IEPS"}, std::pair{&iva, "IVA"}})
        for (const auto& [tasa, monto] : *lista) {
            size_t i = t.append();
            t.set(i, "impuesto", nombre);
            t.set(i, "tasa", tasa);
            t.set(i, "monto", monto);
        }
}

std::string ventaSaeNoExisteText(const std::string& tipo, const std::string& id) {
    return "No existe en SAE el documento " + id + (tipo == "D" ? " (nota de crédito)." : " (factura).");
}

bool FacturacionSae::documentoNoExiste() const {
    return data_.ODBC_DETALLE.rowCount() == 0 && filasEncabezado == 0;
}

bool FacturacionSae::conexionSae() {
    if (trim(carpetaSae).empty()) {
        prompter_.message(TituloSistema, kMsgSinConexionErp, MsgIcon::Warning);
        return false;
    }
    try {
        OdbcConnection probe;
        probe.connectionString = saeConnectionString(carpetaSae);
        probe.open();
    } catch (const std::exception& e) {
        prompter_.message(TituloSistema, conexionErpFallaText(e.what()), MsgIcon::Warning);
        return false;
    }
    return true;
}

FacturacionSae::ResultadoCarga FacturacionSae::cargaVenta(CategoriaSae categoria,
                                                          const std::string& idTexto,
                                                          DatosParcialidades& parcialidades) {
    ResultadoCarga res;
    idVentaTecleado_ = idTexto;
    tipoDocumento = letraDocumento(categoria);
    idVenta = trim(idTexto);

    res.serieFolio = findFacturaSAE(tipoDocumento, idVenta);
    if (!res.serieFolio.empty()) {
        res.estado = Carga::YaFacturada;
        return res;
    }
    const bool esPadre = !findParcialidadSAE(tipoDocumento, idVenta).empty();
    if (!esPadre) {
        parcialidades.folioFiscalOrig.clear();
        parcialidades.montoOriginal = "0";
        parcialidades.fechaOriginal = "2012-01-01T12:00:00";
    }
    cargasHechas = 0;
    filasEncabezado = 0;
    if (!conexionSae()) return res;
    try {
        loadDetalleVentaSAE(querySalesDetalle);
        ++cargasHechas;
        loadEncabezadoSAE(querySalesVenta);
        ++cargasHechas;
        loadImpuestosSAE(querySalesImp);
        ++cargasHechas;
    } catch (const std::exception&) {
        prompter_.message(TituloSistema, kMsgVentaNoEncontrada, MsgIcon::Warning);
        return res;
    }
    if (!esPadre) {
        res.estado = Carga::Cargada;
        return res;
    }
    Statement st = data_.KORVIDB().prepare("SELECT uuid, montoTot, fecOrig FROM " +
                                           data_.SAECTR_FAC.quoted() +
                                           " WHERE tip_doc = ? AND clv_doc = ? AND noParc = -1");
    st.bind(1, tipoDocumento).bind(2, idVenta);
    if (!st.step()) {
        res.estado = Carga::Cargada;
        return res;
    }
    std::optional<std::string> fecha = fechaOriginalParaDialogo(st.text(2));
    if (!fecha) {
        prompter_.message(TituloSistema,
                          "'" + st.text(2) + "' no es una fecha y hora válida", MsgIcon::Error);
        return res;
    }
    parcialidades.folioFiscalOrig = st.text(0);
    parcialidades.montoOriginal = st.text(1);
    parcialidades.fechaOriginal = *fecha;
    res.padre = parcialidades;
    res.estado = Carga::PadreParcialidad;
    return res;
}

bool FacturacionSae::findReceptor(const std::string& rfc) {
    OdbcResult r = consultaLocal(querySalesCliente, {{"IDCLIENTE", rfc}});
    for (size_t row = 0; row < r.rows.size(); ++row)
        for (size_t c = 0; c < r.columns.size(); ++c)
            receptor.set(r.columns[c], asciiUpper(r.rows[row][c].value_or("")));
    razonSocial = receptor.get("razon");
    return !r.rows.empty();
}

std::string FacturacionSae::loadReceptor(const std::string& rfc) {
    Statement st = data_.KORVIDB().prepare(
        "SELECT razon, rfc, direccion, noe, noi, colonia, cp, loc, mun, edo, pais, mail FROM " +
        data_.Clientes.quoted() + " WHERE upper(rfc) = upper(?) LIMIT 1");
    st.bind(1, rfc);
    if (!st.step()) {
        // Not in the catalogue: no address of an earlier receiver stays.
        for (const char* k : {"CALLE", "NEXT", "NINT", "COL", "CP", "LOCALIDAD", "MUNI", "EDO", "PAIS"})
            receptor.set(k, "");
        CorreoReceptor = receptor.get("MAIL");
        domicilio.clear();
        return {};
    }
    auto col = [&](const char* name) { return st.textOf(name); };
    auto vacioSiNA = [](std::string v) { return v == "N/A" ? std::string() : v; };
    razonSocial = col("razon");
    rfcCatalogo = col("rfc");
    const std::string calle = col("direccion"), noe = col("noe"), noi = vacioSiNA(col("noi")),
                      colonia = col("colonia"), cp = vacioSiNA(col("cp")),
                      loc = vacioSiNA(col("loc")), mun = col("mun"), edo = col("edo"),
                      pais = col("pais"), mail = col("mail");
    std::string linea1 = blankIfNA(calle) + ' ' + blankIfNA(noe) + ' ' + blankIfNA(noi) + ' ' +
                         blankIfNA(colonia) + ' ' + blankIfNA(cp);
    std::string linea2 = blankIfNA(loc) + ' ' + blankIfNA(mun) + ' ' + blankIfNA(edo) + ' ' + pais;
    linea2.erase(0, std::min(linea2.find_first_not_of(' '), linea2.size()));
    domicilio = trim(linea1 + "\n" + linea2);
    receptor.set("CALLE", trim(calle));
    receptor.set("NEXT", trim(noe));
    receptor.set("NINT", trim(noi));
    receptor.set("COL", trim(colonia));
    receptor.set("CP", trim(cp));
    receptor.set("LOCALIDAD", trim(loc));
    receptor.set("MUNI", trim(mun));
    receptor.set("EDO", trim(edo));
    receptor.set("PAIS", trim(pais));
    receptor.set("MAIL", trim(mail));
    CorreoReceptor = receptor.get("MAIL");
    return domicilio;
}

bool FacturacionSae::buscaReceptor(const std::string& rfc) {
    bool found = false;
    try {
        found = findReceptor(rfc);
    } catch (const std::exception&) {
        prompter_.message(TituloSistema, kMsgErrorConsulta, MsgIcon::Warning);
        return false;
    }
    if (!found) {
        // The values of the receiver before stay on screen, but none of
        // them is used for this RFC: no address and no mail of another.
        for (const char* k : kReceptorKeys) receptor.set(k, "");
        CorreoReceptor.clear();
        prompter_.message(TituloSistema, kMsgClienteNoEncontrado, MsgIcon::Warning);
        return false;
    }
    loadReceptor(rfc);
    return true;
}

void FacturacionSae::clearReceptor() {
    for (const char* k : kReceptorKeys) receptor.set(k, "");
    CorreoReceptor.clear();
    razonSocial.clear();
    rfcCatalogo.clear();
    domicilio.clear();
}

}  // namespace travesa
