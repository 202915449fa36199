// The closing sequence: the additional description, the cadena original
// pages and the lease description pages.
#include <gtest/gtest.h>

#include "RenderFixture.h"
#include "core/Encoding.h"
#include "rendering/PrintPDF.h"
#include "core/StringCopyWarnings.h"

namespace travesa::test {
namespace {

std::string numbered(int n) {
    std::string t;
    TRAVESA_STRING_COPY_WARNINGS_OFF
    for (int i = 1; i <= n; ++i) t += (i > 1 ? "\n" : "") + std::string("linea ") + std::to_string(i);
    TRAVESA_STRING_COPY_WARNINGS_ON
    return t;
}

Invoice leaseInvoice() {
    Invoice inv;
    inv.retenciones = {{"ISR", "", "100.00"}, {"IVA", "", "106.67"}};
    inv.totalRetenidos = "206.67";
    return inv;
}

const std::string kHeader = R"(<pageno posx="300" posy="20" size="8" aling="L" label="%np de %tp"/>)";

class ClosingTest : public RenderTest {
protected:
    void describe(int lines) {
        descripcionAdicional().conDescripcion = true;
        descripcionAdicional().texto = numbered(lines);
    }
    pdftest::DrawnPages render(const Invoice& inv, bool formato, const std::string& cnfg =
                                   R"(<cnfg descrip_width="300" total_row="40" fontsize="7"/>)") {
        const std::string l = layout(kHeader, "", R"(<fieldlbl posx="20" posy="700" size="7" aling="L" label="PIE"/>)",
                                     "", cnfg);
        return formato ? renderFormato(inv, l) : renderPdf(inv, l);
    }
};

TEST_F(ClosingTest, DescriptionOnTheCurrentPageThenPagesWithAHead) {
    describe(26);
    auto d = render(Invoice{}, false);
    EXPECT_EQ(d.pageCount, 1);
    EXPECT_EQ(yOf(d, "LINEA 1"), 309);
    EXPECT_EQ(yOf(d, "LINEA 26"), 534);
    EXPECT_EQ(xOf(d, "LINEA 26"), 140);
    EXPECT_FALSE(descripcionAdicional().conDescripcion);
    EXPECT_TRUE(descripcionAdicional().texto.empty());
    EXPECT_FALSE(document.active()) << "the caller's document is left empty";

    describe(27);
    d = render(Invoice{}, false);
    ASSERT_EQ(d.pageCount, 2);
    EXPECT_EQ(d.find("LINEA 27")[0].page, 2);
    EXPECT_EQ(yOf(d, "LINEA 27"), 245);
    EXPECT_EQ(d.find("LINEA 27")[0].size, 8);
    // The head of the new page counts the page the description adds, and
    // the footer follows the description.
    EXPECT_EQ(d.find("1 de 2", 1).size(), 1u);
    EXPECT_EQ(d.find("2 de 2", 2).size(), 1u);
    EXPECT_EQ(d.find("PIE")[0].page, 2);
}

TEST_F(ClosingTest, SecondPipelineTakesTheAddendaDescription) {
    Invoice inv;
    inv.texto = numbered(30);
    auto d = render(inv, true);
    ASSERT_EQ(d.pageCount, 2) << dump(d);
    EXPECT_EQ(std::tuple(xOf(d, "LINEA 1"), yOf(d, "LINEA 1")), std::tuple(20.0, 245.0));
    EXPECT_EQ(yOf(d, "LINEA 26"), 470);
    EXPECT_EQ(d.find("LINEA 26")[0].size, 8);
    EXPECT_EQ(d.find("LINEA 27")[0].page, 2);
    EXPECT_EQ(yOf(d, "LINEA 27"), 245);
    EXPECT_EQ(d.find("LINEA 30")[0].size, 6);
    EXPECT_EQ(d.find("2 de 2", 2).size(), 1u);
}

TEST_F(ClosingTest, SecondPipelineKeepsATypedDescriptionAndClearsIt) {
    describe(2);
    auto d = render(Invoice{}, true);
    EXPECT_EQ(yOf(d, "LINEA 2"), 254);
    EXPECT_FALSE(descripcionAdicional().conDescripcion);
    // The addenda's text takes the typed one's place.
    describe(2);
    Invoice inv;
    inv.texto = "de la adenda";
    d = render(inv, true);
    EXPECT_EQ(yOf(d, "DE LA ADENDA"), 245);
    EXPECT_TRUE(d.containing("LINEA").empty());
    EXPECT_TRUE(descripcionAdicional().texto.empty());
}

TEST_F(ClosingTest, LongLinesAreWrappedAsTheDescriptionBoxShowsThem) {
    descripcionAdicional().conDescripcion = true;
    descripcionAdicional().texto = std::string(60, 'a') + " " + std::string(50, 'b') + " ñandú";
    auto d = render(Invoice{}, false);
    EXPECT_EQ(yOf(d, std::string(60, 'A')), 309) << dump(d);
    EXPECT_EQ(yOf(d, std::string(50, 'B') + " ÑANDÚ"), 318);
}

TEST_F(ClosingTest, LeaseDescriptionGoesOnPagesOfItsOwn) {
    describe(51);
    auto d = render(leaseInvoice(), false);
    ASSERT_EQ(d.pageCount, 2) << "no page with the title alone";
    EXPECT_EQ(d.find("Descripción adicional - Folio: A17", 2).size(), 1u);
    EXPECT_EQ(std::tuple(xOf(d, "linea 1"), yOf(d, "linea 1")), std::tuple(30.0, 54.0));
    EXPECT_EQ(yOf(d, "linea 51"), 754);
    EXPECT_EQ(d.find("1 de 2", 1).size(), 1u);
    // The stamp's cadena, from the rendered CFDI, at the foot of the lease page.
    EXPECT_EQ(yOf(d, "Cadena Original del complemento de certificación digital del SAT: "), 675);
    EXPECT_EQ(d.containing("||1.0|6F8B2C1A-3D4E-4F50-8A9B-0C1D2E3F4A5B|", 1).size(), 1u);
    EXPECT_FALSE(descripcionAdicional().conDescripcion);

    describe(52);
    d = render(leaseInvoice(), false);
    ASSERT_EQ(d.pageCount, 3);
    EXPECT_EQ(d.find("linea 52")[0].page, 3);
    EXPECT_EQ(yOf(d, "linea 52"), 54);
    EXPECT_EQ(d.find("Descripción adicional - Folio: A17", 3).size(), 1u);
    EXPECT_EQ(d.find("1 de 3", 1).size(), 1u);

    auto plain = render(leaseInvoice(), false);
    EXPECT_EQ(plain.pageCount, 1);
    EXPECT_TRUE(plain.containing("||1.0|").empty());
    EXPECT_TRUE(plain.find("PIE").empty()) << "a lease has no footer";
}

class CadenaPageTest : public ClosingTest {
protected:
    // One concept and total_row 2: an estimate of 3, so the cadena
    // original gets its page.
    pdftest::DrawnPages renderMultiPage(const Invoice& inv, bool formato) {
        return render(inv, formato, R"(<cnfg descrip_width="300" total_row="2" fontsize="7"/>)");
    }
};

TEST_F(CadenaPageTest, BandInTheDocumentColourUnderAWhiteTitle) {
    Invoice inv;
    inv.red = "200", inv.green = "0", inv.blue = "0";
    auto d = renderMultiPage(inv, false);
    ASSERT_EQ(d.pageCount, 2);
    ASSERT_EQ(d.rects.size(), 1u);
    EXPECT_EQ(std::tuple(d.rects[0].page, d.rects[0].x, d.rects[0].y, d.rects[0].width, d.rects[0].height),
              std::tuple(2, 10.0, 20.0, 590.0, 25.0));
    EXPECT_EQ(d.rects[0].colour, "0.784 0.000 0.000");
    auto title = d.find("Cadena Original", 2);
    ASSERT_EQ(title.size(), 1u);
    EXPECT_EQ(std::tuple(title[0].y, title[0].size, title[0].colour), std::tuple(37.0, 16, std::string("1.000 1.000 1.000")));

    // A colour that is not three bytes counts as none: a black band.
    for (auto [r, g, b] : {std::tuple("", "", ""), std::tuple("300", "0", "0"), std::tuple("10", "x", "0"),
                           std::tuple("10", "20", "")}) {
        inv.red = r, inv.green = g, inv.blue = b;
        inv.addenda = true;
        d = renderMultiPage(inv, true);
        ASSERT_EQ(d.rects.size(), 1u);
        EXPECT_EQ(d.rects[0].colour, "0.000 0.000 0.000") << r << "," << g << "," << b;
        // The second pipeline writes no page number on it.
        EXPECT_TRUE(d.containing("Página", 2).empty());
    }
}

TEST_F(CadenaPageTest, TheCadenaShowsWindows1252Letters) {
    auto d = renderMultiPage(Invoice{}, false);
    auto head = d.containing("RFC Emisor: AAA010101AAA Folio: A17 No. Certificado: 20001000000200001428 UUID: "
                             "6F8B2C1A-3D4E-4F50-8A9B-0C1D2E3F4A5B Fecha: 2026-12-16T10:30:00",
                             2);
    ASSERT_EQ(head.size(), 1u) << dump(d, 2);
    EXPECT_EQ(std::tuple(head[0].x, head[0].y, head[0].size), std::tuple(10.0, 12.0, 6));
    auto cadena = d.containing("Comercial Ñandú", 2);
    ASSERT_EQ(cadena.size(), 1u);
    EXPECT_EQ(std::tuple(cadena[0].x, cadena[0].y, cadena[0].size), std::tuple(15.0, 55.0, 4));
    // The letter is the one byte D1 in the page's content.
    const auto objects = pdftest::parsePdf(readFile(lastPdf));
    bool found = false;
    for (const auto& [k, o] : objects)
        if (o.hasStream && o.dictionary.find("/Length " + std::to_string(k + 1) + " 0 R") != std::string::npos)
            for (const std::string& s : pdftest::shownBytes(pdftest::inflate(o.streamData)))
                found = found || s.find("Comercial \xD1" "and\xFA") != std::string::npos;
    EXPECT_TRUE(found);
}

TEST_F(CadenaPageTest, ALongCadenaGoesOnToFurtherPagesWithTheSameHead) {
    Invoice inv;
    inv.conceptos.assign(400, Invoice::Concepto{});
    for (size_t i = 0; i < inv.conceptos.size(); ++i)
        inv.conceptos[i].descripcion = "Articulo " + std::to_string(i) + " " + std::string(150, 'x');
    auto d = render(inv, false, R"(<cnfg descrip_width="300" total_row="1000" fontsize="7"/>)");
    std::vector<int> cadenaPages;
    for (const auto& t : d.texts) {
        if (t.text.rfind("RFC Emisor: ", 0) == 0) cadenaPages.push_back(t.page);
        if (t.size == 4 && t.x == 15) {
            EXPECT_LE(t.y, 792);
            EXPECT_LE(15 + [&] {
                long long u = 0;
                for (char c : Utf8ToWin1252(t.text)) u += TPrintPDF::charWidth(uint8_t(c));
                return u * 4 / 1000;
            }(), 597) << t.text;
        }
    }
    ASSERT_GE(cadenaPages.size(), 2u);
    EXPECT_EQ(cadenaPages.back(), d.pageCount);
    EXPECT_EQ(d.find("Cadena Original", cadenaPages[1]).size(), 1u);
    EXPECT_EQ(d.containing("|IVA|16.00|160.00||", d.pageCount).size(), 1u) << "the whole cadena is shown";
}

}  // namespace
}  // namespace travesa::test
