// The SAE road's CFDI text pieces: exact order and spacing of every builder,
// the escaper, and the payment legend.
#include <gtest/gtest.h>

#include <libxml/parser.h>

#include "core/Odbc.h"
#include "issuing/SaeText.h"

using namespace travesa;

namespace {

const std::string kStart =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" ?><cfdi:Comprobante xsi:schemaLocation=\""
    "http://www.sat.gob.mx/cfd/3 http://www.sat.gob.mx/sitio_internet/cfd/3/cfdv32.xsd "
    "http://www.sat.gob.mx/implocal "
    "http://www.sat.gob.mx/sitio_internet/cfd/implocal/implocal.xsd\" "
    "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
    "xmlns:cfdi=\"http://www.sat.gob.mx/cfd/3\"  xmlns:implocal=\"http://www.sat.gob.mx/implocal\" ";

// Builds a ValoresCfdi from (index, text) pairs by writing each text into its slot. Slots not
// listed keep what a default-constructed ValoresCfdi holds, and the expected strings below treat
// them as empty. A repeated index keeps the last text.
ValoresCfdi values(std::initializer_list<std::pair<int, const char*>> set) {
    ValoresCfdi v;
    for (auto [i, s] : set) v[static_cast<size_t>(i)] = s;
    return v;
}

// One row of the escaper table. The name becomes the gtest parameter suffix, so it may only hold
// letters, digits and underscores.
struct Case {
    const char* name;
    std::string input;
    std::string expected;
};

std::string caseName(const testing::TestParamInfo<Case>& info) { return info.param.name; }

}  // namespace

class EncodeXmlText : public testing::TestWithParam<Case> {};

// Compares the whole result. A single extra or missing entity fails the row.
TEST_P(EncodeXmlText, GivesTheEscapedText) {
    EXPECT_EQ(encodeXmlText(GetParam().input), GetParam().expected);
}

// The rows fix these rules. An ampersand is escaped even when it already starts an entity, so
// escaping is not idempotent. Capital accented vowels lose their accent, but lower-case ones, Ñ
// and ó stay. Each listed damaged byte sequence is turned back into the Ñ or ó the expected text
// shows. Empty input gives empty output.
INSTANTIATE_TEST_SUITE_P(
    Cases, EncodeXmlText,
    testing::Values(
        Case{"Entities", "A&B <c> \"d\" 'e'", "A&amp;B &lt;c&gt; &quot;d&quot; &apos;e&apos;"},
        Case{"EntityEscapedAgain", "&amp;", "&amp;amp;"},
        Case{"CapitalVowelsLoseAccent", "ÁÉÍÓÚ áéíóú", "AEIOU áéíóú"},
        Case{"EnyeAndOAcuteStay", "PEÑA acción", "PEÑA acción"},
        Case{"DamagedEnyeLeftQuote", "PEÃ‘A", "PEÑA"},
        Case{"DamagedEnyeFHook", "PEÃƒ?A", "PEÑA"},
        Case{"DamagedEnyeQuestion", "PEÃ?A", "PEÑA"},
        Case{"DamagedOAcute", "ACCIÃ³N", "ACCIóN"},
        Case{"Empty", "", ""}),
    caseName);

// Worked trace: the first pass turns "Á & B" into "A &amp; B". The accent is already gone, so the
// second pass can only change the ampersand, which gives "A &amp;amp; B".
TEST(EncodeXmlTextTwice, EscapesAmpersandsAgainOnly) {
    std::string once = encodeXmlText("Á & B");
    EXPECT_EQ(encodeXmlText(once), "A &amp;amp; B");
}

// Only the exact text "N/A" becomes empty. Case and a leading space both count, so "n/a" and "
// N/A" pass through, and empty stays empty.
TEST(BlankIfNA, OnlyExactNA) {
    EXPECT_EQ(blankIfNA("N/A"), "");
    EXPECT_EQ(blankIfNA(""), "");
    EXPECT_EQ(blankIfNA("n/a"), "n/a");
    EXPECT_EQ(blankIfNA(" N/A"), " N/A");
    EXPECT_EQ(blankIfNA("CALLE"), "CALLE");
}

