// The QR Code bitmap writer: every bitmap is read back with zbarimg.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "qrcodelib.h"
#include "support/Bitmap.h"
#include "support/RunProgram.h"
#include "support/TempProgramFolder.h"

namespace fs = std::filesystem;
using travesa::test::Bitmap;
using travesa::test::decodeQrImage;
using travesa::test::readBitmap;
using travesa::test::TempDir;

namespace {

// Invoice-style query text with an ampersand entity, a byte above 0x7F and a long id;
// decodeQrImage must return it byte for byte.
const std::string kInvoiceText =
    "?re=A&amp;B010101AB1&rr=A\xD1O840101AB3&tt=0001234567.891000"
    "&id=6F8B2C1A-3D4E-4F50-8A9B-0C1D2E3F4A5B";

// Builds 43 bytes (0x80, 0x83 … 0xFE), none of them ASCII, so the zbarimg round trip checks that
// high bytes come back unchanged.
std::string highBytes() {
    std::string s;
    for (int c = 0x80; c <= 0xFF; c += 3) s += static_cast<char>(c);
    return s;
}

// Where the symbol lies in the bitmap and the side of one module, taken from
// the 7-module finder pattern in its top-left corner.
struct Placement {
    int left = -1, top = -1, right = -1, bottom = -1;  // dark bounding box, inclusive
    int module = 0;
};

// Scans rows top to bottom: the first dark row fixes top and each later dark row moves bottom,
// while left and right keep the smallest and largest dark x. The dark run along the top row from
// left crosses the finder's 7-module edge, so a 21-pixel run gives module 3. A bitmap with no dark
// pixel comes back with module 0, which the caller's ASSERT rejects.
Placement place(const Bitmap& bmp) {
    Placement p;
    for (int y = 0; y < bmp.height; ++y)
        for (int x = 0; x < bmp.width; ++x)
            if (bmp.isDark(x, y)) {
                if (p.left < 0 || x < p.left) p.left = x;
                if (p.top < 0) p.top = y;
                p.right = std::max(p.right, x);
                p.bottom = y;
            }
    if (p.left < 0) return p;
    int run = 0;
    while (p.left + run < bmp.width && bmp.isDark(p.left + run, p.top)) ++run;
    p.module = run / 7;
    return p;
}

// With module 3, a 63-pixel side is 21 modules, and (21 - 17) % 4 is 0, so it is version 1. In a
// 119-pixel bitmap that leaves 56 pixels, 28 on each side, well above the 12-pixel quiet zone. The
// margins may differ by one pixel when the leftover is odd.
void expectWholeCentredSymbol(const Bitmap& bmp) {
    const Placement p = place(bmp);
    ASSERT_GT(p.module, 0);
    const int side = p.right - p.left + 1;
    EXPECT_EQ(side, p.bottom - p.top + 1) << "the symbol is square";
    EXPECT_EQ(side % p.module, 0) << "modules are whole pixels";
    EXPECT_EQ((side / p.module - 17) % 4, 0) << "a QR Code version has 17 + 4v modules";
    const int rightMargin = bmp.width - 1 - p.right;
    const int bottomMargin = bmp.height - 1 - p.bottom;
    EXPECT_LE(std::abs(p.left - rightMargin), 1) << "centred across";
    EXPECT_LE(std::abs(p.top - bottomMargin), 1) << "centred down";
    EXPECT_GE(std::min({p.left, p.top, rightMargin, bottomMargin}), 4 * p.module)
        << "quiet zone of four modules";
}

}  // namespace

