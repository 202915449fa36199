#pragma once
// The CFDI text of the SAE road, assembled piece by piece in a fixed order:
// header, issuer, receiver, concepts, tax summary, then the closing tag.
// Every builder is a pure function returning a fragment (UTF-8).
#include <array>
#include <stdexcept>
#include <string>
#include <string_view>

namespace travesa {

class MemDataset;

// The values a builder reads, by position (0..25). The meaning of a position
// belongs to the builder reading it; the others are ignored. Values are
// written as given: escaping, trimming and number formats are the caller's,
// unless a builder says otherwise.
using ValoresCfdi = std::array<std::string, 26>;

// A CANTIDAD, PRECIO or IMPORTE of a sale line that is not a number.
class SaeNumberError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// XML escaping of ERP text: the five entities ("&" first), capital accented
// vowels to plain capitals, and the mis-decoded "Ñ" and "ó" an ERP can hold
// (UTF-8 bytes once read as windows-1252) repaired.
std::string encodeXmlText(std::string_view text);

// Empty for "" and for exactly "N/A", else the text.
std::string blankIfNA(std::string_view text);

// What the payment legend reads from the invoicing form.
struct DatosPagare {
    bool mostrarPagare = false;        // "Mostrar Pagaré"
    std::string interesMensual = "0.0";  // its monthly interest
};

// The text of condicionesDePago: empty for empty terms; else the legend for
// the payee `nombre` and `ciudad`, escaped once as a whole. Name and city are
// given unescaped.
std::string buildLeyendaPago(std::string_view terminos, std::string_view nombre,
                             std::string_view ciudad, const DatosPagare& pagare);

// The XML declaration and the start tag of cfdi:Comprobante.
// [1] noCertificado, [2] NumCtaPago, [3] place (country part), [4] fecha,
// [5] subTotal, [6] total, [7] serie, [8] folio, [9] metodoDePago,
// [10] payment terms, [11] motivoDescuento, [12] descuento,
// [13] tipoDeComprobante, [14] legend payee, [15] formaDePago,
// [18] place (city part), [19] Moneda, [20] TipoCambio,
// [21] FolioFiscalOrig, [22] MontoFolioFiscalOrig, [23] FechaFolioFiscalOrig.
// [10] and [14] are unescaped (the legend is escaped whole); the legend's city
// is `ciudadLeyenda`, unescaped, since [18] arrives escaped for the place.
std::string buildComprobanteHead(const ValoresCfdi& v, const DatosPagare& pagare,
                                 std::string_view ciudadLeyenda);

// cfdi:Emisor with DomicilioFiscal [3..11], ExpedidoEn [12..20] and
// RegimenFiscal [21]; rfc [1], nombre [2]. Values written unchanged.
std::string buildEmisor(const ValoresCfdi& v);

// cfdi:Receptor with its full address: rfc [1] as given; nombre [2], calle
// [3], noExterior [4], noInterior [5], colonia [6], codigoPostal [7],
// localidad [8], municipio [9], estado [10], pais [11] trimmed, and left out
// when empty or "N/A".
std::string buildReceptor(const ValoresCfdi& v);

// cfdi:Receptor with rfc [1], nombre [2] and pais [11] only (generic RFC).
std::string buildReceptorMinimo(const ValoresCfdi& v);

// cfdi:Conceptos from the rows of the sale lines table (ODBC_DETALLE).
// Throws SaeNumberError for a quantity, price or amount that is no number.
std::string buildConceptosSAE(const MemDataset& detalle);

// cfdi:Impuestos: [1] totalImpuestosTrasladados, [3] the caller's
// cfdi:Traslado lines, [4] retained IVA, [5] totalImpuestosRetenidos.
std::string buildImpuestosSAE(const ValoresCfdi& v);

}  // namespace travesa
