#pragma once
// Word-wrapped text blocks of the invoice renderer and the text measure they
// use. The measure is the writer's own Helvetica-Bold width table taken as a
// 96 dpi screen font (pixels = width units x size x 4/3 / 1000), so a layout
// wraps the same way on every machine. Text is UTF-8 and is measured in its
// windows-1252 form (what the PDF shows).
#include <string>
#include <string_view>
#include <vector>

namespace travesa {

// Width in screen pixels of `text` in Helvetica-Bold at `size` points.
int getAnchoTexto(std::string_view text, int size);

// 1-based position of the first blank of the shortest run of blanks that is
// followed by a non-blank (a leading run counts, a trailing one does not;
// runs of 50 blanks or more do not count; the leftmost of equal runs wins);
// 0 when there is none.
int findEspacioMenor(std::string_view line);

// Full justification: every line but the last grows, one blank at a time at
// the shortest gap (in front of the line when it has none), until its width
// comes within 10 pixels of `width`. A line that cannot come that close
// (already too wide, or a blank would jump past the window) is left as it is,
// and so is a block in a font without width or wider than 8192 pixels.
void justifyLineas(std::vector<std::string>& lines, int size, int width);

// A word-wrapping multi-line box: each added text is a paragraph (line ends
// inside it start new ones), broken at blanks into lines that fit the box's
// inner width; a word wider than the box is split, and a box too narrow for
// one character holds one character per line.
class TextBlock {
public:
    // A box `widthPx` screen pixels wide (its border and margins take 8) in
    // Helvetica-Bold at `size` points.
    TextBlock(int widthPx, int size);
    // A block whose lines are at most `maxPoints` wide as the PDF writer's
    // TextWidth measures them at `size`.
    static TextBlock inPoints(int maxPoints, int size);

    void add(std::string_view text);
    const std::vector<std::string>& lines() const { return lines_; }
    std::vector<std::string>& lines() { return lines_; }
    int lineCount() const { return static_cast<int>(lines_.size()); }
    int width() const { return width_; }
    int size() const { return size_; }

    // Lines `text` wraps into, without keeping them.
    int countLines(std::string_view text) const;

private:
    TextBlock() = default;
    void wrap(std::string_view text, std::vector<std::string>* out, int& count) const;
    void wrapParagraph(std::u32string_view paragraph, std::vector<std::string>* out, int& count) const;
    bool fits(long long units) const;

    int width_ = 0;
    int size_ = 0;
    long long limit_ = 0;  // most width units x size a line may take (scaled, see fits)
    bool points_ = false;
    std::vector<std::string> lines_;
};

}  // namespace travesa