// The payment terms gate the whole legend. With empty terms nothing is written, even though a
// pagare with an interest rate is asked for.
TEST(LeyendaPago, EmptyTermsGiveNothingEvenWithPagare) {
    EXPECT_EQ(buildLeyendaPago("", "X", "Y", DatosPagare{true, "2.5"}), "");
}

// With the pagare flag set, the legend names the payee and the city, each escaped exactly once.
// The city's É also loses its accent, as in the escaper table. The interest rate goes in as given,
// followed by "% mensual".
TEST(LeyendaPago, PagareNamesPayeeCityAndInterestEscapedOnce) {
    std::string l = buildLeyendaPago("30 DIAS", "PEREZ & HIJOS", "SAN JOSÉ & CO", {true, "2.5"});
    // rfind with position 0 can only match at the start, so comparing its result with 0 checks
    // that the legend begins with the terms, a colon and then the pagare text.
    EXPECT_EQ(l.rfind("30 DIAS:Debo(emos) y pagare(mos) incondicionalmente, a la vista y a la orden "
                      "de PEREZ &amp; HIJOS la cantidad anotada en esta factura, en la ciudad de "
                      "SAN JOSE &amp; CO, si no fuere pagado satisfactoriamente",
                      0),
              0u);
    EXPECT_NE(l.find("a razon del 2.5% mensual sin que por esto considere prorrogado"), std::string::npos);
    // If the payee or city were escaped twice, "&amp;amp;" would appear. Its absence shows a
    // single pass.
    EXPECT_EQ(l.find("&amp;amp;"), std::string::npos);
    EXPECT_TRUE(l.ends_with("LA FIRMA DE ESTE COMPROBANTE DARA COMO ACEPTADO ESTE PAGARE"));
}

// A default DatosPagare gives the single-payment legend. The payee is named twice, both times
// escaped, so "<SA>" becomes "&lt;SA&gt;".
TEST(LeyendaPago, SinglePaymentNamesPayeeTwice) {
    std::string l = buildLeyendaPago("CONTADO", "ACME <SA>", "", {});
    EXPECT_EQ(l.rfind("CONTADO:Esta factura debera ser pagada en una sola exhibicion", 0), 0u);
    // The missing space after the comma is part of the expected text and must be kept.
    EXPECT_NE(l.find("firma del cajero o bien,comprobante de pago"), std::string::npos);
    EXPECT_NE(l.find("cuenta destino asignada por ACME &lt;SA&gt; para este proposito. El pago"),
              std::string::npos);
    EXPECT_TRUE(l.ends_with("Credito, ACME &lt;SA&gt; cobra el 20% de indemnizacion por concepto de "
                            "Cheques Devueltos."));
}

// One head case. The values go in, and the attributes text must sit exactly between kStart and the
// closing version attribute.
struct HeadCase {
    const char* name;
    ValoresCfdi v;
    std::string attributes;  // between the document start and version
};

class ComprobanteHead : public testing::TestWithParam<HeadCase> {};

// Built with no pagare and an empty city argument, so only the values decide the attributes. The
// whole head is compared, spacing included.
TEST_P(ComprobanteHead, WritesTheAttributesInOrder) {
    EXPECT_EQ(buildComprobanteHead(GetParam().v, {}, ""),
              kStart + GetParam().attributes + " version=\"3.2\">");
}

