#include "qrcodelib.h"

#include <qrencode.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "core/FileIO.h"

namespace {

constexpr int32_t kMaxSide = 4096;
constexpr int kQuietModules = 4;
constexpr uint32_t kPixelsPerMetre = 3780;  // 96 dpi

struct QrFree {
    void operator()(QRcode* code) const { QRcode_free(code); }
};

void put16(std::string& out, size_t at, uint16_t v) {
    out[at] = static_cast<char>(v & 0xFF);
    out[at + 1] = static_cast<char>(v >> 8);
}

void put32(std::string& out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// A bottom-up 24-bit BMP of width x height white pixels with the symbol's dark
// modules drawn black, `scale` pixels each, starting `left`/`top` pixels in.
std::string renderBmp(const QRcode& code, int width, int height, int scale, int left, int top) {
    const size_t stride = (static_cast<size_t>(width) * 3 + 3) & ~size_t{3};
    const size_t headerSize = 14 + 40;
    const size_t imageSize = stride * static_cast<size_t>(height);
    std::string bmp(headerSize + imageSize, '\0');

    bmp[0] = 'B';
    bmp[1] = 'M';
    put32(bmp, 2, static_cast<uint32_t>(bmp.size()));
    put32(bmp, 10, headerSize);
    put32(bmp, 14, 40);
    put32(bmp, 18, static_cast<uint32_t>(width));
    put32(bmp, 22, static_cast<uint32_t>(height));
    put16(bmp, 26, 1);   // planes
    put16(bmp, 28, 24);  // bits per pixel
    put32(bmp, 30, 0);   // no compression
    put32(bmp, 34, static_cast<uint32_t>(imageSize));
    put32(bmp, 38, kPixelsPerMetre);
    put32(bmp, 42, kPixelsPerMetre);

    char* pixels = bmp.data() + headerSize;
    for (int y = 0; y < height; ++y) {
        char* row = pixels + stride * static_cast<size_t>(height - 1 - y);  // rows run bottom-up
        std::memset(row, 0xFF, static_cast<size_t>(width) * 3);
        const int my = y - top;
        if (my < 0 || my >= code.width * scale) continue;
        const unsigned char* modules = code.data + static_cast<size_t>(my / scale) * code.width;
        for (int mx = 0; mx < code.width; ++mx) {
            if (!(modules[mx] & 1)) continue;
            std::memset(row + static_cast<size_t>(left + mx * scale) * 3, 0,
                        static_cast<size_t>(scale) * 3);
        }
    }
    return bmp;
}

int32_t writeSymbol(const char* text, int32_t width, int32_t height, const char* path) {
    if (!text || width < 1 || height < 1 || width > kMaxSide || height > kMaxSide)
        return QRCODELIB_BAD_ARGUMENT;
    const size_t length = std::strlen(text);
    if (length == 0) return QRCODELIB_NOT_ENCODABLE;
    std::unique_ptr<QRcode, QrFree> code(QRcode_encodeData(
        static_cast<int>(length), reinterpret_cast<const unsigned char*>(text), 0, QR_ECLEVEL_M));
    if (!code) return QRCODELIB_NOT_ENCODABLE;

    const int side = std::min(width, height);
    const int scale = side / (code->width + 2 * kQuietModules);
    if (scale < 1) return QRCODELIB_TOO_SMALL;
    const int extent = code->width * scale;
    const std::string bmp =
        renderBmp(*code, width, height, scale, (width - extent) / 2, (height - extent) / 2);
    try {
        travesa::writeFileAtomic(path, bmp);
    } catch (...) {
        return QRCODELIB_NOT_WRITTEN;
    }
    return QRCODELIB_OK;
}

}  // namespace

extern "C" int32_t FullQRCode(int32_t, int32_t, int32_t, int32_t, const char* text, int32_t,
                              int32_t, int32_t, int32_t, int32_t width, int32_t height,
                              const char* path) {
    if (!path || !*path) return QRCODELIB_BAD_ARGUMENT;
    int32_t result;
    try {
        result = writeSymbol(text, width, height, path);
    } catch (...) {
        result = QRCODELIB_NOT_WRITTEN;
    }
    // A bitmap of an earlier text must not stay behind to be printed as this one.
    if (result != QRCODELIB_OK) {
        std::error_code ec;
        if (!std::filesystem::is_directory(std::filesystem::symlink_status(path, ec)))
            std::filesystem::remove(path, ec);
    }
    return result;
}
