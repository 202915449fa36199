#include "core/Bitmap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/FileIO.h"
#include "support/TempProgramFolder.h"

using namespace travesa;

namespace {

// A Windows bitmap file made to order. Pixels are given top row first: palette
// indexes for 1, 4 and 8 bits, 0xRRGGBB for 24 bits, the raw value for 32.
struct BmpShape {
    int width = 0, height = 0, bits = 24;
    std::vector<uint32_t> pixels;
    std::vector<uint32_t> palette;  // 0xRRGGBB
    bool topDown = false;
    uint32_t headerSize = 40;
    uint32_t compression = 0;
    uint32_t masks[3] = {0, 0, 0};
};

void put16(std::string& s, uint32_t v) {
    s += char(v & 0xFF);
    s += char(v >> 8 & 0xFF);
}
void put32(std::string& s, uint32_t v) {
    put16(s, v & 0xFFFF);
    put16(s, v >> 16);
}

std::string makeBmp(const BmpShape& b) {
    std::string header;
    if (b.headerSize == 12) {
        put32(header, 12);
        put16(header, b.width);
        put16(header, b.height);
        put16(header, 1);
        put16(header, b.bits);
    } else {
        put32(header, b.headerSize);
        put32(header, uint32_t(b.width));
        put32(header, uint32_t(b.topDown ? -b.height : b.height));
        put16(header, 1);
        put16(header, b.bits);
        put32(header, b.compression);
        put32(header, 0);
        put32(header, 2835);
        put32(header, 2835);
        put32(header, uint32_t(b.palette.size()));
        put32(header, 0);
        if (b.headerSize > 40 || b.compression == 3)
            for (uint32_t m : b.masks) put32(header, m);
        while (header.size() < b.headerSize) header += '\0';
    }
    for (uint32_t c : b.palette) {
        header += char(c & 0xFF);
        header += char(c >> 8 & 0xFF);
        header += char(c >> 16 & 0xFF);
        if (b.headerSize != 12) header += '\0';
    }
    const size_t stride = (size_t(b.width) * b.bits + 31) / 32 * 4;
    std::string data(stride * b.height, '\0');
    for (int y = 0; y < b.height; ++y) {
        const int fileRow = b.topDown ? y : b.height - 1 - y;
        char* row = data.data() + fileRow * stride;
        for (int x = 0; x < b.width; ++x) {
            uint32_t v = b.pixels[size_t(y) * b.width + x];
            if (b.bits < 8) {
                size_t bit = size_t(x) * b.bits;
                row[bit / 8] = char(row[bit / 8] | v << (8 - b.bits - bit % 8));
            } else if (b.bits == 8) {
                row[x] = char(v);
            } else if (b.bits == 24) {
                row[x * 3] = char(v & 0xFF);
                row[x * 3 + 1] = char(v >> 8 & 0xFF);
                row[x * 3 + 2] = char(v >> 16 & 0xFF);
            } else {
                std::string px;
                put32(px, v);
                std::copy(px.begin(), px.end(), row + x * 4);
            }
        }
    }
    std::string file = "BM";
    put32(file, uint32_t(14 + header.size() + data.size()));
    put32(file, 0);
    put32(file, uint32_t(14 + header.size()));
    return file + header + data;
}

std::vector<uint32_t> colours(const Bitmap& b) {
    std::vector<uint32_t> out;
    for (int y = 0; y < b.height; ++y)
        for (int x = 0; x < b.width; ++x) {
            const uint8_t* p = b.pixel(x, y);
            out.push_back(uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]);
        }
    return out;
}

struct DecodeCase {
    const char* name;
    BmpShape shape;
    std::vector<uint32_t> expected;  // 0xRRGGBB, top row first
};

