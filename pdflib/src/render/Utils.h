#pragma once
// Template colours and printed amounts.
#include <string>
#include <string_view>

#include "pdflib/PdfObjects.h"

namespace vistrel {

// "RRGGBB" in hexadecimal to red + green * 256 + blue * 65536. An empty
// colour is black; anything but six hexadecimal digits throws RenderError.
TPdfColor hexToColor(std::string_view hex);

// "$ " + the integer part grouped with "," + the decimals as written:
// "1234.5" gives "$ 1,234.5", ".75" gives "$ 0.75". Throws RenderError when
// the integer part is not a whole number.
std::string formatImporte(std::string_view amount);

}  // namespace vistrel
