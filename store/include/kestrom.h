/*
 * Kestrom: the invoice store. Customers, issued invoices, instalment parents
 * and instalments kept in the SQLite files clientes.db, comprobante.db and
 * parcialidades.db of a folder (AppPath) that the caller names on every call.
 *
 * Conventions of the interface:
 * - Texts are UTF-8, NUL-terminated. Texts passed in are copied; the caller
 *   keeps its own.
 * - Records and lists handed out are owned by the caller and released with
 *   the matching free* export. Every field of a record handed out is a text,
 *   never NULL (empty when the value is missing).
 * - A read that fails returns NULL; kestromLastError() then tells why.
 *   A read of a folder without the database file returns an empty record or
 *   an empty list, and creates nothing.
 * - Exports without a record to return give a status: KESTROM_OK (0) when
 *   done, KESTROM_SKIPPED when there was nothing to do (the database file is
 *   missing for a save, the table or file exists already for a create), and
 *   KESTROM_FAILED on failure (reason in kestromLastError()). Callers may
 *   ignore the status.
 * - Only the table-creating exports create a missing database file.
 * - Every export, create, save or read, fails alike (KESTROM_FAILED or NULL)
 *   when no folder is given (AppPath NULL or empty) or the folder's path is
 *   one no system call takes (too long); kestromLastError() says which.
 * - No C++ exception leaves the library.
 * - Server and Rfc are kept for the interface; they locate nothing.
 */
#ifndef KESTROM_H
#define KESTROM_H

#include <stdint.h>

#if defined(KESTROM_BUILDING)
#define KESTROM_API __attribute__((visibility("default")))
#else
#define KESTROM_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

enum {
    KESTROM_OK = 0,
    KESTROM_SKIPPED = 1,
    KESTROM_FAILED = -1
};

/* The store's flat invoice record. credito, Server, Rfc and AppPath have no
   column: Server, Rfc and AppPath say where saveComprobante stores it. */
typedef struct TComprobante {
    char* nombreSucursal;
    char* serie;
    char* folio;
    char* fecha;
    char* noAprobacion;
    char* anoAprobacion;
    char* total;
    char* estadoComprobante;
    char* tipoComprobante;
    char* fechaPago;
    char* credito;
    char* rfcReceptor;
    char* nombreReceptor;
    char* formaDePago;
    char* noCertificado;
    char* subTotal;
    char* descuento;
    char* motivoDescuento;
    char* tipoDeCambio;
    char* moneda;
    char* metodoDePago;
    char* lugarExpedicion;
    char* numCtaPago;
    char* Server;
    char* Rfc;
    char* AppPath;
    char* uuid;
} TComprobante;

/* The parent invoice of a sale paid in instalments. */
typedef struct TComprobantePadre {
    char* nParcialidad; /* number of instalments agreed */
    char* total;
    char* fecha;
    char* serie;
    char* folio;
    char* uuid;
} TComprobantePadre;

/* One instalment invoice, linked to its parent by uuidComprobantePadre. */
typedef struct TComprobanteParcialidad {
    char* uuidComprobantePadre;
    char* seriePadre;
    char* folioPadre;
    char* uuidComprobanteParcialidad;
    char* serieParcialidad;
    char* folioParcialidad;
    char* xParcialidad; /* this instalment's number */
    char* totalParcialidad;
} TComprobanteParcialidad;

/* Lists hold their records in row order. */
typedef struct TComprobanteList {
    int32_t count;
    TComprobante** items;
} TComprobanteList;

typedef struct TComprobantePadreList {
    int32_t count;
    TComprobantePadre** items;
} TComprobantePadreList;

typedef struct TComprobanteParcialidadList {
    int32_t count;
    TComprobanteParcialidad** items;
} TComprobanteParcialidadList;

/* ---- customers (clientes.db) ---- */

KESTROM_API int32_t createDataBaseClientes(const char* Server, const char* Rfc, const char* AppPath);

/* values: 12 texts in the order rfc, nombre, calle, noExterior, noInterior,
   colonia, referencia, localidad, municipio, estado, pais, codigoPostal;
   high: the index of the last one (11). */
KESTROM_API int32_t saveCliente(const char* const* values, int32_t high, const char* Server,
                                const char* Rfc, const char* AppPath);

/* ---- invoice register (comprobante.db) ---- */

