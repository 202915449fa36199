// The shipped stylesheet's cadena is written by a compiled-in builder; any
// other stylesheet file runs as a stylesheet. The builder must give exactly
// what running the shipped stylesheet gives, for every document.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CfdiGolden.h"
#include "cfdi/CadenaOriginal.h"
#include "core/FileIO.h"
#include "support/FullCfdi.h"
#include "support/TempProgramFolder.h"

namespace fs = std::filesystem;
using namespace travesa;

namespace {

// Opens the XML declaration and an unclosed Comprobante that binds every prefix the cases use,
// including otro for a namespace the cadena ignores. It ends in a space so doc() can append
// attributes directly.
const std::string kHead =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<cfdi:Comprobante xmlns:cfdi=\"http://www.sat.gob.mx/cfd/3\" "
    "xmlns:implocal=\"http://www.sat.gob.mx/implocal\" "
    "xmlns:leyendasFisc=\"http://www.sat.gob.mx/leyendasFiscales\" "
    "xmlns:tfd=\"http://www.sat.gob.mx/TimbreFiscalDigital\" "
    "xmlns:otro=\"urn:otro\" ";

// A document whose Comprobante has `attributes` and holds `body`.
std::string doc(const std::string& attributes, const std::string& body) {
    // No escaping is done here, so attributes and body must already be XML text; this lets cases
    // write raw references like &#9;.
    return kHead + attributes + ">" + body + "</cfdi:Comprobante>";
}

// Drops everything through the first line feed, which here ends the declaration kHead starts with,
// so comments and instructions can be placed before the root. With no line feed, npos + 1 wraps to
// 0 and the whole text is returned.
std::string withoutDeclaration(const std::string& xml) { return xml.substr(xml.find('\n') + 1); }

// The name is used only as the failure trace label.
struct Case {
    const char* name;
    std::string xml;
};

// Each case goes through the compiled builder, the copied stylesheet and the default entry point,
// and all three must agree.
std::vector<Case> cases() {
    // Enough attributes for a plain invoice, so a case that adds or changes attributes differs
    // from an ordinary document only in that respect.
    const std::string base =
        "version=\"3.2\" fecha=\"2026-12-16T10:30:00\" tipoDeComprobante=\"ingreso\" "
        "formaDePago=\"PAGO EN UNA SOLA EXHIBICION\" subTotal=\"100.00\" total=\"116.00\" "
        "metodoDePago=\"01\" LugarExpedicion=\"Monterrey\"";
    const std::string emisor = "<cfdi:Emisor rfc=\"AAA010101AAA\"/>";
    // The first two cases are whole invoices; each of the rest isolates the rule its label names.
    return {
        {"full invoice", test::fullCfdiXml()},
        {"written by the CFDI writer", test::makeGoldenInvoice().write()},
        {"blanks collapsed and trimmed, tab and line feed kept by references",
         doc(base + " condicionesDePago=\"  a \t b&#9;&#10; c&#13;  \"", emisor)},
        {"empty optional attribute gives a bare bar", doc(base + " descuento=\"\" Moneda=\"   \"", emisor)},
        {"missing required attributes still give their bar", doc("version=\"3.2\"", "<cfdi:Emisor/>")},
        {"every optional attribute of the invoice",
         doc(base + " condicionesDePago=\"c\" descuento=\"1\" TipoCambio=\"1.0\" Moneda=\"MXN\" NumCtaPago=\"1234\" "
                    "FolioFiscalOrig=\"F\" SerieFolioFiscalOrig=\"S\" FechaFolioFiscalOrig=\"2026-01-01T00:00:00\" "
                    "MontoFolioFiscalOrig=\"9\"",
             emisor)},
        {"namespaced attribute of the same name does not count",
         doc("otro:version=\"9\" otro:fecha=\"x\" fecha=\"f\"", emisor)},
        {"elements in another namespace or of another case count nothing",
         doc(base, "<otro:Emisor rfc=\"X\"/><cfdi:emisor rfc=\"Y\"/><Emisor rfc=\"Z\"/>" + emisor)},
        {"repeated elements each count, in their order",
         doc(base,
             "<cfdi:Receptor rfc=\"R2\"/><cfdi:Emisor rfc=\"E1\" nombre=\"Uno\">"
             "<cfdi:RegimenFiscal Regimen=\"R1\"/><cfdi:ExpedidoEn pais=\"MX\"/>"
             "<cfdi:DomicilioFiscal calle=\"c\" municipio=\"m\" estado=\"e\" pais=\"p\" codigoPostal=\"1\"/>"
             "<cfdi:DomicilioFiscal/><cfdi:RegimenFiscal Regimen=\"R2\"/><cfdi:ExpedidoEn calle=\"x\"/>"
             "</cfdi:Emisor><cfdi:Emisor rfc=\"E2\"/>"
             "<cfdi:Impuestos totalImpuestosTrasladados=\"16\"/><cfdi:Impuestos totalImpuestosRetenidos=\"4\">"
             "<cfdi:Traslados><cfdi:Traslado impuesto=\"IVA\" tasa=\"16\" importe=\"16\"/></cfdi:Traslados>"
             "<cfdi:Retenciones><cfdi:Retencion impuesto=\"ISR\" importe=\"1\"/>"
             "<cfdi:Retencion impuesto=\"IVA\"/></cfdi:Retenciones>"
             "<cfdi:Retenciones><cfdi:Retencion impuesto=\"X\" importe=\"2\"/></cfdi:Retenciones></cfdi:Impuestos>"
             "<cfdi:Receptor rfc=\"R1\" nombre=\"\"><cfdi:Domicilio pais=\"MX\" codigoPostal=\"1\"/>"
             "<cfdi:Domicilio/></cfdi:Receptor>")},
        {"concepts: customs at any depth, property, complements inside",
         doc(base,
             emisor +
                 "<cfdi:Conceptos><cfdi:Concepto cantidad=\"1\" unidad=\"PZA\" noIdentificacion=\"\" "
                 "descripcion=\" dos  espacios \" valorUnitario=\"1\" importe=\"1\">"
                 "<cfdi:CuentaPredial numero=\"P1\"/>"
                 "<cfdi:Parte cantidad=\"1\"><cfdi:InformacionAduanera numero=\"N2\" fecha=\"F2\"/></cfdi:Parte>"
                 "<cfdi:InformacionAduanera numero=\"N1\" fecha=\"F1\" aduana=\"A\"/>"
                 "<cfdi:ComplementoConcepto><otro:X><cfdi:InformacionAduanera numero=\"N3\"/></otro:X>"
                 "<implocal:ImpuestosLocales version=\"1.0\"/></cfdi:ComplementoConcepto>"
                 "</cfdi:Concepto><otro:Concepto cantidad=\"9\"/></cfdi:Conceptos>"
                 "<cfdi:Conceptos><cfdi:Concepto cantidad=\"2\"/></cfdi:Conceptos>")},
        {"complements: local taxes and legends count, the stamp and others do not",
         doc(base,
             emisor +
                 "<cfdi:Complemento><tfd:TimbreFiscalDigital version=\"1.0\" UUID=\"U\"/>"
                 "<implocal:ImpuestosLocales version=\"1.0\" TotaldeRetenciones=\"1\" TotaldeTraslados=\"2\">"
                 "<implocal:TrasladosLocales ImpLocTrasladado=\"T\" TasadeTraslado=\"2\" Importe=\"2\"/>"
                 "<implocal:RetencionesLocales ImpLocRetenido=\"R\" TasadeRetencion=\"1\" Importe=\"1\"/>"
                 "</implocal:ImpuestosLocales><otro:Cosa version=\"7\"/>"
                 "<leyendasFisc:LeyendasFiscales version=\"1.0\"><leyendasFisc:Leyenda textoLeyenda=\"L1\"/>"
                 "<leyendasFisc:Leyenda disposicionFiscal=\"D\" norma=\"\" textoLeyenda=\" L2 \"/>"
                 "</leyendasFisc:LeyendasFiscales></cfdi:Complemento>"
                 "<cfdi:Complemento><implocal:ImpuestosLocales/></cfdi:Complemento>")},
        {"characters windows-1252 cannot hold, escapes and entities",
         doc(base + " condicionesDePago=\"Ciudad &amp; &lt;Puerto&gt; &#x4E2D; € ñ &quot;\"", emisor)},
        {"comments, instructions and text between elements",
         "<!-- antes --><?pi algo?>" + withoutDeclaration(doc(base, "texto<!-- c -->" + emisor + "<?pi x?>mas")) +
             "<!-- despues -->"},
        {"a root of another namespace gives nothing",
         "<cfdi:Comprobante xmlns:cfdi=\"http://www.sat.gob.mx/cfd/32\" version=\"3.2\"/>"},
        {"a root of another name gives nothing",
         "<cfdi:Factura xmlns:cfdi=\"http://www.sat.gob.mx/cfd/3\" version=\"3.2\"/>"},
        {"a default namespace counts as the prefix would",
         "<Comprobante xmlns=\"http://www.sat.gob.mx/cfd/3\" version=\"3.2\"><Emisor rfc=\"A\"/></Comprobante>"},
    };
}

TEST(CadenaBuilder, GivesWhatTheShippedStylesheetGivesWhenRun) {
    // The temporary program folder provides ostring.xsl, which the test reads and copies.
    test::TempProgramFolder prog;
    // The same stylesheet with one more byte is no longer the shipped file,
    // so it runs as a stylesheet.
    const fs::path run = prog / "ostring-copia.xsl";
    writeFileAtomic(run, readFile(prog / "ostring.xsl") + "\n");
    // SCOPED_TRACE tags every failure below with the case name.
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        XmlDocument parsed;
        parsed.loadText(c.xml, "del comprobante");
        // The parsed-document overload is the compiled builder. The path overload runs the copied
        // stylesheet, because its content no longer matches the shipped file.
        const std::string built = cadenaOriginal(parsed);
        EXPECT_EQ(built, cadenaOriginal(c.xml, run));
        // The text-only overload is what the seal signs, so it must give the builder's result as
        // well.
        EXPECT_EQ(built, cadenaOriginal(c.xml)) << "what the seal signs";
        // Every cadena opens with one bar and closes with two, even when the root is rejected and
        // nothing lies between.
        EXPECT_TRUE(built.starts_with("|") && built.ends_with("||")) << built;
    }
}

// Pins exact output for two small documents. In the first, the tab and blanks of condicionesDePago
// collapse to "a b", and absent or empty attributes each leave an empty field, so bars run
// together. A root bound to another namespace URI yields only the opening bar and the closing
// pair, "|||".
TEST(CadenaBuilder, KnownCadenasOfSmallDocuments) {
    test::TempProgramFolder prog;
    const struct {
        std::string xml, cadena;
    } table[] = {
        {doc("version=\"3.2\" condicionesDePago=\" a \t b \" descuento=\"\"", ""),
         "||3.2||||a b|||||||"},
        {"<cfdi:Comprobante xmlns:cfdi=\"urn:otro\" version=\"3.2\"/>", "|||"},
    };
    for (const auto& t : table) {
        XmlDocument parsed;
        parsed.loadText(t.xml, "del comprobante");
        // The parsed and the text overloads must both give the same known cadena.
        EXPECT_EQ(cadenaOriginal(parsed), t.cadena) << t.xml;
        EXPECT_EQ(cadenaOriginal(t.xml), t.cadena) << t.xml;
    }
}

}  // namespace
