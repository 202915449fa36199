#include "DemoErp.h"

#include <cmath>
#include <map>
#include <stdexcept>

#include "core/Database.h"
#include "core/Format.h"
#include "core/StringCopyWarnings.h"

namespace fs = std::filesystem;

namespace travesa::demo {

namespace {

// Lines of the long sale: three pages on either road's PDF.
constexpr int kManyLines = 40;

double cents(double v) { return std::round(v * 100) / 100; }
std::string amount(double v) { return formatAmount(cents(v)); }

// A sale line: IVA -1 is an exempt line (no tax row).
struct Line {
    double cantidad;
    std::string unidad, articulo, descripcion;
    double precio;
    int iva;
    double ieps;
    double descuentoPct = 0;  // the SAE road's line discount
};

struct Sale {
    std::string id, rfc, what;
    std::vector<Line> lines;
    double descuento = 0;  // the sales road's discount on the whole sale
    std::string motivo = "", moneda = "MXN", tipoCambio = "";
};

// What a sale adds up to; the taxes by (tax, rate) in the order first met.
struct Totals {
    double subtotal = 0, descuento = 0, ieps = 0, iva = 0, total = 0;
    std::vector<std::pair<std::pair<std::string, int>, double>> taxes;
    void add(const std::string& tax, int rate, double value) {
        for (auto& [k, v] : taxes)
            if (k == std::pair{tax, rate}) {
                v += value;
                return;
            }
        taxes.push_back({{tax, rate}, value});
    }
};

Totals totals(const Sale& s) {
    Totals t;
    for (const Line& l : s.lines) t.subtotal += l.cantidad * l.precio;
    const double share = t.subtotal > 0 ? (t.subtotal - s.descuento) / t.subtotal : 1;
    t.descuento = s.descuento;
    for (const Line& l : s.lines) {
        const double importe = l.cantidad * l.precio;
        const double lineDiscount = importe * l.descuentoPct / 100;
        t.descuento += lineDiscount;
        const double base = (importe - lineDiscount) * share;
        const double ieps = base * l.ieps / 100;
        if (l.ieps > 0) t.add("IEPS", static_cast<int>(l.ieps), ieps);
        t.ieps += ieps;
        if (l.iva >= 0) {
            const double iva = (base + ieps) * l.iva / 100;
            t.add("IVA", l.iva, iva);
            t.iva += iva;
        }
    }
    t.total = cents(t.subtotal) - cents(t.descuento) + cents(t.ieps) + cents(t.iva);
    return t;
}

std::vector<Line> manyLines(int count) {
    std::vector<Line> out;
    for (int i = 1; i <= count; ++i)
        out.push_back({1, "pieza", "REF" + std::to_string(i), "Refacción número " + std::to_string(i), 25.0 + i, 16, 0});
    return out;
}

const std::vector<Sale>& salesRoadSales() {
    static const std::vector<Sale> sales = {
        {"1", "CNO920301AB1", "two lines, IVA 16 %",
         {{2, "pieza", "TOR-38", "Tornillo 3/8 con tuerca", 250, 16, 0},
          {1, "servicio", "INST", "Instalación", 500, 16, 0}}},
        {"2", "CNO920301AB1", "four lines, IVA 16 %",
         {{10, "caja", "CLV-1", "Clavos de 1 pulgada", 45.5, 16, 0},
          {3, "pieza", "MRT-2", "Martillo de uña", 189.9, 16, 0},
          {2, "litro", "PNT-B", "Pintura blanca", 120, 16, 0},
          {5, "metro", "CBL-12", "Cable calibre 12", 18.75, 16, 0}}},
        {"3", "FAR850615KL2", "food at IVA 0 %",
         {{20, "kilo", "ARZ", "Arroz", 32, 0, 0}, {12, "litro", "LCH", "Leche", 24.5, 0, 0}}},
        {"4", "FAR850615KL2", "an exempt line beside an IVA 16 % line",
         {{1, "servicio", "CONS", "Consulta médica (exenta)", 800, -1, 0},
          {2, "pieza", "GAS", "Gasas estériles", 65, 16, 0}}},
        {"5", "FAR850615KL2", "IEPS 8 % and IVA 16 %",
         {{24, "pieza", "REF-355", "Refresco 355 ml", 15, 16, 8}}},
        {"6", "CNO920301AB1", "a discount of 150.00",
         {{3, "pieza", "TAL-1", "Taladro inalámbrico", 1500, 16, 0}},
         150, "Cliente frecuente"},
        {"7", "XEXX010101000", "US dollars at 17.25 pesos",
         {{4, "pieza", "VLV", "Válvula industrial", 120, 16, 0}},
         0, "", "USD", "17.25"},
        {"8", "AÑ&060101AB3", "a customer RFC with Ñ and &",
         {{1, "servicio", "ASES", "Asesoría contable", 3000, 16, 0}}},
        {"9", "CNO920301AB1", "40 lines, three PDF pages", manyLines(kManyLines)},
        {"10", "XAXX010101000", "público en general", {{1, "pieza", "CAF", "Cafetera", 899, 16, 0}}},
    };
    return sales;
}

const std::vector<Sale>& saeSales() {
    static const std::vector<Sale> sales = {
        {"1", "CNO920301AB1", "two lines, IVA 16 %",
         {{2, "pza", "A1", "", 250, 16, 0}, {1, "pza", "A2", "", 500, 16, 0}}},
        {"2", "CNO920301AB1", "four lines, IVA 16 %",
         {{10, "", "A3", "", 45.5, 16, 0},
          {3, "", "A4", "", 189.9, 16, 0},
          {2, "", "A5", "", 120, 16, 0},
          {5, "", "A6", "", 18.75, 16, 0}}},
        {"3", "FAR850615KL2", "food at IVA 0 %", {{20, "", "A7", "", 32, 0, 0}, {12, "", "A8", "", 24.5, 0, 0}}},
        {"4", "FAR850615KL2", "an untaxed line (IVA 0 %) beside an IVA 16 % line",
         {{1, "", "A9", "", 800, 0, 0}, {2, "", "A10", "", 65, 16, 0}}},
        {"5", "FAR850615KL2", "IEPS 8 % and IVA 16 %", {{24, "", "A11", "", 15, 16, 8}}},
        {"6", "CNO920301AB1", "a line discount of 10 %", {{3, "", "A12", "", 1500, 16, 0, 10}}},
        {"7", "XEXX010101000", "a foreign customer", {{4, "", "A13", "", 120, 16, 0}}},
        {"8", "AÑ&060101AB3", "a customer RFC with Ñ and &", {{1, "", "A14", "", 3000, 16, 0}}},
        {"9", "CNO920301AB1", "40 lines, three PDF pages", {}},
        {"10", "XAXX010101000", "público en general", {{1, "", "A15", "", 899, 16, 0}}},
    };
    return sales;
}

// The SAE road's articles (INVE01), by key.
const std::map<std::string, std::pair<std::string, std::string>>& saeArticles() {
    static const std::map<std::string, std::pair<std::string, std::string>> a = {
        {"A1", {"pza", "Tornillo 3/8 con tuerca"}}, {"A2", {"servicio", "Instalación"}},
        {"A3", {"caja", "Clavos de 1 pulgada"}},    {"A4", {"pza", "Martillo de uña"}},
        {"A5", {"lt", "Pintura blanca"}},           {"A6", {"m", "Cable calibre 12"}},
        {"A7", {"kg", "Arroz"}},                    {"A8", {"lt", "Leche"}},
        {"A9", {"servicio", "Consulta médica"}},    {"A10", {"pza", "Gasas estériles"}},
        {"A11", {"pza", "Refresco 355 ml"}},        {"A12", {"pza", "Taladro inalámbrico"}},
        {"A13", {"pza", "Válvula industrial"}},     {"A14", {"servicio", "Asesoría contable"}},
        {"A15", {"pza", "Cafetera"}},
    };
    return a;
}

TRAVESA_STRING_COPY_WARNINGS_OFF
std::vector<Line> saeLines(const Sale& s) {
    if (s.id != "9") return s.lines;
    std::vector<Line> out;
    for (int i = 1; i <= kManyLines; ++i) out.push_back({1, "", "R" + std::to_string(i), "", 25.0 + i, 16, 0});
    return out;
}
TRAVESA_STRING_COPY_WARNINGS_ON

std::string totalText(const Sale& s, const std::vector<Line>& lines) {
    Sale copy = s;
    copy.lines = lines;
    return formatAmountThousands(totals(copy).total) + " " + s.moneda;
}

std::vector<DemoSale> listed(const std::vector<Sale>& sales, bool sae) {
    std::vector<DemoSale> out;
    for (const Sale& s : sales) out.push_back({s.id, s.rfc, totalText(s, sae ? saeLines(s) : s.lines), s.what});
    return out;
}

void fresh(const fs::path& file) {
    std::error_code ec;
    fs::remove(file, ec);
    if (ec) throw std::runtime_error("No se pudo reemplazar " + file.string() + ": " + ec.message());
}

}  // namespace

const char* salesErpSchema() {
    return R"SQL(
CREATE TABLE Venta (id_venta TEXT, tipoDeComprobante TEXT, id_Rfc TEXT, formaDePago TEXT,
  condicionesDePago TEXT, subTotal REAL, descuento REAL, motivoDescuento TEXT, tipoCambio TEXT,
  moneda TEXT, total REAL, metodoDePago TEXT, numeroCuentaPago TEXT,
  TotalImpuestosRetenidos TEXT, TotalImpuestosTrasladados TEXT, TotalRetencionesLocales TEXT,
  TotalTrasladosLocales TEXT, id_parcialidadPadre TEXT);
CREATE TABLE Parcialidad (id TEXT, FolioFiscalOriginal TEXT, SerieFolioFiscalOriginal TEXT,
  FechaFolioFiscalOriginal TEXT, MontoFolioFiscalOriginal REAL);
CREATE TABLE Cliente (Id_Rfc TEXT, nombre TEXT, EMail TEXT, calle TEXT, noExterior TEXT,
  noInterior TEXT, colonia TEXT, localidad TEXT, referencia TEXT, municipio TEXT, estado TEXT,
  pais TEXT, codigoPostal TEXT);
CREATE TABLE VentaDetalle (id_venta TEXT, linea INTEGER, id_articulo TEXT, cantidad REAL,
  unidad TEXT, noIdentificacion TEXT, descripcion TEXT, valorUnitario REAL, importe REAL);
CREATE TABLE Aduana (id_articulo TEXT, numero TEXT, fecha DATE, aduana TEXT);
CREATE TABLE Predial (id_articulo TEXT, numero TEXT);
CREATE TABLE VentaImpuesto (id_venta TEXT, orden INTEGER, tipo TEXT, impuesto TEXT, tasa REAL,
  importe REAL);
CREATE TABLE CampoAdicional (id_venta TEXT, Id_CampoAdicional INTEGER, Titulo TEXT, Valor TEXT);
CREATE TABLE Leyenda (id_venta TEXT, Id_Leyenda INTEGER, Valor TEXT);
CREATE TABLE Etiqueta (id_venta TEXT, Id_Etiqueta INTEGER, Valor TEXT);
CREATE TABLE Firma (id_venta TEXT, Id_Firma INTEGER, titulo TEXT, nombre TEXT, cargo TEXT, area TEXT);
CREATE TABLE Imagen (id_venta TEXT, Id_imagen INTEGER, path TEXT);
CREATE TABLE Desglose (id_venta TEXT, Orden INTEGER, Valor TEXT, Titulo TEXT);
CREATE TABLE Extra (id_venta TEXT, cantidadLetra TEXT, tituloComprobante TEXT);
)SQL";
}

