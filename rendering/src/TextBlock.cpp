#include "rendering/TextBlock.h"

#include "core/Encoding.h"
#include "rendering/PrintPDF.h"

namespace travesa {

namespace {

// Width units of one character: its windows-1252 byte, or "?" when it has none.
int unitsOf(char32_t c) {
    int b = c < 0x80 ? static_cast<int>(c) : win1252ByteOf(c);
    return TPrintPDF::charWidth(static_cast<uint8_t>(b < 0 ? '?' : b));
}

long long unitsOf(std::string_view utf8) {
    long long sum = 0;
    for (char32_t c : utf8ToUtf32(utf8)) sum += unitsOf(c);
    return sum;
}

constexpr int kMaxJustifyWidth = 8192;  // pixels

int pixels(long long units, int size) { return static_cast<int>(units * size * 4 / 3000); }

}  // namespace

int getAnchoTexto(std::string_view text, int size) { return pixels(unitsOf(text), size); }

int findEspacioMenor(std::string_view line) {
    int best = 0;
    size_t bestLen = 0;
    for (size_t i = 0; i < line.size();) {
        if (line[i] != ' ') {
            ++i;
            continue;
        }
        size_t j = i;
        while (j < line.size() && line[j] == ' ') ++j;
        const size_t len = j - i;
        if (j < line.size() && len < 50 && (best == 0 || len < bestLen)) {
            best = static_cast<int>(i) + 1;
            bestLen = len;
        }
        i = j;
    }
    return best;
}

void justifyLineas(std::vector<std::string>& lines, int size, int width) {
    const int blank = getAnchoTexto(" ", size);
    // A blank that takes no width cannot widen a line, and no box is wider
    // than a few pages: neither may keep the loop below going for ever.
    if (lines.size() < 2 || blank <= 0 || width > kMaxJustifyWidth) return;
    for (size_t k = 0; k + 1 < lines.size(); ++k) {
        std::string& line = lines[k];
        int w = getAnchoTexto(line, size);
        // Only a line that is short and can land inside the window grows.
        while (w < width - 10 && w + blank <= width + 10) {
            const int at = findEspacioMenor(line);
            line.insert(at == 0 ? 0 : static_cast<size_t>(at - 1), 1, ' ');
            w = getAnchoTexto(line, size);
        }
    }
}

TextBlock::TextBlock(int widthPx, int size) : width_(widthPx), size_(size) {
    // A line fits when its pixel width, truncated, is at most the inner width.
    limit_ = static_cast<long long>(widthPx) - 8;
}

TextBlock TextBlock::inPoints(int maxPoints, int size) {
    TextBlock b;
    b.width_ = maxPoints;
    b.size_ = size;
    b.limit_ = maxPoints;
    b.points_ = true;
    return b;
}

bool TextBlock::fits(long long units) const {
    const long long measured = points_ ? units * size_ / 1000 : units * size_ * 4 / 3000;
    return measured <= limit_;
}

void TextBlock::wrapParagraph(std::u32string_view p, std::vector<std::string>* out, int& count) const {
    auto emit = [&](size_t from, size_t to) {
        ++count;
        if (out) out->push_back(utf32ToUtf8(p.substr(from, to - from)));
    };
    if (p.empty()) {
        emit(0, 0);
        return;
    }
    size_t start = 0;
    while (start < p.size()) {
        // The longest prefix from `start` that fits (at least one character).
        long long units = 0;
        size_t end = start;
        while (end < p.size()) {
            long long next = units + unitsOf(p[end]);
            // Trailing blanks never push a line over: they stay at its end.
            if (p[end] != U' ' && !fits(next) && end > start) break;
            units = next;
            ++end;
        }
        if (end == p.size()) {
            size_t last = end;
            while (last > start + 1 && p[last - 1] == U' ') --last;
            emit(start, last);
            break;
        }
        // Break at the last blank inside the fitting part, else split the word.
        size_t cut = end;
        if (p[end] != U' ') {
            size_t b = end;
            while (b > start && p[b - 1] != U' ') --b;
            size_t lineEnd = b;
            while (lineEnd > start && p[lineEnd - 1] == U' ') --lineEnd;
            if (lineEnd > start) cut = b;  // a blank after some text: break there
        }
        size_t lineEnd = cut;
        while (lineEnd > start && p[lineEnd - 1] == U' ') --lineEnd;
        if (lineEnd == start) lineEnd = cut;
        emit(start, lineEnd);
        start = cut;
        while (start < p.size() && p[start] == U' ') ++start;
    }
}

void TextBlock::wrap(std::string_view text, std::vector<std::string>* out, int& count) const {
    const std::u32string all = utf8ToUtf32(text);
    size_t from = 0;
    for (size_t i = 0; i <= all.size(); ++i) {
        if (i < all.size() && all[i] != U'\r' && all[i] != U'\n') continue;
        wrapParagraph(std::u32string_view(all).substr(from, i - from), out, count);
        if (i < all.size() && all[i] == U'\r' && i + 1 < all.size() && all[i + 1] == U'\n') ++i;
        from = i + 1;
    }
}

void TextBlock::add(std::string_view text) {
    int count = 0;
    wrap(text, &lines_, count);
}

int TextBlock::countLines(std::string_view text) const {
    int count = 0;
    wrap(text, nullptr, count);
    return count;
}

}  // namespace travesa
