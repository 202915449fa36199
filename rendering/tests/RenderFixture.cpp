#include "RenderFixture.h"
#include "support/XmlAttr.h"

#include "core/Bitmap.h"
#include "core/Encoding.h"
#include "core/StringCopyWarnings.h"

namespace fs = std::filesystem;

namespace travesa::test {

std::string Invoice::xml() const {
    std::string x = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                    "<cfdi:Comprobante xmlns:cfdi=\"http://www.sat.gob.mx/cfd/3\""
                    " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\""
                    " xmlns:tfd=\"http://www.sat.gob.mx/TimbreFiscalDigital\""
                    " xmlns:implocal=\"http://www.sat.gob.mx/implocal\""
                    " version=\"3.2\"" + xmlAttr("serie", serie) + xmlAttr("folio", folio) + xmlAttr("fecha", fecha) +
                    xmlAttr("sello", sello) +
                    " formaDePago=\"PAGO EN UNA SOLA EXHIBICION\" noCertificado=\"20001000000200001428\"" +
                    xmlAttr("condicionesDePago", condiciones) + xmlAttr("subTotal", subTotal) +
                    xmlAttr("descuento", descuento) + xmlAttr("TipoCambio", tipoCambio) + xmlAttr("Moneda", moneda) +
                    xmlAttr("total", total) + xmlAttr("tipoDeComprobante", tipo) +
                    " metodoDePago=\"01\" LugarExpedicion=\"Monterrey, N.L.\">\n"
                    "  <cfdi:Emisor" + xmlAttr("rfc", rfcEmisor) + " nombre=\"Comercial Ñandú SA de CV\">\n"
                    "    <cfdi:RegimenFiscal Regimen=\"General de Ley Personas Morales\"/>\n"
                    "  </cfdi:Emisor>\n"
                    "  <cfdi:Receptor" + xmlAttr("rfc", rfcReceptor) + " nombre=\"Cliente Uno\"/>\n"
                    "  <cfdi:Conceptos>\n";
    for (const Concepto& c : conceptos) {
        x += "    <cfdi:Concepto" + xmlAttr("cantidad", c.cantidad) + xmlAttr("unidad", c.unidad) +
             xmlAttr("noIdentificacion", c.noIdentificacion) + xmlAttr("descripcion", c.descripcion) +
             xmlAttr("valorUnitario", c.valorUnitario) + xmlAttr("importe", c.importe) + ">";
        if (!c.aduana.empty() || !c.numero.empty())
            x += "<cfdi:InformacionAduanera" + xmlAttr("numero", c.numero) + xmlAttr("fecha", c.fecha) +
                 xmlAttr("aduana", c.aduana) + "/>";
        if (!c.cuentaPredial.empty()) x += "<cfdi:CuentaPredial" + xmlAttr("numero", c.cuentaPredial) + "/>";
        x += "</cfdi:Concepto>\n";
    }
    x += "  </cfdi:Conceptos>\n  <cfdi:Impuestos" + xmlAttr("totalImpuestosRetenidos", totalRetenidos) + ">\n";
    if (!retenciones.empty()) {
        x += "    <cfdi:Retenciones>";
        for (const Tax& t : retenciones)
            x += "<cfdi:Retencion" + xmlAttr("impuesto", t.impuesto) + xmlAttr("importe", t.importe) + "/>";
        x += "</cfdi:Retenciones>\n";
    }
    if (!traslados.empty()) {
        x += "    <cfdi:Traslados>";
        for (const Tax& t : traslados)
            x += "<cfdi:Traslado" + xmlAttr("impuesto", t.impuesto) + xmlAttr("tasa", t.tasa) + xmlAttr("importe", t.importe) +
                 "/>";
        x += "</cfdi:Traslados>\n";
    }
    x += "  </cfdi:Impuestos>\n  <cfdi:Complemento>\n";
    if (!locales.empty()) {
        x += "    <implocal:ImpuestosLocales version=\"1.0\">";
        for (const LocalTax& l : locales) {
            if (l.traslado)
                x += "<implocal:TrasladosLocales" + xmlAttr("ImpLocTrasladado", l.nombre) +
                     xmlAttr("TasadeTraslado", l.tasa) + xmlAttr("Importe", l.importe) + "/>";
            else
                x += "<implocal:RetencionesLocales" + xmlAttr("ImpLocRetenido", l.nombre) +
                     xmlAttr("TasadeRetencion", l.tasa) + xmlAttr("Importe", l.importe) + "/>";
        }
        x += "</implocal:ImpuestosLocales>\n";
    }
    x += "    <tfd:TimbreFiscalDigital version=\"1.0\"" + xmlAttr("UUID", uuid) +
         " FechaTimbrado=\"2026-12-16T10:31:02\" selloCFD=\"U2VsbG9DRkQ=\""
         " noCertificadoSAT=\"20001000000100005761\" selloSAT=\"U2VsbG9TQVQ=\"/>\n"
         "  </cfdi:Complemento>\n";
    if (addenda || !red.empty() || !green.empty() || !blue.empty() || !viewCoins.empty() ||
        !servicesMonto.empty() || !texto.empty()) {
        x += "  <cfdi:Addenda><qxv:InfoAddons xmlns:qxv=\"http://www.example.com/korvi2010\"><qxv:facturaKorvi>";
        if (!red.empty() || !green.empty() || !blue.empty())
            x += "<qxv:colorDocument" + xmlAttr("red", red) + xmlAttr("green", green) + xmlAttr("blue", blue) + "/>";
        if (!viewCoins.empty()) x += "<qxv:viewCoins>" + viewCoins + "</qxv:viewCoins>";
        if (!servicesMonto.empty()) x += "<qxv:services" + xmlAttr("monto", servicesMonto) + "/>";
        if (!texto.empty()) x += "<qxv:desglose><qxv:TEXTO" + xmlAttr("value", texto) + "/></qxv:desglose>";
        x += "</qxv:facturaKorvi></qxv:InfoAddons></cfdi:Addenda>\n";
    }
    x += "</cfdi:Comprobante>\n";
    return x;
}

std::string bmp24(int width, int height, uint8_t r, uint8_t g, uint8_t b) {
    Bitmap picture;
    picture.width = width, picture.height = height;
    for (int i = 0; i < width * height; ++i) picture.rgb.insert(picture.rgb.end(), {r, g, b});
    return encodeBmp(picture);
}

std::string templatesXml(const std::vector<std::string>& bitmaps) {
    std::string x = "<templates>";
    for (const std::string& b : bitmaps) x += "<fondo>" + Base64Encode(b) + "</fondo>";
    return x + "</templates>";
}

fs::path RenderTest::writeInvoice(const Invoice& inv, const std::string& name) {
    const fs::path dir = folder / "xmlexped" / inv.rfcEmisor;
    fs::create_directories(dir);
    lastXml = dir / name;
    writeFileAtomic(lastXml, inv.xml());
    return lastXml;
}

std::string RenderTest::layout(const std::string& header, const std::string& body, const std::string& footer,
                               const std::string& bodyArren, const std::string& cnfg, const std::string& rootAttrs) {
    return "<factura " + rootAttrs + ">" + cnfg + "<header>" + header + "</header><body>" + body + "</body><footer>" +
           footer + "</footer><bodyArren>" + bodyArren + "</bodyArren></factura>";
}

pdftest::DrawnPages RenderTest::read(const fs::path& pdf) { return pdftest::readDrawn(readFile(pdf)); }

pdftest::DrawnPages RenderTest::renderFormato(const Invoice& inv, const std::string& layoutText,
                                              const std::string& templates) {
    const fs::path xml = writeInvoice(inv);
    writeFileAtomic(folder / "custom.xml", layoutText);
    writeFileAtomic(folder / "custom-fondos.xml",
                    templates.empty() ? templatesXml({bmp24(4, 4, 255, 255, 255), bmp24(4, 4, 255, 255, 255)})
                                      : templates);
    lastPdf = folder / "salida.pdf";
    TCFDViewer viewer(xml, document);
    if (!logo.empty()) viewer.setRutaLogo(logo);
    if (!kodrix.empty()) viewer.setRutaKodrix(kodrix);
    viewer.createPdfConFormato(lastPdf, folder / "custom-fondos.xml", folder / "custom.xml");
    return read(lastPdf);
}

pdftest::DrawnPages RenderTest::renderPdf(const Invoice& inv, const std::string& layoutText,
                                          const std::string& templates) {
    const fs::path xml = writeInvoice(inv);
    if (!layoutText.empty()) writeFileAtomic(folder / "invoiceFormat.xml", layoutText);
    if (!templates.empty()) writeFileAtomic(folder / "templates.xml", templates);
    else if (!layoutText.empty())
        writeFileAtomic(folder / "templates.xml",
                        templatesXml({bmp24(4, 4, 255, 255, 255), bmp24(4, 4, 255, 255, 255)}));
    TCFDViewer viewer(xml, document);
    if (!logo.empty()) viewer.setRutaLogo(logo);
    if (!kodrix.empty()) viewer.setRutaKodrix(kodrix);
    viewer.createPdf();
    lastPdf = folder / "pdfexped" / inv.rfcEmisor / (xml.stem().string() + ".pdf");
    return read(lastPdf);
}

std::string dump(const pdftest::DrawnPages& d, int page) {
    std::string out;
    TRAVESA_STRING_COPY_WARNINGS_OFF
    for (const auto& t : d.texts)
        if (page == 0 || t.page == page)
            out += "p" + std::to_string(t.page) + " (" + std::to_string(int(t.x)) + "," + std::to_string(int(t.y)) +
                   ") s" + std::to_string(t.size) + " [" + t.text + "]\n";
    TRAVESA_STRING_COPY_WARNINGS_ON
    return out;
}

}  // namespace travesa::test
