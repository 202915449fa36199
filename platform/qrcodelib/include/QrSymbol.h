#pragma once
// The QR Code picture the bitmap writer stores, made in memory: a caller that
// draws the symbol itself (the PDF library) needs no file in between.
#include <cstdint>

#include "core/Bitmap.h"
#include "qrcodelib.h"

namespace travesa {

// The symbol of the zero-terminated bytes `text` (8-bit mode, error correction
// M) as a width x height picture: black square modules of a whole number of
// pixels, centred on white, with a quiet zone of at least four modules.
// Returns QRCODELIB_OK and fills `out`, or the code FullQRCode reports for the
// same arguments (bad size, text that does not encode, symbol too small).
int32_t makeQrBitmap(const char* text, int32_t width, int32_t height, Bitmap& out);

}  // namespace travesa