const std::vector<StoredQuery>& salesErpQueries() {
    static const std::vector<StoredQuery> q = {
        {"Venta", "General", "SELECT * FROM Venta WHERE id_venta = '$IDVENTA$'"},
        {"Venta", "Parcialidad",
         "SELECT FolioFiscalOriginal, SerieFolioFiscalOriginal, FechaFolioFiscalOriginal, "
         "MontoFolioFiscalOriginal FROM Parcialidad WHERE id = '$IDCOMPROBANTEPARCIALIDAD$'"},
        {"Venta", "GlobalDetalle",
         "SELECT cantidad, unidad, noIdentificacion, descripcion, valorUnitario, importe, "
         "id_articulo FROM VentaDetalle WHERE id_venta = '$IDVENTA$' ORDER BY linea"},
        {"Venta", "GlobalImpuestos",
         "SELECT tipo, impuesto, tasa, importe FROM VentaImpuesto WHERE id_venta = $IDVENTA$ "
         "ORDER BY orden"},
        // The customs placeholder in lower case, as some installations write it.
        {"Venta", "GlobalAduana", "SELECT numero, fecha, aduana FROM Aduana WHERE id_articulo = '$idarticulo$'"},
        {"Venta", "GlobalCuentaPredial", "SELECT numero FROM Predial WHERE id_articulo = '$IDARTICULO$'"},
        {"Receptor", "General", "SELECT Id_Rfc, nombre FROM Cliente WHERE Id_Rfc = '$IDCLIENTE$'"},
        {"Receptor", "DireccionFiscal",
         "SELECT calle, noExterior, noInterior, colonia, localidad, referencia, municipio, estado, "
         "pais, codigoPostal FROM Cliente WHERE Id_Rfc = '$IDCLIENTE$'"},
        {"Adicional", "Info",
         "SELECT Id_CampoAdicional, Titulo, Valor FROM CampoAdicional WHERE id_venta = '$IDVENTA$' "
         "ORDER BY Id_CampoAdicional"},
        {"Adicional", "Leyenda", "SELECT Id_Leyenda, Valor FROM Leyenda WHERE id_venta = '$IDVENTA$'"},
        {"Adicional", "Etiqueta", "SELECT Id_Etiqueta, Valor FROM Etiqueta WHERE id_venta = '$IDVENTA$'"},
        {"Adicional", "Firma",
         "SELECT Id_Firma, titulo, nombre, cargo, area FROM Firma WHERE id_venta = '$IDVENTA$'"},
        {"Adicional", "Imagen", "SELECT Id_imagen, path FROM Imagen WHERE id_venta = '$IDVENTA$'"},
        {"Adicional", "Desglose",
         "SELECT Orden, Valor, Titulo FROM Desglose WHERE id_venta = '$IDVENTA$' ORDER BY Orden"},
        {"Adicional", "Extra",
         "SELECT cantidadLetra, tituloComprobante FROM Extra WHERE id_venta = '$IDVENTA$'"},
    };
    return q;
}

