#ifndef TRAVESA_VISTREL_H
#define TRAVESA_VISTREL_H
/* libVistrel.so: renders a stamped CFDI 3.2 to PDF from the built-in layout
 * template or a customisation under <exePath>/Personalizaciones. */
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum {
    VISTREL_OK = 0,          /* the PDF was written at pdfPath */
    VISTREL_NO_PATHS = 1,    /* xmlPath or pdfPath empty: nothing done */
    VISTREL_FAILED = 2       /* nothing written; vistrelLastError() says why */
};

/* All texts UTF-8; NULL reads as empty. exePath: the host program's folder
 * (empty: the program folder), against which the customisation and logo
 * folders resolve. nombrePersonalizacion: the customisation's folder name,
 * empty for the built-in layout. rfcEmpresa: the company's RFC in its stored
 * form, naming the logo folder Logo/<rfc>/. The PDF appears whole or not at
 * all: a failed call leaves an earlier file at pdfPath unchanged. */
__attribute__((visibility("default"))) int32_t generaPDF(const char* exePath, const char* xmlPath,
                                                         const char* pdfPath, const char* nombrePersonalizacion,
                                                         const char* rfcEmpresa);

/* Why the last generaPDF call on this thread failed, in Spanish; empty after
 * a call that did not fail. Valid until the next call on this thread. */
__attribute__((visibility("default"))) const char* vistrelLastError(void);

#ifdef __cplusplus
}
#endif

#endif
