// The CFDI writer: the model becomes a well-formed CFDI 3.2 document, values
// are escaped and trimmed as the document needs, the optional blocks appear
// exactly when their data does, and the schema list names what is used.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "CfdiGolden.h"
#include "cfdi/Comprobante.h"
#include "cfdi/XMLFile.h"
#include "core/XmlDocument.h"
#include "support/TempProgramFolder.h"

using namespace travesa;
using travesa::test::GoldenInvoice;
using travesa::test::makeGoldenInvoice;

namespace {

// Schema pair for the local-tax complement; the cases below expect it only when local-tax lines
// are written, and never more than once.
constexpr const char* kImpLocalPair =
    "http://www.sat.gob.mx/implocal http://www.sat.gob.mx/sitio_internet/cfd/implocal/implocal.xsd";
// Schema pair for the fiscal-legends complement, expected in the schema list only when a legend
// block is written.
constexpr const char* kLeyendasPair =
    "http://www.sat.gob.mx/leyendasFiscales "
    "http://www.sat.gob.mx/sitio_internet/cfd/leyendasFiscales/leyendasFisc.xsd";
// Base CFDI 3.2 pair; it always opens xsi:schemaLocation, followed by the local-tax pair and then
// the legends pair, each separated by one space.
constexpr const char* kCfdiPair =
    "http://www.sat.gob.mx/cfd/3 http://www.sat.gob.mx/sitio_internet/cfd/3/cfdv32.xsd";

// Tests look at raw text so they can check exact attribute spelling and escapes, which parsing
// would undo.
bool contains(const std::string& text, const std::string& piece) { return text.find(piece) != std::string::npos; }

int occurrences(const std::string& text, const std::string& piece) {
    int n = 0;
    // The search restarts one byte after each hit, so overlapping matches count: "aaa" holds "aa"
    // twice.
    for (auto p = text.find(piece); p != std::string::npos; p = text.find(piece, p + 1)) ++n;
    return n;
}

// The document stays with the caller, beside the root element this returns.
XmlElement parsed(XmlDocument& doc, const std::string& text) {
    doc.loadText(text);
    return doc.root();
}

}  // namespace

// escapeXml turns &, < and > into entities, and turns the double quote into &quot;, but leaves the
// apostrophe alone. Among the accented capitals only Á and Í are reduced to plain letters.
TEST(CfdiWriter, EscapeXmlTable) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {"A&B <Í>", "A&amp;B &lt;I&gt;"},
        {"A&amp;B", "A&amp;amp;B"},                    // an entity is escaped again
        {"say \"hi\"", "say &quot;hi&quot;"},
        {"O'Brien", "O'Brien"},                        // apostrophe stays
        {"ÁRBOL ÍNDICE", "ARBOL INDICE"},
        {"árbol índice ÉÓÚÑ ñ", "árbol índice ÉÓÚÑ ñ"}, // only the two capitals lose accents
        {"", ""},
        {"\xC3", "\xC3"},                              // a lone lead byte is left alone
    };
    // Streaming the input names the failing case in the report.
    for (const auto& c : cases) EXPECT_EQ(escapeXml(c.in), c.out) << c.in;
}

