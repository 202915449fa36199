#pragma once
// The SAE road's invoicing form without its window: the company's SAE
// settings, the offices and series, the loading of one SAE document (lines,
// header, taxes), the instalment-parent and invoiced-before checks, and the
// receiver look-up. The form (TFacturacionKORVI) shows what this holds.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/Clock.h"
#include "core/Odbc.h"
#include "core/Prompter.h"
#include "issuing/Parcialidades.h"

namespace travesa {

class TData;

// Messages of the SAE invoicing form.
inline constexpr const char* kMsgVentaNoEncontrada = "Error Consulta - No encontro la venta detalle";
inline constexpr const char* kMsgClienteNoEncontrado = "Cliente no encontrado.";
inline constexpr const char* kMsgSeleccioneParcialidad =
    "Seleccione la parcialidad actual y la parcialidad total";
inline constexpr const char* kMsgDescripcionAdicional =
    "¿Desea agregar una descripción adicional de la factura?";

// The e-mail address of the receiver looked up last (read by the mail step).
// Always the current receiver's: emptied when a look-up finds nobody.
extern std::string CorreoReceptor;

// A name/value list whose names compare without letter case.
class ListaValores {
public:
    void set(std::string_view name, std::string value);
    std::string get(std::string_view name) const;  // "" when absent
    bool has(std::string_view name) const;
    void clear() { items_.clear(); }
    const std::vector<std::pair<std::string, std::string>>& items() const { return items_; }

private:
    std::vector<std::pair<std::string, std::string>> items_;
};

// The ODBC connection text of the SAE data: a stored value holding "=" is a
// connection string as it stands; otherwise it names the folder of the SAE
// tables, whose file sae.db is opened through the SQLite driver without
// creating it. Throws OdbcError for an empty value or a folder whose name
// cannot be passed safely.
std::string saeConnectionString(std::string_view conn);
// The message of a load that found neither lines nor a header: SAE does
// not have the document.
std::string ventaSaeNoExisteText(const std::string& tipo, const std::string& id);

// A number as the ERP gives it ("16.0", "7.200") in its shortest text ("16",
// "7.2"); other text unchanged.
std::string decimalCorto(std::string_view text);
// The shortest text of a number, at most 15 significant digits.
std::string decimalCorto(double value);

// The RFC box's key filter: "a".."z" and "ñ" to capitals; only "A".."Z",
// "Ñ", digits, "&" and backspace pass.
std::optional<char32_t> filtraTeclaRfc(char32_t key);

// The document category chosen on the form.
enum class CategoriaSae { Ninguna = 0, FacturaNormal = 1, NotaCredito = 2 };
// "F" or "D" ("" for none).
std::string letraDocumento(CategoriaSae c);

// The index the invoiced-before and instalment-parent look-ups of sae_ctr
// run on (made once, kept).
void ensureSaeCtrIndex(TData& data);

class FacturacionSae {
public:
    FacturacionSae(TData& data, Prompter& prompter, const Clock& clock);

    // Reads db/<key>ODBC.ini: the SAE data and the five [salesquery] texts.
    // False (after its message) when the file does not exist.
    bool abrir();

    // ---- series (the offices come from company/Sucursales.h) ----
    // Items "serie->folio" of an office's series of one kind (none for kind -1).
    std::vector<std::string> series(const std::string& sucursal, int tipo) const;

    // ---- loading a sale ----
    // "serie->folio" of an earlier invoice of the document, or "".
    std::string findFacturaSAE(const std::string& tipo, const std::string& id) const;
    // The UUID when the document is the parent of an instalment plan, or "".
    std::string findParcialidadSAE(const std::string& tipo, const std::string& id) const;
    // The stored PDF of an earlier invoice ("serie->folio"): the file to
    // show, named after its UUID when the register has one.
    std::string pdfFacturaAnterior(const std::string& serieFolio) const;

    // What a load found.
    enum class Carga {
        Cargada,          // lines, header and taxes loaded
        YaFacturada,      // invoiced before: ask, and maybe show `pdf`
        PadreParcialidad, // loaded; the instalment dialog gets `padre`
        Error             // a message was shown
    };
    struct ResultadoCarga {
        Carga estado = Carga::Error;
        std::string serieFolio;  // YaFacturada
        DatosParcialidades padre;  // PadreParcialidad: UUID, amount, date
    };
    // The load button: checks sae_ctr, then loads (the dialog's fields are
    // set in `parcialidades` as the road asks). Messages go to the prompter,
    // except the invoiced-before question, which is the form's.
    ResultadoCarga cargaVenta(CategoriaSae categoria, const std::string& idTexto,
                              DatosParcialidades& parcialidades);
    // After a load: neither lines nor a header came back, so SAE does not
    // have the document (ventaSaeNoExisteText says so).
    bool documentoNoExiste() const;
    // Whether SAE can be reached; when not, one message says why (no
    // connection set up, or the driver's reason).
    bool conexionSae();

    // The three loads, each with the four placeholders bound. Each throws on
    // a failing query (OdbcError, std::invalid_argument, std::out_of_range).
    void loadDetalleVentaSAE(const std::string& sql);
    void loadEncabezadoSAE(const std::string& sql);
    void loadImpuestosSAE(const std::string& sql);

    // Empties the lines, taxes and totals (the road's loadSeries part).
    void limpiaVenta();

    // ---- receiver ----
    // Runs the customer query for an RFC; true when it returned a row.
    // Throws on a failing query.
    bool findReceptor(const std::string& rfc);
    // Reads the receiver's address from the customer catalogue; the address
    // text for the form ("" when the RFC is not in the catalogue).
    std::string loadReceptor(const std::string& rfc);
    // The look-up button: false after "Cliente no encontrado." or "Error en
    // la consulta". On success `razonSocial`, `rfcCatalogo` and the address
    // text are set.
    bool buscaReceptor(const std::string& rfc);
    void clearReceptor();

    // ---- state ----
    std::string carpetaSae;  // [OBDC] conn
    std::string querySalesVenta, querySalesImp, querySalesDetalle, querySalesCliente,
        querySalesDFiscal;
    ListaValores encabezado;  // header columns of the last load
    size_t filasEncabezado = 0;  // header rows of the last load
    ListaValores receptor;    // RFC, RAZON, CALLE ... MAIL
    int cargasHechas = 0;       // loads of the last click that succeeded (0..3)
    std::string tipoDocumento;  // "F" or "D"
    std::string idVenta;        // trimmed
    double totalIva = 0, totalIeps = 0, total = 0, subtotal = 0, descuento = 0;
    std::string fechaDoc, fechaVen, tipDoc;  // as shown ("d/m/yyyy")
    std::string razonSocial, rfcCatalogo, domicilio;  // the receiver as shown

    TData& data() { return data_; }

private:
    ErpParams parametros() const;
    // Runs SAE text on one of the data module's SAE query holders.
    OdbcResult consultaSae(ErpQuery& q, const std::string& sql);
    OdbcResult consultaLocal(const std::string& sql, const ErpParams& params) const;

    std::string idVentaTecleado_;  // $IDVENTA$: the id as typed
    TData& data_;
    Prompter& prompter_;
    const Clock& clock_;
};

}  // namespace travesa
