// The value layer: every value kind to its exact bytes, containers' ownership
// rules, and the number and date forms.
#include <gtest/gtest.h>

#include <clocale>
#include <functional>

#include "pdflib/PdfDoc.h"
#include "pdflib/PdfObjects.h"
#include "support/FixedClock.h"

using namespace vistrel;

namespace {

std::string written(TPdfObject& object) {
    std::string out;
    object.WriteToStream(out);
    return out;
}

// A minimal manager so references can be made and resolved.
class Objects : public TPdfObjectMgr {
public:
    TPdfObject* AddObject(std::unique_ptr<TPdfObject> object) override {
        object->SetObjectNumber(static_cast<int>(held_.size()) + 1);
        held_.push_back(std::move(object));
        return held_.back().get();
    }
    TPdfObject* GetObject(int id) const override { return held_.at(id - 1).get(); }

private:
    std::vector<std::unique_ptr<TPdfObject>> held_;
};

// A literal with embedded NULs, whole.
template <size_t N>
std::string bytes(const char (&literal)[N]) {
    return std::string(literal, N - 1);
}

struct ValueCase {
    const char* what;
    std::function<std::unique_ptr<TPdfObject>()> make;
    std::string bytes;
};

}  // namespace

TEST(PdfObjects, EveryValueKindWritesItsExactBytes) {
    const std::vector<ValueCase> cases = {
        {"null", [] { return std::make_unique<TPdfNull>(); }, "null"},
        {"true", [] { return std::make_unique<TPdfBoolean>(true); }, "true"},
        {"false", [] { return std::make_unique<TPdfBoolean>(false); }, "false"},
        {"integer", [] { return std::make_unique<TPdfNumber>(612); }, "612"},
        {"negative integer", [] { return std::make_unique<TPdfNumber>(-42); }, "-42"},
        {"whole real", [] { return std::make_unique<TPdfReal>(12.0); }, "12"},
        {"half", [] { return std::make_unique<TPdfReal>(0.5); }, "0.5"},
        {"negative real", [] { return std::make_unique<TPdfReal>(-3.25); }, "-3.25"},
        {"third, 15 digits", [] { return std::make_unique<TPdfReal>(1.0 / 3); }, "0.333333333333333"},
        {"negative zero", [] { return std::make_unique<TPdfReal>(-0.0); }, "0"},
        {"tiny real without exponent", [] { return std::make_unique<TPdfReal>(0.0000025); }, "0.0000025"},
        {"huge real without exponent", [] { return std::make_unique<TPdfReal>(-2e16); }, "-20000000000000000"},
        {"tiny beyond 40 decimals is 0", [] { return std::make_unique<TPdfReal>(-1e-45); }, "0"},
        {"empty string", [] { return std::make_unique<TPdfString>(""); }, "()"},
        {"string escapes", [] { return std::make_unique<TPdfString>("a(b)c\\d\r\n\t\b\f"); },
         "(a\\(b\\)c\\\\d\\r\\n\\t\\b\\f)"},
        {"string accents as windows-1252", [] { return std::make_unique<TPdfString>("Año é €"); },
         "(A\xF1o \xE9 \x80)"},
        {"string beyond the BMP goes hex", [] { return std::make_unique<TPdfString>("A\xF0\x9F\x98\x80"); },
         "<41D83DDE00>"},
        {"string with a wide BMP char and a surrogate", [] { return std::make_unique<TPdfString>("\xE2\x82\xAC\xF0\x9F\x98\x80"); },
         "<20ACD83DDE00>"},
        {"text literal", [] { return std::make_unique<TPdfText>("Peña (S.A.)"); }, "(Pe\xF1" "a \\(S.A.\\))"},
        {"text beyond the BMP goes UTF-16 with language",
         [] { return std::make_unique<TPdfText>("A\xF0\x9F\x98\x80"); }, "<FEFF001B656E001B0041D83DDE00>"},
        {"name", [] { return std::make_unique<TPdfName>("Type"); }, "/Type"},
        {"name space and slash", [] { return std::make_unique<TPdfName>("a b/c"); }, "/a#20b#2Fc"},
        {"name delimiters", [] { return std::make_unique<TPdfName>("#%()<>[]{}"); },
         "/#23#25#28#29#3C#3E#5B#5D#7B#7D"},
        {"name controls and high bytes", [] { return std::make_unique<TPdfName>("\t~\x7F" "é"); }, "/#09~#7F#E9"},
        {"empty array", [] { return std::make_unique<TPdfArray>(); }, "[]"},
        {"number array", [] { return TPdfArray::CreateNumArray(nullptr, {0, 0, 612, 792}); }, "[0 0 612 792 ]"},
        {"empty dictionary", [] { return std::make_unique<TPdfDictionary>(); }, "<<\r\n>>"},
        {"dictionary",
         [] {
             auto d = std::make_unique<TPdfDictionary>();
             d->AddNameItem("Type", "Page");
             d->AddItem("Kids", TPdfArray::CreateNumArray(nullptr, {1}));
             d->AddItem("Sub", std::make_unique<TPdfDictionary>());
             return d;
         },
         "<<\r\n/Type /Page\r\n/Kids [1 ]\r\n/Sub <<\r\n>>\r\n>>"},
        {"stream",
         [] {
             auto s = std::make_unique<TPdfStream>();
             s->Stream() = "BT\nET";
             return s;
         },
         "<<\r\n/Length 5\r\n/Filter []\r\n>>\r\nstream\r\nBT\nET\nendstream"},
        {"binary",
         [] {
             auto b = std::make_unique<TPdfBinary>();
             b->Stream() = bytes("<00 FF>\0\x01");
             return b;
         },
         bytes("<00 FF>\0\x01")},
    };
    for (const auto& c : cases) {
        auto object = c.make();
        EXPECT_EQ(written(*object), c.bytes) << c.what;
    }
}

