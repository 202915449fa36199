#include "rendering/PrintPDF.h"

#include <zlib.h>

#include <array>
#include <charconv>
#include <cstdio>
#include <stdexcept>

#include "core/Constants.h"
#include "core/Encoding.h"
#include "core/FileIO.h"
#include "core/Format.h"

#ifndef TRAVESA_PDF_PRODUCER
#define TRAVESA_PDF_PRODUCER "Travesa"
#endif

namespace travesa {

namespace {

// The product name: default Author and Creator of every document.
constexpr const char* kProductName = NombreProducto;

constexpr std::array<const char*, 14> kFontNames = {
    "Helvetica",   "Helvetica-Bold",   "Helvetica-Oblique",   "Helvetica-BoldOblique",
    "Courier",     "Courier-Bold",     "Courier-Oblique",     "Courier-BoldOblique",
    "Times-Roman", "Times-Bold",       "Times-Italic",        "Times-BoldItalic",
    "Symbol",      "ZapfDingbats"};

// Helvetica-Bold under WinAnsiEncoding; control codes as a space-like 278, the
// codes WinAnsi leaves unused as the bullet (350).
constexpr std::array<uint16_t, 256> kWidths = {
    278, 278, 278, 278, 278, 278, 278, 278, 278, 278, 278, 278, 278, 278, 278, 278,   // 0-15
    278, 278, 278, 278, 278, 278, 278, 278, 278, 278, 278, 278, 278, 278, 278, 278,   // 16-31
    278, 333, 474, 556, 556, 889, 722, 238, 333, 333, 389, 584, 278, 333, 278, 278,   // 32-47
    556, 556, 556, 556, 556, 556, 556, 556, 556, 556, 333, 333, 584, 584, 584, 611,   // 48-63
    975, 722, 722, 722, 722, 667, 611, 778, 722, 278, 556, 722, 611, 833, 722, 778,   // 64-79
    667, 778, 722, 667, 611, 722, 667, 944, 667, 667, 611, 333, 278, 333, 584, 556,   // 80-95
    333, 556, 611, 556, 611, 556, 333, 611, 611, 278, 278, 556, 278, 889, 611, 611,   // 96-111
    611, 611, 389, 556, 333, 611, 556, 778, 556, 556, 500, 389, 280, 389, 584, 350,   // 112-127
    556, 350, 278, 556, 500, 1000, 556, 556, 333, 1000, 667, 333, 1000, 350, 611, 350,  // 128-143
    350, 278, 278, 500, 500, 350, 556, 1000, 333, 1000, 556, 333, 944, 350, 500, 667,  // 144-159
    278, 333, 556, 556, 556, 556, 280, 556, 333, 737, 370, 556, 584, 333, 737, 333,   // 160-175
    400, 584, 333, 333, 333, 611, 556, 278, 333, 333, 365, 556, 834, 834, 834, 611,   // 176-191
    722, 722, 722, 722, 722, 722, 1000, 722, 667, 667, 667, 667, 278, 278, 278, 278,  // 192-207
    722, 722, 778, 778, 778, 778, 778, 584, 778, 722, 722, 722, 722, 667, 667, 611,   // 208-223
    556, 556, 556, 556, 556, 556, 889, 556, 556, 556, 556, 556, 278, 278, 278, 278,   // 224-239
    611, 611, 611, 611, 611, 611, 611, 584, 611, 611, 611, 611, 611, 556, 611, 556,   // 240-255
};

const char* const kEol = "\r\n";

void writeLine(std::string& buffer, std::string_view text) {
    buffer += text;
    buffer += kEol;
}

std::string num(int64_t v) { return std::to_string(v); }

// A colour component as the fraction of 255 with three decimals ("0.502").
// Every text sets its colour, so the 256 byte values are formatted once.
void appendComponent(std::string& out, int value) {
    static const std::array<std::string, 256> kComponents = [] {
        std::array<std::string, 256> all;
        for (int v = 0; v < 256; ++v) all[v] = formatFloat("0.000", v / 255.0);
        return all;
    }();
    if (value >= 0 && value < 256) out += kComponents[value];
    else out += formatFloat("0.000", value / 255.0);
}

std::string rgb(int r, int g, int b) {
    std::string out;
    out.reserve(24);
    appendComponent(out, r);
    out += ' ';
    appendComponent(out, g);
    out += ' ';
    appendComponent(out, b);
    return out;
}

// Single-byte text for a string operand: windows-1252, with "\", "(" and ")"
// escaped so the text can never close the operand early.
std::string escape(std::string_view bytes) {
    std::string out;
    for (char c : bytes) {
        if (c == '\\' || c == '(' || c == ')') out += '\\';
        out += c;
    }
    return out;
}

std::string pdfString(std::string_view utf8) { return escape(Utf8ToWin1252(utf8)); }

// Document-information strings are read as PDFDocEncoding, which agrees with
// windows-1252 except in 0x80-0x9F; those characters move to their
// PDFDocEncoding bytes so a title with "€" or "–" reads back as written.
std::string infoString(std::string_view utf8) {
    static constexpr unsigned char kDocBytes[32] = {
        0xA0, '?',  0x91, 0x86, 0x8C, 0x83, 0x81, 0x82, 0x1A, 0x8B, 0x97, 0x88, 0x96, '?',  0x99, '?',
        '?',  0x8F, 0x90, 0x8D, 0x8E, 0x80, 0x85, 0x84, 0x1F, 0x92, 0x9D, 0x89, 0x9C, '?',  0x9E, 0x98};
    std::string bytes = Utf8ToWin1252(utf8);
    for (char& c : bytes) {
        unsigned char b = static_cast<unsigned char>(c);
        if (b >= 0x80 && b <= 0x9F) c = static_cast<char>(kDocBytes[b - 0x80]);
    }
    return escape(bytes);
}

// Level 6 for what is compressed once per document: level 9 takes about three
// times as long for a few per cent less. A picture deflated once and drawn on
// many documents (TPDFPicture) takes level 9: its page background comes out
// a third smaller (7 KB against 11 KB) in every PDF for one extra pass.
std::string deflate(std::string_view data, int level = Z_DEFAULT_COMPRESSION) {
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    std::string out(size, '\0');
    int rc = compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                       reinterpret_cast<const Bytef*>(data.data()),
                       static_cast<uLong>(data.size()), level);
    if (rc != Z_OK) throw std::runtime_error("zlib: compression failed");
    out.resize(size);
    return out;
}

// A whole number as text, like StrToInt: optional blanks and sign, decimal digits.
bool parseInt(std::string_view text, int& value) {
    size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    if (i < text.size() && text[i] == '+') ++i;
    const char* first = text.data() + i;
    const char* last = text.data() + text.size();
    if (first == last) return false;
    auto [end, ec] = std::from_chars(first, last, value);
    return ec == std::errc() && end == last;
}

// The picture's pixels, row after row; BitmapError when it holds fewer.
std::string_view pixelsOf(const Bitmap& picture) {
    const std::string_view pixels(reinterpret_cast<const char*>(picture.rgb.data()),
                                  size_t(picture.width) * size_t(picture.height) * 3);
    if (picture.rgb.size() < pixels.size()) throw BitmapError("Bitmap image is not valid");
    return pixels;
}

}  // namespace