TEST(Bitmap, DecodesEveryDepth) {
    const std::vector<uint32_t> four = {0x102030, 0xA0B0C0, 0xFF0000};
    const DecodeCase cases[] = {
        {"1 bit", {3, 2, 1, {0, 1, 1, 1, 0, 0}, {0x102030, 0xA0B0C0}},
         {0x102030, 0xA0B0C0, 0xA0B0C0, 0xA0B0C0, 0x102030, 0x102030}},
        {"1 bit, 9 wide (a second byte in the row)",
         {9, 1, 1, {1, 0, 0, 0, 0, 0, 0, 0, 1}, {0x000000, 0xFFFFFF}},
         {0xFFFFFF, 0, 0, 0, 0, 0, 0, 0, 0xFFFFFF}},
        {"4 bit", {3, 2, 4, {2, 1, 0, 0, 2, 1}, four},
         {0xFF0000, 0xA0B0C0, 0x102030, 0x102030, 0xFF0000, 0xA0B0C0}},
        {"8 bit, index past the palette is black", {5, 1, 8, {0, 1, 2, 200, 1}, four},
         {0x102030, 0xA0B0C0, 0xFF0000, 0x000000, 0xA0B0C0}},
        {"24 bit with row padding", {3, 2, 24, {0x010203, 0x040506, 0x070809, 0xFF0000, 0x00FF00, 0x0000FF}},
         {0x010203, 0x040506, 0x070809, 0xFF0000, 0x00FF00, 0x0000FF}},
        {"24 bit top-down",
         {2, 2, 24, {0x112233, 0x445566, 0x778899, 0xAABBCC}, {}, true},
         {0x112233, 0x445566, 0x778899, 0xAABBCC}},
        {"32 bit, alpha ignored", {2, 2, 32, {0xFF112233, 0x00445566, 0x80778899, 0x12AABBCC}},
         {0x112233, 0x445566, 0x778899, 0xAABBCC}},
        {"32 bit bit fields, red in the low byte",
         {2, 1, 32, {0x00332211, 0x00CCBBAA}, {}, false, 40, 3, {0x000000FF, 0x0000FF00, 0x00FF0000}},
         {0x112233, 0xAABBCC}},
        {"core header, 3-byte palette", {2, 2, 8, {1, 0, 2, 1}, four, false, 12},
         {0xA0B0C0, 0x102030, 0xFF0000, 0xA0B0C0}},
        {"V5 header", {2, 1, 24, {0x123456, 0x654321}, {}, false, 124},
         {0x123456, 0x654321}},
    };
    for (const auto& c : cases) {
        Bitmap b = decodeBmp(makeBmp(c.shape));
        EXPECT_EQ(b.width, c.shape.width) << c.name;
        EXPECT_EQ(b.height, c.shape.height) << c.name;
        EXPECT_EQ(colours(b), c.expected) << c.name;
    }
}

TEST(Bitmap, RefusesWhatItCannotTake) {
    BmpShape good{4, 4, 24, std::vector<uint32_t>(16, 0x808080)};
    std::string ok = makeBmp(good);
    ASSERT_NO_THROW(decodeBmp(ok));

    std::string notBmp = ok;
    notBmp[0] = 'P';
    std::string truncated = ok.substr(0, ok.size() - 10);
    BmpShape sixteen = good;
    sixteen.bits = 16;
    BmpShape rle = {4, 4, 8, std::vector<uint32_t>(16, 0), {0, 0xFFFFFF}};
    rle.compression = 1;
    std::string oddHeader = ok;
    oddHeader[14] = 20;
    std::string huge = ok;  // 100000 x 100000 pixels claimed by a tiny file
    huge.replace(18, 8, std::string("\xA0\x86\x01\x00\xA0\x86\x01\x00", 8));
    std::string negativeWidth = ok;
    negativeWidth.replace(18, 4, std::string("\xFC\xFF\xFF\xFF", 4));
    std::string offsetPastEnd = ok;
    offsetPastEnd.replace(10, 4, std::string("\x00\x10\x00\x00", 4));

    const std::pair<const char*, std::string> bad[] = {
        {"not a bitmap", notBmp},
        {"truncated pixels", truncated},
        {"16 bits", makeBmp(sixteen)},
        {"run-length compressed", makeBmp(rle)},
        {"unknown header size", oddHeader},
        {"huge dimensions", huge},
        {"negative width", negativeWidth},
        {"pixels past the end", offsetPastEnd},
        {"empty", std::string()},
        {"header only", ok.substr(0, 20)},
    };
    for (const auto& [name, bytes] : bad) {
        try {
            decodeBmp(bytes);
            ADD_FAILURE() << name << " was accepted";
        } catch (const BitmapError& e) {
            EXPECT_STREQ(e.what(), "Bitmap image is not valid") << name;
        }
    }
}

TEST(Bitmap, NoPixelsGivesAnEmptyPicture) {
    BmpShape zero{0, 3, 24, {}};
    EXPECT_TRUE(decodeBmp(makeBmp(zero)).empty());
    EXPECT_TRUE(Bitmap{}.empty());
}

TEST(Bitmap, LoadsFromAFile) {
    test::TempDir dir;
    writeFileAtomic(dir / "logo.bmp", makeBmp({2, 1, 24, {0x123456, 0x654321}}));
    EXPECT_EQ(colours(loadBmp(dir / "logo.bmp")), (std::vector<uint32_t>{0x123456, 0x654321}));
    EXPECT_THROW(loadBmp(dir / "missing.bmp"), FileError);
}

}  // namespace
