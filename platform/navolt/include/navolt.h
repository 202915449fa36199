/* Local stamping service: the library the suite calls to stamp a sealed CFDI
 * and to ask how many stamps are left. Texts are UTF-8. Every reply is a
 * newly allocated text that the caller releases with navoltFree; a reply that
 * starts with "101" is a success, anything else is the error text. */
#ifndef NAVOLT_H
#define NAVOLT_H

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__GNUC__)
#define NAVOLT_API __attribute__((visibility("default")))
#else
#define NAVOLT_API
#endif

/* Stamps left for an RFC and series: "101 - N / M" (N left of M). */
NAVOLT_API char* obtieneTimbre(const char* user, const char* password, const char* rfc,
                               const char* serie);

/* Production stamping: spends one stamp of the RFC and series.
 * Success: "101 - " followed by the stamped CFDI. */
NAVOLT_API char* consumeTimbres(const char* user, const char* password, const char* rfc,
                                const char* serie, const char* cfdi);

/* Test stamping: the same checks and stamp, spending nothing. */
NAVOLT_API char* pruebaCFDIs(const char* user, const char* password, const char* rfc,
                             const char* serie, const char* cfdi);

NAVOLT_API void navoltFree(char* reply);

#ifdef __cplusplus
}
#endif

#endif
