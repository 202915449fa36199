// The BMP decoder: any bytes decode or throw BitmapError, and what decodes
// survives the writer and the decoder again unchanged.
#include <cstdlib>

#include "FuzzSupport.h"
#include "core/Bitmap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    travesa::Bitmap image;
    try {
        image = travesa::decodeBmp(fuzz::bytes(data, size));
    } catch (const travesa::BitmapError&) {
        return 0;
    }
    if (image.rgb.size() != size_t(image.width) * size_t(image.height) * 3) std::abort();
    const travesa::Bitmap back = travesa::decodeBmp(travesa::encodeBmp(image));
    if (back.width != image.width || back.height != image.height || back.rgb != image.rgb) std::abort();
    return 0;
}
