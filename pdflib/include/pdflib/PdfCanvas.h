#pragma once
// Drawing calls turned into the content stream of the document's current page,
// and the text state that text is measured with.
//
// Text arrives as UTF-8; each character becomes its windows-1252 byte ("?"
// without one) before it is measured or written, so measuring and output agree.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "pdflib/PdfObjects.h"

namespace vistrel {

class TPdfDoc;
class TPdfFont;

enum class TLineCapStyle { lcButt_End, lcRound_End, lcProjectingSquareEnd };
enum class TLineJoinStyle { ljMiterJoin, ljRoundJoin, ljBevelJoin };
enum class TTextRenderingMode {
    trFill, trStroke, trFillThenStroke, trInvisible,
    trFillClipping, trStrokeClipping, trFillStrokeClipping, trClipping
};

class TPdfCanvasAttribute {
public:
    float WordSpace() const { return FWordSpace; }
    void SetWordSpace(float v);
    float CharSpace() const { return FCharSpace; }
    void SetCharSpace(float v);
    float FontSize() const { return FFontSize; }
    void SetFontSize(float v);
    TPdfFont* Font() const { return FFont; }
    void SetFont(TPdfFont* f) { FFont = f; }
    float Leading() const { return FLeading; }
    void SetLeading(float v);
    int HorizontalScaling() const { return FHorizontalScaling; }
    void SetHorizontalScaling(int v);

    float TextWidth(std::string_view text) const;
    int MeasureText(std::string_view text, float width) const;
    // The same on text already in windows-1252 bytes.
    float BytesWidth(std::string_view bytes) const;
    int MeasureBytes(std::string_view bytes, float width) const;

private:
    float charWidth(std::string_view bytes, size_t i) const;
    float FWordSpace = 0;
    float FCharSpace = 0;
    float FFontSize = 0;
    TPdfFont* FFont = nullptr;
    float FLeading = 0;
    uint16_t FHorizontalScaling = 0;
};

class TPdfCanvas {
public:
    explicit TPdfCanvas(TPdfDoc* doc);

    // ---- operators: one LF-ended line each ----
    void GSave();
    void GRestore();
    void Concat(float a, float b, float c, float d, float e, float f);
    void SetFlat(uint8_t flatness);
    void SetLineCap(TLineCapStyle linecap);
    void SetLineJoin(TLineJoinStyle linejoin);
    void SetLineWidth(float linewidth);
    void SetMiterLimit(uint8_t miterlimit);
    void SetDash(const std::vector<uint8_t>& pattern, uint8_t phase);
    void MoveTo(float x, float y);
    void LineTo(float x, float y);
    void CurveToC(float x1, float y1, float x2, float y2, float x3, float y3);
    void CurveToV(float x2, float y2, float x3, float y3);
    void CurveToY(float x1, float y1, float x3, float y3);
    void Rectangle(float x, float y, float width, float height);
    void Closepath();
    void NewPath();
    void Stroke();
    void ClosePathStroke();
    void Fill();
    void Eofill();
    void FillStroke();
    void ClosepathFillStroke();
    void EofillStroke();
    void ClosepathEofillStroke();
    void Clip();
    void Eoclip();
    void SetCharSpace(float charSpace);
    void SetWordSpace(float wordSpace);
    void SetHorizontalScaling(int hScaling);
    void SetLeading(float leading);
    void SetFontAndSize(std::string_view fontName, float size);
    void SetTextRenderingMode(TTextRenderingMode mode);
    void SetTextRise(int rise);
    void BeginText();
    void EndText();
    void MoveTextPoint(float tx, float ty);
    void SetTextMatrix(int a, int b, int c, int d, int x, int y);
    void MoveToNextLine();
    void ShowText(std::string_view text);
    void ShowTextNextLine(std::string_view text);
    void ExecuteXObject(std::string_view xObject);
    void SetRGBFillColor(TPdfColor value);
    void SetRGBStrokeColor(TPdfColor value);

    // ---- composite operations ----
    void SetPage(TPdfDictionary* page);
    void SetFont(const std::string& name, float size);
    void TextOut(float x, float y, std::string_view text);
    void TextRect(const TPdfRect& rect, std::string_view text, TPdfAlignment alignment, bool clipping);
    void MultilineTextRect(TPdfRect rect, std::string_view text, bool wordWrap);
    void DrawXObject(float x, float y, float width, float height, const std::string& xObjectName);
    void DrawXObjectEx(float x, float y, float width, float height, float clipX, float clipY,
                       float clipWidth, float clipHeight, const std::string& xObjectName);
    void Ellipse(float x, float y, float width, float height);
    float TextWidth(std::string_view text) const { return FAttr.TextWidth(text); }
    int MeasureText(std::string_view text, float width) const { return FAttr.MeasureText(text, width); }

    TPdfStream* Contents() const { return FContents; }
    TPdfDictionary& Page() const;
    bool HasPage() const { return FPage != nullptr; }
    TPdfDoc& Doc() const;
    float PageWidth() const;
    void SetPageWidth(float width);
    float PageHeight() const;
    void SetPageHeight(float height);
    const TPdfCanvasAttribute& Attribute() const { return FAttr; }
    bool IsVirtual() const { return FIsVirtual; }
    void SetVirtual(bool value) { FIsVirtual = value; }
    // Forgets the page and text state (the document was freed).
    void Reset();

private:
    void AppendContent(std::string_view line);
    void showBytes(std::string_view bytes, const char* op);
    std::string useXObject(const std::string& xObjectName, const char* operation);
    float mediaBoxNumber(int index) const;
    void setMediaBoxNumber(int index, float value, const char* error);

    TPdfStream* FContents = nullptr;
    TPdfDictionary* FPage = nullptr;
    TPdfDoc* FPdfDoc;
    TPdfCanvasAttribute FAttr;
    bool FIsVirtual = false;
};

// The next word of `text` from 0-based `index`: up to and including the first
// space, or the LF of a CR LF, or the end; `index` moves past it.
std::string GetNextWord(std::string_view text, size_t& index);
// "r g b" of a colour, each 0..1.
std::string ColorToPdfRgb(TPdfColor value);

}  // namespace vistrel
