// Concept rows and page breaks of ordinary invoices, and the page estimate.
#include <gtest/gtest.h>

#include "RenderFixture.h"
#include "core/StringCopyWarnings.h"

namespace travesa::test {
namespace {

// A concept whose description wraps into exactly `lines` lines: short
// paragraphs "<tag>1", "<tag>2", ...
Invoice::Concepto lined(const std::string& tag, int lines) {
    Invoice::Concepto c;
    c.descripcion.clear();
    for (int i = 1; i <= lines; ++i) c.descripcion += (i > 1 ? "\n" : "") + tag + std::to_string(i);
    return c;
}

std::string cnfg(int totalRow) {
    return R"(<cnfg descrip_width="300" fontsize="7" total_row=")" + std::to_string(totalRow) + R"("/>)";
}

const std::string kHeader = R"(<pageno posx="10" posy="20" size="8" aling="L" label="P%np de %tp"/>)";
const std::string kConcepts =
    R"(<fieldconcepts posy="200" espace="10"><fieldconcept type="descripcion" posx="100" espace="10"/></fieldconcepts>)";

class PaginationTest : public RenderTest {
protected:
    pdftest::DrawnPages render(bool formato, const std::vector<Invoice::Concepto>& concepts, int totalRow,
                               const std::string& body = kConcepts, const std::string& header = kHeader) {
        Invoice inv;
        inv.conceptos = concepts;
        const std::string l = layout(header, body, "", "", cnfg(totalRow));
        return formato ? renderFormato(inv, l) : renderPdf(inv, l);
    }
};

struct MoveCase {
    const char* name;
    bool formato;
    int lines;     // of the second concept, after a first one of 10 lines
    int page;      // where the second concept lands
};

class ConceptMoveTest : public PaginationTest, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(ConceptMoveTest, AConceptThatDoesNotFitMovesWhole) {
    // total_row 20: rows stop at 15 (createPdf) or 18 (createPdfConFormato);
    // the first concept leaves the row counter at 11.
    auto d = render(GetParam().formato, {lined("A", 10), lined("B", GetParam().lines)}, 20);
    const int page = GetParam().page;
    for (int i = 1; i <= GetParam().lines; ++i) {
        TRAVESA_STRING_COPY_WARNINGS_OFF
        auto t = d.find("B" + std::to_string(i));
        TRAVESA_STRING_COPY_WARNINGS_ON
        ASSERT_EQ(t.size(), 1u) << dump(d);
        EXPECT_EQ(t[0].page, page);
        EXPECT_EQ(t[0].y, (page == 1 ? 310 : 200) + 10 * (i - 1));
    }
    if (page == 2) EXPECT_EQ(d.containing("P2 de ", 2).size(), 1u) << "a fresh header: " << dump(d, 2);
}

INSTANTIATE_TEST_SUITE_P(Cases, ConceptMoveTest,
                         ::testing::Values(MoveCase{"EightLinesMove", false, 8, 2},
                                           MoveCase{"EightLinesMoveInFormato", true, 8, 2},
                                           MoveCase{"SevenLinesMove", false, 7, 2},
                                           MoveCase{"SevenLinesStayInFormato", true, 7, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PaginationTest, ALayoutWithoutConceptColumnsStillBreaksPages) {
    std::vector<Invoice::Concepto> concepts(30, lined("C", 1));
    // Limit 5 rows: three one-line concepts a page, ten pages, then the
    // cadena original page (estimate 60 div 10 + 2 = 8).
    auto d = render(false, concepts, 10, "");
    EXPECT_EQ(d.pageCount, 11) << dump(d);
    TRAVESA_STRING_COPY_WARNINGS_OFF
    for (int p = 1; p <= 10; ++p) EXPECT_EQ(d.find("P" + std::to_string(p) + " de 8", p).size(), 1u) << p;
    TRAVESA_STRING_COPY_WARNINGS_ON
    EXPECT_EQ(d.find("Cadena Original", 11).size(), 1u);
}

TEST_F(PaginationTest, AConceptTallerThanAPageIsDrawnAloneAndTheRenderingEnds) {
    auto d = render(false, {lined("A", 1), lined("T", 12), lined("Z", 1)}, 10);
    EXPECT_EQ(d.find("A1")[0].page, 1);
    TRAVESA_STRING_COPY_WARNINGS_OFF
    for (int i = 1; i <= 12; ++i) EXPECT_EQ(d.find("T" + std::to_string(i))[0].page, 2) << i;
    TRAVESA_STRING_COPY_WARNINGS_ON
    EXPECT_EQ(d.find("T1")[0].y, 200);
    EXPECT_EQ(d.find("Z1")[0].page, 3);
}

TEST_F(PaginationTest, ThreeRowsAPageGiveOneConceptAPage) {
    auto d = render(false, {lined("A", 1), lined("B", 1), lined("C", 1)}, 3);
    EXPECT_EQ(d.find("A1")[0].page, 1);
    EXPECT_EQ(d.find("B1")[0].page, 2);
    EXPECT_EQ(d.find("C1")[0].page, 3);
    EXPECT_EQ(d.pageCount, 4);  // and the cadena original page
}

TEST_F(PaginationTest, TheEstimateDecidesWhereTheCadenaOriginalGoes) {
    const std::string header =
        kHeader + R"(<fieldspecial posx="10" posy="30" size="4" width="760" espace="5" label="Cadena:" xmlField="ORIGINAL_STRING"/>)";
    std::vector<Invoice::Concepto> concepts(15, lined("C", 1));  // 30 rows

    auto one = render(false, concepts, 40, kConcepts, header);
    EXPECT_EQ(one.pageCount, 1);
    EXPECT_EQ(one.find("P1 de 1").size(), 1u);
    EXPECT_EQ(yOf(one, "Cadena:"), 30);
    EXPECT_EQ(one.containing("||3.2|", 1).size(), 1u) << dump(one);

    auto three = render(false, concepts, 20, kConcepts, header);
    EXPECT_EQ(three.pageCount, 3);
    EXPECT_EQ(three.find("P1 de 3").size(), 1u);
    // Several pages: no label, one empty line, and a page of its own.
    EXPECT_TRUE(three.find("Cadena:").empty());
    EXPECT_EQ(three.find("", 1).size(), 1u) << dump(three, 1);
    EXPECT_EQ(three.find("", 2).size(), 1u) << dump(three, 2);
    auto head = three.containing("RFC Emisor: AAA010101AAA Folio: A17", 3);
    ASSERT_EQ(head.size(), 1u);
    TRAVESA_STRING_COPY_WARNINGS_OFF
    EXPECT_TRUE(head[0].text.ends_with(std::string(21, ' ') + "Página 3 de 3")) << head[0].text;
    TRAVESA_STRING_COPY_WARNINGS_ON
    EXPECT_EQ(three.containing("||3.2|", 3).size(), 1u);
}

}  // namespace
}  // namespace travesa::test
