#include "issuing/SaeText.h"

#include "cfdi/Namespaces.h"
#include "core/Encoding.h"
#include "core/Format.h"
#include "core/Odbc.h"
#include "core/StringCopyWarnings.h"

namespace travesa {

namespace {

const std::string kCrLf = "\r\n";

// The document start: declaration, root element and its namespaces, as the
// SAE road has always written them (two blanks before xmlns:implocal).
const std::string& documentStart() {
    TRAVESA_STRING_COPY_WARNINGS_OFF
    static const std::string text =
        std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" ?><cfdi:Comprobante ") +
        "xsi:schemaLocation=\"" + std::string(kCfdiNs) + ' ' + std::string(kCfdiSchema) + ' ' +
        std::string(kImpLocalNs) + ' ' + std::string(kImpLocalSchema) + "\" xmlns:xsi=\"" +
        std::string(kXsiNs) + "\" xmlns:cfdi=\"" + std::string(kCfdiNs) +
        "\"  xmlns:implocal=\"" + std::string(kImpLocalNs) + "\" ";
    TRAVESA_STRING_COPY_WARNINGS_ON
    return text;
}

// name="value"
std::string attr(std::string_view name, std::string_view value) {
    std::string out(name);
    out += "=\"";
    out += value;
    out += '"';
    return out;
}

// A blank and name="value" when the value is present.
void addIfPresent(std::string& out, std::string_view name, const std::string& value) {
    if (value.empty()) return;
    out += ' ';
    out += attr(name, value);
}

// A receiver piece: blanks around the attribute, nothing for "", blanks or "N/A".
std::string receptorPiece(const std::string& raw, std::string_view name, bool before, bool after) {
    std::string value = trim(raw);
    if (value.empty() || value == "N/A") return {};
    return std::string(before ? " " : "") + attr(name, value) + (after ? " " : "");
}

// A sale line's number as the concept writes it: two to four decimals.
std::string conceptNumber(const std::string& text, std::string_view column) {
    std::optional<double> v = parseDecimal(text);
    if (!v)
        throw SaeNumberError("'" + text + "' no es un valor numérico válido (" + std::string(column) +
                             ")");
    return formatFloat("########0.00##", *v);
}

}  // namespace

std::string encodeXmlText(std::string_view text) {
    std::string s = replaceAll(text, "&", "&amp;");
    s = replaceAll(s, "\"", "&quot;");
    s = replaceAll(s, "'", "&apos;");
    s = replaceAll(s, ">", "&gt;");
    s = replaceAll(s, "<", "&lt;");
    s = replaceAll(s, "Á", "A");
    s = replaceAll(s, "É", "E");
    s = replaceAll(s, "Í", "I");
    s = replaceAll(s, "Ó", "O");
    s = replaceAll(s, "Ú", "U");
    // A UTF-8 "Ñ" or "ó" once read as windows-1252 and stored that way.
    s = replaceAll(s, "Ã‘", "Ñ");
    s = replaceAll(s, "Ãƒ?", "Ñ");
    s = replaceAll(s, "Ã?", "Ñ");
    s = replaceAll(s, "Ã³", "ó");
    return s;
}

std::string blankIfNA(std::string_view text) {
    if (text == "N/A") return {};
    return std::string(text);
}

