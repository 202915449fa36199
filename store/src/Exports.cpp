// The C interface: each export makes its access object, runs one operation
// and turns any failure into a status or a NULL result with its reason kept
// for kestromLastError(). No exception crosses this boundary.
#include "StoreDB.h"

#include <string>

using namespace kestrom;

namespace {

// Each thread keeps its own message, so kestromLastError reports the last failure of the calling
// thread only.
thread_local std::string lastError;

// Copying the message can itself throw. Then the message is left empty, so no exception leaves
// this noexcept function.
void setError(const char* why) noexcept {
    try {
        lastError = why;
    } catch (...) {
        lastError.clear();
    }
}

// Instalment exports name the SQLite client library as their server.
constexpr const char* kInstalmentServer = "sqlite3.dll";

// Every outcome other than Done is reported as KESTROM_SKIPPED.
int32_t statusOf(Outcome o) { return o == Outcome::Done ? KESTROM_OK : KESTROM_SKIPPED; }

template <class F>
auto guarded(F&& work, decltype(work()) onFailure) noexcept -> decltype(work()) {
    // Cleared first, so after a successful call kestromLastError gives an empty text.
    lastError.clear();
    try {
        return work();
    } catch (const std::bad_alloc&) {
        setError("out of memory");
    } catch (const std::exception& e) {
        setError(e.what());
    } catch (...) {
        setError("unexpected failure");
    }
    return onFailure;
}

template <class F>
int32_t guardedStatus(F&& work) noexcept {
    // A status export returns KESTROM_OK, KESTROM_SKIPPED or, on any exception, KESTROM_FAILED.
    return guarded([&] { return statusOf(work()); }, KESTROM_FAILED);
}

template <class T>
const T& required(const T* p, const char* what) {
    // A null record pointer becomes a StoreError that names the export, e.g. "saveComprobante: no
    // record given".
    if (!p) throw StoreError(std::string(what) + ": no record given");
    return *p;
}

}  // namespace

