/*
 * Renders a QR Code symbol into an RGB bitmap with libqrencode. The text is encoded as 8-bit data
 * at level M. A whole-number scale is chosen so that the symbol plus its quiet zone fits the
 * shorter side. Dark modules are painted black on an all-white picture of exactly width x height,
 * centred.
 */
#include "QrSymbol.h"

#include <qrencode.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace travesa {

namespace {

constexpr int32_t kMaxSide = 4096;
constexpr int kQuietModules = 4;

struct QrFree {
    void operator()(QRcode* code) const { QRcode_free(code); }
};

}  // namespace

int32_t makeQrBitmap(const char* text, int32_t width, int32_t height, Bitmap& out) {
    if (!text || width < 1 || height < 1 || width > kMaxSide || height > kMaxSide)
        return QRCODELIB_BAD_ARGUMENT;
    const size_t length = std::strlen(text);
    if (length == 0) return QRCODELIB_NOT_ENCODABLE;
    // Version 0 lets the library pick the smallest symbol that holds the data. A null result, for
    // example text too long for any version, is reported as not encodable.
    std::unique_ptr<QRcode, QrFree> code(QRcode_encodeData(
        static_cast<int>(length), reinterpret_cast<const unsigned char*>(text), 0, QR_ECLEVEL_M));
    if (!code) return QRCODELIB_NOT_ENCODABLE;

    const int side = std::min(width, height);
    // Worked example: a 21-module symbol with 4 quiet modules on each side needs 29 modules. With
    // side 200, scale = 200 / 29 = 6, extent = 126, and left = (200 − 126) / 2 = 37, which leaves
    // at least 4 modules of white on each side.
    const int scale = side / (code->width + 2 * kQuietModules);
    if (scale < 1) return QRCODELIB_TOO_SMALL;
    const int extent = code->width * scale;
    const int left = (width - extent) / 2, top = (height - extent) / 2;

    // Three bytes per pixel, all 0xFF, so the whole picture starts white, including the quiet
    // zone.
    Bitmap picture{width, height, std::vector<uint8_t>(size_t(width) * size_t(height) * 3, 0xFF)};
    for (int y = top; y < top + extent; ++y) {
        // Each run of scale picture rows shares one row of modules, selected by (y − top) / scale.
        const unsigned char* modules = code->data + static_cast<size_t>((y - top) / scale) * code->width;
        for (int mx = 0; mx < code->width; ++mx) {
            // libqrencode marks a dark module with the low bit of its byte; the other bits are
            // ignored here.
            if (!(modules[mx] & 1)) continue;
            // Blackens the scale adjacent pixels of this row under module mx, 3 bytes each.
            std::memset(picture.pixel(left + mx * scale, y), 0, static_cast<size_t>(scale) * 3);
        }
    }
    out = std::move(picture);
    return QRCODELIB_OK;
}

}  // namespace travesa