std::string buildLeyendaPago(std::string_view terminos, std::string_view nombre,
                             std::string_view ciudad, const DatosPagare& pagare) {
    if (terminos.empty()) return {};
    std::string t(terminos), n(nombre), c(ciudad);
    std::string legend;
    if (pagare.mostrarPagare) {
        legend = t + ":Debo(emos) y pagare(mos) incondicionalmente, a la vista y a la orden de " + n +
                 " la cantidad anotada en esta factura, en la ciudad de " + c +
                 ", si no fuere pagado" +
                 " satisfactoriamente este pagare me(nos) obligo(amos) a pagar durante todo el "
                 "tiempo que permaneciera total o parcialmente insoluto, intereses moratorios a "
                 "razon del " +
                 pagare.interesMensual + "% mensual sin que por esto considere" +
                 " prorrogado el plazo fijado para cumplir esta obligacion. LA FIRMA DE ESTE "
                 "COMPROBANTE DARA COMO ACEPTADO ESTE PAGARE";
    } else {
        legend = t +
                 ":Esta factura debera ser pagada en una sola exhibicion y sera valida si muestra "
                 "la cantidad impresa por maquina registradora o sello y firma del cajero o bien," +
                 "comprobante de pago, o de deposito o transferencia SPEI bancaria con cuenta "
                 "destino asignada por " +
                 n + " para este proposito." +
                 " El pago de esta factura no libera al cliente de adeudos anteriores o de "
                 "consumos no incluidos en la misma. Los titulos de credito dados en pago por el "
                 "suscriptor, en los casos autorizados, sera recibidos" +
                 " bajo la condicion salvo buen cobro. Con base en el Articulo de la Ley General "
                 "de Titulos de Operaciones de Credito, " +
                 n + " cobra el 20% de indemnizacion por concepto de Cheques Devueltos.";
    }
    return encodeXmlText(legend);
}

std::string buildComprobanteHead(const ValoresCfdi& v, const DatosPagare& pagare,
                                 std::string_view ciudadLeyenda) {
    std::string out = documentStart();
    addIfPresent(out, "fecha", v[4]);
    addIfPresent(out, "noCertificado", v[1]);
    addIfPresent(out, "metodoDePago", v[9]);
    if (!v[9].empty()) addIfPresent(out, "NumCtaPago", v[2]);
    if (!v[10].empty())
        addIfPresent(out, "condicionesDePago", buildLeyendaPago(v[10], v[14], ciudadLeyenda, pagare));
    addIfPresent(out, "descuento", v[12]);
    if (!v[12].empty()) addIfPresent(out, "motivoDescuento", v[11]);
    addIfPresent(out, "formaDePago", v[15]);
    addIfPresent(out, "Moneda", v[19]);
    if (!v[19].empty() && v[19] != "MXN" && v[19] != "MN") addIfPresent(out, "TipoCambio", v[20]);
    out += " certificado=\"\"";
    out += " sello=\"\"";
    addIfPresent(out, "subTotal", v[5]);
    addIfPresent(out, "total", v[6]);
    addIfPresent(out, "serie", v[7]);
    addIfPresent(out, "folio", v[8]);
    addIfPresent(out, "tipoDeComprobante", v[13]);
    addIfPresent(out, "FolioFiscalOrig", v[21]);
    addIfPresent(out, "MontoFolioFiscalOrig", v[22]);
    addIfPresent(out, "FechaFolioFiscalOrig", v[23]);
    out += ' ';
    out += attr("LugarExpedicion", v[18] + ", " + v[3]);
    out += " version=\"3.2\">";
    return out;
}

std::string buildEmisor(const ValoresCfdi& v) {
    std::string out = "<cfdi:Emisor";
    addIfPresent(out, "rfc", v[1]);
    addIfPresent(out, "nombre", v[2]);
    out += "><cfdi:DomicilioFiscal";
    static constexpr std::pair<int, const char*> kFiscal[] = {
        {3, "calle"},        {4, "noExterior"}, {5, "noInterior"}, {6, "colonia"}, {7, "codigoPostal"},
        {8, "localidad"},    {9, "municipio"},  {10, "estado"},    {11, "pais"}};
    for (const auto& [i, name] : kFiscal) addIfPresent(out, name, v[static_cast<size_t>(i)]);
    out += "/><cfdi:ExpedidoEn";
    static constexpr std::pair<int, const char*> kExpedido[] = {
        {16, "calle"},     {17, "noExterior"}, {18, "noInterior"}, {19, "colonia"}, {20, "codigoPostal"},
        {13, "localidad"}, {14, "municipio"},  {15, "estado"},     {12, "pais"}};
    for (const auto& [i, name] : kExpedido) addIfPresent(out, name, v[static_cast<size_t>(i)]);
    out += "/><cfdi:RegimenFiscal";
    addIfPresent(out, "Regimen", v[21]);
    out += "/></cfdi:Emisor>";
    return out;
}

