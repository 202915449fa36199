/*
 * Two in-place effects on an RGB bitmap with three bytes per pixel. The tint lifts each channel
 * toward white through a lookup table. The blur makes one pass that pulls each pixel's four
 * neighbours toward it, so later pixels see values that earlier steps have already softened.
 */
#include "rendering/ImageEffects.h"

#include <cmath>
#include <cstring>

namespace travesa {

void tintImagen(Bitmap& picture, uint8_t red, uint8_t green, uint8_t blue) {
    if (picture.empty() || (red == 0 && green == 0 && blue == 0)) return;
    const uint8_t tint[3] = {red, green, blue};
    // One table per channel: the same byte always tints the same way.
    uint8_t table[3][256];
    // Each entry ORs the byte with a share of its distance to 255. With a tint of 128, byte 0
    // becomes 255*128/256 = 127 and byte 255 stays 255. An all-zero tint would leave every byte
    // unchanged, which is why it returns early.
    for (int ch = 0; ch < 3; ++ch)
        for (int c = 0; c < 256; ++c) table[ch][c] = static_cast<uint8_t>(c | ((255 - c) * tint[ch] / 256));
    uint8_t* p = picture.rgb.data();
    const size_t n = size_t(picture.width) * size_t(picture.height);
    for (size_t i = 0; i < n; ++i, p += 3) {
        p[0] = table[0][p[0]];
        p[1] = table[1][p[1]];
        p[2] = table[2][p[2]];
    }
}

void blurImagen(Bitmap& image, int strength) {
    if (image.empty()) return;
    const int W = image.width, H = image.height;
    // A neighbour keeps 50/(strength+50) of its difference from the centre. With strength 50, a
    // centre of 100 and a neighbour of 200 give 100 + 5000/100 = 150.
    const double divisor = strength + 50.0;
    auto soften = [&](const uint8_t* c, uint8_t* n) {
        if (n[0] == c[0] && n[1] == c[1] && n[2] == c[2]) return;
        for (int ch = 0; ch < 3; ++ch) {
            const int diff50 = (int(n[ch]) - int(c[ch])) * 50;
            n[ch] = static_cast<uint8_t>(std::nearbyint(c[ch] + diff50 / divisor));
        }
    };
    for (int y = 0; y < H; ++y) {
        // The scan starts at x = 1, so x - 1 is always in range. The right, top and bottom
        // neighbours wrap to the opposite edge.
        for (int x = 1; x < W; ++x) {
            uint8_t centre[3];
            std::memcpy(centre, image.pixel(x, y), 3);
            soften(centre, image.pixel(x - 1, y));
            soften(centre, image.pixel(x == W - 1 ? 0 : x + 1, y));
            soften(centre, image.pixel(x, y == 0 ? H - 1 : y - 1));
            soften(centre, image.pixel(x, y == H - 1 ? 0 : y + 1));
        }
    }
}

}  // namespace travesa
