#pragma once
// Reads an uncompressed 24-bit BMP for tests: its header fields and which
// pixels are dark.
#include <cstdint>
#include <filesystem>
#include <optional>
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

}  // namespace travesa::test
