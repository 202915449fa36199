#pragma once
// Bitmaps for tests: an uncompressed 24-bit BMP read back (its header fields
// and which pixels are dark), and BMP files of any depth made to order.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace travesa::test {

struct Bitmap {
    uint32_t fileSize = 0;      // as the header states it
    uint32_t dataOffset = 0;
    int width = 0;
    int height = 0;             // positive: rows stored bottom-up
    int bitsPerPixel = 0;
    uint32_t compression = 0;
    std::vector<bool> dark;     // row-major from the top-left pixel; black pixels

    bool isDark(int x, int y) const { return dark[static_cast<size_t>(y) * width + x]; }
};

// nullopt when the file is missing, is not a BMP, or its pixel data is short.
// Pixels are read only for 24-bit uncompressed files.
std::optional<Bitmap> readBitmap(const std::filesystem::path& path);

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
std::string makeBmp(const BmpShape& shape);

}  // namespace travesa::test