// The AllInOrder row shows the slot mapping by its output: 4 fecha, 1 noCertificado, 9
// metodoDePago, 2 NumCtaPago, and so on. LugarExpedicion is slot 18, a comma and a space, then
// slot 3, which gives ", " when both are empty. certificado and sello are always written empty.
// The other rows show that some attributes depend on others: an account needs a method, a reason
// needs a discount, and a rate needs a currency other than MXN or MN.
INSTANTIATE_TEST_SUITE_P(
    Cases, ComprobanteHead,
    testing::Values(
        HeadCase{"EmptyValuesKeepFixedParts", {},
                 " certificado=\"\" sello=\"\" LugarExpedicion=\", \""},
        HeadCase{"AllInOrder",
                 values({{1, "00001000000202639521"}, {2, "1234"}, {3, "MEXICO"},
                         {4, "2014-03-15T10:30:00"}, {5, "100.00"}, {6, "116.00"}, {7, "A"},
                         {8, "15"}, {9, "EFECTIVO"}, {11, "PRONTO PAGO"}, {12, "5.00"},
                         {13, "ingreso"}, {15, "PAGO EN UNA SOLA EXHIBICION"}, {18, "PUEBLA"},
                         {19, "USD"}, {20, "13.10"}, {21, "UUID-1"}, {22, "500.00"},
                         {23, "2013-01-01T10:00:00"}}),
                 " fecha=\"2014-03-15T10:30:00\" noCertificado=\"00001000000202639521\" "
                 "metodoDePago=\"EFECTIVO\" NumCtaPago=\"1234\" descuento=\"5.00\" "
                 "motivoDescuento=\"PRONTO PAGO\" formaDePago=\"PAGO EN UNA SOLA EXHIBICION\" "
                 "Moneda=\"USD\" TipoCambio=\"13.10\" certificado=\"\" sello=\"\" "
                 "subTotal=\"100.00\" total=\"116.00\" serie=\"A\" folio=\"15\" "
                 "tipoDeComprobante=\"ingreso\" FolioFiscalOrig=\"UUID-1\" "
                 "MontoFolioFiscalOrig=\"500.00\" FechaFolioFiscalOrig=\"2013-01-01T10:00:00\" "
                 "LugarExpedicion=\"PUEBLA, MEXICO\""},
        HeadCase{"AccountWithoutMethodDropped", values({{2, "1234"}}),
                 " certificado=\"\" sello=\"\" LugarExpedicion=\", \""},
        HeadCase{"ReasonWithoutDiscountDropped", values({{11, "PRONTO PAGO"}}),
                 " certificado=\"\" sello=\"\" LugarExpedicion=\", \""},
        HeadCase{"PesosMXNNoRate", values({{19, "MXN"}, {20, "1.00"}}),
                 " Moneda=\"MXN\" certificado=\"\" sello=\"\" LugarExpedicion=\", \""},
        HeadCase{"PesosMNNoRate", values({{19, "MN"}, {20, "1.00"}}),
                 " Moneda=\"MN\" certificado=\"\" sello=\"\" LugarExpedicion=\", \""},
        HeadCase{"RateWithoutCurrencyDropped", values({{20, "13.10"}}),
                 " certificado=\"\" sello=\"\" LugarExpedicion=\", \""}),
    [](const testing::TestParamInfo<HeadCase>& i) { return std::string(i.param.name); });

// Slot 10 holds the terms and slot 14 the payee. The legend's city comes from the third argument,
// escaped once. LugarExpedicion comes from slot 18 as stored, so "SAN JOS&amp;" is not escaped
// again.
TEST(ComprobanteHeadLegend, WrittenOnlyWithTermsAndEscapedOnce) {
    ValoresCfdi v = values({{10, "CREDITO"}, {14, "A & B"}, {18, "SAN JOS&amp;"}, {3, "MEXICO"}});
    std::string head = buildComprobanteHead(v, {true, "1.5"}, "SAN JOS&");
    EXPECT_NE(head.find(" condicionesDePago=\"CREDITO:Debo(emos)"), std::string::npos);
    EXPECT_NE(head.find("a la orden de A &amp; B la cantidad"), std::string::npos);
    EXPECT_NE(head.find("en la ciudad de SAN JOS&amp;, si no"), std::string::npos);
    EXPECT_EQ(head.find("&amp;amp;"), std::string::npos);
    EXPECT_NE(head.find("LugarExpedicion=\"SAN JOS&amp;, MEXICO\""), std::string::npos);
    // Only the attribute order changes between the two: legend after the method.
    v[9] = "EFECTIVO";
    head = buildComprobanteHead(v, {}, "X");
    EXPECT_LT(head.find("metodoDePago"), head.find("condicionesDePago"));
}