std::string saeTablesSql(int n) {
    if (n < 1 || n > 30) throw std::invalid_argument("Numero de empresa fuera de 1 a 30");
    const std::string ns = std::to_string(n), nn = n < 10 ? "0" + ns : ns;
    const std::string det = n < 10 ? "FA0TY" + ns : "FAYT" + ns;
    return "CREATE TABLE FACT" + nn +
           " (cve_doc VARCHAR(20), tip_doc VARCHAR(1), can_tot REAL, des_tot REAL, imp_tot1 REAL,"
           " imp_tot4 REAL, FECHA_DOC DATE, FECHA_VEN DATE);\n"
           "CREATE TABLE " + det +
           " (cve_doc VARCHAR(20), tip_doc VARCHAR(1), cve_art VARCHAR(20), cant REAL, prec REAL,"
           " desc1 REAL, impu1 REAL, impu4 REAL);\n"
           "CREATE TABLE INVE" + nn + " (clv_art VARCHAR(20), uni_med VARCHAR(40), descr VARCHAR(80));\n";
}

const std::vector<DemoCustomer>& demoCustomers() {
    static const std::vector<DemoCustomer> c = {
        {"CNO920301AB1", "Comercializadora del Norte SA de CV", "compras@comnorte.example", "Av. Constitución",
         "450", "N/A", "Centro", "64000", "Monterrey", "Monterrey", "Nuevo León", "México"},
        {"FAR850615KL2", "Farmacias del Río SA de CV", "pagos@farmrio.example", "Calle Morelos", "88", "2",
         "Americana", "44160", "Guadalajara", "Guadalajara", "Jalisco", "México"},
        {"AÑ&060101AB3", "Año & Compañía SC", "contacto@anoycia.example", "Calle Peña", "7", "N/A",
         "Del Carmen", "04100", "Ciudad de México", "Coyoacán", "Ciudad de México", "México"},
        {"XEXX010101000", "Gulf Valve Imports LLC", "ap@gulfvalve.example", "Main Street", "1200", "N/A",
         "Downtown", "77002", "Houston", "Harris", "Texas", "Estados Unidos"},
        {"XAXX010101000", "Público en general", "", "N/A", "N/A", "N/A", "N/A", "N/A", "N/A", "N/A", "N/A",
         "México"},
    };
    return c;
}

