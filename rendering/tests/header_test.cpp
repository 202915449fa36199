// The header drawn on every page: background, logo, items and their values.
#include <gtest/gtest.h>

#include "RenderFixture.h"
#include "core/AmountInWords.h"
#include "core/Encoding.h"
#include "rendering/PdfPath.h"
#include "rendering/PrintPDF.h"
#include "rendering/TextBlock.h"
#include "core/StringCopyWarnings.h"

namespace fs = std::filesystem;

namespace travesa::test {
namespace {

Invoice leaseInvoice() {
    Invoice inv;
    inv.retenciones = {{"ISR", "", "100.00"}, {"IVA", "", "106.67"}};
    return inv;
}

// The first pixel of every image the PDF holds, in object order.
std::vector<std::array<int, 3>> firstPixels(const fs::path& pdf) {
    std::vector<std::array<int, 3>> out;
    for (const auto& [k, o] : pdftest::parsePdf(readFile(pdf)))
        if (o.dictionary.find("/Subtype /Image") != std::string::npos) {
            const std::string data = pdftest::inflate(o.streamData);
            out.push_back({uint8_t(data[0]), uint8_t(data[1]), uint8_t(data[2])});
        }
    return out;
}

class HeaderTest : public RenderTest {};

TEST_F(HeaderTest, BackgroundAtNineNineTintedByTheDocumentColour) {
    const std::string grey = templatesXml({bmp24(4, 4, 200, 200, 200), bmp24(4, 4, 200, 200, 200)});
    Invoice inv;
    inv.red = "128", inv.green = "0", inv.blue = "0";
    auto d = renderFormato(inv, layout("", "", "", "", R"(<cnfg total_row="40"/>)", R"(color="true" blur="FALSE")"),
                           grey);
    ASSERT_EQ(d.images.size(), 1u);
    EXPECT_EQ(std::tuple(d.images[0].x, d.images[0].y), std::tuple(9.0, 9.0));
    EXPECT_EQ(firstPixels(lastPdf), (std::vector<std::array<int, 3>>{{219, 200, 200}}));

    // Without the switch, or without a colour, the picture stays as it is;
    // blur leaves a one-colour picture unchanged.
    renderFormato(inv, layout("", "", "", "", R"(<cnfg total_row="40"/>)", R"(color="NO" blur="TRUE")"), grey);
    EXPECT_EQ(firstPixels(lastPdf), (std::vector<std::array<int, 3>>{{200, 200, 200}}));
    renderFormato(Invoice{}, layout("", "", "", "", R"(<cnfg total_row="40"/>)", R"(color="TRUE" blur="TRUE")"), grey);
    EXPECT_EQ(firstPixels(lastPdf), (std::vector<std::array<int, 3>>{{200, 200, 200}}));
}

TEST_F(HeaderTest, ALeaseBackgroundThatCannotBeReadIsSkippedOnlyByCreatePdf) {
    const std::string l = layout(R"(<fieldlbl posx="10" posy="50" size="8" aling="L" label="CABEZA"/>)");
    for (const std::string& templates :
         {templatesXml({bmp24(4, 4, 255, 255, 255)}), std::string("<t><a>") + Base64Encode(bmp24(2, 2, 1, 1, 1)) +
                                                           "</a><b>no es base64</b></t>",
          templatesXml({bmp24(4, 4, 255, 255, 255), "no es un bmp"})}) {
        auto d = renderPdf(leaseInvoice(), l, templates);
        EXPECT_TRUE(d.images.empty());
        EXPECT_EQ(yOf(d, "CABEZA"), 50);
        EXPECT_ANY_THROW(renderFormato(leaseInvoice(), l, templates));
        EXPECT_FALSE(fs::exists(lastPdf));
        // An ordinary invoice still has its own.
        EXPECT_EQ(renderPdf(Invoice{}, l, templates).images.size(), 1u);
    }
    // A broken ordinary background ends both.
    EXPECT_ANY_THROW(renderPdf(Invoice{}, l, "<t><a>abc</a></t>"));
}

TEST_F(HeaderTest, ALogoLargerThanItsBoxIsNotDrawn) {
    logo = folder / "logo.bmp";
    writeFileAtomic(logo, bmp24(200, 100, 0, 0, 255));
    auto drawn = [&](const std::string& item) {
        auto d = renderFormato(Invoice{}, layout(item));
        return d.images.size() == 2 ? std::optional(std::pair(d.images[1].x, d.images[1].y)) : std::nullopt;
    };
    EXPECT_EQ(drawn(R"(<logo posx="20" posy="30" width="150" height="100"/>)"), std::nullopt);
    EXPECT_EQ(drawn(R"(<logo posx="20" posy="30" width="200" height="99"/>)"), std::nullopt);
    EXPECT_EQ(drawn(R"(<logo posx="20" posy="30" width="200" height="100"/>)"), std::pair(20.0, 30.0));
    EXPECT_EQ(drawn(R"(<logo posx="300" posy="30" width="200" height="100" aling="R"/>)"), std::pair(195.0, 30.0));
    logo = folder / "no-existe.bmp";
    EXPECT_EQ(drawn(R"(<logo posx="20" posy="30" width="200" height="100"/>)"), std::nullopt);
}

TEST_F(HeaderTest, PageTotalCountsTheDescriptionPages) {
    descripcionAdicional().conDescripcion = true;
    std::string texto;
    TRAVESA_STRING_COPY_WARNINGS_OFF
    for (int i = 1; i <= 53; ++i) texto += "l" + std::to_string(i) + "\n";
    TRAVESA_STRING_COPY_WARNINGS_ON
    descripcionAdicional().texto = texto;
    auto d = renderPdf(Invoice{}, layout(R"(<pageno posx="10" posy="20" size="8" aling="L" label="Página %np de %tp"/>)"));
    ASSERT_EQ(d.pageCount, 3);
    for (int p = 1; p <= 3; ++p)
        EXPECT_EQ(d.find("Página " + std::to_string(p) + " de 3", p).size(), 1u) << dump(d, p);
}

struct OptionalCase {
    const char* name;
    std::string tipo;
    bool lease;
    std::string label;
    std::string shown;  // empty: nothing drawn; "<empty>": an empty text
};

class OptionalFieldTest : public HeaderTest, public ::testing::WithParamInterface<OptionalCase> {};

TEST_P(OptionalFieldTest, DrawnOnlyForTheExactValue) {
    Invoice inv = GetParam().lease ? leaseInvoice() : Invoice{};
    inv.tipo = GetParam().tipo;
    auto d = renderFormato(inv, layout(R"(<optionalfield posx="300" posy="40" size="10" aling="CE" xmlField="tipoDeComprobante" conditional="egreso" label=")" +
                                       GetParam().label + R"("/>)"));
    auto at = [&] {
        std::vector<pdftest::DrawnText> out;
        for (const auto& t : d.texts)
            if (t.y == 40) out.push_back(t);
        return out;
    }();
    if (GetParam().shown.empty()) {
        EXPECT_TRUE(at.empty()) << dump(d);
    } else {
        ASSERT_EQ(at.size(), 1u);
        EXPECT_EQ(at[0].text, GetParam().shown == "<empty>" ? "" : GetParam().shown);
        // "CE" centres on ordinary invoices; on a lease it starts at x 0.
        if (GetParam().lease) EXPECT_EQ(at[0].x, 0);
        else EXPECT_LT(at[0].x, 300);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OptionalFieldTest,
    ::testing::Values(OptionalCase{"ExactValue", "egreso", false, "NOTA", "NOTA"},
                      OptionalCase{"OtherCase", "Egreso", false, "NOTA", ""},
                      OptionalCase{"FacturaOnOrdinary", "egreso", false, "FACTURA", "FACTURA"},
                      OptionalCase{"FacturaOnLease", "egreso", true, "FACTURA", "<empty>"},
                      OptionalCase{"OtherLabelOnLease", "egreso", true, "NOTA", "NOTA"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HeaderTest, CeCentresOnPosxOnOrdinaryInvoices) {
    Invoice inv;
    inv.tipo = "egreso";
    auto d = renderFormato(inv, layout(R"(<optionalfield posx="300" posy="40" size="10" aling="CE" xmlField="tipoDeComprobante" conditional="egreso" label="NOTA"/>)"));
    const int width = (TPrintPDF::charWidth('N') + TPrintPDF::charWidth('O') + TPrintPDF::charWidth('T') +
                       TPrintPDF::charWidth('A')) * 10 / 1000;
    EXPECT_EQ(xOf(d, "NOTA"), 300 - width / 2);
}

struct PayCase {
    const char* name;
    std::string condiciones;
    std::string value;
};

class PayInvoiceTest : public HeaderTest, public ::testing::WithParamInterface<PayCase> {};

TEST_P(PayInvoiceTest, TheTermsAfterTheirColon) {
    Invoice inv;
    inv.condiciones = GetParam().condiciones;
    auto d = renderFormato(inv, layout(R"(<field posx="10" posy="40" size="8" aling="L" xmlField="LEYENDS_PAYINVOICE"/>)"));
    EXPECT_EQ(yOf(d, GetParam().value), 40) << dump(d);
}

INSTANTIATE_TEST_SUITE_P(Cases, PayInvoiceTest,
                         ::testing::Values(PayCase{"AfterColon", "CONTADO: PAGO EN UNA EXHIBICION", " PAGO EN UNA EXHIBICION"},
                                           PayCase{"NotApplicable", "n/a", ""},
                                           PayCase{"NoColon", "Contado", "Contado"},
                                           PayCase{"Empty", "", ""},
                                           PayCase{"SecondColonKept", "A: b: c", " b: c"}),
                         [](const auto& info) { return std::string(info.param.name); });

struct MemoCase {
    const char* name;
    std::string condiciones;
    std::string parts;
    std::vector<std::string> lines;
};

class FieldMemoTest : public HeaderTest, public ::testing::WithParamInterface<MemoCase> {};

TEST_P(FieldMemoTest, BuildsItsLinesFromItsParts) {
    Invoice inv;
    inv.condiciones = GetParam().condiciones;
    auto d = renderFormato(inv, layout(R"(<fieldmemo posx="10" posy="100" size="8" width="600" espace="10">)" +
                                       GetParam().parts + "</fieldmemo>"));
    std::vector<std::string> lines;
    for (const auto& t : d.texts)
        if (t.x == 10 && t.y >= 100) lines.push_back(t.text);
    EXPECT_EQ(lines, GetParam().lines);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FieldMemoTest,
    ::testing::Values(
        MemoCase{"SpecialTakesTheTermsBeforeTheColon", "CONTADO: PAGO",
                 R"(<field label="Pago: " xmlField="KORVI2010_LEYEND_TIMELIMIT"/><enter/>)", {"Pago: CONTADO"}},
        MemoCase{"NotApplicableIsPaid", "N/A", R"(<field label="Pago: " xmlField="korvi2010_leyend_timelimit"/><enter/>)",
                 {"Pago: Pagado"}},
        MemoCase{"EmptyIsPaid", "", R"(<field label="Pago: " xmlField="KORVI2010_LEYEND_TIMELIMIT"/><enter/>)",
                 {"Pago: Pagado"}},
        MemoCase{"PathsAndLabels", "",
                 R"(<field label="Serie " xmlField="serie"/><field label=" Folio " xmlField="folio"/><enter/>)"
                 R"(<field label="Nada: " xmlField="noExiste"/><fieldlbl label="  solo  "/><enter/><enter/>)",
                 {"Serie A Folio 17", "solo"}},
        MemoCase{"TextAfterTheLastEnterIsDropped", "", R"(<fieldlbl label="uno"/><enter/><fieldlbl label="dos"/>)",
                 {"uno"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HeaderTest, AmountInWordsByCurrency) {
    Invoice inv;
    inv.total = "1234.567";
    const std::string l = layout(R"(<field posx="10" posy="40" size="8" aling="L" xmlField="LEYENDS_WORDS"/>)");
    auto d = renderFormato(inv, l);
    EXPECT_EQ(yOf(d, "MIL DOSCIENTOS TREINTA Y CUATRO  PESOS 57/100 MXN"), 40) << dump(d);
    inv.moneda = "USD";
    d = renderFormato(inv, l);
    EXPECT_EQ(yOf(d, "MIL DOSCIENTOS TREINTA Y CUATRO 57/100 USD"), 40) << dump(d);
    inv.total = "-1";
    EXPECT_THROW(renderFormato(inv, l), AmountInWordsError);
}

TEST_F(HeaderTest, FieldSpecialLabelsMaxlinesAndJustify) {
    Invoice inv;
    inv.condiciones = "uno dos tres cuatro cinco seis siete ocho nueve diez";
    auto lines = [&](const std::string& attrs) {
        auto d = renderFormato(inv, layout(R"(<fieldspecial posx="10" posy="100" size="10" width="150" espace="12" )" +
                                           attrs + R"( xmlField="condicionesDePago"/>)"));
        std::vector<std::string> out;
        for (const auto& t : d.texts)
            if (t.x == 10) out.push_back(t.text);
        return out;
    };
    const auto plain = lines(R"(label="Terminos")");
    ASSERT_GE(plain.size(), 3u);
    EXPECT_EQ(plain[0], "Terminos");
    EXPECT_TRUE(lines(R"(maxlines="2")").empty());
    EXPECT_EQ(lines(R"(maxlines="20")").size(), plain.size() - 1);
    const auto justified = lines(R"(justify="true")");
    ASSERT_EQ(justified.size(), plain.size() - 1);
    EXPECT_LE(std::abs(getAnchoTexto(justified[0], 10) - 150), 10);
    EXPECT_EQ(justified.back(), plain.back());
}

TEST_F(HeaderTest, CreatePdfNeverWritesOverTheCfdi) {
    const fs::path xml = writeInvoice(Invoice{}, "factura.txt");
    const std::string before = readFile(xml);
    TCFDViewer viewer(folder / "otra" / "factura.txt", document);
    fs::create_directories(folder / "otra");
    fs::copy_file(xml, folder / "otra" / "factura.txt");
    EXPECT_THROW(viewer.createPdf(), PdfPathError);
    EXPECT_EQ(readFile(folder / "otra" / "factura.txt"), before);
    // Under xmlexped the PDF goes to the sibling pdfexped, made when missing.
    TCFDViewer beside(xml, document);
    beside.createPdf();
    EXPECT_TRUE(fs::exists(folder / "pdfexped" / "AAA010101AAA" / "factura.txt"));
    EXPECT_EQ(readFile(xml), before);
}

}  // namespace
}  // namespace travesa::test
