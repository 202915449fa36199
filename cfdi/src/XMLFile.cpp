#include "cfdi/XMLFile.h"
#include "cfdi/Namespaces.h"
#include "core/StringCopyWarnings.h"

#include <array>
#include <cstddef>
#include <initializer_list>

namespace travesa {

namespace {

// The values handed to one fragment, by position; unused positions stay empty.
using Values = std::array<std::string, 26>;

constexpr std::string_view kLeyendasNs = "http://www.sat.gob.mx/leyendasFiscales";
constexpr std::string_view kLeyendasSchema =
    "http://www.sat.gob.mx/sitio_internet/cfd/leyendasFiscales/leyendasFisc.xsd";
constexpr std::string_view kSchemaAttr = "xsi:schemaLocation=\"";
constexpr std::string_view kPlaceholder = " |c|";

// Leading and trailing characters with codes 0 to 32 removed.
std::string trimmed(std::string_view text) {
    std::size_t b = 0, e = text.size();
    while (b < e && static_cast<unsigned char>(text[b]) <= 32) ++b;
    while (e > b && static_cast<unsigned char>(text[e - 1]) <= 32) --e;
    return std::string(text.substr(b, e - b));
}

std::string clean(std::string_view text) { return trimmed(escapeXml(text)); }

// ` name="value"`; an optional attribute with an empty value is left out so
// the document does not carry empty optional fields.
void attr(std::string& out, std::string_view name, const std::string& value, bool required) {
    if (value.empty() && !required) return;
    out += ' ';
    out += name;
    out += "=\"";
    out += value;
    out += '"';
}

struct Field {
    std::string_view name;
    bool required;
};

// The ten address fields in model order, with what each kind of address
// requires: the fiscal address needs street, municipality, state, country
// and postcode; the others only the country.
constexpr std::array<std::string_view, 10> kAddressFields = {
    "calle", "noExterior", "noInterior", "colonia", "localidad",
    "referencia", "municipio", "estado", "pais", "codigoPostal"};

void address(std::string& out, std::string_view element, const Values& v, std::size_t first,
             bool fiscal) {
    bool any = false;
    for (std::size_t i = 0; i < kAddressFields.size(); ++i) any = any || !v[first + i].empty();
    if (!any) return;  // an address with no data is not written at all
    out += '<';
    out += element;
    for (std::size_t i = 0; i < kAddressFields.size(); ++i) {
        std::string_view name = kAddressFields[i];
        bool required = name == "pais" ||
                        (fiscal && (name == "calle" || name == "municipio" ||
                                    name == "estado" || name == "codigoPostal"));
        attr(out, name, v[first + i], required);
    }
    out += "/>\n";
}

// --- Fragment builders: one per block of the document. ---

std::string getHead(const Values& v) {
    static constexpr std::array<Field, 20> fields = {{
        {"serie", false}, {"folio", false}, {"fecha", true}, {"formaDePago", true},
        {"noCertificado", true}, {"condicionesDePago", false}, {"subTotal", true},
        {"descuento", false}, {"motivoDescuento", false}, {"TipoCambio", false},
        {"Moneda", false}, {"total", true}, {"tipoDeComprobante", true},
        {"metodoDePago", true}, {"LugarExpedicion", true}, {"NumCtaPago", false},
        {"FolioFiscalOrig", false}, {"SerieFolioFiscalOrig", false},
        {"FechaFolioFiscalOrig", false}, {"MontoFolioFiscalOrig", false}}};
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<cfdi:Comprobante";
    out += " xmlns:cfdi=\"" + std::string(kCfdiNs) + '"';
    out += " xmlns:xsi=\"" + std::string(kXsiNs) + '"';
    out += " xmlns:implocal=\"" + std::string(kImpLocalNs) + '"';
    out += " xmlns:leyendasFisc=\"" + std::string(kLeyendasNs) + '"';
    out += ' ';
    out += kSchemaAttr;
    out += kCfdiNs;
    out += ' ';
    out += kCfdiSchema;
    out += kPlaceholder;
    out += "\" version=\"3.2\"";
    // The empty seal attributes come before any value so that the sealing's
    // first-occurrence replacement always finds these.
    out += " sello=\"\" certificado=\"\"";
    for (std::size_t i = 0; i < fields.size(); ++i) attr(out, fields[i].name, v[i], fields[i].required);
    out += ">\n";
    return out;
}

std::string getEmisor(const Values& v) {
    std::string out = "<cfdi:Emisor";
    attr(out, "rfc", v[0], true);
    attr(out, "nombre", v[1], false);
    out += ">\n";
    address(out, "cfdi:DomicilioFiscal", v, 3, true);
    address(out, "cfdi:ExpedidoEn", v, 13, false);
    out += "<cfdi:RegimenFiscal";
    attr(out, "Regimen", v[2], true);
    out += "/>\n</cfdi:Emisor>\n";
    return out;
}

std::string getReceptor(const Values& v) {
    std::string out = "<cfdi:Receptor";
    attr(out, "rfc", v[0], true);
    attr(out, "nombre", v[1], false);
    out += ">\n";
    address(out, "cfdi:Domicilio", v, 2, false);
    out += "</cfdi:Receptor>\n";
    return out;
}

std::string getConceptosOpen() { return "<cfdi:Conceptos>\n"; }
std::string getConceptosClose() { return "</cfdi:Conceptos>\n"; }

std::string getConcepto(const Values& v) {
    std::string out = "<cfdi:Concepto";
    attr(out, "cantidad", v[0], true);
    attr(out, "unidad", v[1], true);
    attr(out, "noIdentificacion", v[2], false);
    attr(out, "descripcion", v[3], true);
    attr(out, "valorUnitario", v[4], true);
    attr(out, "importe", v[5], true);
    bool customs = !v[6].empty() || !v[7].empty() || !v[8].empty();
    bool property = !v[9].empty();
    if (!customs && !property) return out + "/>\n";
    out += ">\n";
    if (customs) {
        out += "<cfdi:InformacionAduanera";
        attr(out, "numero", v[6], true);
        attr(out, "fecha", v[7], true);
        attr(out, "aduana", v[8], false);
        out += "/>\n";
    }
    if (property) {
        out += "<cfdi:CuentaPredial";
        attr(out, "numero", v[9], true);
        out += "/>\n";
    }
    return out + "</cfdi:Concepto>\n";
}

// Position 0 the transferred total, 1 the retained total. With neither total
// the element is written empty and closed, as nothing else will close it.
std::string getImpuestosTotales(const Values& v) {
    std::string out = "<cfdi:Impuestos";
    attr(out, "totalImpuestosRetenidos", v[1], false);
    attr(out, "totalImpuestosTrasladados", v[0], false);
    out += (v[0].empty() && v[1].empty()) ? "/>\n" : ">\n";
    return out;
}

std::string getImpuestoRetenidoAbrir() { return "<cfdi:Retenciones>\n"; }
std::string getImpuestoRetenidoCerrar() { return "</cfdi:Retenciones>\n"; }
std::string getImpuestoTrasladadoAbrir() { return "<cfdi:Traslados>\n"; }
std::string getImpuestoTrasladadoCerrar() { return "</cfdi:Traslados>\n"; }
std::string getImpuestosCerrar() { return "</cfdi:Impuestos>\n"; }

std::string getRetencion(const Values& v) {
    std::string out = "<cfdi:Retencion";
    attr(out, "impuesto", v[0], true);
    attr(out, "importe", v[1], true);
    return out + "/>\n";
}

std::string getTraslado(const Values& v) {
    std::string out = "<cfdi:Traslado";
    attr(out, "impuesto", v[0], true);
    attr(out, "tasa", v[1], true);
    attr(out, "importe", v[2], true);
    return out + "/>\n";
}

std::string getComplementoAbrir() { return "<cfdi:Complemento>\n"; }
std::string getComplementoCerrar() { return "</cfdi:Complemento>\n"; }

std::string getImpuestosLocalesTotales(const Values& v) {
    std::string out = "<implocal:ImpuestosLocales version=\"1.0\"";
    attr(out, "TotaldeRetenciones", v[0], true);
    attr(out, "TotaldeTraslados", v[1], true);
    return out + ">\n";
}

std::string getRetencionLocal(const Values& v) {
    std::string out = "<implocal:RetencionesLocales";
    attr(out, "ImpLocRetenido", v[0], true);
    attr(out, "TasadeRetencion", v[1], true);
    attr(out, "Importe", v[2], true);
    return out + "/>\n";
}

std::string getTrasladoLocal(const Values& v) {
    std::string out = "<implocal:TrasladosLocales";
    attr(out, "ImpLocTrasladado", v[0], true);
    attr(out, "TasadeTraslado", v[1], true);
    attr(out, "Importe", v[2], true);
    return out + "/>\n";
}

std::string getImpuestosLocalesCerrar() { return "</implocal:ImpuestosLocales>\n"; }

std::string getLeyendaFiscalRetencionIVA() {
    return "<leyendasFisc:LeyendasFiscales version=\"1.0\">\n"
           "<leyendasFisc:Leyenda disposicionFiscal=\"LIVA\" norma=\"Articulo 1-A\" "
           "textoLeyenda=\"Impuesto retenido de conformidad con la Ley del Impuesto al Valor "
           "Agregado\"/>\n"
           "</leyendasFisc:LeyendasFiscales>\n";
}

std::string getComprobanteCerrar() { return "</cfdi:Comprobante>\n"; }

std::string getImpLocalNameSpace() {
    TRAVESA_STRING_COPY_WARNINGS_OFF
    return std::string(kImpLocalNs) + ' ' + std::string(kImpLocalSchema);
    TRAVESA_STRING_COPY_WARNINGS_ON
}

std::string getLeyendasNameSpace() {
    TRAVESA_STRING_COPY_WARNINGS_OFF
    return std::string(kLeyendasNs) + ' ' + std::string(kLeyendasSchema);
    TRAVESA_STRING_COPY_WARNINGS_ON
}

// Case-insensitive search for the ASCII placeholder inside [from, to).
std::size_t findPlaceholder(std::string_view text, std::size_t from, std::size_t to) {
    for (std::size_t i = from; i + kPlaceholder.size() <= to; ++i) {
        if (text[i] == ' ' && text[i + 1] == '|' && (text[i + 2] | 0x20) == 'c' && text[i + 3] == '|')
            return i;
    }
    return std::string_view::npos;
}

void putAddress(Values& v, std::size_t first, const TDomicilio& d) {
    const std::string* fields[] = {&d.getCalle(),     &d.getNoExterior(), &d.getNoInterior(),
                                   &d.getColonia(),   &d.getLocalidad(),  &d.getReferencia(),
                                   &d.getMunicipio(), &d.getEstado(),     &d.getPais(),
                                   &d.getCodigoPostal()};
    for (std::size_t i = 0; i < 10; ++i) v[first + i] = clean(*fields[i]);
}

}  // namespace

std::string escapeXml(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\xC3':
                // "Í" and "Á" (UTF-8 C3 8D and C3 81) lose their accent.
                if (i + 1 < text.size() && (text[i + 1] == '\x8D' || text[i + 1] == '\x81')) {
                    out += text[i + 1] == '\x8D' ? 'I' : 'A';
                    ++i;
                    break;
                }
                out += c;
                break;
            default: out += c;
        }
    }
    return out;
}

