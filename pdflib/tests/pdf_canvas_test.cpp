// The page canvas: each operator's line, text state kept per page, text
// measuring, and the composite text and image operations.
#include <gtest/gtest.h>

#include <functional>

#include "pdflib/PdfCanvas.h"
#include "pdflib/PdfDoc.h"
#include "pdflib/PdfFonts.h"
#include "pdflib/PdfImages.h"
#include "support/FixedClock.h"

using namespace vistrel;

namespace {

// Each test starts from a fresh document holding one page, so the canvas points at that page and
// its content stream begins with only the default font line.
class Canvas : public ::testing::Test {
protected:
    void SetUp() override {
        doc.NewDoc();
        doc.AddPage();
    }
    TPdfCanvas& canvas() { return doc.Canvas(); }
    // Returns a reference to the current page's content text, so reading it again after a drawing
    // call sees the operators that call appended.
    const std::string& content() { return canvas().Contents()->Stream(); }
    // What one call appends to the page's content.
    std::string linesOf(const std::function<void(TPdfCanvas&)>& call) {
        // Taking the size before the call and cutting from there works only because canvas calls
        // append to the stream and never rewrite what is already there.
        const size_t before = content().size();
        call(canvas());
        return content().substr(before);
    }
    // The clock is declared before doc so it is built first, since doc takes it in its
    // constructor; a fixed time keeps any dates in the output the same on every run.
    travesa::test::FixedClock clock{travesa::DateTime{2026, 1, 2, 3, 4, 5}};
    TPdfDoc doc{clock};
};

// One table row: a label printed on failure, the call to make on the canvas, and the exact text
// that call should append.
struct OperatorCase {
    const char* what;
    std::function<void(TPdfCanvas&)> call;
    std::string lines;
};

}  // namespace

// A new page writes the default font line itself. Repeating the same font and size adds nothing, a
// new size rewrites Tf, and a second font family takes the next resource name, F1. The fonts land
// at objects 6 and 7 because the catalog, info, page tree, page and contents take 1 to 5.
TEST_F(Canvas, ANewPageBeginsWithArialAtTen) {
    EXPECT_EQ(content(), "/F0 10 Tf\n");
    EXPECT_EQ(linesOf([](TPdfCanvas& c) { c.SetFont("Arial", 10); }), "");
    EXPECT_EQ(linesOf([](TPdfCanvas& c) { c.SetFont("Arial", 12); }), "/F0 12 Tf\n");
    EXPECT_EQ(linesOf([](TPdfCanvas& c) { c.SetFont("Times-Italic", 12); }), "/F1 12 Tf\n");
    std::string resources;
    GetResourceDictionary(canvas().Page(), "Font")->WriteToStream(resources);
    EXPECT_EQ(resources, "<<\r\n/F0 6 0 R\r\n/F1 7 0 R\r\n>>");
}

