#include "render/TextMeasure.h"

#include "core/Encoding.h"
#include "pdflib/PdfCanvas.h"
#include "pdflib/PdfDoc.h"

namespace vistrel {

size_t utf8CharLength(std::string_view text, size_t i) {
    const auto lead = static_cast<unsigned char>(text[i]);
    size_t n = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 1;
    if (i + n > text.size()) return 1;
    for (size_t k = 1; k < n; ++k)
        if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return 1;
    return n;
}

TextMeasure::TextMeasure() : FDoc(std::make_unique<TPdfDoc>()) { FDoc->SetVirtualMode(); }

TextMeasure::~TextMeasure() = default;

const std::array<float, 256>& TextMeasure::table(int size) {
    auto it = FTables.find(size);
    if (it != FTables.end()) return it->second;
    TPdfCanvas& canvas = FDoc->Canvas();
    canvas.SetFont("Arial", static_cast<float>(size));
    std::array<float, 256> widths{};
    for (int code = 0; code < 256; ++code)
        widths[code] = canvas.Attribute().BytesWidth(std::string(1, static_cast<char>(code)));
    return FTables.emplace(size, widths).first->second;
}

float TextMeasure::width(std::string_view text, int size) {
    const auto& widths = table(size);
    float total = 0;
    for (unsigned char c : travesa::Utf8ToWin1252(text, '?')) total += widths[c];
    return total;
}

std::vector<std::string> TextMeasure::wrap(std::string_view text, int size, int width, Breaks breaks) {
    const auto& widths = table(size);
    std::vector<std::string> lines;
    std::string line;
    float lineWidth = 0;
    for (size_t i = 0; i < text.size();) {
        const size_t n = utf8CharLength(text, i);
        const std::string_view c = text.substr(i, n);
        i += n;
        if (breaks == Breaks::Pipe && c == "|") {
            lines.push_back(std::move(line));
            line.clear();
            lineWidth = 0;
            continue;
        }
        // The same sum, in the same order, as the canvas measures the line.
        const float cw = widths[static_cast<unsigned char>(travesa::Utf8ToWin1252(c, '?')[0])];
        if (lineWidth + cw < static_cast<float>(width)) {
            line += c;
            lineWidth += cw;
        } else {
            lines.push_back(std::move(line));
            line.assign(c);
            lineWidth = cw;
        }
    }
    if (breaks == Breaks::None || !line.empty()) lines.push_back(std::move(line));
    return lines;
}

}  // namespace vistrel