TPDFPicture::TPDFPicture(Bitmap picture) : bitmap(std::move(picture)) {
    if (!bitmap.empty()) deflated = deflate(pixelsOf(bitmap), Z_BEST_COMPRESSION);
}

TPrintPDF::TPrintPDF(const Clock& clock)
    : Author(kProductName), Creator(kProductName), Producer(TRAVESA_PDF_PRODUCER), clock_(clock) {}

TPrintPDF::~TPrintPDF() = default;

int TPrintPDF::charWidth(uint8_t code) { return kWidths[code]; }

void TPrintPDF::requireOpen(const char* operation) const {
    if (!open_) throw std::logic_error(std::string("TPrintPDF::") + operation + ": no document begun");
}

std::string TPrintPDF::flipY(int y) const { return num(int64_t(PageHeight) - y); }

std::string TPrintPDF::fontSelect() const {
    if (Font.Index >= kFontNames.size()) throw std::out_of_range("TPDFFont: Index must be 0 to 13");
    return "/F" + num(Font.Index + 1) + " " + num(Font.Size) + " Tf";
}

void TPrintPDF::writeObject(std::string& object) {
    document_ += object;
    offsets_.push_back(offsets_.back() + object.size());
    object.clear();
}

void TPrintPDF::BeginDoc() {
    pageNumber_ = 1;
    objectCount_ = 0;
    document_.clear();
    object_.clear();
    content_.clear();
    images_.clear();
    offsets_.clear();

    writeLine(document_, "%PDF-1.4");
    offsets_.push_back(document_.size());

    DateTime now = clock_.localNow();
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%04d%02d%02d%02d%02d%02d", now.year, now.month, now.day,
                  now.hour, now.minute, now.second);
    std::string info;
    writeLine(info, num(nextObject()) + " 0 obj");
    writeLine(info, "<<");
    writeLine(info, "/Producer (" + infoString(Producer) + ")");
    writeLine(info, "/Author (" + infoString(Author) + ")");
    writeLine(info, std::string("/CreationDate (D:") + stamp + ")");
    writeLine(info, "/Creator (" + infoString(Creator) + ")");
    writeLine(info, "/Keywords (" + infoString(Keywords) + ")");
    writeLine(info, "/Subject (" + infoString(Subject) + ")");
    writeLine(info, "/Title (" + infoString(TITLE) + ")");
    writeLine(info, "/ModDate ()");
    writeLine(info, ">>");
    writeLine(info, "endobj");
    writeObject(info);

    open_ = true;
    openContentStream();
}