TEST(FullQRCode, WritesADecodableBitmapOfExactlyTheGivenSize) {
    struct Case {
        std::string text;
        int width, height;
    };
    // The last two cases are not square, so the symbol has to fit the shorter side and be centred
    // along both.
    const Case cases[] = {
        {kInvoiceText, 119, 119},
        {kInvoiceText, 210, 210},
        {"x", 119, 119},
        {highBytes(), 210, 210},
        {kInvoiceText, 301, 150},
        {kInvoiceText, 150, 333},
    };
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " " + c.text);
        const fs::path out = dir / "qr.bmp";
        ASSERT_EQ(travesa::writeQrBitmap(c.text.c_str(), c.width, c.height, out.c_str()),
                  QRCODELIB_OK);
        const auto bmp = readBitmap(out);
        ASSERT_TRUE(bmp);
        EXPECT_EQ(bmp->width, c.width);
        EXPECT_EQ(bmp->height, c.height);
        EXPECT_EQ(bmp->bitsPerPixel, 24);
        EXPECT_EQ(bmp->compression, 0u);
        // 54 is the 14-byte file header plus the 40-byte info header, so pixel rows follow them
        // directly.
        EXPECT_EQ(bmp->dataOffset, 54u);
        EXPECT_EQ(bmp->fileSize, fs::file_size(out));
        // Each row holds 3 bytes per pixel, padded to a multiple of 4: width 119 gives 357 bytes,
        // padded to 360, so the file is 54 + 360 × 119 = 42894 bytes.
        EXPECT_EQ(bmp->fileSize, 54u + ((c.width * 3u + 3u) & ~3u) * c.height);
        expectWholeCentredSymbol(*bmp);
        EXPECT_EQ(decodeQrImage(out), c.text);
    }
}

TEST(FullQRCode, SecondCallReplacesTheFileAndLeavesNothingElse) {
    TempDir dir;
    const fs::path out = dir / "CFDAAA010101AAA.bmp";
    ASSERT_EQ(travesa::writeQrBitmap("primera factura", 119, 119, out.c_str()), QRCODELIB_OK);
    ASSERT_EQ(travesa::writeQrBitmap(kInvoiceText.c_str(), 210, 210, out.c_str()), QRCODELIB_OK);
    EXPECT_EQ(decodeQrImage(out), kInvoiceText);
    EXPECT_EQ(readBitmap(out)->width, 210);
    // Exactly one entry in the folder: the replacing write leaves no temporary or extra file
    // beside the bitmap.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST(FullQRCode, FailureReportsWhyAndLeavesNoBitmap) {
    const std::string tooLong(3000, 'A');  // beyond the largest symbol in 8-bit mode
    struct Case {
        const char* name;
        const char* text;
        int width, height;
        int32_t expected;
    };
    // The too-long text gets 4000 × 4000 so that its size passes and the length is what fails. The
    // two TOO_SMALL cases show that the shorter side decides.
    const Case cases[] = {
        {"no text", nullptr, 119, 119, QRCODELIB_BAD_ARGUMENT},
        {"zero width", "abc", 0, 119, QRCODELIB_BAD_ARGUMENT},
        {"negative height", "abc", 119, -5, QRCODELIB_BAD_ARGUMENT},
        {"huge size", "abc", 5000, 5000, QRCODELIB_BAD_ARGUMENT},
        {"empty text", "", 119, 119, QRCODELIB_NOT_ENCODABLE},
        {"text too long", tooLong.c_str(), 4000, 4000, QRCODELIB_NOT_ENCODABLE},
        {"too small for the symbol", kInvoiceText.c_str(), 40, 40, QRCODELIB_TOO_SMALL},
        {"narrow side too small", kInvoiceText.c_str(), 400, 40, QRCODELIB_TOO_SMALL},
    };
    TempDir dir;
    const fs::path out = dir / "Kodrix.bmp";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A valid bitmap is written before each case, so every failing call must also remove a
        // file that already exists.
        ASSERT_EQ(travesa::writeQrBitmap("factura anterior", 119, 119, out.c_str()), QRCODELIB_OK);
        EXPECT_EQ(travesa::writeQrBitmap(c.text, c.width, c.height, out.c_str()), c.expected);
        EXPECT_FALSE(fs::exists(out)) << "a stale bitmap stayed behind";
    }
    // A null path fails as a bad argument before anything is written.
    EXPECT_EQ(travesa::writeQrBitmap("abc", 119, 119, nullptr), QRCODELIB_BAD_ARGUMENT);
    const fs::path nowhere = dir / "missing" / "qr.bmp";
    // A path whose parent folder is missing fails as not written, and the folder must not be
    // created.
    EXPECT_EQ(travesa::writeQrBitmap("abc", 119, 119, nowhere.c_str()), QRCODELIB_NOT_WRITTEN);
    EXPECT_FALSE(fs::exists(dir / "missing"));
}
