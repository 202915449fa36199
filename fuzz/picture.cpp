// The PNG and GIF decoders the page layout uses for pictures: any bytes give
// pixels of the size read, or RenderError.
#include <cstdlib>

#include "FuzzSupport.h"
#include "render/Pictures.h"
#include "render/RenderError.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    // The first byte picks the decoder so one corpus serves both.
    const std::string_view bytes = fuzz::bytes(data + 1, size - 1);
    try {
        const travesa::Bitmap image = data[0] & 1 ? vistrel::decodeGif(bytes) : vistrel::decodePng(bytes);
        if (image.rgb.size() != size_t(image.width) * size_t(image.height) * 3) std::abort();
    } catch (const vistrel::RenderError&) {
    }
    return 0;
}