const std::vector<DemoSale>& salesErpDemoSales() {
    static const std::vector<DemoSale> s = listed(salesRoadSales(), false);
    return s;
}

const std::vector<DemoSale>& saeDemoSales() {
    static const std::vector<DemoSale> s = listed(saeSales(), true);
    return s;
}

void writeSalesErp(const fs::path& file) {
    fresh(file);
    Database db(file);
    db.exec("BEGIN");
    db.exec(salesErpSchema());
    for (const DemoCustomer& c : demoCustomers())
        db.exec("INSERT INTO Cliente VALUES (?, ?, ?, ?, ?, ?, ?, ?, NULL, ?, ?, ?, ?)",
                {c.rfc, c.nombre, c.mail, c.calle, c.noExterior, c.noInterior == "N/A" ? "" : c.noInterior,
                 c.colonia, c.localidad, c.municipio, c.estado, c.pais, c.codigoPostal});
    for (const Sale& s : salesRoadSales()) {
        const Totals t = totals(s);
        const bool usd = s.moneda == "USD";
        db.exec("INSERT INTO Venta VALUES (?, 'ingreso', ?, 'Pago en una sola exhibición', ?, ?, ?, ?, ?, ?, ?, "
                "?, NULL, NULL, ?, NULL, NULL, NULL)",
                {s.id, s.rfc, usd ? "Neto 30 días" : "Contado", cents(t.subtotal), cents(t.descuento),
                 s.motivo.empty() ? DbValue{} : DbValue{s.motivo}, s.tipoCambio.empty() ? DbValue{} : DbValue{s.tipoCambio},
                 s.moneda, cents(t.total), usd ? "Transferencia" : "Efectivo", amount(t.ieps + t.iva)});
        int linea = 0;
        for (const Line& l : s.lines)
            db.exec("INSERT INTO VentaDetalle VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
                    {s.id, int64_t{++linea}, l.articulo, l.cantidad, l.unidad, l.articulo, l.descripcion, l.precio,
                     cents(l.cantidad * l.precio)});
        int orden = 0;
        for (const auto& [key, value] : t.taxes)
            db.exec("INSERT INTO VentaImpuesto VALUES (?, ?, '1', ?, ?, ?)",
                    {s.id, int64_t{++orden}, key.first, double(key.second), cents(value)});
        if (s.id == "1") db.exec("INSERT INTO Leyenda VALUES ('1', 1, 'Gracias por su compra')");
    }
    db.exec("COMMIT");
}

