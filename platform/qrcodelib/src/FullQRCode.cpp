#include "qrcodelib.h"

#include <qrencode.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "core/Bitmap.h"
#include "core/FileIO.h"

namespace {

constexpr int32_t kMaxSide = 4096;
constexpr int kQuietModules = 4;

struct QrFree {
    void operator()(QRcode* code) const { QRcode_free(code); }
};

// A width x height white picture with the symbol's dark modules drawn black,
// `scale` pixels each, starting `left`/`top` pixels in, as a 24-bit BMP.
std::string renderBmp(const QRcode& code, int width, int height, int scale, int left, int top) {
    travesa::Bitmap picture{width, height, std::vector<uint8_t>(size_t(width) * size_t(height) * 3, 0xFF)};
    for (int y = 0; y < height; ++y) {
        const int my = y - top;
        if (my < 0 || my >= code.width * scale) continue;
        const unsigned char* modules = code.data + static_cast<size_t>(my / scale) * code.width;
        for (int mx = 0; mx < code.width; ++mx) {
            if (!(modules[mx] & 1)) continue;
            std::memset(picture.pixel(left + mx * scale, y), 0, static_cast<size_t>(scale) * 3);
        }
    }
    return travesa::encodeBmp(picture);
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
