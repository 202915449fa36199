#pragma once
// The main program's PDF writer: builds a PDF 1.4 file page by page from
// drawing calls (text, memo lines, lines, rectangles, bitmaps) in the 14
// standard Type 1 fonts, and writes it in one piece at EndDoc. The invoice
// renderer and the report forms draw through it.
//
// Callers work in whole points from the page's top-left corner (y downwards).
// Text is UTF-8; it goes into the file as windows-1252 under WinAnsiEncoding,
// so characters without a windows-1252 byte print as "?".
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/Clock.h"
#include "core/Bitmap.h"

namespace travesa {

// Font of the next text operation: Index 0..13 picks the standard font
// (resource "/F" + Index + 1), Size is in points.
class TPDFFont {
public:
    uint8_t Index = 4;
    int Size = 12;
};

// A picture drawn on many documents (a page background), its pixels deflated
// once when it is made: drawing it copies the stream instead of compressing
// the same 2 MB again for every document.
struct TPDFPicture {
    explicit TPDFPicture(Bitmap picture);
    Bitmap bitmap;
    std::string deflated;  // the Flate stream of bitmap's pixels
};

class TPrintPDF {
public:
    // The creation date comes from `clock`.
    explicit TPrintPDF(const Clock& clock = defaultClock());
    ~TPrintPDF();
    TPrintPDF(const TPrintPDF&) = delete;
    TPrintPDF& operator=(const TPrintPDF&) = delete;

    // Settable properties.
    std::string FileName;  // the file EndDoc writes (an existing one is replaced)
    std::string TITLE;
    int PageWidth = 612;
    int PageHeight = 792;
    int LineWidth = 1;
    std::string Author;
    std::string Creator;
    std::string Keywords = "CFD";
    std::string Subject = "Comprobante Fiscal Digital V2.0";
    std::string Producer;
    TPDFFont Font;
    bool Compress = true;

    // Pages begun: 1 after BeginDoc, one more per NewPage.
    int PageNumber() const { return pageNumber_; }

    void BeginDoc();
    void NewPage();
    // Writes FileName through a temporary file and a rename: a failure
    // (FileError) leaves no half-written file and any earlier file unchanged.
    void EndDoc();

    void TextOut(int X, int Y, std::string_view Text, uint8_t R, uint8_t G, uint8_t B);
    // Align "L" starts at X, "R" ends at X, "C" centres between 0 and X, and
    // anything else starts at 0. Color is "red,green,blue"; other texts give black.
    void TextOutAligned(int X, int Y, std::string_view Text, std::string_view Align,
                        std::string_view Color);
    // The lines as they stand (already wrapped), Leading points apart.
    void MemoOut(int X, int Y, const std::vector<std::string>& Lines, int Leading);
    void DrawLine(int X1, int Y1, int X2, int Y2);
    // Filled and outlined in the colour, top-left corner at (X, Y).
    void DrawRectangle(int X, int Y, int Width, int Height, uint8_t R, uint8_t G, uint8_t B);
    // Top-left corner at (X, Y), sized as on a 96 dpi screen where the page
    // spans 8 by 10.625 inches. A picture with no pixels draws nothing.
    void DrawPicture(int X, int Y, const Bitmap& Picture);
    void DrawImage(int X, int Y, const Bitmap& Image) { DrawPicture(X, Y, Image); }
    // The same for a picture deflated beforehand.
    void DrawPicture(int X, int Y, const TPDFPicture& Picture);

    // Width in points of the text at the font's Size, measured with the
    // Helvetica-Bold widths whatever the font (the renderer's font).
    int TextWidth(std::string_view Text) const;

    // Helvetica-Bold advance of a windows-1252 code, in thousandths of the size.
    static int charWidth(uint8_t code);

private:
    void requireOpen(const char* operation) const;
    void openContentStream();
    void closeContentStream();
    void writeObject(std::string& object);
    int nextObject() { return ++objectCount_; }
    std::string fontSelect() const;
    void textLines(int x, int y, std::string_view text, const std::string& colour);
    std::string flipY(int y) const;
    void placePicture(int x, int y, const Bitmap& picture, const std::string* deflated);

    const Clock& clock_;
    bool open_ = false;
    int pageNumber_ = 0;
    int objectCount_ = 0;
    std::string document_;
    std::vector<uint64_t> offsets_;   // offsets_[k]: where object k+1 starts
    std::string object_;              // the open content-stream object
    std::string content_;             // the current page's operators
    size_t streamHeaderSize_ = 0;     // object_ size before its "stream" line
    bool streamCompressed_ = false;   // the open stream's filter
    std::vector<std::string> images_; // staged image objects, without their object line
};

}  // namespace travesa
