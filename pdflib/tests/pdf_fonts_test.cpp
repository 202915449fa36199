// The standard fonts: their dictionaries and the widths text is measured with.
#include <gtest/gtest.h>

#include "core/Encoding.h"
#include "pdflib/PdfDoc.h"
#include "pdflib/PdfFonts.h"
#include "support/FixedClock.h"

using namespace vistrel;

namespace {

class Fonts : public ::testing::Test {
protected:
    void SetUp() override { doc.NewDoc(); }
    int width(const char* font, const std::string& text, int pos = 1) {
        return doc.GetFont(font)->GetCharWidth(text, pos);
    }
    travesa::test::FixedClock clock{travesa::DateTime{2026, 1, 2, 3, 4, 5}};
    TPdfDoc doc{clock};
};

}  // namespace

TEST_F(Fonts, WidthsOfCharactersInEachFamily) {
    const struct {
        const char* font;
        const char* text;
        int width;
    } cases[] = {
        {"Arial", "H", 722},
        {"Arial", "o", 556},
        {"Arial", "l", 222},
        {"Arial", "a", 556},
        {"Arial", "W", 944},
        {"Arial", "€", 556},  // absent from the core metrics; fixed at 556
        {"Arial", "—", 1000},
        {"Arial", "\xC2\xA0", 0},  // no-break space
        {"Arial", "\xC2\xAD", 0},  // soft hyphen
        {"Arial", "\x7F", 0},
        {"Arial", "\t", 0},
        {"Arial", "\x01", 0},
        {"Arial", "中", 556},  // written as "?", measured as "?"
        {"Arial", "\xF0\x9F\x98\x80", 556},
        {"Arial-Italic", "m", 833},
        {"Arial-Bold", "m", 889},
        {"Arial-BoldItalic", "ñ", 611},
        {"Times-Roman", "é", 444},
        {"Times-Roman", "m", 778},
        {"Times-Roman", "€", 500},
        {"Times-Bold", "W", 1000},
        {"Times-Italic", "—", 889},
        {"Times-BoldItalic", "W", 889},
        {"FixedWidth-Bold", "i", 600},
        {"FixedWidth", "\x01", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(width(c.font, c.text), c.width) << c.font << " '" << c.text << "'";
}

TEST_F(Fonts, PositionsCountCharactersNotBytes) {
    EXPECT_EQ(width("Arial", "ñHol", 2), 722);
    EXPECT_EQ(width("Arial", "Hola", 5), 0) << "past the end";
    EXPECT_EQ(width("Arial", "Hola", 0), 0);
}

TEST_F(Fonts, CourierIsSixHundredForEveryCode) {
    TPdfFont* courier = doc.GetFont("FixedWidth-BoldItalic");
    for (int code = 32; code <= 255; ++code)
        ASSERT_EQ(courier->ByteWidth(static_cast<unsigned char>(code)), 600) << code;
}

TEST_F(Fonts, ObliqueFacesMeasureLikeTheirUprightOnes) {
    for (auto [slanted, upright] : {std::pair{"Arial-Italic", "Arial"}, std::pair{"Arial-BoldItalic", "Arial-Bold"}})
        for (int code = 0; code < 256; ++code)
            ASSERT_EQ(doc.GetFont(slanted)->ByteWidth(static_cast<unsigned char>(code)),
                      doc.GetFont(upright)->ByteWidth(static_cast<unsigned char>(code)))
                << slanted << " " << code;
}

TEST_F(Fonts, DictionaryNamesTheBaseFontAndKeepsWidthsOut) {
    const struct {
        const char* name;
        const char* baseFont;
    } cases[] = {
        {"FixedWidth", "Courier"},         {"FixedWidth-Bold", "Courier-Bold"},
        {"FixedWidth-Italic", "Courier-Oblique"}, {"FixedWidth-BoldItalic", "Courier-BoldOblique"},
        {"Arial", "Helvetica"},            {"Arial-Bold", "Helvetica-Bold"},
        {"Arial-Italic", "Helvetica-Oblique"}, {"Arial-BoldItalic", "Helvetica-BoldOblique"},
        {"Times-Roman", "Times-Roman"},    {"Times-Bold", "Times-Bold"},
        {"Times-Italic", "Times-Italic"},  {"Times-BoldItalic", "Times-BoldItalic"},
    };
    int index = 0;
    for (const auto& c : cases) {
        TPdfFont* font = doc.GetFont(c.name);
        EXPECT_EQ(font->Name(), c.name);
        std::string out;
        font->Data()->WriteValueToStream(out);
        const std::string body = "<<\r\n/Type /Font\r\n/Subtype /Type1\r\n/Encoding /WinAnsiEncoding\r\n/FirstChar 32\r\n"
                                 "/LastChar 255\r\n/BaseFont /" + std::string(c.baseFont) + "\r\n/Name /F" +
                                 std::to_string(index++) + "\r\n>>";
        EXPECT_NE(out.find(body), std::string::npos) << out;
        EXPECT_EQ(font->Data()->PdfArrayByName("Widths")->ItemCount(), 224);
    }
    for (const char* unknown : {"Helvetica", "Courier", "Symbol", "ARIAL", ""})
        EXPECT_EQ(CreateFontByName(doc.Xref(), unknown), nullptr) << unknown;
}

TEST_F(Fonts, WidthTablesNeverReadPastTheirEnd) {
    // A font dictionary whose widths run past code 255 is cut at 255.
    TPdfType1Font* font = static_cast<TPdfType1Font*>(doc.GetFont("Times-Roman"));
    TPdfDictionary* dict = font->Data();
    dict->AddNumberItem("FirstChar", 250);
    dict->AddNumberItem("MissingWidth", 7);
    dict->AddInternalItem("Widths", TPdfArray::CreateNumArray(nullptr, std::vector<int32_t>(20, 123)));
    font->SetData(dict);
    EXPECT_EQ(font->ByteWidth(255), 123);
    EXPECT_EQ(font->ByteWidth(249), 7);
    EXPECT_EQ(font->ByteWidth(0), 7);
}
