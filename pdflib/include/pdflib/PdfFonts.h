#pragma once
// The standard Type 1 fonts (never embedded) that Vistrel's documents use,
// found by registry name, with the width tables text is measured with.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "pdflib/PdfDoc.h"

namespace vistrel {

struct TPDF_STR_TBL {
    const char* Key;
    const char* Value;
};
struct TPDF_INT_TBL {
    const char* Key;
    int32_t Value;
};

class TPdfFont : public TPdfDictionaryWrapper {
public:
    TPdfFont(TPdfXref& xref, std::string name) : FName(std::move(name)) {}
    const std::string& Name() const { return FName; }
    // Width, in thousandths of the size, of the character at 1-based
    // position `pos` of the UTF-8 text; 0 in the base class.
    virtual int GetCharWidth(std::string_view text, int pos) const { return 0; }
    // Width of a windows-1252 byte as written to page content.
    virtual int ByteWidth(unsigned char code) const { return 0; }

protected:
    static void AddNameItems(TPdfDictionary& dictionary, const std::vector<TPDF_STR_TBL>& table);
    static void AddNumberItems(TPdfDictionary& dictionary, const std::vector<TPDF_INT_TBL>& table);

private:
    std::string FName;
};

class TPdfType1Font : public TPdfFont {
public:
    // Registers the font dictionary in `xref` at once.
    TPdfType1Font(TPdfXref& xref, std::string name, const char* baseFont,
                  const std::array<uint16_t, 224>& widths);
    void SetData(TPdfDictionary* value) override;
    // The character is taken as its windows-1252 byte ("?" without one).
    int GetCharWidth(std::string_view text, int pos) const override;
    int ByteWidth(unsigned char code) const override { return FArray[code]; }
    int FirstChar() const { return FFirstChar; }
    int LastChar() const { return FLastChar; }

private:
    uint8_t FFirstChar = 0;
    uint8_t FLastChar = 0;
    std::array<uint16_t, 256> FArray{};
};

#define VISTREL_TYPE1_FONT(cls) \
    class cls final : public TPdfType1Font { \
    public: \
        cls(TPdfXref& xref, std::string name); \
    };
VISTREL_TYPE1_FONT(TPdfFixedWidth)
VISTREL_TYPE1_FONT(TPdfFixedWidthBold)
VISTREL_TYPE1_FONT(TPdfFixedWidthItalic)
VISTREL_TYPE1_FONT(TPdfFixedWidthBoldItalic)
VISTREL_TYPE1_FONT(TPdfArial)
VISTREL_TYPE1_FONT(TPdfArialBold)
VISTREL_TYPE1_FONT(TPdfArialItalic)
VISTREL_TYPE1_FONT(TPdfArialBoldItalic)
VISTREL_TYPE1_FONT(TPdfTimesRoman)
VISTREL_TYPE1_FONT(TPdfTimesBold)
VISTREL_TYPE1_FONT(TPdfTimesItalic)
VISTREL_TYPE1_FONT(TPdfTimesBoldItalic)
#undef VISTREL_TYPE1_FONT

// The font registered under `name` (exact), made in `xref`; null when the
// name is not one of the twelve.
std::unique_ptr<TPdfFont> CreateFontByName(TPdfXref& xref, const std::string& name);

}  // namespace vistrel