void TPrintPDF::openContentStream() {
    int n = nextObject();
    streamCompressed_ = Compress;
    object_.clear();
    writeLine(object_, num(n) + " 0 obj");
    writeLine(object_, "<< /Length " + num(n + 1) + " 0 R");
    if (streamCompressed_) writeLine(object_, "/Filter [/FlateDecode]");
    writeLine(object_, " >>");
    streamHeaderSize_ = object_.size();
    writeLine(object_, "stream");
    content_.clear();
}

void TPrintPDF::closeContentStream() {
    object_ += streamCompressed_ ? deflate(content_) : content_;
    content_.clear();
    writeLine(object_, "endstream");
    writeLine(object_, "endobj");
    // The bytes between the line end after "stream" and "endstream".
    const size_t length = object_.size() - streamHeaderSize_ - 27;
    writeObject(object_);

    std::string lengthObject;
    writeLine(lengthObject, num(nextObject()) + " 0 obj");
    writeLine(lengthObject, num(static_cast<int64_t>(length)));
    writeLine(lengthObject, "endobj");
    writeObject(lengthObject);
}

void TPrintPDF::NewPage() {
    requireOpen("NewPage");
    ++pageNumber_;
    closeContentStream();
    openContentStream();
}

void TPrintPDF::EndDoc() {
    requireOpen("EndDoc");
    open_ = false;
    closeContentStream();
    const int pages = pageNumber_;
    const int imageCount = static_cast<int>(images_.size());

    std::string obj;
    const int outline = nextObject();
    writeLine(obj, num(outline) + " 0 obj");
    writeLine(obj, "<< /Type /Outlines");
    writeLine(obj, "/Count 0");
    writeLine(obj, ">>");
    writeLine(obj, "endobj");
    writeObject(obj);

    std::array<int, 14> fontObjects{};
    for (size_t j = 0; j < kFontNames.size(); ++j) {
        fontObjects[j] = nextObject();
        writeLine(obj, num(fontObjects[j]) + " 0 obj");
        writeLine(obj, "<< /Type /Font");
        writeLine(obj, "/Subtype /Type1");
        writeLine(obj, "/Name /F" + num(j + 1));
        writeLine(obj, std::string("/BaseFont /") + kFontNames[j]);
        writeLine(obj, "/Encoding /WinAnsiEncoding");
        writeLine(obj, ">>");
        writeLine(obj, "endobj");
        writeObject(obj);
    }

    const int pageTree = nextObject();
    writeLine(obj, num(pageTree) + " 0 obj");
    writeLine(obj, "<< /Type /Pages");
    writeLine(obj, "/Kids [");
    for (int i = 0; i < pages; ++i) writeLine(obj, num(pageTree + 2 + imageCount + i) + " 0 R");
    writeLine(obj, "]");
    writeLine(obj, "/Count " + num(pages));
    writeLine(obj, ">>");
    writeLine(obj, "endobj");
    writeObject(obj);

    const int resources = nextObject();
    writeLine(obj, num(resources) + " 0 obj");
    writeLine(obj, "<< /ProcSet [ /PDF /Text /ImageC]");
    writeLine(obj, "/XObject << ");
    for (int i = 1; i <= imageCount; ++i)
        writeLine(obj, "/Im" + num(i) + " " + num(resources + i) + " 0 R");
    writeLine(obj, ">>");
    writeLine(obj, "/Font << ");
    for (size_t j = 0; j < kFontNames.size(); ++j)
        writeLine(obj, "/F" + num(j + 1) + " " + num(fontObjects[j]) + " 0 R ");
    writeLine(obj, ">>");
    writeLine(obj, ">>");
    writeLine(obj, "endobj");
    writeObject(obj);

    for (std::string& image : images_) {
        writeLine(obj, num(nextObject()) + " 0 obj");
        obj += image;
        obj += kEol;
        writeLine(obj, "endstream");
        writeLine(obj, "endobj");
        writeObject(obj);
        std::string().swap(image);
    }

    for (int i = 1; i <= pages; ++i) {
        writeLine(obj, num(nextObject()) + " 0 obj");
        writeLine(obj, "<< /Type /Page");
        writeLine(obj, "/Parent " + num(pageTree) + " 0 R");
        writeLine(obj, "/MediaBox [ 0 0 " + num(PageWidth) + " " + num(PageHeight) + "]");
        writeLine(obj, "/Contents " + num(2 * i) + " 0 R");
        writeLine(obj, "/Resources " + num(resources) + " 0 R");
        writeLine(obj, ">>");
        writeLine(obj, "endobj");
        writeObject(obj);
    }

    const int catalog = nextObject();
    writeLine(obj, num(catalog) + " 0 obj");
    writeLine(obj, "<< /Type /Catalog");
    writeLine(obj, "/Pages " + num(pageTree) + " 0 R");
    writeLine(obj, "/Outlines " + num(outline) + " 0 R");
    writeLine(obj, ">>");
    writeLine(obj, "endobj");
    writeObject(obj);

    const int size = objectCount_ + 1;
    writeLine(document_, "xref");
    writeLine(document_, "0 " + num(size));
    writeLine(document_, "0000000000 65535 f");
    for (int k = 1; k < size; ++k) {
        char entry[32];
        std::snprintf(entry, sizeof entry, "%010llu 00000 n",
                      static_cast<unsigned long long>(offsets_[k - 1]));
        writeLine(document_, entry);
    }
    writeLine(document_, "trailer");
    writeLine(document_, "<< /Size " + num(size));
    writeLine(document_, "/Root " + num(catalog) + " 0 R");
    writeLine(document_, "/Info 1 0 R");
    writeLine(document_, ">>");
    writeLine(document_, "startxref");
    writeLine(document_, num(static_cast<int64_t>(offsets_.back())));
    writeLine(document_, "%%EOF");

    std::string document;
    document.swap(document_);
    images_.clear();
    offsets_.clear();
    writeFileAtomic(FileName, document);
}

