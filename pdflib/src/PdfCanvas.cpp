#include "pdflib/PdfCanvas.h"

#include <cmath>

#include "core/Encoding.h"
#include "core/StringCopyWarnings.h"
#include "pdflib/PdfDoc.h"
#include "pdflib/PdfFonts.h"

namespace vistrel {

namespace {

std::string num(float v) { return FormatCoordinate(v); }

std::string join(std::initializer_list<float> values) {
    std::string out;
    for (float v : values) {
        out += num(v);
        out += ' ';
    }
    return out;
}

// Banker's rounding, as the layout code's text alignment expects.
float roundHalfEven(float v) {
    const double r = std::round(static_cast<double>(v));
    if (std::fabs(static_cast<double>(v) - std::trunc(static_cast<double>(v))) == 0.5)
        return static_cast<float>(2.0 * std::round(v / 2.0));
    return static_cast<float>(r);
}

std::string toBytes(std::string_view text) { return travesa::Utf8ToWin1252(text, '?'); }

}  // namespace

// ---- text state ----

void TPdfCanvasAttribute::SetWordSpace(float v) {
    if (v < 0) throw EPdfInvalidValue("SetWordSpace --invalid word space");
    if (v != FWordSpace) FWordSpace = v;
}

void TPdfCanvasAttribute::SetCharSpace(float v) {
    if (v < -30 || v > 300) throw EPdfInvalidValue("SetCharSpace --invalid char space");
    if (v != FCharSpace) FCharSpace = v;
}

void TPdfCanvasAttribute::SetFontSize(float v) {
    if (v < 0 || v > 300) throw EPdfInvalidValue("SetFontSize --invalid font size");
    if (v != FFontSize) FFontSize = v;
}

void TPdfCanvasAttribute::SetLeading(float v) {
    if (v < 0 || v > 300) throw EPdfInvalidValue("SetLeading --invalid leading");
    if (v != FLeading) FLeading = v;
}

void TPdfCanvasAttribute::SetHorizontalScaling(int v) {
    if (v < 10 || v > 300) throw EPdfInvalidValue("SetHorizontalScaling --invalid horizontal scaling");
    if (v != FHorizontalScaling) FHorizontalScaling = static_cast<uint16_t>(v);
}

float TPdfCanvasAttribute::charWidth(std::string_view bytes, size_t i) const {
    const auto code = static_cast<unsigned char>(bytes[i]);
    float cw = FFont ? static_cast<float>(FFont->ByteWidth(code)) * FFontSize / 1000 : 0.0f;
    if (FHorizontalScaling != 100) cw = cw * FHorizontalScaling / 100;
    cw = cw > 0 ? cw + FCharSpace : 0.0f;
    if (code == ' ' && FWordSpace > 0 && i + 1 != bytes.size()) cw += FWordSpace;
    return cw;
}

float TPdfCanvasAttribute::BytesWidth(std::string_view bytes) const {
    float total = 0;
    for (size_t i = 0; i < bytes.size(); ++i) total += charWidth(bytes, i);
    return total - FCharSpace;
}

int TPdfCanvasAttribute::MeasureBytes(std::string_view bytes, float width) const {
    float total = 0;
    for (size_t i = 0; i < bytes.size(); ++i) {
        total += charWidth(bytes, i);
        if (total > width) return static_cast<int>(i);
    }
    return static_cast<int>(bytes.size());
}

float TPdfCanvasAttribute::TextWidth(std::string_view text) const { return BytesWidth(toBytes(text)); }

int TPdfCanvasAttribute::MeasureText(std::string_view text, float width) const {
    return MeasureBytes(toBytes(text), width);
}

// ---- canvas ----

TPdfCanvas::TPdfCanvas(TPdfDoc* doc) : FPdfDoc(doc) {}

void TPdfCanvas::Reset() {
    FContents = nullptr;
    FPage = nullptr;
    FAttr = TPdfCanvasAttribute();
    FIsVirtual = false;
}

void TPdfCanvas::AppendContent(std::string_view line) {
    if (!FIsVirtual && FContents) FContents->Stream().append(line);
}

TPdfDictionary& TPdfCanvas::Page() const {
    if (!FPage) throw EPdfInvalidOperation("GetPage --the Page is nil");
    return *FPage;
}

TPdfDoc& TPdfCanvas::Doc() const {
    if (!FPdfDoc) throw EPdfInvalidOperation("ERROR: GetDoc documant is nil.");
    return *FPdfDoc;
}

void TPdfCanvas::GSave() { AppendContent("q\n"); }
void TPdfCanvas::GRestore() { AppendContent("Q\n"); }

void TPdfCanvas::Concat(float a, float b, float c, float d, float e, float f) {
    AppendContent(join({a, b, c, d, e, f}) + "cm\n");
}

void TPdfCanvas::SetFlat(uint8_t flatness) { AppendContent(std::to_string(flatness) + " i\n"); }
void TPdfCanvas::SetLineCap(TLineCapStyle linecap) {
    AppendContent(std::to_string(static_cast<int>(linecap)) + " J\n");
}
void TPdfCanvas::SetLineJoin(TLineJoinStyle linejoin) {
    AppendContent(std::to_string(static_cast<int>(linejoin)) + " j\n");
}
void TPdfCanvas::SetLineWidth(float linewidth) { AppendContent(num(linewidth) + " w\n"); }
void TPdfCanvas::SetMiterLimit(uint8_t miterlimit) { AppendContent(std::to_string(miterlimit) + " M\n"); }

void TPdfCanvas::SetDash(const std::vector<uint8_t>& pattern, uint8_t phase) {
    std::string line = "[";
    // A leading 0 means a solid line.
    if (!pattern.empty() && pattern.front() != 0)
        for (uint8_t v : pattern) line += std::to_string(v) + ' ';
    line += "] " + std::to_string(phase) + " d\n";
    AppendContent(line);
}

void TPdfCanvas::MoveTo(float x, float y) { AppendContent(join({x, y}) + "m\n"); }
void TPdfCanvas::LineTo(float x, float y) { AppendContent(join({x, y}) + "l\n"); }
void TPdfCanvas::CurveToC(float x1, float y1, float x2, float y2, float x3, float y3) {
    AppendContent(join({x1, y1, x2, y2, x3, y3}) + "c\n");
}
void TPdfCanvas::CurveToV(float x2, float y2, float x3, float y3) { AppendContent(join({x2, y2, x3, y3}) + "v\n"); }
void TPdfCanvas::CurveToY(float x1, float y1, float x3, float y3) { AppendContent(join({x1, y1, x3, y3}) + "y\n"); }
void TPdfCanvas::Rectangle(float x, float y, float width, float height) {
    AppendContent(join({x, y, width, height}) + "re\n");
}
void TPdfCanvas::Closepath() { AppendContent("h\n"); }
void TPdfCanvas::NewPath() { AppendContent("n\n"); }
void TPdfCanvas::Stroke() { AppendContent("S\n"); }
void TPdfCanvas::ClosePathStroke() { AppendContent("s\n"); }
void TPdfCanvas::Fill() { AppendContent("f\n"); }
void TPdfCanvas::Eofill() { AppendContent("f*\n"); }
void TPdfCanvas::FillStroke() { AppendContent("B\n"); }
void TPdfCanvas::ClosepathFillStroke() { AppendContent("b\n"); }
void TPdfCanvas::EofillStroke() { AppendContent("B*\n"); }
void TPdfCanvas::ClosepathEofillStroke() { AppendContent("b*\n"); }
void TPdfCanvas::Clip() { AppendContent("W\n"); }
void TPdfCanvas::Eoclip() { AppendContent("W*\n"); }

void TPdfCanvas::SetCharSpace(float charSpace) {
    if (charSpace == FAttr.CharSpace()) return;
    FAttr.SetCharSpace(charSpace);
    AppendContent(num(charSpace) + " Tc\n");
}

void TPdfCanvas::SetWordSpace(float wordSpace) {
    if (wordSpace == FAttr.WordSpace()) return;
    FAttr.SetWordSpace(wordSpace);
    AppendContent(num(wordSpace) + " Tw\n");
}

void TPdfCanvas::SetHorizontalScaling(int hScaling) {
    if (hScaling == FAttr.HorizontalScaling()) return;
    FAttr.SetHorizontalScaling(hScaling);
    AppendContent(std::to_string(hScaling) + " Tz\n");
}

void TPdfCanvas::SetLeading(float leading) {
    if (leading == FAttr.Leading()) return;
    FAttr.SetLeading(leading);
    AppendContent(num(leading) + " TL\n");
}

void TPdfCanvas::SetFontAndSize(std::string_view fontName, float size) {
    AppendContent(std::string(fontName) + ' ' + num(size) + " Tf\n");
}

void TPdfCanvas::SetTextRenderingMode(TTextRenderingMode mode) {
    AppendContent(std::to_string(static_cast<int>(mode)) + " Tr\n");
}
void TPdfCanvas::SetTextRise(int rise) { AppendContent(std::to_string(rise) + " Ts\n"); }
void TPdfCanvas::BeginText() { AppendContent("BT\n"); }
void TPdfCanvas::EndText() { AppendContent("ET\n"); }
void TPdfCanvas::MoveTextPoint(float tx, float ty) { AppendContent(join({tx, ty}) + "Td\n"); }

void TPdfCanvas::SetTextMatrix(int a, int b, int c, int d, int x, int y) {
    std::string line;
    for (int v : {a, b, c, d, x, y}) line += std::to_string(v) + ' ';
    AppendContent(line + "Tm\n");
}

void TPdfCanvas::MoveToNextLine() { AppendContent("T*\n"); }

// Page text is always a literal string of windows-1252 bytes: the fonts are
// WinAnsi single-byte fonts, and a character without a byte is written "?".
void TPdfCanvas::showBytes(std::string_view bytes, const char* op) {
    std::string line = "(";
    line += EscapeLiteralText(bytes);
    line += ") ";
    line += op;
    line += '\n';
    AppendContent(line);
}

void TPdfCanvas::ShowText(std::string_view text) { showBytes(toBytes(text), "Tj"); }
void TPdfCanvas::ShowTextNextLine(std::string_view text) { showBytes(toBytes(text), "'"); }

void TPdfCanvas::ExecuteXObject(std::string_view xObject) {
    TRAVESA_STRING_COPY_WARNINGS_OFF
    AppendContent("/" + EscapeNameChars(xObject) + " Do\n");
    TRAVESA_STRING_COPY_WARNINGS_ON
}

std::string ColorToPdfRgb(TPdfColor value) {
    if (value < 0) value = 0;
    const float r = static_cast<float>(value & 0xFF) / 255;
    const float g = static_cast<float>((value >> 8) & 0xFF) / 255;
    const float b = static_cast<float>((value >> 16) & 0xFF) / 255;
    return num(r) + ' ' + num(g) + ' ' + num(b);
}

void TPdfCanvas::SetRGBFillColor(TPdfColor value) { AppendContent(ColorToPdfRgb(value) + " rg\n"); }
void TPdfCanvas::SetRGBStrokeColor(TPdfColor value) { AppendContent(ColorToPdfRgb(value) + " RG\n"); }

// ---- pages and text state ----

void TPdfCanvas::SetPage(TPdfDictionary* page) {
    if (FPage) {
        if (FAttr.Font()) FPage->AddInternalItem("_Font", std::make_unique<TPdfName>(FAttr.Font()->Name()));
        FPage->AddInternalItem("_Font_Size", std::make_unique<TPdfReal>(FAttr.FontSize()));
        FPage->AddInternalItem("_Word_Space", std::make_unique<TPdfReal>(FAttr.WordSpace()));
        FPage->AddInternalItem("_Char_Space", std::make_unique<TPdfReal>(FAttr.CharSpace()));
        FPage->AddInternalItem("_HScalling", std::make_unique<TPdfNumber>(FAttr.HorizontalScaling()));
        FPage->AddInternalItem("_Leading", std::make_unique<TPdfReal>(FAttr.Leading()));
    }
    FPage = page;
    FContents = page ? dynamic_cast<TPdfStream*>(page->ValueByName("Contents")) : nullptr;
    if (!page) return;

    if (TPdfName* font = page->PdfNameByName("_Font")) {
        FAttr.SetFont(Doc().GetFont(font->Value()));
        auto real = [&](const char* key) {
            TPdfReal* r = page->PdfRealByName(key);
            return r ? static_cast<float>(r->Value()) : 0.0f;
        };
        FAttr.SetFontSize(real("_Font_Size"));
        FAttr.SetWordSpace(real("_Word_Space"));
        FAttr.SetCharSpace(real("_Char_Space"));
        TPdfNumber* scaling = page->PdfNumberByName("_HScalling");
        FAttr.SetHorizontalScaling(scaling ? scaling->Value() : 100);
        FAttr.SetLeading(real("_Leading"));
    } else {
        FAttr.SetFont(nullptr);
        SetFont("Arial", 10);
        FAttr.SetCharSpace(0);
        FAttr.SetWordSpace(0);
        FAttr.SetHorizontalScaling(100);
        FAttr.SetLeading(0);
    }
}

void TPdfCanvas::SetFont(const std::string& name, float size) {
    TPdfFont* font = Doc().GetFont(name);
    if (font == FAttr.Font() && size == FAttr.FontSize()) return;
    TPdfDictionary& page = Page();
    const std::string resourceName = font->Data()->PdfNameByName("Name")->Value();
    TPdfDictionary* fonts = GetResourceDictionary(page, "Font");
    if (fonts && !fonts->ValueByName(resourceName)) fonts->AddItem(resourceName, *font->Data());
    if (FContents) SetFontAndSize("/" + resourceName, size);
    FAttr.SetFont(font);
    FAttr.SetFontSize(size);
}

void TPdfCanvas::TextOut(float x, float y, std::string_view text) {
    BeginText();
    MoveTextPoint(x, y);
    ShowText(text);
    EndText();
}

void TPdfCanvas::TextRect(const TPdfRect& rect, std::string_view text, TPdfAlignment alignment, bool clipping) {
    const std::string bytes = toBytes(text);
    const float w = FAttr.BytesWidth(bytes);
    float offset = 0;
    if (alignment == TPdfAlignment::paRightJustify)
        offset = (rect.Right - rect.Left) - roundHalfEven(w);
    else if (alignment == TPdfAlignment::paCenter)
        offset = roundHalfEven((rect.Right - rect.Left - w) / 2);
    if (clipping) {
        GSave();
        MoveTo(rect.Left, rect.Top);
        LineTo(rect.Left, rect.Bottom);
        LineTo(rect.Right, rect.Bottom);
        LineTo(rect.Right, rect.Top);
        Closepath();
        Clip();
        NewPath();
    }
    BeginText();
    MoveTextPoint(rect.Left + offset, rect.Top - 0.85f * FAttr.FontSize());
    showBytes(bytes, "Tj");
    EndText();
    if (clipping) GRestore();
}

std::string GetNextWord(std::string_view text, size_t& index) {
    if (index >= text.size()) return {};
    size_t end = index;
    while (end < text.size()) {
        const char c = text[end];
        ++end;
        if (c == ' ') break;
        if (c == '\n' && end >= 2 && end - 2 >= index && text[end - 2] == '\r') break;
    }
    std::string word(text.substr(index, end - index));
    index = end;
    return word;
}

void TPdfCanvas::MultilineTextRect(TPdfRect rect, std::string_view text, bool wordWrap) {
    const std::string bytes = toBytes(text);
    auto spaceAfter = [&](const std::string& w) { return !w.empty() && w.back() == ' ' ? FAttr.WordSpace() : 0.0f; };
    auto showFitting = [&](const std::string& line) {
        const int n = FAttr.MeasureBytes(line, rect.Right - rect.Left);
        showBytes(std::string_view(line).substr(0, static_cast<size_t>(n)), "Tj");
    };

    const float y = rect.Top - 0.85f * FAttr.FontSize();
    BeginText();
    MoveTextPoint(rect.Left, y);
    size_t index = 0;
    std::string line = GetNextWord(bytes, index);
    float x = rect.Left + FAttr.BytesWidth(line) + spaceAfter(line);
    while (index < bytes.size()) {
        bool breakDue = false;
        if (line.size() >= 2 && line.compare(line.size() - 2, 2, "\r\n") == 0) {
            line.resize(line.size() - 2);
            breakDue = true;
        }
        const std::string word = GetNextWord(bytes, index);
        const float ww = FAttr.BytesWidth(word);
        if ((wordWrap && x + ww > rect.Right) || breakDue) {
            if (!line.empty()) showFitting(line);
            line.clear();
            MoveToNextLine();
            rect.Top -= FAttr.Leading();
            if (rect.Bottom + FAttr.FontSize() > rect.Top) break;  // full: the word in hand is dropped
            x = rect.Left;
        }
        x += ww + spaceAfter(word);
        line += word;
    }
    if (!line.empty()) showFitting(line);
    EndText();
}

// The image's resource name, added to the page's XObject resources.
std::string TPdfCanvas::useXObject(const std::string& xObjectName, const char* operation) {
    TPdfXObject* image = Doc().GetXObject(xObjectName);
    if (!image) throw EPdfInvalidValue(std::string(operation) + " --XObject not found: " + xObjectName);
    const std::string name = image->Attributes().PdfNameByName("Name")->Value();
    TPdfDictionary* xObjects = GetResourceDictionary(Page(), "XObject");
    if (xObjects && !xObjects->ValueByName(name)) xObjects->AddItem(name, *image);
    return name;
}

void TPdfCanvas::DrawXObject(float x, float y, float width, float height, const std::string& xObjectName) {
    const std::string name = useXObject(xObjectName, "DrawXObject");
    GSave();
    Concat(width, 0, 0, height, x, y);
    ExecuteXObject(name);
    GRestore();
}

void TPdfCanvas::DrawXObjectEx(float x, float y, float width, float height, float clipX, float clipY,
                               float clipWidth, float clipHeight, const std::string& xObjectName) {
    const std::string name = useXObject(xObjectName, "DrawXObjectEx");
    GSave();
    Rectangle(clipX, clipY, clipWidth, clipHeight);
    Clip();
    NewPath();
    Concat(width, 0, 0, height, x, y);
    ExecuteXObject(name);
    GRestore();
}

void TPdfCanvas::Ellipse(float x, float y, float width, float height) {
    const float k = 11.0f / 20.0f;
    const float rx = width / 2, ry = height / 2;
    const float cx = x + rx, cy = y + ry;
    MoveTo(x, cy);
    CurveToC(x, cy - k * ry, cx - k * rx, y, cx, y);
    CurveToC(cx + k * rx, y, x + width, cy - k * ry, x + width, cy);
    CurveToC(x + width, cy + k * ry, cx + k * rx, y + height, cx, y + height);
    CurveToC(cx - k * rx, y + height, x, cy + k * ry, x, cy);
}

// ---- page size ----

float TPdfCanvas::mediaBoxNumber(int index) const {
    TPdfArray* box = Page().PdfArrayByName("MediaBox");
    if (box && box->ItemCount() > index) {
        TPdfObject* v = box->Items(index);
        if (auto* n = dynamic_cast<TPdfNumber*>(v)) return static_cast<float>(n->Value());
        if (auto* r = dynamic_cast<TPdfReal*>(v)) return static_cast<float>(r->Value());
    }
    return static_cast<float>(index == 2 ? Doc().DefaultPageWidth() : Doc().DefaultPageHeight());
}

void TPdfCanvas::setMediaBoxNumber(int index, float value, const char* error) {
    TPdfArray* box = Page().PdfArrayByName("MediaBox");
    auto* n = box && box->ItemCount() > index ? dynamic_cast<TPdfNumber*>(box->Items(index)) : nullptr;
    if (!n) throw EPdfInvalidOperation(error);
    n->SetValue(static_cast<int32_t>(std::lround(value)));
}

float TPdfCanvas::PageWidth() const { return mediaBoxNumber(2); }
float TPdfCanvas::PageHeight() const { return mediaBoxNumber(3); }
void TPdfCanvas::SetPageWidth(float width) { setMediaBoxNumber(2, width, "Can not chenge width of this page.."); }
void TPdfCanvas::SetPageHeight(float height) {
    setMediaBoxNumber(3, height, "Can not chenge height of this page..");
}

}  // namespace vistrel
