#include <gtest/gtest.h>

#include "rendering/ImageEffects.h"
#include "rendering/TextBlock.h"
#include "core/StringCopyWarnings.h"

namespace travesa {
namespace {

struct SpaceCase {
    const char* name;
    std::string line;
    int position;
};

class FindEspacioMenorTest : public ::testing::TestWithParam<SpaceCase> {};

TEST_P(FindEspacioMenorTest, FindsTheShortestInnerRun) {
    EXPECT_EQ(findEspacioMenor(GetParam().line), GetParam().position);
}

TRAVESA_STRING_COPY_WARNINGS_OFF
INSTANTIATE_TEST_SUITE_P(
    Cases, FindEspacioMenorTest,
    ::testing::Values(SpaceCase{"ShorterRunLater", "A  B C", 5}, SpaceCase{"LeadingRunCounts", "  AB", 1},
                      SpaceCase{"TrailingRunDoesNot", "AB  ", 0}, SpaceCase{"NoBlank", "ABC", 0},
                      SpaceCase{"LeftmostOfEqualRuns", "A B C", 2},
                      SpaceCase{"FiftyBlanksDoNotCount", "A" + std::string(50, ' ') + "B", 0},
                      SpaceCase{"FortyNineDo", "A" + std::string(49, ' ') + "B", 2}),
    [](const auto& info) { return std::string(info.param.name); });
TRAVESA_STRING_COPY_WARNINGS_ON

TEST(TextMeasure, PixelsAreWidthUnitsAtNinetySixDpi) {
    // "A" is 722 units: 722 x 10 x 4/3 / 1000 = 9.6 pixels.
    EXPECT_EQ(getAnchoTexto("A", 10), 9);
    EXPECT_EQ(getAnchoTexto("AAAAA", 10), 48);
    EXPECT_EQ(getAnchoTexto("", 10), 0);
    // Measured in windows-1252: "Ñ" is the one byte D1 (722 units).
    EXPECT_EQ(getAnchoTexto("Ñ", 10), getAnchoTexto("A", 10));
}

TEST(TextBlockTest, WrapsAtBlanksWithinTheInnerWidth) {
    // Inner width 100 - 8 = 92 px; "AAAA " is 4 x 9.6 + 3.7.
    TextBlock box(100, 10);
    box.add("AAAA AAAA AAAA");
    ASSERT_EQ(box.lineCount(), 2);
    EXPECT_EQ(box.lines()[0], "AAAA AAAA");
    EXPECT_EQ(box.lines()[1], "AAAA");
    for (const std::string& l : box.lines()) EXPECT_LE(getAnchoTexto(l, 10), 92);
}

TEST(TextBlockTest, ParagraphsWordsAndNarrowBoxes) {
    TextBlock box(100, 10);
    box.add("uno\r\ndos\n\ntres");
    EXPECT_EQ(box.lines(), (std::vector<std::string>{"uno", "dos", "", "tres"}));

    TextBlock split(40, 10);  // 32 px: three capitals
    split.add("AAAAAAA");
    EXPECT_EQ(split.lines(), (std::vector<std::string>{"AAA", "AAA", "A"}));

    TextBlock narrow(5, 10);  // no room for any character
    narrow.add("ABC");
    EXPECT_EQ(narrow.lines(), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(narrow.countLines("ABC DE"), 5);

    TextBlock empty(100, 10);
    empty.add("");
    EXPECT_EQ(empty.lineCount(), 1);
}

TEST(TextBlockTest, PointsBlockFitsTheWriterMeasure) {
    TextBlock block = TextBlock::inPoints(100, 4);
    block.add(std::string(400, 'W'));
    for (const std::string& l : block.lines()) EXPECT_LE(int(l.size()) * 944 * 4 / 1000, 100);
    EXPECT_GT(block.lineCount(), 1);
}

TEST(JustifyLineasTest, WidensEveryLineButTheLast) {
    std::vector<std::string> lines{"AB CD  EF", "last line"};
    justifyLineas(lines, 10, 150);
    EXPECT_LE(std::abs(getAnchoTexto(lines[0], 10) - 150), 10);
    EXPECT_NE(lines[0].find("AB"), std::string::npos);
    EXPECT_EQ(lines[1], "last line");

    std::vector<std::string> one{"single"};
    justifyLineas(one, 10, 300);
    EXPECT_EQ(one[0], "single");
}

TEST(JustifyLineasTest, LineWithoutGapsIsPushedRight) {
    std::vector<std::string> lines{"ABC", "x"};
    justifyLineas(lines, 10, 60);
    EXPECT_EQ(lines[0].find_first_not_of(' ') > 0, true);
    EXPECT_LE(std::abs(getAnchoTexto(lines[0], 10) - 60), 10);
}

TEST(JustifyLineasTest, StopsWhenTheLineCannotComeClose) {
    // Already far too wide: unchanged.
    std::vector<std::string> wide{"AAAAAAAAAA AAAAAAAAAA", "x"};
    justifyLineas(wide, 10, 50);
    EXPECT_EQ(wide[0], "AAAAAAAAAA AAAAAAAAAA");
    // At size 60 a blank is 22 px, wider than the 20 px window 159-179:
    // "A B" (136 px) grows once to 158 and stops instead of jumping over.
    std::vector<std::string> big{"A B", "x"};
    justifyLineas(big, 60, 169);
    EXPECT_EQ(big[0], "A  B");
    // A font without width, or a box wider than any page, is left alone.
    std::vector<std::string> none{"A B", "x"};
    justifyLineas(none, 0, 200);
    EXPECT_EQ(none[0], "A B");
    justifyLineas(none, 10, 2000000000);
    EXPECT_EQ(none[0], "A B");
}

Bitmap picture(int w, int h, uint8_t r, uint8_t g, uint8_t b) {
    Bitmap p;
    p.width = w, p.height = h;
    for (int i = 0; i < w * h; ++i) p.rgb.insert(p.rgb.end(), {r, g, b});
    return p;
}

TEST(ImageEffects, TintIsABitwiseOr) {
    Bitmap p = picture(2, 2, 200, 0, 255);
    tintImagen(p, 128, 128, 0);
    EXPECT_EQ(p.pixel(1, 1)[0], 219);  // 200 | (55 x 128 / 256 = 27), not 227
    EXPECT_EQ(p.pixel(1, 1)[1], 127);
    EXPECT_EQ(p.pixel(1, 1)[2], 255);
    Bitmap same = picture(3, 1, 10, 20, 30);
    const auto before = same.rgb;
    tintImagen(same, 0, 0, 0);
    EXPECT_EQ(same.rgb, before);
}

TEST(ImageEffects, BlurSoftensEdgesAndLeavesOneColour) {
    Bitmap flat = picture(5, 4, 40, 80, 120);
    const auto before = flat.rgb;
    blurImagen(flat, 6);
    EXPECT_EQ(flat.rgb, before);

    // One black pixel in a white row, worked in place from x 1: x 2 becomes
    // 255 - 255 x 50/56 = 27; as a centre it pulls x 1 and x 3 to 231; x 3
    // then pulls x 2 to 49 and, wrapping, x 0 to 252.
    Bitmap line = picture(4, 1, 255, 255, 255);
    std::fill_n(line.pixel(2, 0), 3, uint8_t(0));
    blurImagen(line, 6);
    std::vector<int> reds;
    for (int x = 0; x < 4; ++x) reds.push_back(line.pixel(x, 0)[0]);
    EXPECT_EQ(reds, (std::vector<int>{252, 231, 49, 231}));
}

}  // namespace
}  // namespace travesa