std::string TXMLFile::writeHead(const TComprobante& c) const {
    Values v;
    const std::string* fields[] = {
        &c.getSerie(),           &c.getFolio(),           &c.getFecha(),
        &c.getFormaDePago(),     &c.getNoCertificado(),   &c.getCondicionesDePago(),
        &c.getSubTotal(),        &c.getDescuento(),       &c.getMotivoDescuento(),
        &c.getTipoCambio(),      &c.getMoneda(),          &c.getTotal(),
        &c.getTipoDeComprobante(), &c.getMetodoDePago(),  &c.getLugarExpedicion(),
        &c.getNumCtaPago(),      &c.getFolioFiscalOrig(), &c.getSerieFolioFiscalOrig(),
        &c.getFechaFolioFiscalOrig(), &c.getMontoFolioFiscalOrig()};
    for (std::size_t i = 0; i < std::size(fields); ++i) v[i] = clean(*fields[i]);
    return getHead(v);
}

std::string TXMLFile::writeEmisor(const TComprobante& c) const {
    const TEmisor& e = c.getEmisor();
    Values v;
    v[0] = clean(e.getRfc());
    v[1] = clean(e.getNombre());
    v[2] = clean(e.getRegimenFiscal().getRegimen());
    putAddress(v, 3, e.getDomicilioFiscal());
    putAddress(v, 13, e.getExpedidoEn());
    return getEmisor(v);
}

