#ifndef TRAVESA_QRCODELIB_H
#define TRAVESA_QRCODELIB_H
/* The QR Code bitmap writer in Lib/ (libQRCodeLib.so). */
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Results of FullQRCode. */
enum {
    QRCODELIB_OK = 0,
    QRCODELIB_BAD_ARGUMENT = 1, /* no text or path, or a size outside 1..4096 */
    QRCODELIB_NOT_ENCODABLE = 2, /* empty text, or too long for one symbol */
    QRCODELIB_TOO_SMALL = 3,     /* the symbol and its quiet zone do not fit the size */
    QRCODELIB_NOT_WRITTEN = 4    /* the file could not be written */
};

/* Writes the QR Code symbol of the zero-terminated bytes `text` (8-bit mode,
 * error correction M) as a 24-bit BMP of exactly width x height pixels at
 * `path`, replacing any file there: black square modules of a whole number of
 * pixels, centred on white, with a quiet zone of at least four modules. The
 * file appears complete or not at all; when the call fails no file is left at
 * `path`. Arguments 1-4 and 6-9 are fixed by the callers (1, 0, 0xFFFFFF, 0,
 * 1, 4, 16, 16) and are not interpreted. Returns QRCODELIB_OK when written. */
__attribute__((visibility("default"))) int32_t FullQRCode(
    int32_t arg1, int32_t arg2, int32_t arg3, int32_t arg4, const char* text, int32_t arg6,
    int32_t arg7, int32_t arg8, int32_t arg9, int32_t width, int32_t height, const char* path);

#ifdef __cplusplus
}

namespace travesa {
// The call every bar code writer of the suite makes.
inline int32_t writeQrBitmap(const char* text, int32_t width, int32_t height, const char* path) {
    return FullQRCode(1, 0, 0xFFFFFF, 0, text, 1, 4, 16, 16, width, height, path);
}
}  // namespace travesa
#endif

#endif