TEST(PdfObjects, IndirectObjectsAreReferencedAndWrittenWithObjHeader) {
    Objects objects;
    auto* number = objects.Register(std::make_unique<TPdfNumber>(7));
    EXPECT_EQ(number->ObjectType(), TPdfObjectType::otIndirectObject);
    EXPECT_EQ(written(*number), "1 0 R");
    std::string top;
    number->WriteValueToStream(top);
    EXPECT_EQ(top, "1 0 obj\r\n7\r\nendobj\r\n");

    TPdfNumber direct(3);
    std::string ignored;
    EXPECT_THROW(direct.WriteValueToStream(ignored), EPdfInvalidOperation);
    TPdfVirtualObject stand(9);
    EXPECT_EQ(written(stand), "9 0 R");
}

TEST(PdfObjects, ArrayKeepsOneCopyOfADirectItemAndReferencesIndirectOnes) {
    Objects objects;
    TPdfArray array(&objects);
    auto* direct = array.AddItem(std::make_unique<TPdfName>("PDF"));
    array.AddItem(*direct);
    EXPECT_EQ(array.ItemCount(), 1);

    auto* font = objects.Register(std::make_unique<TPdfName>("Text"));
    array.AddItem(*font);
    array.AddItem(*font);
    EXPECT_EQ(array.ItemCount(), 3);
    EXPECT_EQ(written(array), "[/PDF 1 0 R 1 0 R ]");
    EXPECT_EQ(array.Items(1), font) << "references resolve through the manager";
    EXPECT_EQ(array.FindName("Text"), font);
    EXPECT_EQ(array.FindName("text"), nullptr) << "names compare exactly";

    TPdfArray unmanaged;
    unmanaged.AddItem(*font);
    EXPECT_EQ(unmanaged.Items(0), nullptr);
    EXPECT_THROW(unmanaged.Items(1), std::out_of_range);

    EXPECT_TRUE(array.RemoveName("PDF"));
    EXPECT_FALSE(array.RemoveName("PDF"));
    EXPECT_EQ(array.ItemCount(), 2);
}

TEST(PdfObjects, DictionaryReplacesKeysAtTheEndAndHidesInternalElements) {
    Objects objects;
    TPdfDictionary d(&objects);
    d.AddNameItem("Type", "Font");
    d.AddNumberItem("Size", 1);
    d.AddInternalItem("Widths", TPdfArray::CreateNumArray(&objects, {600}));
    d.AddNumberItem("Type", 2);
    EXPECT_EQ(written(d), "<<\r\n/Size 1\r\n/Type 2\r\n>>");
    ASSERT_NE(d.PdfArrayByName("Widths"), nullptr) << "internal elements are still found";
    EXPECT_EQ(d.PdfNameByName("Type"), nullptr) << "the kind is checked";
    EXPECT_EQ(d.PdfNumberByName("Type")->Value(), 2);
    EXPECT_EQ(d.ValueByName("type"), nullptr);

    auto* info = objects.Register(std::make_unique<TPdfDictionary>(&objects));
    d.AddItem("Info", *info);
    EXPECT_EQ(d.PdfDictionaryByName("Info"), info);
    d.RemoveItem("Size");
    d.RemoveItem("Absent");
    EXPECT_EQ(written(d), "<<\r\n/Type 2\r\n/Info 1 0 R\r\n>>");
    EXPECT_THROW(d.AddItem("Null", std::unique_ptr<TPdfObject>()), EPdfInvalidValue);
    TPdfNumber loose(1);
    EXPECT_THROW(d.AddItem("Loose", loose), EPdfInvalidOperation);
}