std::string TXMLFile::writeReceptor(const TDomicilio& domicilio, const TReceptor& receptor) const {
    Values v;
    v[0] = clean(receptor.getRfc());
    v[1] = clean(receptor.getNombre());
    putAddress(v, 2, domicilio);
    return getReceptor(v);
}

std::string TXMLFile::writeConceptos(const std::vector<TConcepto>& conceptos) const {
    std::string out = getConceptosOpen();
    for (const TConcepto& k : conceptos) {
        Values v;
        v[0] = clean(k.getCantidad());
        v[1] = clean(k.getUnidad());
        v[2] = clean(k.getNoIdentificacion());
        v[3] = clean(k.getDescripcion());
        v[4] = clean(k.getValorUnitario());
        v[5] = clean(k.getImporte());
        v[6] = clean(k.getAduanaNumero());
        v[7] = clean(k.getAduanaFecha());
        v[8] = clean(k.getAduanaNombre());
        v[9] = clean(k.getPredialNumero());
        out += getConcepto(v);
    }
    return out + getConceptosClose();
}

std::string TXMLFile::writeImpuestos(const TImpuestos& impuestos, const TComprobante& c) const {
    const std::string& retenidos = c.getTotalImpuestosRetenidos();
    const std::string& trasladados = c.getTotalImpuestosTrasladados();
    Values totals;
    // The totals go in as they stand (only escaped), blanks included.
    totals[0] = escapeXml(trasladados);
    totals[1] = escapeXml(retenidos);
    std::string out = getImpuestosTotales(totals);
    if (!retenidos.empty()) {
        out += getImpuestoRetenidoAbrir();
        for (const TRetencion& r : impuestos.getRetenciones()) {
            Values v;
            v[0] = clean(r.getImpuesto());
            v[1] = clean(r.getImporte());
            out += getRetencion(v);
        }
        out += getImpuestoRetenidoCerrar();
    }
    if (!trasladados.empty()) {
        out += getImpuestoTrasladadoAbrir();
        for (const TTraslado& t : impuestos.getTraslados()) {
            Values v;
            v[0] = clean(t.getImpuesto());
            v[1] = clean(t.getTasa());
            v[2] = clean(t.getImporte());
            out += getTraslado(v);
        }
        out += getImpuestoTrasladadoCerrar();
    }
    if (!retenidos.empty() || !trasladados.empty()) out += getImpuestosCerrar();
    return out;
}