extern "C" {

// ---- customers ----

int32_t createDataBaseClientes(const char* Server, const char* Rfc, const char* AppPath) {
    // The access object lives only for this call, so the store file is opened anew by every
    // export.
    return guardedStatus([&] { return TClientesDB(Server, Rfc, AppPath).CrearBaseClientes(); });
}

int32_t saveCliente(const char* const* values, int32_t high, const char* Server, const char* Rfc,
                    const char* AppPath) {
    return guardedStatus([&] {
        if (!values) throw StoreError("saveCliente: no values given");
        // high is the last valid index, so 11 means twelve entries, values[0] to values[11]. Any
        // other count is refused before the store is opened.
        if (high != 11)
            throw StoreError("saveCliente: 12 values expected (last index 11), got last index " +
                             std::to_string(high));
        return TClientesDB(Server, Rfc, AppPath).saveCliente(values);
    });
}

// ---- invoice register ----

int32_t createTableComprobante(const char* Server, const char* Rfc, const char* AppPath) {
    return guardedStatus([&] { return TComprobanteDB(Server, Rfc, AppPath).CreateBaseComprobante(); });
}

int32_t saveComprobante(const TComprobante* Comprobante) {
    return guardedStatus([&] {
        const TComprobante& c = required(Comprobante, "saveComprobante");
        // For this export, Server, Rfc and AppPath travel inside the record itself.
        return TComprobanteDB(c.Server, c.Rfc, c.AppPath).saveComprobante(c);
    });
}

TComprobante* getComprobanteByUUID(const char* Server, const char* Rfc, const char* AppPath, const char* uuid) {
    // release hands the record to the caller, who frees it with freeComprobante. A missing file or
    // an unmatched uuid gives a record of empty texts; NULL means failure.
    return guarded(
        [&] { return TComprobanteDB(Server, Rfc, AppPath).getComprobanteByUUID(arg(uuid)).release(); },
        nullptr);
}

TComprobanteList* getComprobantes(const char* Server, const char* Rfc, const char* AppPath) {
    // On success the list is never NULL, even when empty; the caller frees it with
    // freeComprobanteList.
    return guarded([&] { return TComprobanteDB(Server, Rfc, AppPath).getComprobante(); }, nullptr);
}

// ---- instalment parents ----

int32_t createTableComprobantePadre(const char* Rfc, const char* AppPath) {
    // Instalment exports take no Server argument and pass kInstalmentServer instead.
    return guardedStatus(
        [&] { return TComprobantePadreDB(kInstalmentServer, Rfc, AppPath).CreateBaseComprobantePadre(); });
}

int32_t saveComprobantePadre(const char* Rfc, const char* AppPath, const TComprobantePadre* ComprobantePadre) {
    return guardedStatus([&] {
        const TComprobantePadre& p = required(ComprobantePadre, "saveComprobantePadre");
        return TComprobantePadreDB(kInstalmentServer, Rfc, AppPath).saveComprobantePadre(p);
    });
}

TComprobantePadre* getComprobantePadreByUUID(const char* Rfc, const char* AppPath, const char* uuid) {
    return guarded(
        [&] {
            return TComprobantePadreDB(kInstalmentServer, Rfc, AppPath).getComprobantePadreByUuid(arg(uuid)).release();
        },
        nullptr);
}

TComprobantePadreList* getComprobantesPadre(const char* Rfc, const char* AppPath) {
    return guarded([&] { return TComprobantePadreDB(kInstalmentServer, Rfc, AppPath).getComprobantesPadre(); },
                   nullptr);
}

TComprobantePadreList* getComprobantesPadreByLike(const char* Rfc, const char* AppPath, const char* uuidPrefix) {
    // The text is matched as a uuid prefix. A NULL or empty prefix becomes the pattern "%", which
    // matches every row whose uuid is not NULL.
    return guarded(
        [&] { return TComprobantePadreDB(kInstalmentServer, Rfc, AppPath).getComprobantePadreByLike(arg(uuidPrefix)); },
        nullptr);
}

TComprobantePadre* getComprobantePadreBySerieFolio(const char* Rfc, const char* AppPath, const char* serie,
                                                   const char* folio) {
    return guarded(
        [&] {
            // The earliest stored parent whose serie and folio match with letter case folded.
            return TComprobantePadreDB(kInstalmentServer, Rfc, AppPath)
                .getComprobantePadreBySerieFolio(arg(serie), arg(folio))
                .release();
        },
        nullptr);
}

// ---- instalments ----

int32_t createTableComprobanteParcialidad(const char* Rfc, const char* AppPath) {
    return guardedStatus([&] {
        return TComprobanteParcialidadDB(kInstalmentServer, Rfc, AppPath).CreateBaseComprobanteParcialidad();
    });
}

int32_t saveComprobanteParcialidad(const char* Rfc, const char* AppPath,
                                   const TComprobanteParcialidad* ComprobanteParcialidad) {
    return guardedStatus([&] {
        const TComprobanteParcialidad& p = required(ComprobanteParcialidad, "saveComprobanteParcialidad");
        return TComprobanteParcialidadDB(kInstalmentServer, Rfc, AppPath).saveComprobanteParcialidad(p);
    });
}

TComprobanteParcialidad* getComprobanteParcialidadByUUID(const char* Rfc, const char* AppPath, const char* uuid) {
    return guarded(
        [&] {
            return TComprobanteParcialidadDB(kInstalmentServer, Rfc, AppPath)
                .getComprobanteParcialidadByUuid(arg(uuid))
                .release();
        },
        nullptr);
}

TComprobanteParcialidadList* getComprobantesParcialidad(const char* Rfc, const char* AppPath) {
    return guarded(
        [&] { return TComprobanteParcialidadDB(kInstalmentServer, Rfc, AppPath).getComprobantsParcialidad(); },
        nullptr);
}

TComprobanteParcialidadList* getComprobantesParcialidadByPadre(const char* Rfc, const char* AppPath,
                                                               const char* uuidComprobantePadre) {
    return guarded(
        [&] {
            // The parent uuid is compared byte for byte here, without case folding.
            return TComprobanteParcialidadDB(kInstalmentServer, Rfc, AppPath)
                .getComprobantesParcialidadByPadre(arg(uuidComprobantePadre));
        },
        nullptr);
}

TComprobanteParcialidadList* getComprobanteParcialidadBySerieFolioPadre(const char* Rfc, const char* AppPath,
                                                                        const char* seriePadre,
                                                                        const char* folioPadre) {
    return guarded(
        [&] {
            // The list holds at most one instalment, the earliest stored match.
            return TComprobanteParcialidadDB(kInstalmentServer, Rfc, AppPath)
                .getComprobanteParcialidadBySerieFolioPadre(arg(seriePadre), arg(folioPadre));
        },
        nullptr);
}

// ---- failures and release ----

const char* kestromLastError(void) { return lastError.c_str(); }

// Each free function accepts NULL and then does nothing.
void freeComprobante(TComprobante* record) { releaseRecord(record); }
// Frees every record, then the item array, then the list itself.
void freeComprobanteList(TComprobanteList* list) { releaseList<TComprobante>(list); }
void freeComprobantePadre(TComprobantePadre* record) { releaseRecord(record); }
void freeComprobantePadreList(TComprobantePadreList* list) { releaseList<TComprobantePadre>(list); }
void freeComprobanteParcialidad(TComprobanteParcialidad* record) { releaseRecord(record); }
void freeComprobanteParcialidadList(TComprobanteParcialidadList* list) {
    releaseList<TComprobanteParcialidad>(list);
}

}  // extern "C"