TEST_F(Canvas, EachOperatorWritesItsLine) {
    // Numbers are written with at most two decimals: 0.3333 gives 0.33, 10.125 gives 10.13 and
    // -0.004 gives 0, not -0. A dash array whose first entry is 0 is written empty. Color parts
    // are divided by 255, so 128 gives 0.5. The 100 by 50 ellipse starts at the left middle, (0,
    // 25), and puts its control points 0.55 of a radius from the axis ends: 25 - 0.55 x 25 = 11.25
    // and 50 - 0.55 x 50 = 22.5.
    const std::vector<OperatorCase> cases = {
        {"GSave", [](TPdfCanvas& c) { c.GSave(); }, "q\n"},
        {"GRestore", [](TPdfCanvas& c) { c.GRestore(); }, "Q\n"},
        {"Concat", [](TPdfCanvas& c) { c.Concat(1, 0, 0, 1, 10.5f, 20); }, "1 0 0 1 10.5 20 cm\n"},
        {"SetFlat", [](TPdfCanvas& c) { c.SetFlat(3); }, "3 i\n"},
        {"SetLineCap", [](TPdfCanvas& c) { c.SetLineCap(TLineCapStyle::lcRound_End); }, "1 J\n"},
        {"SetLineJoin", [](TPdfCanvas& c) { c.SetLineJoin(TLineJoinStyle::ljBevelJoin); }, "2 j\n"},
        {"SetLineWidth", [](TPdfCanvas& c) { c.SetLineWidth(0.3333f); }, "0.33 w\n"},
        {"SetMiterLimit", [](TPdfCanvas& c) { c.SetMiterLimit(10); }, "10 M\n"},
        {"SetDash", [](TPdfCanvas& c) { c.SetDash({3, 2}, 1); }, "[3 2 ] 1 d\n"},
        {"SetDash solid", [](TPdfCanvas& c) { c.SetDash({0, 2}, 0); }, "[] 0 d\n"},
        {"SetDash empty", [](TPdfCanvas& c) { c.SetDash({}, 4); }, "[] 4 d\n"},
        {"MoveTo rounds, no -0", [](TPdfCanvas& c) { c.MoveTo(10.125f, -0.004f); }, "10.13 0 m\n"},
        {"LineTo", [](TPdfCanvas& c) { c.LineTo(612, 792); }, "612 792 l\n"},
        {"CurveToC", [](TPdfCanvas& c) { c.CurveToC(1, 2, 3, 4, 5, 6); }, "1 2 3 4 5 6 c\n"},
        {"CurveToV", [](TPdfCanvas& c) { c.CurveToV(1, 2, 3, 4); }, "1 2 3 4 v\n"},
        {"CurveToY", [](TPdfCanvas& c) { c.CurveToY(1, 2, 3, 4); }, "1 2 3 4 y\n"},
        {"Rectangle", [](TPdfCanvas& c) { c.Rectangle(10, 20, 30.5f, 40); }, "10 20 30.5 40 re\n"},
        {"Closepath", [](TPdfCanvas& c) { c.Closepath(); }, "h\n"},
        {"NewPath", [](TPdfCanvas& c) { c.NewPath(); }, "n\n"},
        {"Stroke", [](TPdfCanvas& c) { c.Stroke(); }, "S\n"},
        {"ClosePathStroke", [](TPdfCanvas& c) { c.ClosePathStroke(); }, "s\n"},
        {"Fill", [](TPdfCanvas& c) { c.Fill(); }, "f\n"},
        {"Eofill", [](TPdfCanvas& c) { c.Eofill(); }, "f*\n"},
        {"FillStroke", [](TPdfCanvas& c) { c.FillStroke(); }, "B\n"},
        {"ClosepathFillStroke", [](TPdfCanvas& c) { c.ClosepathFillStroke(); }, "b\n"},
        {"EofillStroke", [](TPdfCanvas& c) { c.EofillStroke(); }, "B*\n"},
        {"ClosepathEofillStroke", [](TPdfCanvas& c) { c.ClosepathEofillStroke(); }, "b*\n"},
        {"Clip", [](TPdfCanvas& c) { c.Clip(); }, "W\n"},
        {"Eoclip", [](TPdfCanvas& c) { c.Eoclip(); }, "W*\n"},
        {"SetCharSpace", [](TPdfCanvas& c) { c.SetCharSpace(1.5f); }, "1.5 Tc\n"},
        {"SetWordSpace", [](TPdfCanvas& c) { c.SetWordSpace(2); }, "2 Tw\n"},
        {"SetHorizontalScaling", [](TPdfCanvas& c) { c.SetHorizontalScaling(80); }, "80 Tz\n"},
        {"SetLeading", [](TPdfCanvas& c) { c.SetLeading(12.25f); }, "12.25 TL\n"},
        {"SetFontAndSize", [](TPdfCanvas& c) { c.SetFontAndSize("/F1", 9.5f); }, "/F1 9.5 Tf\n"},
        {"SetTextRenderingMode", [](TPdfCanvas& c) { c.SetTextRenderingMode(TTextRenderingMode::trInvisible); },
         "3 Tr\n"},
        {"SetTextRise", [](TPdfCanvas& c) { c.SetTextRise(5); }, "5 Ts\n"},
        {"BeginText", [](TPdfCanvas& c) { c.BeginText(); }, "BT\n"},
        {"EndText", [](TPdfCanvas& c) { c.EndText(); }, "ET\n"},
        {"MoveTextPoint", [](TPdfCanvas& c) { c.MoveTextPoint(72, 700.5f); }, "72 700.5 Td\n"},
        {"SetTextMatrix", [](TPdfCanvas& c) { c.SetTextMatrix(1, 0, 0, 1, 72, 700); }, "1 0 0 1 72 700 Tm\n"},
        {"MoveToNextLine", [](TPdfCanvas& c) { c.MoveToNextLine(); }, "T*\n"},
        {"ShowText escapes", [](TPdfCanvas& c) { c.ShowText("a(b)\\\r"); }, "(a\\(b\\)\\\\\\r) Tj\n"},
        {"ShowText windows-1252", [](TPdfCanvas& c) { c.ShowText("Año €"); }, "(A\xF1o \x80) Tj\n"},
        {"ShowText beyond the BMP", [](TPdfCanvas& c) { c.ShowText("x\xF0\x9F\x98\x80y"); }, "(x?y) Tj\n"},
        {"ShowText unmapped", [](TPdfCanvas& c) { c.ShowText("中"); }, "(?) Tj\n"},
        {"ShowTextNextLine", [](TPdfCanvas& c) { c.ShowTextNextLine("x"); }, "(x) '\n"},
        {"ExecuteXObject", [](TPdfCanvas& c) { c.ExecuteXObject("logo"); }, "/logo Do\n"},
        {"SetRGBFillColor", [](TPdfCanvas& c) { c.SetRGBFillColor(PdfRGB(255, 128, 0)); }, "1 0.5 0 rg\n"},
        {"SetRGBStrokeColor negative is black", [](TPdfCanvas& c) { c.SetRGBStrokeColor(-1); }, "0 0 0 RG\n"},
        {"TextOut", [](TPdfCanvas& c) { c.TextOut(10, 20, "Hi"); }, "BT\n10 20 Td\n(Hi) Tj\nET\n"},
        {"Ellipse", [](TPdfCanvas& c) { c.Ellipse(0, 0, 100, 50); },
         "0 25 m\n0 11.25 22.5 0 50 0 c\n77.5 0 100 11.25 100 25 c\n100 38.75 77.5 50 50 50 c\n"
         "22.5 50 0 38.75 0 25 c\n"},
    };
    for (const auto& c : cases) {
        // Fresh text state for each call, so the changed-value tests always write.
        doc.AddPage();
        EXPECT_EQ(linesOf(c.call), c.lines) << c.what;
    }
}

