#pragma once
// Text widths in the PDF writer's "Arial" metrics, and the
// character-by-character wrapping the template and the page printing use.
// The width of each byte at a size is measured once per process, on a
// scratch document that is never written, and shared by every rendering.
#include <array>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace vistrel {

class TextMeasure {
public:
    TextMeasure();
    ~TextMeasure();
    TextMeasure(const TextMeasure&) = delete;
    TextMeasure& operator=(const TextMeasure&) = delete;

    // The canvas's TextWidth of the UTF-8 text at `size` points.
    float width(std::string_view text, int size);

    enum class Breaks { Pipe, None };
    // Splits the text into lines narrower than `width`: a character that
    // would reach the width starts the next line. With Breaks::Pipe a "|" ends
    // the line (and is dropped) and an empty last line is left out; with
    // Breaks::None the last line is always kept, even when empty.
    std::vector<std::string> wrap(std::string_view text, int size, int width, Breaks breaks);

private:
    const std::array<float, 256>& table(int size);
    // This measure's sizes, pointing into the process-wide tables.
    std::map<int, const std::array<float, 256>*> FTables;
};

// Length in bytes of the UTF-8 character starting at text[i] (1 for a broken one).
size_t utf8CharLength(std::string_view text, size_t i);

}  // namespace vistrel
