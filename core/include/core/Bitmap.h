#pragma once
// Pictures in memory for the PDF writer and the renderer: a BMP decoder of our
// own for the bitmaps the suite meets (backgrounds in the layout files, logos,
// the bar code bitmap): 1, 4 and 8 bits with a palette, 24 and 32 bits; and
// its 24-bit writer.
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace travesa {

class BitmapError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Rows from top to bottom, three bytes per pixel in the order red, green, blue.
struct Bitmap {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;

    bool empty() const { return width <= 0 || height <= 0; }
    const uint8_t* pixel(int x, int y) const { return rgb.data() + (size_t(y) * width + x) * 3; }
    uint8_t* pixel(int x, int y) { return rgb.data() + (size_t(y) * width + x) * 3; }
};

// Decodes a Windows bitmap file held in memory. Throws BitmapError("Bitmap
// image is not valid") for anything it cannot take: another file type, an
// unsupported depth or compression, or a file shorter than its pixels.
Bitmap decodeBmp(std::string_view bytes);

// decodeBmp of a file's bytes; a file that cannot be read throws FileError.
Bitmap loadBmp(const std::filesystem::path& path);

// The bytes of an uncompressed 24-bit Windows bitmap of the picture (rows
// bottom-up, 96 dpi), the form every Windows program reads.
std::string encodeBmp(const Bitmap& bitmap);

}  // namespace travesa