void TPrintPDF::TextOut(int X, int Y, std::string_view Text, uint8_t R, uint8_t G, uint8_t B) {
    requireOpen("TextOut");
    textLines(X, Y, Text, rgb(R, G, B));
}

void TPrintPDF::textLines(int x, int y, std::string_view text, const std::string& colour) {
    writeLine(content_, "q " + colour + " rg BT");
    writeLine(content_, fontSelect());
    writeLine(content_, num(x) + " " + flipY(y) + " Td");
    writeLine(content_, "(" + pdfString(text) + ") Tj");
    writeLine(content_, "ET Q");
}

void TPrintPDF::TextOutAligned(int X, int Y, std::string_view Text, std::string_view Align,
                               std::string_view Color) {
    requireOpen("TextOutAligned");
    // "R,G,B"; anything else (fewer or more fields, a field not a number) is black.
    static const std::string kBlack = "0.000 0.000 0.000";
    std::string_view fields[3];
    size_t count = 0;
    for (size_t start = 0;;) {
        if (count == 3) {
            count = 4;
            break;
        }
        const size_t comma = Color.find(',', start);
        fields[count++] = Color.substr(start, comma == std::string_view::npos ? comma : comma - start);
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    int c[3];
    const bool coloured = count == 3 && parseInt(fields[0], c[0]) && parseInt(fields[1], c[1]) &&
                          parseInt(fields[2], c[2]);
    const std::string parsed = coloured ? rgb(c[0], c[1], c[2]) : std::string();
    const std::string& colour = coloured ? parsed : kBlack;

    int x = 0;
    if (Align == "C")
        x = (X - TextWidth(Text)) / 2;
    else if (Align == "L")
        x = X;
    else if (Align == "R")
        x = X - TextWidth(Text);
    textLines(x, Y, Text, colour);
}

void TPrintPDF::MemoOut(int X, int Y, const std::vector<std::string>& Lines, int Leading) {
    requireOpen("MemoOut");
    writeLine(content_, "BT");
    writeLine(content_, fontSelect());
    writeLine(content_, num(X) + " " + flipY(Y) + " Td");
    for (const std::string& line : Lines) {
        writeLine(content_, " (" + pdfString(line) + ") Tj ");
        writeLine(content_, "0 -" + num(Leading) + " TD ");
    }
    writeLine(content_, "ET");
}

void TPrintPDF::DrawLine(int X1, int Y1, int X2, int Y2) {
    requireOpen("DrawLine");
    writeLine(content_, num(X1) + " " + flipY(Y1) + " m");
    writeLine(content_, num(X2) + " " + flipY(Y2) + " l");
    writeLine(content_, num(LineWidth) + " w");
    writeLine(content_, "S");
}

void TPrintPDF::DrawRectangle(int X, int Y, int Width, int Height, uint8_t R, uint8_t G,
                              uint8_t B) {
    requireOpen("DrawRectangle");
    const std::string colour = rgb(R, G, B);
    writeLine(content_, num(X) + " " + flipY(Y) + " " + num(Width) + " " + num(-int64_t(Height)) +
                            " re");
    writeLine(content_, num(LineWidth) + " w");
    writeLine(content_, colour + " RG");
    writeLine(content_, colour + " rg");
    writeLine(content_, "B ");
    writeLine(content_, "0.000 0.000 0.000 RG");
    writeLine(content_, "0.000 0.000 0.000 rg");
}

void TPrintPDF::DrawPicture(int X, int Y, const Bitmap& Picture) {
    requireOpen("DrawPicture");
    placePicture(X, Y, Picture, nullptr);
}

void TPrintPDF::DrawPicture(int X, int Y, const TPDFPicture& Picture) {
    requireOpen("DrawPicture");
    placePicture(X, Y, Picture.bitmap, &Picture.deflated);
}

void TPrintPDF::placePicture(int X, int Y, const Bitmap& Picture, const std::string* deflated) {
    if (Picture.empty()) return;
    // A fixed 96 dpi screen: the page width stands for 8 inches (768 pixels)
    // and the page height for 10.625 inches (1020 pixels).
    const int64_t w = int64_t(Picture.width) * PageWidth / 768;
    const int64_t h = int64_t(Picture.height) * PageHeight / 1020;
    const int n = static_cast<int>(images_.size()) + 1;
    const std::string_view pixels = pixelsOf(Picture);

    writeLine(content_, "q");
    writeLine(content_, num(w) + " 0 0 " + num(h) + " " + num(X) + " " +
                            num(int64_t(PageHeight) - Y - h) + " cm");
    writeLine(content_, "/Im" + num(n) + " Do");
    writeLine(content_, "Q");

    std::string made;
    if (Compress && !deflated) made = deflate(pixels);
    const std::string_view data = !Compress ? pixels : deflated ? std::string_view(*deflated) : made;

    std::string image;
    writeLine(image, "<< /Type /XObject");
    writeLine(image, "/Subtype /Image");
    writeLine(image, "/Width " + num(Picture.width));
    writeLine(image, "/Height " + num(Picture.height));
    writeLine(image, "/ColorSpace /DeviceRGB");
    writeLine(image, "/BitsPerComponent 8");
    writeLine(image, "/Length " + num(static_cast<int64_t>(data.size())));
    writeLine(image, "/Name /Im" + num(n));
    if (Compress) writeLine(image, "/Filter [/FlateDecode]");
    writeLine(image, ">>");
    writeLine(image, "stream");
    image += data;
    images_.push_back(std::move(image));
}

int TPrintPDF::TextWidth(std::string_view Text) const {
    int64_t sum = 0;
    for (char c : Utf8ToWin1252(Text)) sum += kWidths[static_cast<unsigned char>(c)];
    return static_cast<int>(sum * Font.Size / 1000);
}

}  // namespace travesa