std::string TXMLFile::writeComplemento(const TImpLocal& impLocal, const TComprobante& c) const {
    const std::string& r = c.getTotalRetencionesLocales();
    const std::string& t = c.getTotalTrasladosLocales();
    auto counts = [](const std::string& total) { return !total.empty() && total != "0"; };
    bool ivaRetenido = false;
    for (const TRetencion& ret : c.getImpuestos().getRetenciones())
        ivaRetenido = ivaRetenido || ret.getImpuesto() == "IVA";
    bool locales = counts(r) || counts(t);
    if (!ivaRetenido && !locales) return {};

    std::string out = getComplementoAbrir();
    if (locales) {
        Values totals;
        totals[0] = clean(r);
        totals[1] = clean(t);
        out += getImpuestosLocalesTotales(totals);
        for (const TRetencionesLocales& line : impLocal.getRetencionesLocales()) {
            Values v;
            v[0] = clean(line.getImpLocRetenido());
            v[1] = clean(line.getTasadeRetencion());
            v[2] = clean(line.getImporte());
            out += getRetencionLocal(v);
        }
        for (const TTrasladosLocales& line : impLocal.getTrasladosLocales()) {
            Values v;
            v[0] = clean(line.getImpLocTrasladado());
            v[1] = clean(line.getTasadeTraslado());
            v[2] = clean(line.getImporte());
            out += getTrasladoLocal(v);
        }
        out += getImpuestosLocalesCerrar();
    }
    if (ivaRetenido) out += getLeyendaFiscalRetencionIVA();
    return out + getComplementoCerrar();
}

std::string TXMLFile::addNameSpaces(std::string_view text) const {
    std::string result(text);
    // Only the head's schema location list holds the placeholder; values are
    // escaped, so no value can contain the attribute's opening quote pattern.
    std::size_t attrPos = result.find(kSchemaAttr);
    if (attrPos == std::string::npos) return result;
    std::size_t valueStart = attrPos + kSchemaAttr.size();
    std::size_t valueEnd = result.find('"', valueStart);
    if (valueEnd == std::string::npos) return result;
    std::size_t at = findPlaceholder(result, valueStart, valueEnd);
    if (at == std::string::npos) return result;

    std::string pairs;
    if (text.find("ImpLoc") != std::string_view::npos) pairs += ' ' + getImpLocalNameSpace();
    if (text.find("LeyendasFisc") != std::string_view::npos) pairs += ' ' + getLeyendasNameSpace();
    result.replace(at, kPlaceholder.size(), pairs);
    return result;
}

std::string TXMLFile::writeCierre() const { return getComprobanteCerrar(); }

std::string TXMLFile::writeDocument(const TComprobante& comprobante, const TReceptor& receptor,
                                    const TDomicilio& domicilioReceptor) const {
    std::string text = writeHead(comprobante) + writeEmisor(comprobante) +
                       writeReceptor(domicilioReceptor, receptor) +
                       writeConceptos(comprobante.getConceptos()) +
                       writeImpuestos(comprobante.getImpuestos(), comprobante) +
                       writeComplemento(comprobante.getComplemento().getImpLocal(), comprobante);
    text = addNameSpaces(text);
    return text + writeCierre();
}

}  // namespace travesa
