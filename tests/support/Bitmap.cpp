#include "support/Bitmap.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace travesa::test {

namespace {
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
    if (b.size() < 54 || b[0] != 'B' || b[1] != 'M') return std::nullopt;
    Bitmap bmp;
    bmp.fileSize = le(b, 2, 4);
    bmp.dataOffset = le(b, 10, 4);
    bmp.width = static_cast<int32_t>(le(b, 18, 4));
    bmp.height = static_cast<int32_t>(le(b, 22, 4));
    bmp.bitsPerPixel = static_cast<int>(le(b, 28, 2));
    bmp.compression = le(b, 30, 4);
    if (bmp.bitsPerPixel != 24 || bmp.compression != 0) return bmp;
    if (bmp.width <= 0 || bmp.height <= 0) return std::nullopt;
    const size_t stride = (static_cast<size_t>(bmp.width) * 3 + 3) & ~size_t{3};
    if (b.size() < bmp.dataOffset + stride * bmp.height) return std::nullopt;
    bmp.dark.resize(static_cast<size_t>(bmp.width) * bmp.height);
    for (int y = 0; y < bmp.height; ++y) {
        const size_t row = bmp.dataOffset + stride * (bmp.height - 1 - y);
        for (int x = 0; x < bmp.width; ++x) {
            int sum = 0;
            for (int c = 0; c < 3; ++c) sum += static_cast<unsigned char>(b[row + x * 3 + c]);
            bmp.dark[static_cast<size_t>(y) * bmp.width + x] = sum < 3 * 128;
        }
    }
    return bmp;
}

}  // namespace travesa::test