TEST(PdfObjects, StreamDropsFlateButKeepsDataFilters) {
    TPdfStream flate;
    flate.Attributes().PdfArrayByName("Filter")->AddItem(std::make_unique<TPdfName>("FlateDecode"));
    flate.Stream() = "raw";
    EXPECT_EQ(written(flate), "<<\r\n/Length 3\r\n/Filter []\r\n>>\r\nstream\r\nraw\nendstream");

    TPdfStream dct;
    dct.Attributes().PdfArrayByName("Filter")->AddItem(std::make_unique<TPdfName>("DCTDecode"));
    dct.Stream() = std::string("\xFF\xD8\0", 3);
    EXPECT_EQ(written(dct), bytes("<<\r\n/Length 3\r\n/Filter [/DCTDecode ]\r\n>>\r\nstream\r\n\xFF\xD8\0\nendstream"));
}

TEST(PdfObjects, CoordinatesHaveTwoDecimalsAndNeverMinusZero) {
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {612, "612"},      {10.125, "10.13"}, {0.004, "0"},       {-0.006, "0"},   {-0.004, "0"},
        {0.3333, "0.33"},  {0.5, "0.5"},      {-1.234, "-1.22"},  {-12.5, "-12.49"}, {792.0f - 0.85f * 10, "783.5"},
        {1.0 / 255 * 128, "0.5"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatCoordinate(c.value), c.text) << c.value;

    // The output never follows the process's number format.
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    std::string saved = old ? old : "C";
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") || std::setlocale(LC_NUMERIC, "es_MX.UTF-8")) {
        EXPECT_EQ(FormatCoordinate(10.125), "10.13");
        EXPECT_EQ(FormatReal(0.5), "0.5");
    }
    std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(PdfObjects, TextHelpers) {
    EXPECT_EQ(TextToHex("A\xC3\xB1"), "41F1");
    EXPECT_EQ(TextToUtf16Hex("A\xC3\xB1"), "004100F1");
    EXPECT_EQ(UnicodeTextPrefix(), "FEFF001B656E001B");
    EXPECT_FALSE(HasSurrogates("Peña €"));
    EXPECT_TRUE(HasSurrogates("x\xF0\x9F\x98\x80"));
    EXPECT_EQ(CountTextChars("Peña\xF0\x9F\x98\x80"), 5);
    EXPECT_EQ(EscapeLiteralText("(\\)"), "\\(\\\\\\)");
    std::string out;
    WriteAnsiText("ñ\xE4\xB8\xAD", out);
    EXPECT_EQ(out, "\xF1?") << "a character without a windows-1252 byte becomes ?";
}

TEST(PdfObjects, PdfDatesFollowTheClockAndReadBack) {
    travesa::test::FixedClock clock(travesa::DateTime{2026, 3, 7, 9, 5, 4});
    EXPECT_EQ(FormatPdfDate(clock), "D:20260307090504");
    EXPECT_EQ(ParsePdfDate("D:20260307090504"), (travesa::DateTime{2026, 3, 7, 9, 5, 4}));
    for (const char* bad : {"D:2026030709050", "D:2026030709050x", "D:20261307090504", "", "D:20260307090504Z"})
        EXPECT_THROW(ParsePdfDate(bad), std::invalid_argument) << bad;
}

TEST(PdfObjects, DictionaryTypeAndRect) {
    TPdfDictionary d;
    EXPECT_EQ(GetDictionaryType(d), "");
    d.AddNameItem("Type", "XObject");
    EXPECT_EQ(GetDictionaryType(d), "XObject");
    TPdfRect r = BuildRect(1, 2, 3, 4);
    EXPECT_EQ(r.Left, 1);
    EXPECT_EQ(r.Bottom, 4);
}
