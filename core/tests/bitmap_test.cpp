/*
 * Checks the BMP reader and writer. makeBmp, from the test support, builds file bytes from a
 * BmpShape, and decodeBmp turns them into a Bitmap. colours then flattens that Bitmap into
 * 0xRRGGBB values row by row, so each case compares a single vector. Every supported depth and
 * header variant must decode to the listed colours. Malformed or unsupported input must throw
 * BitmapError with one fixed message, a zero-width picture comes back empty, loadBmp reads through
 * the file layer, and encodeBmp output must read back to the same colours.
 */
#include "core/Bitmap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/FileIO.h"
#include "support/Bitmap.h"
#include "support/TempProgramFolder.h"

using namespace travesa;

namespace {

using test::BmpShape;
using test::makeBmp;

// Walks rows from y = 0, then columns, packing the first three pixel bytes as red, green and blue.
// For example, bytes 0x10, 0x20, 0x30 give 0x102030, so the result lines up with expected lists
// written top row first.
std::vector<uint32_t> colours(const Bitmap& b) {
    std::vector<uint32_t> out;
    for (int y = 0; y < b.height; ++y)
        for (int x = 0; x < b.width; ++x) {
            const uint8_t* p = b.pixel(x, y);
            out.push_back(uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]);
        }
    return out;
}

// One decode scenario: the shape handed to makeBmp and the colours decodeBmp must yield for it.
struct DecodeCase {
    const char* name;
    BmpShape shape;
    std::vector<uint32_t> expected;  // 0xRRGGBB, top row first
};

TEST(Bitmap, DecodesEveryDepth) {
    const std::vector<uint32_t> four = {0x102030, 0xA0B0C0, 0xFF0000};
    // Paletted shapes list palette indices. In the 1-bit case, index 0 is 0x102030 and 1 is
    // 0xA0B0C0, so {0,1,1,1,0,0} maps one to one onto the expected colours. In the bit-field case
    // the red mask 0x000000FF selects the low byte, so stored 0x00332211 reads as red 0x11, green
    // 0x22, blue 0x33.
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
        // The case name is streamed into every check so a failure identifies which depth or header
        // went wrong.
        EXPECT_EQ(colours(b), c.expected) << c.name;
    }
}

// Each bad input is derived from one file that decodes, so it differs from a good file in one
// respect only. ASSERT_NO_THROW stops the test if the base itself is refused.
TEST(Bitmap, RefusesWhatItCannotTake) {
    BmpShape good{4, 4, 24, std::vector<uint32_t>(16, 0x808080)};
    std::string ok = makeBmp(good);
    ASSERT_NO_THROW(decodeBmp(ok));

    std::string notBmp = ok;
    notBmp[0] = 'P';
    // Dropping the last 10 bytes leaves the pixel array shorter than the header promises.
    std::string truncated = ok.substr(0, ok.size() - 10);
    BmpShape sixteen = good;
    // A 16-bit depth must be refused, although 1, 4, 8, 24 and 32 decode above.
    sixteen.bits = 16;
    BmpShape rle = {4, 4, 8, std::vector<uint32_t>(16, 0), {0, 0xFFFFFF}};
    // Compression 1 is refused even though the palette and pixel count are well formed.
    rle.compression = 1;
    std::string oddHeader = ok;
    // Byte 14 starts the info header size field; 20 matches none of the sizes the decode cases use
    // (12, 40, 124).
    oddHeader[14] = 20;
    std::string huge = ok;  // 100000 x 100000 pixels claimed by a tiny file
    // Offset 18 holds width and then height as two 4-byte little-endian fields, overwritten here
    // together.
    huge.replace(18, 8, std::string("\xA0\x86\x01\x00\xA0\x86\x01\x00", 8));
    std::string negativeWidth = ok;
    negativeWidth.replace(18, 4, std::string("\xFC\xFF\xFF\xFF", 4));
    std::string offsetPastEnd = ok;
    // Offset 10 holds the start of the pixel data; the new value lies past the end of this small
    // file.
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
    // Acceptance is a failure. An exception of any other type escapes the catch, and gtest then
    // fails the test as well.
    for (const auto& [name, bytes] : bad) {
        try {
            decodeBmp(bytes);
            ADD_FAILURE() << name << " was accepted";
        } catch (const BitmapError& e) {
            // Every rejection shares this one message, whatever the cause.
            EXPECT_STREQ(e.what(), "Bitmap image is not valid") << name;
        }
    }
}

TEST(Bitmap, NoPixelsGivesAnEmptyPicture) {
    // Width 0 with height 3 gives no pixels, and the result must count as empty just as a default
    // Bitmap does.
    BmpShape zero{0, 3, 24, {}};
    EXPECT_TRUE(decodeBmp(makeBmp(zero)).empty());
    EXPECT_TRUE(Bitmap{}.empty());
}

TEST(Bitmap, LoadsFromAFile) {
    test::TempDir dir;
    writeFileAtomic(dir / "logo.bmp", makeBmp({2, 1, 24, {0x123456, 0x654321}}));
    EXPECT_EQ(colours(loadBmp(dir / "logo.bmp")), (std::vector<uint32_t>{0x123456, 0x654321}));
    // A missing file surfaces as FileError from the file layer, not as BitmapError.
    EXPECT_THROW(loadBmp(dir / "missing.bmp"), FileError);
}

}  // namespace

namespace {

// The 8-bit source is already expanded through its palette when decoded, so the output must be
// 24-bit and uncompressed. The size works out as three pixels of 3 bytes, 9, padded to 12, times
// two rows, plus the 54-byte headers: 78 bytes, matching the file size field.
TEST(Bitmap, EncodesTwentyFourBitsThatReadBackTheSame) {
    // 3 wide: rows padded to 12 bytes; an 8-bit source keeps its colours.
    const Bitmap source = decodeBmp(makeBmp({3, 2, 8, {0, 1, 2, 2, 1, 0}, {0x102030, 0xA0B0C0, 0xFF0000}}));
    const std::string bytes = encodeBmp(source);
    test::TempDir dir;
    writeFileAtomic(dir / "out.bmp", bytes);
    const auto header = test::readBitmap(dir / "out.bmp");
    ASSERT_TRUE(header);
    EXPECT_EQ(header->bitsPerPixel, 24);
    EXPECT_EQ(header->compression, 0u);
    EXPECT_EQ(header->width, 3);
    EXPECT_EQ(header->height, 2);  // bottom-up
    EXPECT_EQ(header->fileSize, bytes.size());
    EXPECT_EQ(bytes.size(), 54u + 12 * 2);
    EXPECT_EQ(colours(decodeBmp(bytes)), colours(source));
    // Even an empty Bitmap must encode to bytes that decode back to an empty picture.
    EXPECT_TRUE(decodeBmp(encodeBmp(Bitmap{})).empty());
}

}  // namespace