TEST(CfdiWriter, GoldenDocumentIsWellFormedWithEveryBlockAndReadySeals) {
    test::TempDir dir;
    GoldenInvoice g = makeGoldenInvoice();
    std::string text = g.write();
    auto file = dir / "golden.xml";
    // Binary mode keeps the bytes xmllint sees exactly as the writer produced them, with no
    // newline translation.
    std::ofstream(file, std::ios::binary) << text;
    EXPECT_TRUE(test::xmllintAccepts(file)) << text;

    EXPECT_TRUE(text.starts_with("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<cfdi:Comprobante"));
    // Exactly one empty sello and one empty certificado attribute are left for the sealing step to
    // fill.
    EXPECT_EQ(occurrences(text, "sello=\"\""), 1);
    EXPECT_EQ(occurrences(text, "certificado=\"\""), 1);
    // The head's "|c|" placeholder must be gone, replaced by the schema list checked next.
    EXPECT_FALSE(contains(text, "|c|"));
    EXPECT_TRUE(contains(text, std::string("xsi:schemaLocation=\"") + kCfdiPair + " " + kImpLocalPair + " " +
                                   kLeyendasPair + "\""));

    XmlDocument doc;
    XmlElement root = parsed(doc, text);
    EXPECT_EQ(root.name(), "cfdi:Comprobante");
    EXPECT_EQ(root.attr("version"), "3.2");
    std::vector<std::string> names;
    // Direct children in document order; name() gives the prefixed name.
    for (XmlElement e : root.children()) names.push_back(e.name());
    EXPECT_EQ(names, (std::vector<std::string>{"cfdi:Emisor", "cfdi:Receptor", "cfdi:Conceptos",
                                                "cfdi:Impuestos", "cfdi:Complemento"}));
    std::vector<std::string> emisor;
    // child() is looked up by the local name without the cfdi prefix.
    for (XmlElement e : root.child("Emisor").children()) emisor.push_back(e.name());
    EXPECT_EQ(emisor, (std::vector<std::string>{"cfdi:DomicilioFiscal", "cfdi:ExpedidoEn", "cfdi:RegimenFiscal"}));
    std::vector<std::string> impuestos;
    for (XmlElement e : root.child("Impuestos").children()) impuestos.push_back(e.name());
    EXPECT_EQ(impuestos, (std::vector<std::string>{"cfdi:Retenciones", "cfdi:Traslados"}));
    std::vector<std::string> complemento;
    for (XmlElement e : root.child("Complemento").children()) complemento.push_back(e.name());
    EXPECT_EQ(complemento,
              (std::vector<std::string>{"implocal:ImpuestosLocales", "leyendasFisc:LeyendasFiscales"}));
    // The ERP's article key never reaches the document.
    EXPECT_FALSE(contains(text, "\"77\""));
}

TEST(CfdiWriter, NewComprobanteGivesWellFormedDocumentWithEmptyValues) {
    TComprobante c;
    // A default comprobante with a default receptor and an empty address.
    std::string text = TXMLFile().writeDocument(c, TReceptor(), TDomicilio());
    XmlDocument doc;
    XmlElement root = parsed(doc, text);
    // Required attributes are written even when empty, so the document keeps its shape with no
    // data.
    for (const char* a : {"fecha", "formaDePago", "noCertificado", "subTotal", "total", "tipoDeComprobante",
                          "metodoDePago", "LugarExpedicion", "sello", "certificado"}) {
        ASSERT_TRUE(root.attribute(a)) << a;
        EXPECT_EQ(*root.attribute(a), "") << a;
    }
    EXPECT_FALSE(root.attribute("serie"));  // empty optional values are left out
    EXPECT_EQ(root.child("Emisor").attr("rfc"), "");
    // An empty fiscal address is dropped, yet RegimenFiscal and Impuestos are always written, and
    // Complemento is left out when it would hold nothing.
    EXPECT_FALSE(root.child("Emisor").child("DomicilioFiscal"));
    EXPECT_TRUE(root.child("Emisor").child("RegimenFiscal"));
    EXPECT_EQ(root.child("Conceptos").childCount(), 0u);
    EXPECT_TRUE(root.child("Impuestos"));
    EXPECT_FALSE(root.child("Complemento"));
}