std::string buildReceptor(const ValoresCfdi& v) {
    std::string out = "<cfdi:Receptor " + attr("rfc", v[1]) + "  ";
    out += receptorPiece(v[2], "nombre", true, true);
    out += " ><cfdi:Domicilio  ";
    out += receptorPiece(v[3], "calle", false, true);
    out += "  ";
    out += receptorPiece(v[4], "noExterior", false, true);
    out += ' ';
    out += receptorPiece(v[5], "noInterior", false, false);
    out += ' ';
    out += receptorPiece(v[6], "colonia", true, true);
    out += "  ";
    out += receptorPiece(v[8], "localidad", false, false);
    out += "  ";
    out += receptorPiece(v[9], "municipio", true, true);
    out += ' ';
    out += receptorPiece(v[10], "estado", true, true);
    out += ' ';
    out += receptorPiece(v[11], "pais", true, true);
    out += ' ';
    out += receptorPiece(v[7], "codigoPostal", true, true);
    out += " /></cfdi:Receptor>";
    return out;
}

std::string buildReceptorMinimo(const ValoresCfdi& v) {
    return "<cfdi:Receptor " + attr("rfc", v[1]) + ' ' + attr("nombre", v[2]) + " >" + kCrLf +
           "<cfdi:Domicilio " + attr("pais", v[11]) + "/>" + kCrLf + "</cfdi:Receptor>" + kCrLf;
}

std::string buildConceptosSAE(const MemDataset& detalle) {
    const bool hasDescrip = detalle.fieldIndex("DESCRIP") >= 0;
    // A column that is missing or empty for this row.
    auto value = [&](size_t row, std::string_view column) -> std::string {
        return detalle.fieldIndex(column) >= 0 ? detalle.get(row, column) : std::string();
    };
    auto textPiece = [](std::string_view name, const std::string& text) {
        return text.empty() ? std::string() : ' ' + attr(name, trim(encodeXmlText(text)));
    };
    auto numberPiece = [&](size_t row, std::string_view column, std::string_view name) {
        std::string text = value(row, column);
        return text.empty() ? attr(name, "0.00") : ' ' + attr(name, conceptNumber(text, column));
    };
    std::string out = "<cfdi:Conceptos>";
    for (size_t row = 0; row < detalle.rowCount(); ++row) {
        std::string descripcion;
        if (hasDescrip) {
            std::string text = detalle.get(row, "DESCRIP");
            std::string iva = value(row, "IVA");
            if (iva != "T") text += ' ' + iva;
            descripcion = ' ' + attr("descripcion", trim(encodeXmlText(text)));
        } else {
            descripcion = attr("descripcion", "No hay Concepto Verificar consulta campo obligatorio");
        }
        out += "<cfdi:Concepto ";
        out += textPiece("noIdentificacion", value(row, "ID"));
        out += ' ';
        out += textPiece("unidad", value(row, "UNIDAD"));
        out += ' ';
        out += descripcion;
        out += ' ';
        out += numberPiece(row, "CANTIDAD", "cantidad");
        out += ' ';
        out += numberPiece(row, "PRECIO", "valorUnitario");
        out += ' ';
        out += numberPiece(row, "IMPORTE", "importe");
        out += " />";
    }
    out += "</cfdi:Conceptos>";
    return out;
}

std::string buildImpuestosSAE(const ValoresCfdi& v) {
    if (v[5].empty() && v[1].empty()) return "<cfdi:Impuestos/>" + kCrLf;
    std::string out = "<cfdi:Impuestos ";
    if (!v[5].empty()) out += attr("totalImpuestosRetenidos", v[5]);
    out += "  ";
    if (!v[1].empty()) out += attr("totalImpuestosTrasladados", v[1]);
    out += " >" + kCrLf;
    if (!v[4].empty())
        out += "<cfdi:Retenciones><cfdi:Retencion " + attr("importe", v[4]) + ' ' +
               attr("impuesto", "IVA") + "/>" + kCrLf + "</cfdi:Retenciones>" + kCrLf;
    if (!v[3].empty()) out += "<cfdi:Traslados>" + kCrLf + v[3] + "</cfdi:Traslados>" + kCrLf;
    out += "</cfdi:Impuestos>" + kCrLf;
    return out;
}

}  // namespace travesa
