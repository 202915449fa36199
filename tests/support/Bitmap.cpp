/*
 * Reads a BMP file into its header fields and, for uncompressed 24-bit files, a dark/light mask
 * per pixel. It also writes BMP files with a chosen depth, header size and row order. readBitmap
 * stops after the header for any other depth or compression. makeBmp builds the info header,
 * palette and padded pixel rows, then puts in front the 14-byte file header, whose size and offset
 * depend on all the rest.
 */
#include "support/Bitmap.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace travesa::test {

namespace {
// Builds the value little-endian by walking from the most significant byte down: bytes 36 00 00 00
// give 54. The size check in readBitmap covers every offset it is called with, the highest being
// 30 + 4.
uint32_t le(const std::string& b, size_t at, int bytes) {
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b[at + i]);
    return v;
}
}  // namespace

std::optional<Bitmap> readBitmap(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    const std::string b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The 54-byte minimum covers the 14-byte file header and a 40-byte info header.
    if (b.size() < 54 || b[0] != 'B' || b[1] != 'M') return std::nullopt;
    Bitmap bmp;
    bmp.fileSize = le(b, 2, 4);
    bmp.dataOffset = le(b, 10, 4);
    bmp.width = static_cast<int32_t>(le(b, 18, 4));
    bmp.height = static_cast<int32_t>(le(b, 22, 4));
    bmp.bitsPerPixel = static_cast<int>(le(b, 28, 2));
    bmp.compression = le(b, 30, 4);
    // Other depths and compressed files come back with header fields only and an empty dark mask,
    // so isDark cannot be used on them.
    if (bmp.bitsPerPixel != 24 || bmp.compression != 0) return bmp;
    // Negative heights (top-down rows) and zero sizes are refused rather than read.
    if (bmp.width <= 0 || bmp.height <= 0) return std::nullopt;
    // Rows are padded to a multiple of 4 bytes: a width of 5 needs 15 bytes, rounded up to 16.
    const size_t stride = (static_cast<size_t>(bmp.width) * 3 + 3) & ~size_t{3};
    if (b.size() < bmp.dataOffset + stride * bmp.height) return std::nullopt;
    bmp.dark.resize(static_cast<size_t>(bmp.width) * bmp.height);
    for (int y = 0; y < bmp.height; ++y) {
        // Rows are stored bottom-up, so image row y is file row height-1-y. With height 4, the top
        // row y=0 is the last row in the file.
        const size_t row = bmp.dataOffset + stride * (bmp.height - 1 - y);
        for (int x = 0; x < bmp.width; ++x) {
            int sum = 0;
            for (int c = 0; c < 3; ++c) sum += static_cast<unsigned char>(b[row + x * 3 + c]);
            // A pixel is dark when its three bytes sum to less than 384. Mid-grey 128,128,128 sums
            // to exactly 384 and is not dark.
            bmp.dark[static_cast<size_t>(y) * bmp.width + x] = sum < 3 * 128;
        }
    }
    return bmp;
}

static void put16(std::string& s, uint32_t v) {
    s += char(v & 0xFF);
    s += char(v >> 8 & 0xFF);
}
// Writes the low 16 bits first, so the four bytes come out little-endian.
static void put32(std::string& s, uint32_t v) {
    put16(s, v & 0xFFFF);
    put16(s, v >> 16);
}

std::string makeBmp(const BmpShape& b) {
    std::string header;
    // The 12-byte core header has 16-bit width and height and no compression, resolution or
    // palette-count fields.
    if (b.headerSize == 12) {
        put32(header, 12);
        put16(header, b.width);
        put16(header, b.height);
        put16(header, 1);
        put16(header, b.bits);
    } else {
        put32(header, b.headerSize);
        put32(header, uint32_t(b.width));
        // A top-down image stores its height negated, as a 32-bit two's-complement value.
        put32(header, uint32_t(b.topDown ? -b.height : b.height));
        put16(header, 1);
        put16(header, b.bits);
        put32(header, b.compression);
        put32(header, 0);
        // Horizontal and vertical resolution, 2835 pixels per metre each.
        put32(header, 2835);
        put32(header, 2835);
        put32(header, uint32_t(b.palette.size()));
        put32(header, 0);
        // After a 40-byte header, masks follow only with compression 3. Larger headers always get
        // the masks, and whatever room is left is zero-filled up to headerSize.
        if (b.headerSize > 40 || b.compression == 3)
            for (uint32_t m : b.masks) put32(header, m);
        while (header.size() < b.headerSize) header += '\0';
    }
    // Palette entries are written blue, green, red, plus a zero byte except in the 12-byte format,
    // whose entries take three bytes.
    for (uint32_t c : b.palette) {
        header += char(c & 0xFF);
        header += char(c >> 8 & 0xFF);
        header += char(c >> 16 & 0xFF);
        if (b.headerSize != 12) header += '\0';
    }
    // The stride rounds each row's bits up to whole 32-bit words. A width of 3 at 24 bits is 72
    // bits, which takes 3 words or 12 bytes.
    const size_t stride = (size_t(b.width) * b.bits + 31) / 32 * 4;
    std::string data(stride * b.height, '\0');
    for (int y = 0; y < b.height; ++y) {
        const int fileRow = b.topDown ? y : b.height - 1 - y;
        char* row = data.data() + fileRow * stride;
        for (int x = 0; x < b.width; ++x) {
            uint32_t v = b.pixels[size_t(y) * b.width + x];
            if (b.bits < 8) {
                size_t bit = size_t(x) * b.bits;
                // Pixels smaller than a byte are packed from the high bits down. At 4 bits, x=0
                // shifts by 4 into the upper nibble and x=1 by 0 into the lower one.
                row[bit / 8] = char(row[bit / 8] | v << (8 - b.bits - bit % 8));
            } else if (b.bits == 8) {
                row[x] = char(v);
            } else if (b.bits == 24) {
                // 0xRRGGBB is stored blue byte first.
                row[x * 3] = char(v & 0xFF);
                row[x * 3 + 1] = char(v >> 8 & 0xFF);
                row[x * 3 + 2] = char(v >> 16 & 0xFF);
            } else {
                // 16 or 32 bits: as many little-endian bytes as the depth holds.
                std::string px;
                put32(px, v);
                const size_t bytes = size_t(b.bits) / 8;
                std::copy(px.begin(), px.begin() + std::ptrdiff_t(bytes), row + x * bytes);
            }
        }
    }
    std::string file = "BM";
    // File header: the total size, a zero reserved word, then the pixel data offset, which is the
    // 14 file-header bytes plus the info header and palette.
    put32(file, uint32_t(14 + header.size() + data.size()));
    put32(file, 0);
    put32(file, uint32_t(14 + header.size()));
    return file + header + data;
}

}  // namespace travesa::test