// A new page's text state already holds char space 0, word space 0, scaling 100 and leading 0, so
// setting any of them to that value, or setting char space to 2 a second time, writes no operator.
TEST_F(Canvas, TextStateOperatorsWriteOnlyChanges) {
    EXPECT_EQ(linesOf([](TPdfCanvas& c) { c.SetCharSpace(0); }), "");
    EXPECT_EQ(linesOf([](TPdfCanvas& c) { c.SetCharSpace(2); }), "2 Tc\n");
    EXPECT_EQ(linesOf([](TPdfCanvas& c) { c.SetCharSpace(2); }), "");
    EXPECT_EQ(linesOf([](TPdfCanvas& c) { c.SetHorizontalScaling(100); }), "");
    EXPECT_EQ(linesOf([](TPdfCanvas& c) { c.SetWordSpace(0); }), "");
    EXPECT_EQ(linesOf([](TPdfCanvas& c) { c.SetLeading(0); }), "");
}

// Each refused value must throw with its exact message and leave the stream as long as before, so
// the check comes before anything is written. The rows probe just past the edges: word space below
// 0, char space at -31 and 301, scaling at 9 and 301, leading at 300.5.
TEST_F(Canvas, OutOfRangeValuesAreRefusedAndWriteNothing) {
    const struct {
        std::function<void(TPdfCanvas&)> call;
        const char* message;
    } cases[] = {
        {[](TPdfCanvas& c) { c.SetWordSpace(-0.5f); }, "SetWordSpace --invalid word space"},
        {[](TPdfCanvas& c) { c.SetCharSpace(-31); }, "SetCharSpace --invalid char space"},
        {[](TPdfCanvas& c) { c.SetCharSpace(301); }, "SetCharSpace --invalid char space"},
        {[](TPdfCanvas& c) { c.SetHorizontalScaling(9); }, "SetHorizontalScaling --invalid horizontal scaling"},
        {[](TPdfCanvas& c) { c.SetHorizontalScaling(301); }, "SetHorizontalScaling --invalid horizontal scaling"},
        {[](TPdfCanvas& c) { c.SetLeading(300.5f); }, "SetLeading --invalid leading"},
    };
    for (const auto& c : cases) {
        const size_t before = content().size();
        try {
            c.call(canvas());
            // ADD_FAILURE records the miss and lets the loop go on to the next row, where FAIL
            // would end the whole test.
            ADD_FAILURE() << "no error for " << c.message;
        } catch (const EPdfInvalidValue& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
        EXPECT_EQ(content().size(), before);
    }
    // A refused font size leaves the size at the page default of 10.
    EXPECT_THROW(canvas().SetFont("Arial", 301), EPdfInvalidValue);
    EXPECT_FLOAT_EQ(canvas().Attribute().FontSize(), 10);
}

// Text state is kept per page: a new page starts again from Arial at 10 with scaling 100, and
// SetPage back to the first page restores all six values set here along with that page's own
// content stream.
TEST_F(Canvas, ReturningToAPageRestoresItsTextState) {
    TPdfDictionary* first = &canvas().Page();
    TPdfCanvas& c = canvas();
    c.SetFont("Times-Bold", 14.5f);
    c.SetCharSpace(1.25f);
    c.SetWordSpace(2);
    c.SetHorizontalScaling(90);
    c.SetLeading(15);
    TPdfDictionary* second = doc.AddPage();
    EXPECT_EQ(c.Attribute().Font()->Name(), "Arial");
    EXPECT_FLOAT_EQ(c.Attribute().FontSize(), 10);
    EXPECT_EQ(c.Attribute().HorizontalScaling(), 100);

    c.SetPage(first);
    EXPECT_EQ(c.Attribute().Font()->Name(), "Times-Bold");
    EXPECT_FLOAT_EQ(c.Attribute().FontSize(), 14.5f);
    EXPECT_FLOAT_EQ(c.Attribute().CharSpace(), 1.25f);
    EXPECT_FLOAT_EQ(c.Attribute().WordSpace(), 2);
    EXPECT_EQ(c.Attribute().HorizontalScaling(), 90);
    EXPECT_FLOAT_EQ(c.Attribute().Leading(), 15);
    EXPECT_EQ(c.Contents(), first->ValueByName("Contents"));
    // Drawn after SetPage, this goes into the first page's stream; moving to the second page then
    // brings back its untouched state.
    c.TextOut(1, 1, "otra vez");
    c.SetPage(second);
    EXPECT_EQ(c.Attribute().Font()->Name(), "Arial");
    EXPECT_FLOAT_EQ(c.Attribute().CharSpace(), 0);

    // The state saved for a page is kept with it, yet writing the page dictionary must show none
    // of it.
    std::string page;
    first->WriteToStream(page);
    EXPECT_EQ(page.find("_Font"), std::string::npos) << "the saved state is never written";
}

// Widths come from the font's metrics in thousandths of the size: at Arial 10, H 722, o 556, l 222
// and a 556 sum to 2056, giving 20.56. MeasureText counts characters while their running sum stays
// within the width: H alone is 7.22, exactly the limit, and adding o makes 12.78. In the last
// check ñ and a sum to 11.12 and n passes 12, so the count is 2 even though ñ takes two bytes.
TEST_F(Canvas, TextWidthAndMeasureText) {
    TPdfCanvas& c = canvas();
    EXPECT_NEAR(c.TextWidth("Hola"), 20.56, 1e-4);
    EXPECT_NEAR(c.TextWidth(""), 0, 1e-6);
    EXPECT_EQ(c.MeasureText("Hola", 100), 4);
    EXPECT_EQ(c.MeasureText("Hola", 5), 0) << "the first character is wider";
    EXPECT_EQ(c.MeasureText("Hola", 7.22f), 1) << "only a sum strictly over the width stops";
    EXPECT_EQ(c.MeasureText("ñandú", 12), 2) << "counted in characters";

    // Char space is added once per gap between characters, width plus (count - 1) x char space:
    // 20.56 + 3 = 23.56, and an empty string gives 0 - 1 = -1.
    c.SetCharSpace(1);
    EXPECT_NEAR(c.TextWidth("Hola"), 23.56, 1e-4);
    EXPECT_NEAR(c.TextWidth(""), -1, 1e-6);
    c.SetCharSpace(0);
    // Word space is added only for a space that has more text after it.
    c.SetWordSpace(3);
    EXPECT_NEAR(c.TextWidth("a b"), 5.56 + 2.78 + 3 + 5.56, 1e-4);
    EXPECT_NEAR(c.TextWidth("a "), 5.56 + 2.78, 1e-4) << "a closing space gets no word space";
    c.SetWordSpace(0);
    // Horizontal scaling multiplies the whole width by percent / 100: 50 halves 20.56 to 10.28.
    c.SetHorizontalScaling(50);
    EXPECT_NEAR(c.TextWidth("Hola"), 10.28, 1e-4);
    c.SetHorizontalScaling(100);
    EXPECT_NEAR(c.TextWidth("a\tb"), 11.12, 1e-4) << "a control character has no width";
    EXPECT_NEAR(c.TextWidth("\xF0\x9F\x98\x80"), 5.56, 1e-4) << "measured as the ? it is written as";
}

// The baseline sits 8.5 below the rect's top at size 10 in each case here, 691.5 for a top of 700.
// The x is rounded to a whole number: right alignment gives 200 - 20.56 = 179.44, written 179, and
// centering gives 100 + (100 - 20.56) / 2 = 139.72, written 140. With clipping, the text is
// wrapped in q and Q behind a clip path traced through the four corners.
TEST_F(Canvas, TextRectAlignsAndClips) {
    TPdfCanvas& c = canvas();
    const TPdfRect r = BuildRect(100, 700, 200, 680);
    EXPECT_EQ(linesOf([&](TPdfCanvas& cv) { cv.TextRect(r, "Hola", TPdfAlignment::paLeftJustify, false); }),
              "BT\n100 691.5 Td\n(Hola) Tj\nET\n");
    EXPECT_EQ(linesOf([&](TPdfCanvas& cv) { cv.TextRect(r, "Hola", TPdfAlignment::paRightJustify, false); }),
              "BT\n179 691.5 Td\n(Hola) Tj\nET\n");
    EXPECT_EQ(linesOf([&](TPdfCanvas& cv) { cv.TextRect(r, "Hola", TPdfAlignment::paCenter, true); }),
              "q\n100 700 m\n100 680 l\n200 680 l\n200 700 l\nh\nW\nn\nBT\n140 691.5 Td\n(Hola) Tj\nET\nQ\n");
    // Halves round to even: (17 - 12) / 2 = 2.5 gives 2.
    c.SetFont("FixedWidth", 10);
    EXPECT_EQ(linesOf([&](TPdfCanvas& cv) {
                  cv.TextRect(BuildRect(0, 100, 17, 90), "ab", TPdfAlignment::paCenter, false);
              }),
              "BT\n2 91.5 Td\n(ab) Tj\nET\n");
}

// At Arial 10, "uno dos tres " measures 16.68 + 16.12 + 16.67 for the words plus three spaces of
// 2.78, 57.81 in all, so it fits the width of 60 and "cuatro" moves to the next line. With the
// bottom at 85, a line after 91.5 would sit at 79.5, below it; T* is still written, but the word
// in hand is dropped and nothing more follows.
TEST_F(Canvas, MultilineTextWrapsBreaksAndStopsWhenFull) {
    canvas().SetLeading(12);
    const struct {
        const char* what;
        TPdfRect rect;
        const char* text;
        bool wrap;
        const char* lines;
    } cases[] = {
        {"wraps at the right edge", BuildRect(0, 100, 60, 0), "uno dos tres cuatro", true,
         "BT\n0 91.5 Td\n(uno dos tres ) Tj\nT*\n(cuatro) Tj\nET\n"},
        {"breaks at CR LF", BuildRect(0, 100, 60, 0), "uno\r\ndos", true, "BT\n0 91.5 Td\n(uno) Tj\nT*\n(dos) Tj\nET\n"},
        {"drops the word in hand when full", BuildRect(0, 100, 60, 85), "uno dos tres cuatro cinco", true,
         "BT\n0 91.5 Td\n(uno dos tres ) Tj\nT*\nET\n"},
        {"without wrapping shows what fits", BuildRect(0, 100, 60, 0), "uno dos tres cuatro", false,
         "BT\n0 91.5 Td\n(uno dos tres ) Tj\nET\n"},
        {"empty text", BuildRect(0, 100, 60, 0), "", true, "BT\n0 91.5 Td\nET\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(linesOf([&](TPdfCanvas& cv) { cv.MultilineTextRect(c.rect, c.text, c.wrap); }), c.lines) << c.what;
}

// A word runs up to and includes the first space or CR LF; a second space in a row becomes a word
// of its own, and a lone CR does not end a word. Once the text is used up the call returns an
// empty string and leaves index at the text's size.
TEST(CanvasWords, NextWordRunsToSpaceOrLineEnd) {
    const std::string text = "uno  dos\r\ntres\rx";
    size_t index = 0;
    std::vector<std::string> words;
    for (std::string w; !(w = GetNextWord(text, index)).empty();) words.push_back(w);
    EXPECT_EQ(words, (std::vector<std::string>{"uno ", " ", "dos\r\n", "tres\rx"}));
    EXPECT_EQ(index, text.size());
    EXPECT_EQ(GetNextWord(text, index), "");
    EXPECT_EQ(index, text.size());
}

// DrawXObject wraps the image in q and Q and scales it with cm, so the 120 by 90 box at (10, 20)
// gives "120 0 0 90 10 20 cm"; DrawXObjectEx first clips to its second rect with re, W and n. The
// image is object 7, after the Arial font at 6 that the page's default font line uses.
TEST_F(Canvas, ImagesAreDrawnByName) {
    TBitmap bitmap(2, 2, TPixelFormat::pf24bit);
    doc.AddXObject("foto", NewImageByClassName(bitmap, "Pdf-Bitmap"));
    EXPECT_EQ(linesOf([](TPdfCanvas& c) { c.DrawXObject(10, 20, 120, 90, "foto"); }),
              "q\n120 0 0 90 10 20 cm\n/foto Do\nQ\n");
    EXPECT_EQ(linesOf([](TPdfCanvas& c) { c.DrawXObjectEx(10, 20, 120, 90, 15, 25, 50, 40, "foto"); }),
              "q\n15 25 50 40 re\nW\nn\n120 0 0 90 10 20 cm\n/foto Do\nQ\n");
    std::string resources;
    GetResourceDictionary(canvas().Page(), "XObject")->WriteToStream(resources);
    EXPECT_EQ(resources, "<<\r\n/foto 7 0 R\r\n>>");
    // A name with no image added throws, and the message carries the name.
    try {
        canvas().DrawXObjectEx(0, 0, 1, 1, 0, 0, 1, 1, "otra");
        FAIL();
    } catch (const EPdfInvalidValue& e) {
        EXPECT_STREQ(e.what(), "DrawXObjectEx --XObject not found: otra");
    }
}

// A page starts at 596 by 842. Setting the size rewrites the page's MediaBox; once MediaBox is
// removed the width still reads as the default, but either setter throws.
TEST_F(Canvas, PageSizeReadsAndChangesTheMediaBox) {
    TPdfCanvas& c = canvas();
    EXPECT_FLOAT_EQ(c.PageWidth(), 596);
    EXPECT_FLOAT_EQ(c.PageHeight(), 842);
    c.SetPageWidth(612);
    c.SetPageHeight(792);
    std::string box;
    c.Page().PdfArrayByName("MediaBox")->WriteToStream(box);
    EXPECT_EQ(box, "[0 0 612 792 ]");

    c.Page().RemoveItem("MediaBox");
    EXPECT_FLOAT_EQ(c.PageWidth(), 596) << "the default size without a MediaBox";
    try {
        c.SetPageWidth(100);
        FAIL();
    } catch (const EPdfInvalidOperation& e) {
        EXPECT_STREQ(e.what(), "Can not chenge width of this page..");
    }
    EXPECT_THROW(c.SetPageHeight(100), EPdfInvalidOperation);
}
