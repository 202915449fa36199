#ifndef TRAVESA_KODRIX_H
#define TRAVESA_KODRIX_H
/* libKodrix.so: the bar code bitmap of a stamped CFDI, for the receipt ticket.
 * Both exports write into the host program's folder (the folder of the
 * executable that loaded the library, or TRAVESA_HOME when that is set),
 * never into the library's own folder. */
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum {
    KODRIX_OK = 0,
    KODRIX_BAD_CFDI = 1,      /* the CFDI cannot be read or parsed, or lacks a value */
    KODRIX_NOT_WRITTEN = 2    /* the bitmap could not be made or written */
};

/* Writes "Kodrix.bmp", width x height pixels, with the bar code of the
 * stamped CFDI at `xmlPath` (UTF-8). On failure no "Kodrix.bmp" is left. */
__attribute__((visibility("default"))) int32_t GeneraKodrix(const char* xmlPath, int32_t width,
                                                            int32_t height);

/* Writes "KodrixPrueba.bmp" with a fixed test text, after writing
 * "<width> - <height>" to standard error. */
__attribute__((visibility("default"))) int32_t GeneraKodrixPrueba(int32_t width, int32_t height);

#ifdef __cplusplus
}
#endif

#endif
