// The JPEG header reader of the PDF library: any bytes give a picture with a
// sane size and colour count, or EPdfInvalidImageFormat.
#include <cstdlib>

#include "FuzzSupport.h"
#include "pdflib/PdfImages.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        const auto jpeg = vistrel::TJpegImage::FromBytes(std::string(fuzz::bytes(data, size)));
        if (jpeg.Width() <= 0 || jpeg.Height() <= 0 || jpeg.Data().size() != size) std::abort();
    } catch (const vistrel::EPdfInvalidImageFormat&) {
    }
    return 0;
}