// With no values, the Emisor still writes all three children as empty elements.
TEST(Emisor, WritesPresentValuesAndAllThreeChildren) {
    EXPECT_EQ(buildEmisor({}),
              "<cfdi:Emisor><cfdi:DomicilioFiscal/><cfdi:ExpedidoEn/><cfdi:RegimenFiscal/>"
              "</cfdi:Emisor>");
    // Slot 5 holds "N/A" and is written as noInterior="N/A", because the Emisor does not blank
    // "N/A" the way the Receptor does. Slot 18 is left out, and ExpedidoEn then has no noInterior.
    ValoresCfdi v = values({{1, "AAA010101AAA"}, {2, "MI EMPRESA"}, {3, "REFORMA"}, {4, "10"},
                            {5, "N/A"}, {6, "CENTRO"}, {7, "06000"}, {8, "CDMX"}, {9, "CUAUHTEMOC"},
                            {10, "DF"}, {11, "MEXICO"}, {12, "MEXICO"}, {13, "PUEBLA"},
                            {14, "PUEBLA"}, {15, "PUE"}, {16, "5 DE MAYO"}, {17, "3"},
                            {19, "CENTRO"}, {20, "72000"}, {21, "REGIMEN GENERAL"}});
    EXPECT_EQ(buildEmisor(v),
              "<cfdi:Emisor rfc=\"AAA010101AAA\" nombre=\"MI EMPRESA\"><cfdi:DomicilioFiscal "
              "calle=\"REFORMA\" noExterior=\"10\" noInterior=\"N/A\" colonia=\"CENTRO\" "
              "codigoPostal=\"06000\" localidad=\"CDMX\" municipio=\"CUAUHTEMOC\" estado=\"DF\" "
              "pais=\"MEXICO\"/><cfdi:ExpedidoEn calle=\"5 DE MAYO\" noExterior=\"3\" "
              "colonia=\"CENTRO\" codigoPostal=\"72000\" localidad=\"PUEBLA\" municipio=\"PUEBLA\" "
              "estado=\"PUE\" pais=\"MEXICO\"/><cfdi:RegimenFiscal Regimen=\"REGIMEN GENERAL\"/>"
              "</cfdi:Emisor>");
}

struct ReceptorCase {
    const char* name;
    ValoresCfdi v;
    std::string expected;
};

class Receptor : public testing::TestWithParam<ReceptorCase> {};

// Receptor output is compared character for character, runs of spaces included. These runs stay in
// place whether or not their attribute is written.
TEST_P(Receptor, KeepsTheSpacingOfEachPiece) { EXPECT_EQ(buildReceptor(GetParam().v), GetParam().expected); }

// The rows show the Receptor's own rules. nombre is trimmed (" CLIENTE " becomes "CLIENTE"), but
// rfc is not (" BBB " stays). Address values that are "N/A" or only blanks are left out, along
// with their attribute. codigoPostal is written last even though it is slot 7.
INSTANTIATE_TEST_SUITE_P(
    Cases, Receptor,
    testing::Values(
        ReceptorCase{"EverythingEmpty", values({{1, "BBB010101BBB"}}),
                     "<cfdi:Receptor rfc=\"BBB010101BBB\"   ><cfdi:Domicilio              />"
                     "</cfdi:Receptor>"},
        ReceptorCase{"Full",
                     values({{1, "BBB010101BBB"}, {2, " CLIENTE "}, {3, "JUAREZ"}, {4, "5"},
                             {5, "B"}, {6, "CENTRO"}, {7, "72000"}, {8, "PUEBLA"},
                             {9, "PUEBLA"}, {10, "PUE"}, {11, "MEXICO"}}),
                     "<cfdi:Receptor rfc=\"BBB010101BBB\"   nombre=\"CLIENTE\"  >"
                     "<cfdi:Domicilio  calle=\"JUAREZ\"   noExterior=\"5\"  noInterior=\"B\"  "
                     "colonia=\"CENTRO\"   localidad=\"PUEBLA\"   municipio=\"PUEBLA\"   "
                     "estado=\"PUE\"   pais=\"MEXICO\"   codigoPostal=\"72000\"  />"
                     "</cfdi:Receptor>"},
        ReceptorCase{"NAAndBlanksLeftOut",
                     values({{1, " BBB "}, {2, "X"}, {3, "N/A"}, {5, "   "}, {8, "N/A"},
                             {11, "MEXICO"}}),
                     "<cfdi:Receptor rfc=\" BBB \"   nombre=\"X\"  ><cfdi:Domicilio             "
                     "pais=\"MEXICO\"   />"
                     "</cfdi:Receptor>"}),
    [](const testing::TestParamInfo<ReceptorCase>& i) { return std::string(i.param.name); });

