#include "core/Bitmap.h"

#include <array>
#include <bit>

#include "core/FileIO.h"

namespace travesa {

namespace {

constexpr const char* kInvalid = "Bitmap image is not valid";
// Far beyond any page picture, small enough that a hostile header cannot ask
// for gigabytes.
constexpr uint64_t kMaxPixels = uint64_t(1) << 27;

[[noreturn]] void invalid() { throw BitmapError(kInvalid); }

struct Reader {
    std::string_view b;
    uint32_t u8(size_t at) const { return static_cast<unsigned char>(b[at]); }
    uint32_t u16(size_t at) const { return u8(at) | u8(at + 1) << 8; }
    uint32_t u32(size_t at) const { return u16(at) | u16(at + 2) << 16; }
    int32_t i32(size_t at) const { return static_cast<int32_t>(u32(at)); }
};

// A colour channel taken through a bit mask and widened to 8 bits.
struct Channel {
    uint32_t mask = 0;
    int shift = 0, bits = 0;
    explicit Channel(uint32_t m = 0) : mask(m) {
        if (m) {
            shift = std::countr_zero(m);
            bits = std::popcount(m);
        }
    }
    uint8_t operator()(uint32_t v) const {
        if (!mask) return 0;
        uint32_t x = (v & mask) >> shift;
        if (bits >= 8) return static_cast<uint8_t>(x >> (bits - 8));
        uint32_t max = (1u << bits) - 1;
        return static_cast<uint8_t>((x * 255 + max / 2) / max);
    }
};

}  // namespace

Bitmap decodeBmp(std::string_view bytes) {
    Reader r{bytes};
    if (bytes.size() < 26 || bytes[0] != 'B' || bytes[1] != 'M') invalid();
    const uint64_t dataOffset = r.u32(10);
    const uint32_t headerSize = r.u32(14);
    if (bytes.size() < 14 + uint64_t(headerSize)) invalid();

    int64_t width, height;
    uint32_t bits, compression = 0, colorsUsed = 0;
    size_t paletteEntry = 4;
    bool topDown = false;
    if (headerSize == 12) {  // OS/2 core header
        width = r.u16(18);
        height = r.u16(20);
        bits = r.u16(24);
        paletteEntry = 3;
    } else if (headerSize == 40 || headerSize == 52 || headerSize == 56 || headerSize == 108 ||
               headerSize == 124) {
        width = r.i32(18);
        height = r.i32(22);
        bits = r.u16(28);
        compression = r.u32(30);
        colorsUsed = r.u32(46);
        if (height < 0) {
            topDown = true;
            height = -height;
        }
    } else {
        invalid();
    }
    if (width < 0) invalid();
    if (width == 0 || height == 0) return Bitmap{};
    if (uint64_t(width) * uint64_t(height) > kMaxPixels) invalid();

    const bool paletted = bits == 1 || bits == 4 || bits == 8;
    if (!paletted && bits != 24 && bits != 32) invalid();
    // 0 plain; 3 bit fields (32 bits only); 6 alpha bit fields.
    if (!(compression == 0 || ((compression == 3 || compression == 6) && bits == 32))) invalid();

    size_t afterHeader = 14 + headerSize;
    Channel red(0x00FF0000), green(0x0000FF00), blue(0x000000FF);
    if (compression == 3 || compression == 6) {
        size_t maskAt = 54;  // the masks follow a 40-byte header, or sit inside a longer one
        if (headerSize == 40) afterHeader += compression == 6 ? 16 : 12;
        if (bytes.size() < maskAt + 12) invalid();
        red = Channel(r.u32(maskAt));
        green = Channel(r.u32(maskAt + 4));
        blue = Channel(r.u32(maskAt + 8));
    }

    std::vector<std::array<uint8_t, 3>> palette;
    if (paletted) {
        uint32_t maxColors = 1u << bits;
        uint32_t count = colorsUsed == 0 || colorsUsed > maxColors ? maxColors : colorsUsed;
        // Some writers put fewer entries than they declare: take what lies before the pixels.
        uint64_t room = dataOffset > afterHeader ? (dataOffset - afterHeader) / paletteEntry : 0;
        if (room < count) count = static_cast<uint32_t>(room);
        if (afterHeader + uint64_t(count) * paletteEntry > bytes.size()) invalid();
        palette.resize(maxColors, {0, 0, 0});  // an index past the table draws black
        for (uint32_t i = 0; i < count; ++i) {
            size_t at = afterHeader + i * paletteEntry;
            palette[i] = {static_cast<uint8_t>(r.u8(at + 2)), static_cast<uint8_t>(r.u8(at + 1)),
                          static_cast<uint8_t>(r.u8(at))};
        }
    }

    const uint64_t stride = (uint64_t(width) * bits + 31) / 32 * 4;
    const uint64_t lastRow = (uint64_t(width) * bits + 7) / 8;
    if (dataOffset < afterHeader || dataOffset + stride * (height - 1) + lastRow > bytes.size())
        invalid();

    Bitmap out;
    out.width = static_cast<int>(width);
    out.height = static_cast<int>(height);
    out.rgb.resize(size_t(width) * size_t(height) * 3);
    for (int64_t y = 0; y < height; ++y) {
        const int64_t fileRow = topDown ? y : height - 1 - y;
        const size_t rowAt = dataOffset + size_t(fileRow) * stride;
        uint8_t* dst = out.pixel(0, static_cast<int>(y));
        for (int64_t x = 0; x < width; ++x, dst += 3) {
            if (paletted) {
                uint64_t bit = uint64_t(x) * bits;
                uint32_t byte = r.u8(rowAt + bit / 8);
                uint32_t index = (byte >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
                const auto& c = palette[index];
                dst[0] = c[0];
                dst[1] = c[1];
                dst[2] = c[2];
            } else if (bits == 24) {
                size_t at = rowAt + size_t(x) * 3;
                dst[0] = static_cast<uint8_t>(r.u8(at + 2));
                dst[1] = static_cast<uint8_t>(r.u8(at + 1));
                dst[2] = static_cast<uint8_t>(r.u8(at));
            } else {
                uint32_t v = r.u32(rowAt + size_t(x) * 4);
                dst[0] = red(v);
                dst[1] = green(v);
                dst[2] = blue(v);
            }
        }
    }
    return out;
}

Bitmap loadBmp(const std::filesystem::path& path) { return decodeBmp(readFile(path)); }

std::string encodeBmp(const Bitmap& bitmap) {
    const int width = bitmap.empty() ? 0 : bitmap.width;
    const int height = bitmap.empty() ? 0 : bitmap.height;
    if (uint64_t(width) * uint64_t(height) > kMaxPixels) throw BitmapError(kInvalid);
    const size_t stride = (size_t(width) * 3 + 3) & ~size_t{3};
    const size_t headerSize = 14 + 40;
    const size_t imageSize = stride * size_t(height);
    std::string bmp(headerSize + imageSize, '\0');
    auto put = [&bmp](size_t at, uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) bmp[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    constexpr uint32_t kPixelsPerMetre = 3780;  // 96 dpi
    bmp[0] = 'B';
    bmp[1] = 'M';
    put(2, static_cast<uint32_t>(bmp.size()), 4);
    put(10, headerSize, 4);
    put(14, 40, 4);
    put(18, static_cast<uint32_t>(width), 4);
    put(22, static_cast<uint32_t>(height), 4);
    put(26, 1, 2);   // planes
    put(28, 24, 2);  // bits per pixel
    put(34, static_cast<uint32_t>(imageSize), 4);
    put(38, kPixelsPerMetre, 4);
    put(42, kPixelsPerMetre, 4);
    for (int y = 0; y < height; ++y) {
        char* row = bmp.data() + headerSize + stride * size_t(height - 1 - y);
        for (int x = 0; x < width; ++x) {
            const uint8_t* p = bitmap.pixel(x, y);
            row[x * 3] = static_cast<char>(p[2]);
            row[x * 3 + 1] = static_cast<char>(p[1]);
            row[x * 3 + 2] = static_cast<char>(p[0]);
        }
    }
    return bmp;
}

}  // namespace travesa