void writeSaeErp(const fs::path& folder) {
    fs::create_directories(folder);
    const fs::path file = folder / "sae.db";
    fresh(file);
    Database db(file);
    db.exec("BEGIN");
    db.exec(saeTablesSql(1));
    for (const auto& [key, info] : saeArticles())
        db.exec("INSERT INTO INVE01 VALUES (?, ?, ?)", {key, info.first, info.second});
    TRAVESA_STRING_COPY_WARNINGS_OFF
    for (int i = 1; i <= kManyLines; ++i)
        db.exec("INSERT INTO INVE01 VALUES (?, 'pza', ?)",
                {"R" + std::to_string(i), "Refacción número " + std::to_string(i)});
    TRAVESA_STRING_COPY_WARNINGS_ON
    for (const Sale& s : saeSales()) {
        Sale full = s;
        full.lines = saeLines(s);
        const Totals t = totals(full);
        // SAE keeps its document keys right-aligned in ten characters.
        std::string clave = std::string(10 - s.id.size(), ' ') + s.id;
        db.exec("INSERT INTO FACT01 VALUES (?, 'F', ?, ?, ?, ?, date('now', 'localtime'), date('now', 'localtime'))",
                {clave, cents(t.subtotal), cents(t.descuento), cents(t.ieps), cents(t.iva)});
        for (const Line& l : full.lines)
            db.exec("INSERT INTO FA0TY1 VALUES (?, 'F', ?, ?, ?, ?, ?, ?)",
                    {clave, l.articulo, l.cantidad, l.precio, l.descuentoPct, l.ieps, double(l.iva)});
    }
    db.exec("COMMIT");
}

std::string salesErpConnection(const fs::path& file) {
    const std::string path = file.string();
    if (path.find_first_of(";{}\"") != std::string::npos)
        throw std::runtime_error("La ruta del ERP de demostración no puede llevar ; { } ni comillas: " + path);
    return "Provider=MSDASQL.1;Persist Security Info=False;Extended Properties=\"DRIVER=SQLite3;Database=" + path +
           ";NoCreat=1\"";
}

}  // namespace travesa::demo