// The minimal Receptor writes the name and country as given, so "N/A" appears as pais="N/A". Each
// line ends in CRLF, unlike the full Receptor.
TEST(ReceptorMinimo, NameAndCountryUnfiltered) {
    EXPECT_EQ(buildReceptorMinimo(values({{1, "XAXX010101000"}, {2, "PUBLICO EN GENERAL"}, {11, "N/A"}})),
              "<cfdi:Receptor rfc=\"XAXX010101000\" nombre=\"PUBLICO EN GENERAL\" >\r\n"
              "<cfdi:Domicilio pais=\"N/A\"/>\r\n</cfdi:Receptor>\r\n");
}

namespace {

// A detail table with the columns buildConceptosSAE reads. Rows are added with addLine.
MemDataset detalle() {
    return MemDataset({{"ID"}, {"CANTIDAD"}, {"PRECIO"}, {"DESCRIP"}, {"IMPORTE"}, {"IVA"}, {"TIVA"},
                       {"TIEPS"}, {"UNIDAD", 20}});
}

// Appends one row and sets only the listed fields. Other fields keep whatever append gave them,
// and the expected outputs treat those as empty.
void addLine(MemDataset& t, std::initializer_list<std::pair<const char*, const char*>> values) {
    size_t r = t.append();
    for (auto [f, v] : values) t.set(r, f, v);
}

}  // namespace

// With no rows, only the empty Conceptos wrapper is written.
TEST(ConceptosSAE, EmptyTableGivesEmptyElement) {
    EXPECT_EQ(buildConceptosSAE(detalle()), "<cfdi:Conceptos></cfdi:Conceptos>");
}

// Worked numbers for the first row. CANTIDAD "2" gives "2.00". PRECIO "10.123456" is rounded to
// four places, "10.1235". IMPORTE "1234567.5" gives "1234567.50" with no grouping. ID " A-1 " is
// trimmed. IVA "T" adds nothing to the description, while IVA "16" on the second row is appended
// as "ACEITE 16". The second row has no ID or unit, so its spacing changes, and its empty numbers
// all become "0.00" with two places.
TEST(ConceptosSAE, PiecesNumbersAndDescription) {
    MemDataset t = detalle();
    addLine(t, {{"ID", " A-1 "}, {"UNIDAD", "PZA"}, {"DESCRIP", "TORNILLO & TUERCA"},
                {"CANTIDAD", "2"}, {"PRECIO", "10.123456"}, {"IMPORTE", "1234567.5"}, {"IVA", "T"}});
    addLine(t, {{"DESCRIP", "ACEITE"}, {"IVA", "16"}});
    EXPECT_EQ(buildConceptosSAE(t),
              "<cfdi:Conceptos>"
              "<cfdi:Concepto  noIdentificacion=\"A-1\"  unidad=\"PZA\"  "
              "descripcion=\"TORNILLO &amp; TUERCA\"  cantidad=\"2.00\"  valorUnitario=\"10.1235\"  "
              "importe=\"1234567.50\" />"
              "<cfdi:Concepto    descripcion=\"ACEITE 16\" cantidad=\"0.00\" "
              "valorUnitario=\"0.00\" importe=\"0.00\" />"
              "</cfdi:Conceptos>");
}