// Each case changes the golden invoice; the document must stay well-formed
// and hold (or lack) the given pieces.
TEST(CfdiWriter, BlockRulesTable) {
    // Each case has a label, a change to apply, substrings that must appear and substrings that
    // must not.
    struct Case {
        const char* name;
        std::function<void(GoldenInvoice&)> change;
        std::vector<std::string> present;
        std::vector<std::string> absent;
    };
    // Empties both local totals, which is what removes the local-tax block in the cases that use
    // it.
    auto noLocal = [](GoldenInvoice& g) {
        g.comprobante.setTotalRetencionesLocales("");
        g.comprobante.setTotalTrasladosLocales("");
    };
    // Drops the last retention line, which in the golden invoice is the IVA one that triggers the
    // legend.
    auto noIvaRetained = [](GoldenInvoice& g) { g.comprobante.getImpuestos().getRetenciones().pop_back(); };
    std::vector<Case> cases = {
        {"both tax totals empty: element closed, no lines",
         [](GoldenInvoice& g) {
             // With both totals empty, Impuestos self-closes with no lines and no total
             // attributes.
             g.comprobante.setTotalImpuestosRetenidos("");
             g.comprobante.setTotalImpuestosTrasladados("");
         },
         {"<cfdi:Impuestos/>"},
         {"<cfdi:Retenciones>", "<cfdi:Traslados>", "</cfdi:Impuestos>", "totalImpuestos"}},
        {"retained total 0.00 with no lines: empty block",
         [](GoldenInvoice& g) {
             // "0.00" still counts as a present total, so Retenciones is written, only empty.
             g.comprobante.setTotalImpuestosRetenidos("0.00");
             g.comprobante.getImpuestos().getRetenciones().clear();
         },
         {"totalImpuestosRetenidos=\"0.00\"", "<cfdi:Retenciones>\n</cfdi:Retenciones>"},
         {"<cfdi:Retencion "}},
        {"transfer lines without their total are not written",
         [](GoldenInvoice& g) { g.comprobante.setTotalImpuestosTrasladados(""); },
         {"<cfdi:Retenciones>", "</cfdi:Impuestos>"},
         {"<cfdi:Traslados>", "<cfdi:Traslado ", "totalImpuestosTrasladados"}},
        {"local totals zero and no retained VAT: no complement",
         [&](GoldenInvoice& g) {
             // Local totals of "0" count as absent, like empty ones; with the IVA retention gone
             // too, the schema list ends right after the base pair.
             g.comprobante.setTotalRetencionesLocales("0");
             g.comprobante.setTotalTrasladosLocales("0");
             noIvaRetained(g);
         },
         {std::string("cfdv32.xsd\"")},
         {"cfdi:Complemento", "implocal:ImpuestosLocales", "leyendasFisc:LeyendasFiscales", kImpLocalPair,
          kLeyendasPair}},
        {"retained VAT without local totals: legend only",
         noLocal,
         {"<cfdi:Complemento>\n<leyendasFisc:LeyendasFiscales", kLeyendasPair},
         {"implocal:ImpuestosLocales", kImpLocalPair}},
        {"retained tax named iva in lower case gives no legend",
         [&](GoldenInvoice& g) {
             noLocal(g);
             // The legend depends on the retained tax being named exactly "IVA"; letter case
             // matters.
             g.comprobante.getImpuestos().getRetenciones().back().setImpuesto("iva");
         },
         {},
         {"cfdi:Complemento", kLeyendasPair}},
        {"local totals that count but no lines: no local schema pair",
         [&](GoldenInvoice& g) {
             noIvaRetained(g);
             // A default TImpLocal empties the lines but the comprobante's own local totals
             // remain, so ImpuestosLocales is still written with 7.25 and 5.50 while its schema
             // pair is left out.
             g.comprobante.getComplemento().getImpLocal() = TImpLocal();
         },
         {"<implocal:ImpuestosLocales version=\"1.0\" TotaldeRetenciones=\"7.25\" TotaldeTraslados=\"5.50\">"},
         {"implocal:RetencionesLocales", kImpLocalPair, "LeyendasFiscales"}},
        {"only one local total counts",
         [&](GoldenInvoice& g) {
             noIvaRetained(g);
             // One nonzero local total is enough to keep the local-tax block and its schema pair.
             g.comprobante.setTotalRetencionesLocales("0");
         },
         {"TotaldeRetenciones=\"0\"", "TotaldeTraslados=\"5.50\"", kImpLocalPair},
         {"LeyendasFiscales"}},
        {"concept without customs or property data is an empty element",
         [](GoldenInvoice& g) {
             // Without customs or property data a concept self-closes right after its importe.
             TConcepto& k = g.comprobante.getConceptos()[0];
             k.setAduanaNumero("");
             k.setAduanaFecha("");
             k.setAduanaNombre("");
             g.comprobante.getConceptos()[1].setPredialNumero("");
         },
         {"importe=\"1000.00\"/>", "importe=\"500.00\"/>"},
         {"cfdi:InformacionAduanera", "cfdi:CuentaPredial"}},
        {"empty expedition address is left out",
         [](GoldenInvoice& g) { g.comprobante.getEmisor().setExpedidoEn(TDomicilio()); },
         {"cfdi:DomicilioFiscal"},
         {"cfdi:ExpedidoEn"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh golden invoice so one change cannot leak into the next.
        GoldenInvoice g = makeGoldenInvoice();
        c.change(g);
        std::string text = g.write();
        XmlDocument doc;
        // Parsing without a throw is the well-formedness check.
        EXPECT_NO_THROW(doc.loadText(text)) << text;
        for (const auto& p : c.present) EXPECT_TRUE(contains(text, p)) << "missing " << p << "\n" << text;
        for (const auto& a : c.absent) EXPECT_FALSE(contains(text, a)) << "unexpected " << a << "\n" << text;
    }
}

TEST(CfdiWriter, ComplementTextOnItsOwn) {
    GoldenInvoice g = makeGoldenInvoice();
    g.comprobante.setTotalRetencionesLocales("");
    g.comprobante.setTotalTrasladosLocales("0");
    g.comprobante.getImpuestos().getRetenciones().pop_back();  // the IVA retention
    // When nothing counts for the complement, writeComplemento returns an empty string, not an
    // empty element.
    EXPECT_EQ(TXMLFile().writeComplemento(g.comprobante.getComplemento().getImpLocal(), g.comprobante), "");
}

TEST(CfdiWriter, ValuesAreEscapedAndTrimmedEverywhere) {
    GoldenInvoice g = makeGoldenInvoice();
    TComprobante& c = g.comprobante;
    c.setSerie("  A \t");
    c.getConceptos()[0].setDescripcion("  A&B <Í>  ");
    c.getConceptos()[1].setCantidad("\n 1 ");
    c.getEmisor().getDomicilioFiscal().setCalle(" Ávila ");
    auto& rl = c.getComplemento().getImpLocal().getRetencionesLocales()[0];
    rl.setImpLocRetenido(" A&B ");
    rl.setTasadeRetencion("<1>");
    rl.setImporte(" 7&25 ");
    c.getImpuestos().getTraslados()[0].setTasa(" 16.00 ");
    c.setTotalImpuestosRetenidos(" 110.00");  // the cfdi:Impuestos totals keep their blanks
    c.setTotalImpuestosTrasladados("23\"2");
    c.setTotalTrasladosLocales(" 5<5 ");
    std::string text = g.write();

    XmlDocument doc;
    ASSERT_NO_THROW(doc.loadText(text)) << text;
    // Each piece shows trimming before escaping: " 7&25 " becomes "7&amp;25" and " 5<5 " becomes
    // "5&lt;5", while tabs and newlines are trimmed like spaces.
    for (std::string piece : {"serie=\"A\"", "descripcion=\"A&amp;B &lt;I&gt;\"", "cantidad=\"1\"",
                              "calle=\"Avila\"", "ImpLocRetenido=\"A&amp;B\"", "TasadeRetencion=\"&lt;1&gt;\"",
                              "Importe=\"7&amp;25\"", "tasa=\"16.00\"", "totalImpuestosRetenidos=\" 110.00\"",
                              "totalImpuestosTrasladados=\"23&quot;2\"", "TotaldeTraslados=\"5&lt;5\""})
        EXPECT_TRUE(contains(text, piece)) << piece;
}

TEST(CfdiWriter, OnlyTheHeadPlaceholderIsCompleted) {
    GoldenInvoice g = makeGoldenInvoice();
    g.comprobante.setMotivoDescuento("cliente |c| frecuente |C|");
    g.comprobante.getConceptos()[0].setDescripcion("pieza |c|");
    std::string text = g.write();
    // Values that merely contain "|c|" or "|C|" stay as given; only the writer's own placeholder
    // is completed.
    EXPECT_TRUE(contains(text, "motivoDescuento=\"cliente |c| frecuente |C|\""));
    EXPECT_TRUE(contains(text, "descripcion=\"pieza |c|\""));
    EXPECT_TRUE(contains(text, std::string(kCfdiPair) + " " + kImpLocalPair + " " + kLeyendasPair + "\""));
    // The schema list is inserted once, so its pairs appear exactly once.
    EXPECT_EQ(occurrences(text, kImpLocalPair), 1);

    // Applied to text without a head, nothing changes.
    TXMLFile w;
    // Text with no head passes through addNameSpaces unchanged.
    EXPECT_EQ(w.addNameSpaces("<x a=\"ImpLoc |c|\"/>"), "<x a=\"ImpLoc |c|\"/>");
    // Called on a head alone: the placeholder (in any letter case) goes.
    std::string head = w.writeHead(TComprobante());
    std::string upper = head;
    // The placeholder is switched to upper case to show that the match ignores letter case.
    upper.replace(upper.find("|c|"), 3, "|C|");
    // A default comprobante needs no complement, so the list closes right after the base pair.
    EXPECT_TRUE(contains(w.addNameSpaces(upper), std::string(kCfdiPair) + "\""));
}

TEST(CfdiWriter, ConceptsKeepListOrder) {
    std::vector<TConcepto> list(3);
    list[0].setDescripcion("primero");
    list[1].setDescripcion("segundo");
    list[2].setDescripcion("tercero");
    std::string text = TXMLFile().writeConceptos(list);
    EXPECT_TRUE(text.starts_with("<cfdi:Conceptos>"));
    // Concepts are written in vector order.
    EXPECT_LT(text.find("primero"), text.find("segundo"));
    EXPECT_LT(text.find("segundo"), text.find("tercero"));
    // An empty list still gives an opening and a closing tag on separate lines, not a self-closed
    // element.
    EXPECT_EQ(TXMLFile().writeConceptos({}), "<cfdi:Conceptos>\n</cfdi:Conceptos>\n");
}

TEST(CfdiModel, SettersReplaceChildrenAndListsKeepOrder) {
    TComprobante c;
    // Equality compares values, so a new comprobante holds a default emisor.
    EXPECT_EQ(c.getEmisor(), TEmisor());
    TDomicilio d;
    d.setCalle("Nueva");
    c.getEmisor().setDomicilioFiscal(d);
    EXPECT_EQ(c.getEmisor().getDomicilioFiscal().getCalle(), "Nueva");
    // Getters return references, so this edits the stored address in place.
    c.getEmisor().getDomicilioFiscal().setCalle("En su lugar");  // the getter gives the child itself
    EXPECT_EQ(c.getEmisor().getDomicilioFiscal().getCalle(), "En su lugar");
    EXPECT_EQ(d.getCalle(), "Nueva");  // the setter stored a copy

    TConcepto k;
    k.setDescripcion("uno");
    // push_back stores a copy, so renaming k afterwards leaves the first entry as "uno".
    c.getConceptos().push_back(k);
    k.setDescripcion("dos");
    c.getConceptos().push_back(k);
    EXPECT_EQ(c.getConceptos()[0].getDescripcion(), "uno");
    EXPECT_EQ(c.getConceptos()[1].getDescripcion(), "dos");
    // Fields never set on a concept read back as empty strings.
    EXPECT_EQ(c.getConceptos()[0].getAduanaNumero(), "");
    EXPECT_EQ(c.getConceptos()[0].getPredialNumero(), "");
}
