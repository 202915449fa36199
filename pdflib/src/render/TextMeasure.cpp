#include "render/TextMeasure.h"

#include <mutex>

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

TextMeasure::TextMeasure() = default;

TextMeasure::~TextMeasure() = default;

const std::array<float, 256>& TextMeasure::table(int size) {
    auto it = FTables.find(size);
    if (it != FTables.end()) return *it->second;
    // Entries of a std::map stay where they are, so the pointers handed out
    // outlive later insertions; the lock covers the lookup and the insertion.
    static std::mutex mutex;
    static std::map<int, std::array<float, 256>> tables;
    std::lock_guard lock(mutex);
    auto shared = tables.find(size);
    if (shared == tables.end()) {
        TPdfDoc doc;
        doc.SetVirtualMode();
        TPdfCanvas& canvas = doc.Canvas();
        canvas.SetFont("Arial", static_cast<float>(size));
        std::array<float, 256> widths{};
        for (int code = 0; code < 256; ++code) {
            const char byte = static_cast<char>(code);
            widths[code] = canvas.Attribute().BytesWidth(std::string_view(&byte, 1));
        }
        shared = tables.emplace(size, widths).first;
    }
    FTables.emplace(size, &shared->second);
    return shared->second;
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
        const auto lead = static_cast<unsigned char>(c[0]);
        const unsigned char byte =
            lead < 0x80 ? lead : static_cast<unsigned char>(travesa::Utf8ToWin1252(c, '?')[0]);
        const float cw = widths[byte];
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