// Without a DESCRIP column the build still goes on. The fixed warning text takes the place of the
// description.
TEST(ConceptosSAE, WithoutDescriptionColumnWritesTheWarningText) {
    MemDataset t({{"ID"}, {"CANTIDAD"}});
    addLine(t, {{"ID", "X"}, {"CANTIDAD", "1"}});
    EXPECT_NE(buildConceptosSAE(t).find(
                  "noIdentificacion=\"X\"  descripcion=\"No hay Concepto Verificar consulta campo "
                  "obligatorio\"  cantidad=\"1.00\""),
              std::string::npos);
}

// A quantity that does not parse as a number throws SaeNumberError instead of being written as
// zero.
TEST(ConceptosSAE, QuantityThatIsNoNumberStopsTheBuild) {
    MemDataset t = detalle();
    addLine(t, {{"DESCRIP", "X"}, {"CANTIDAD", "DOS"}});
    EXPECT_THROW(buildConceptosSAE(t), SaeNumberError);
}

// Empty values give a self-closing Impuestos. Slot 1 is the transferred total and slot 3 is raw
// Traslado text, inserted without escaping. Slot 5 is the withheld total, and slot 4 is the
// Retencion amount.
TEST(ImpuestosSAE, Forms) {
    EXPECT_EQ(buildImpuestosSAE({}), "<cfdi:Impuestos/>\r\n");
    const std::string traslado = "<cfdi:Traslado importe=\"16.00\" tasa=\"16\" impuesto=\"IVA\"/>\r\n";
    EXPECT_EQ(buildImpuestosSAE(values({{1, "16.00"}, {2, "16.00"}, {3, traslado.c_str()}})),
              "<cfdi:Impuestos   totalImpuestosTrasladados=\"16.00\" >\r\n<cfdi:Traslados>\r\n" +
                  traslado + "</cfdi:Traslados>\r\n</cfdi:Impuestos>\r\n");
    // The Retenciones opening tag has no CRLF after it, unlike Traslados. The expected text keeps
    // that difference.
    EXPECT_EQ(buildImpuestosSAE(values({{5, "4.00"}, {4, "4.00"}})),
              "<cfdi:Impuestos totalImpuestosRetenidos=\"4.00\"   >\r\n<cfdi:Retenciones>"
              "<cfdi:Retencion importe=\"4.00\" impuesto=\"IVA\"/>\r\n</cfdi:Retenciones>\r\n"
              "</cfdi:Impuestos>\r\n");
}

// Joins every builder's output into one document and checks that libxml2 can parse it. Characters
// such as <, &, > and quotes in the ID, description, payee and city must come out escaped, or
// parsing fails.
TEST(SaeDocument, AssembledPiecesAreWellFormed) {
    MemDataset t = detalle();
    addLine(t, {{"ID", "A<1>"}, {"DESCRIP", "PEÃ‘A \"X\""}, {"CANTIDAD", "1"}, {"PRECIO", "1"},
                {"IMPORTE", "1"}, {"IVA", "T"}});
    ValoresCfdi h = values({{4, "2014-03-15T10:30:00"}, {10, "C"}, {14, "A&B"}, {18, "X"}});
    std::string doc = buildComprobanteHead(h, {}, "<&>") + buildEmisor(values({{1, "A"}})) +
                      buildReceptor(values({{1, "B"}})) + buildConceptosSAE(t) +
                      buildImpuestosSAE({}) + "</cfdi:Comprobante>";
    // XML_PARSE_NONET stops any network fetch, and the two silencing flags keep libxml2 from
    // printing to stderr. On failure, the document text is shown through the stream after
    // EXPECT_NE.
    xmlDocPtr d = xmlReadMemory(doc.data(), static_cast<int>(doc.size()), "x.xml", "UTF-8",
                                XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    EXPECT_NE(d, nullptr) << doc;
    xmlFreeDoc(d);
}