KESTROM_API int32_t createTableComprobante(const char* Server, const char* Rfc, const char* AppPath);
/* Stored in the folder named by the record's own AppPath. */
KESTROM_API int32_t saveComprobante(const TComprobante* Comprobante);
KESTROM_API TComprobante* getComprobanteByUUID(const char* Server, const char* Rfc,
                                               const char* AppPath, const char* uuid);
KESTROM_API TComprobanteList* getComprobantes(const char* Server, const char* Rfc, const char* AppPath);

/* ---- instalment parents (parcialidades.db) ---- */

KESTROM_API int32_t createTableComprobantePadre(const char* Rfc, const char* AppPath);
KESTROM_API int32_t saveComprobantePadre(const char* Rfc, const char* AppPath,
                                         const TComprobantePadre* ComprobantePadre);
KESTROM_API TComprobantePadre* getComprobantePadreByUUID(const char* Rfc, const char* AppPath,
                                                         const char* uuid);
KESTROM_API TComprobantePadreList* getComprobantesPadre(const char* Rfc, const char* AppPath);
/* Parents whose uuid begins with uuidPrefix (letter case of ASCII letters
   ignored; "%" and "_" are plain characters). */
KESTROM_API TComprobantePadreList* getComprobantesPadreByLike(const char* Rfc, const char* AppPath,
                                                              const char* uuidPrefix);
KESTROM_API TComprobantePadre* getComprobantePadreBySerieFolio(const char* Rfc, const char* AppPath,
                                                               const char* serie, const char* folio);

/* ---- instalments (parcialidades.db) ---- */

KESTROM_API int32_t createTableComprobanteParcialidad(const char* Rfc, const char* AppPath);
KESTROM_API int32_t saveComprobanteParcialidad(const char* Rfc, const char* AppPath,
                                               const TComprobanteParcialidad* ComprobanteParcialidad);
KESTROM_API TComprobanteParcialidad* getComprobanteParcialidadByUUID(const char* Rfc, const char* AppPath,
                                                                     const char* uuid);
KESTROM_API TComprobanteParcialidadList* getComprobantesParcialidad(const char* Rfc, const char* AppPath);
/* Exact match on the parent's UUID (letter case counts). */
KESTROM_API TComprobanteParcialidadList* getComprobantesParcialidadByPadre(const char* Rfc,
                                                                           const char* AppPath,
                                                                           const char* uuidComprobantePadre);
/* A list of 0 or 1 record: the first instalment of that parent serie and folio. */
KESTROM_API TComprobanteParcialidadList* getComprobanteParcialidadBySerieFolioPadre(
    const char* Rfc, const char* AppPath, const char* seriePadre, const char* folioPadre);

/* ---- failures and release ---- */

/* Why the last call on this thread failed; empty after a call that did not
   fail. Valid until the next call into the library on this thread. */
KESTROM_API const char* kestromLastError(void);

/* Each accepts NULL. A list is freed with its records. */
KESTROM_API void freeComprobante(TComprobante* record);
KESTROM_API void freeComprobanteList(TComprobanteList* list);
KESTROM_API void freeComprobantePadre(TComprobantePadre* record);
KESTROM_API void freeComprobantePadreList(TComprobantePadreList* list);
KESTROM_API void freeComprobanteParcialidad(TComprobanteParcialidad* record);
KESTROM_API void freeComprobanteParcialidadList(TComprobanteParcialidadList* list);

#ifdef __cplusplus
}  /* extern "C" */

#include <memory>

/* Owning handles for C++ callers: std::unique_ptr with the matching release. */
namespace kestrom {
struct Release {
    void operator()(TComprobante* p) const { freeComprobante(p); }
    void operator()(TComprobanteList* p) const { freeComprobanteList(p); }
    void operator()(TComprobantePadre* p) const { freeComprobantePadre(p); }
    void operator()(TComprobantePadreList* p) const { freeComprobantePadreList(p); }
    void operator()(TComprobanteParcialidad* p) const { freeComprobanteParcialidad(p); }
    void operator()(TComprobanteParcialidadList* p) const { freeComprobanteParcialidadList(p); }
};
template <class T>
using Owned = std::unique_ptr<T, Release>;
}  // namespace kestrom
#endif

#endif /* KESTROM_H */
