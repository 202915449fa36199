#include "pdflib/PdfFonts.h"

#include <functional>
#include <map>

#include "StandardWidths.h"
#include "core/Encoding.h"

namespace vistrel {

namespace {

// Courier is fixed pitch: every code 32..255 is 600, the unused ones included.
const std::array<uint16_t, 224> kCourierWidths = [] {
    std::array<uint16_t, 224> a{};
    a.fill(600);
    return a;
}();

using FontFactory = std::function<std::unique_ptr<TPdfFont>(TPdfXref&, const std::string&)>;

template <class T>
FontFactory factory() {
    return [](TPdfXref& xref, const std::string& name) { return std::make_unique<T>(xref, name); };
}

const std::map<std::string, FontFactory, std::less<>>& fontRegistry() {
    static const std::map<std::string, FontFactory, std::less<>> registry = {
        {"FixedWidth", factory<TPdfFixedWidth>()},
        {"FixedWidth-Bold", factory<TPdfFixedWidthBold>()},
        {"FixedWidth-Italic", factory<TPdfFixedWidthItalic>()},
        {"FixedWidth-BoldItalic", factory<TPdfFixedWidthBoldItalic>()},
        {"Arial", factory<TPdfArial>()},
        {"Arial-Bold", factory<TPdfArialBold>()},
        {"Arial-Italic", factory<TPdfArialItalic>()},
        {"Arial-BoldItalic", factory<TPdfArialBoldItalic>()},
        {"Times-Roman", factory<TPdfTimesRoman>()},
        {"Times-Bold", factory<TPdfTimesBold>()},
        {"Times-Italic", factory<TPdfTimesItalic>()},
        {"Times-BoldItalic", factory<TPdfTimesBoldItalic>()},
    };
    return registry;
}

}  // namespace

void TPdfFont::AddNameItems(TPdfDictionary& dictionary, const std::vector<TPDF_STR_TBL>& table) {
    for (const auto& item : table) dictionary.AddNameItem(item.Key, item.Value);
}

void TPdfFont::AddNumberItems(TPdfDictionary& dictionary, const std::vector<TPDF_INT_TBL>& table) {
    for (const auto& item : table) dictionary.AddNumberItem(item.Key, item.Value);
}

TPdfType1Font::TPdfType1Font(TPdfXref& xref, std::string name, const char* baseFont,
                             const std::array<uint16_t, 224>& widths)
    : TPdfFont(xref, std::move(name)) {
    auto* dict = xref.Register(std::make_unique<TPdfDictionary>(&xref));
    AddNameItems(*dict, {{"Type", "Font"}, {"Subtype", "Type1"}, {"Encoding", "WinAnsiEncoding"}});
    AddNumberItems(*dict, {{"FirstChar", 32}, {"LastChar", 255}});
    dict->AddNameItem("BaseFont", baseFont);
    // Kept for measuring only: standard fonts are written without widths.
    dict->AddInternalItem("Widths", TPdfArray::CreateNumArray(&xref, std::vector<int32_t>(widths.begin(), widths.end())));
    SetData(dict);
}

void TPdfType1Font::SetData(TPdfDictionary* value) {
    TPdfFont::SetData(value);
    TPdfNumber* missing = value->PdfNumberByName("MissingWidth");
    FArray.fill(static_cast<uint16_t>(missing ? missing->Value() : 0));
    TPdfNumber* first = value->PdfNumberByName("FirstChar");
    TPdfNumber* last = value->PdfNumberByName("LastChar");
    FFirstChar = static_cast<uint8_t>(first ? first->Value() : 0);
    FLastChar = static_cast<uint8_t>(last ? last->Value() : 0);
    if (TPdfArray* widths = value->PdfArrayByName("Widths")) {
        for (int i = 0; i < widths->ItemCount() && FFirstChar + i < 256; ++i)
            if (auto* n = dynamic_cast<TPdfNumber*>(widths->Items(i)))
                FArray[FFirstChar + i] = static_cast<uint16_t>(n->Value());
    }
}

int TPdfType1Font::GetCharWidth(std::string_view text, int pos) const {
    const std::u32string chars = travesa::utf8ToUtf32(text);
    if (pos < 1 || pos > static_cast<int>(chars.size())) return 0;
    const int code = travesa::win1252ByteOf(chars[pos - 1]);
    return FArray[code < 0 ? '?' : code];
}

TPdfFixedWidth::TPdfFixedWidth(TPdfXref& x, std::string n)
    : TPdfType1Font(x, std::move(n), "Courier", kCourierWidths) {}
TPdfFixedWidthBold::TPdfFixedWidthBold(TPdfXref& x, std::string n)
    : TPdfType1Font(x, std::move(n), "Courier-Bold", kCourierWidths) {}
TPdfFixedWidthItalic::TPdfFixedWidthItalic(TPdfXref& x, std::string n)
    : TPdfType1Font(x, std::move(n), "Courier-Oblique", kCourierWidths) {}
TPdfFixedWidthBoldItalic::TPdfFixedWidthBoldItalic(TPdfXref& x, std::string n)
    : TPdfType1Font(x, std::move(n), "Courier-BoldOblique", kCourierWidths) {}
TPdfArial::TPdfArial(TPdfXref& x, std::string n)
    : TPdfType1Font(x, std::move(n), "Helvetica", widths::kHelveticaWidths) {}
TPdfArialBold::TPdfArialBold(TPdfXref& x, std::string n)
    : TPdfType1Font(x, std::move(n), "Helvetica-Bold", widths::kHelveticaBoldWidths) {}
TPdfArialItalic::TPdfArialItalic(TPdfXref& x, std::string n)
    : TPdfType1Font(x, std::move(n), "Helvetica-Oblique", widths::kHelveticaWidths) {}
TPdfArialBoldItalic::TPdfArialBoldItalic(TPdfXref& x, std::string n)
    : TPdfType1Font(x, std::move(n), "Helvetica-BoldOblique", widths::kHelveticaBoldWidths) {}
TPdfTimesRoman::TPdfTimesRoman(TPdfXref& x, std::string n)
    : TPdfType1Font(x, std::move(n), "Times-Roman", widths::kTimesRomanWidths) {}
TPdfTimesBold::TPdfTimesBold(TPdfXref& x, std::string n)
    : TPdfType1Font(x, std::move(n), "Times-Bold", widths::kTimesBoldWidths) {}
TPdfTimesItalic::TPdfTimesItalic(TPdfXref& x, std::string n)
    : TPdfType1Font(x, std::move(n), "Times-Italic", widths::kTimesItalicWidths) {}
TPdfTimesBoldItalic::TPdfTimesBoldItalic(TPdfXref& x, std::string n)
    : TPdfType1Font(x, std::move(n), "Times-BoldItalic", widths::kTimesBoldItalicWidths) {}

std::unique_ptr<TPdfFont> CreateFontByName(TPdfXref& xref, const std::string& name) {
    const auto& registry = fontRegistry();
    auto it = registry.find(name);
    if (it == registry.end()) return nullptr;
    return it->second(xref, name);
}

}  // namespace vistrel
