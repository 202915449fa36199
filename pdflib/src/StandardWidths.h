#pragma once
// Widths of the standard fonts for WinAnsiEncoding codes 32..255, in
// thousandths of the font size (generated; see pdflib/tools/gen_widths.py).
#include <array>
#include <cstdint>

namespace vistrel::widths {

extern const std::array<uint16_t, 224> kHelveticaWidths;
extern const std::array<uint16_t, 224> kHelveticaBoldWidths;
extern const std::array<uint16_t, 224> kTimesRomanWidths;
extern const std::array<uint16_t, 224> kTimesBoldWidths;
extern const std::array<uint16_t, 224> kTimesItalicWidths;
extern const std::array<uint16_t, 224> kTimesBoldItalicWidths;

}  // namespace vistrel::widths
