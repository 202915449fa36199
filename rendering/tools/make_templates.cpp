// Writes the default page backgrounds file (templates.xml): two 4-bit palette
// bitmaps of 745 x 997 pixels, ordinary and lease invoices, that cover the
// page from (9, 9) with the frames the default invoiceFormat.xml fills. The
// frames are given in page points and turned into the pixels the PDF writer
// scales back (8 by 10.625 inches of a 96 dpi screen across the page).
//
// Usage: make_templates <output file>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "core/Encoding.h"
#include "core/FileIO.h"

namespace {

constexpr int kWidth = 745, kHeight = 997;
enum Colour : uint8_t { White, Line, Band, Dark };
constexpr uint8_t kPalette[4][3] = {{255, 255, 255}, {150, 150, 150}, {228, 228, 228}, {90, 90, 90}};

struct Canvas {
    std::vector<uint8_t> px = std::vector<uint8_t>(size_t(kWidth) * kHeight, White);

    static int x(double pt) { return int(std::lround((pt - 9) * 768.0 / 612.0)); }
    static int y(double pt) { return int(std::lround((pt - 9) * 1020.0 / 792.0)); }

    void set(int px_, int py, Colour c) {
        if (px_ >= 0 && px_ < kWidth && py >= 0 && py < kHeight) px[size_t(py) * kWidth + px_] = c;
    }
    void fill(double x1, double y1, double x2, double y2, Colour c) {
        for (int j = y(y1); j <= y(y2); ++j)
            for (int i = x(x1); i <= x(x2); ++i) set(i, j, c);
    }
    void hline(double x1, double x2, double yy, Colour c = Line) { fill(x1, yy, x2, yy, c); }
    void vline(double xx, double y1, double y2, Colour c = Line) { fill(xx, y1, xx, y2, c); }
    void box(double x1, double y1, double x2, double y2, Colour c = Line) {
        hline(x1, x2, y1, c);
        hline(x1, x2, y2, c);
        vline(x1, y1, y2, c);
        vline(x2, y1, y2, c);
    }

    // A bottom-up 4-bit BMP with a four-colour palette.
    std::string bmp() const {
        const int rowBytes = ((kWidth * 4 + 31) / 32) * 4;
        const uint32_t paletteBytes = 16 * 4, dataOffset = 14 + 40 + paletteBytes;
        const uint32_t fileSize = dataOffset + uint32_t(rowBytes) * kHeight;
        std::string out;
        auto u16 = [&](uint16_t v) { out += char(v & 0xFF), out += char(v >> 8); };
        auto u32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) out += char((v >> (8 * i)) & 0xFF); };
        out += "BM";
        u32(fileSize), u32(0), u32(dataOffset);
        u32(40), u32(kWidth), u32(kHeight), u16(1), u16(4), u32(0), u32(uint32_t(rowBytes) * kHeight);
        u32(3780), u32(3780), u32(16), u32(0);
        for (int i = 0; i < 16; ++i) {
            const uint8_t* c = kPalette[i < 4 ? i : 0];
            out += char(c[2]), out += char(c[1]), out += char(c[0]), out += char(0);
        }
        for (int row = kHeight - 1; row >= 0; --row) {
            std::string line(size_t(rowBytes), '\0');
            for (int i = 0; i < kWidth; ++i) {
                const uint8_t v = px[size_t(row) * kWidth + i];
                line[size_t(i / 2)] = char(line[size_t(i / 2)] | (i % 2 ? v : v << 4));
            }
            out += line;
        }
        return out;
    }
};

// What both pages share: border, stamp data, receiver and the column band.
void common(Canvas& c) {
    c.box(12, 12, 600, 781, Dark);
    c.box(402, 76, 598, 154);
    c.box(15, 110, 398, 172);
    c.fill(15, 180, 597, 192, Band);
    c.hline(418, 597, 580);  // totals
    c.box(418, 580, 597, 684);
    c.box(15, 686, 597, 781);  // bar code and seals
    c.vline(118, 686, 781);
}

std::string ordinary() {
    Canvas c;
    common(c);
    c.box(15, 180, 597, 578);  // concepts and the amount in words
    c.hline(15, 597, 566);
    for (double x : {58.0, 97.0, 147.0, 445.0, 525.0}) c.vline(x, 180, 566);
    return c.bmp();
}

std::string lease() {
    Canvas c;
    common(c);
    c.box(15, 180, 597, 300);  // the leased property
    c.box(15, 470, 597, 560);  // cadena original
    c.hline(15, 597, 566);
    return c.bmp();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_templates <templates.xml>\n");
        return 2;
    }
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<templates>\n";
    xml += "<fondo tipo=\"factura\">" + travesa::Base64Encode(ordinary()) + "</fondo>\n";
    xml += "<fondo tipo=\"arrendamiento\">" + travesa::Base64Encode(lease()) + "</fondo>\n";
    xml += "</templates>\n";
    try {
        travesa::writeFileAtomic(argv[1], xml);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_templates: %s\n", e.what());
        return 1;
    }
    return 0;
}
