#pragma once
// The access classes of the store's three database files. Each is made per
// call with the caller's Server, Rfc and AppPath, opens its own connection
// for one operation and closes it before returning.
#include "Records.h"

#include <string>

namespace kestrom {

using ComprobantePtr = RecordPtr<TComprobante>;
using ComprobantePadrePtr = RecordPtr<TComprobantePadre>;
using ComprobanteParcialidadPtr = RecordPtr<TComprobanteParcialidad>;

// Outcome of the operations that create or store.
enum class Outcome { Done, Skipped };

class StoreDB {
protected:
    StoreDB(const char* server, const char* rfc, const char* appPath, const char* fileName)
        : AppPath(arg(appPath)), Server(arg(server)), Rfc(arg(rfc)), fileName_(fileName) {}

    // The database file; fails when no usable folder was given.
    std::filesystem::path file() const { return storeFile(AppPath, fileName_); }
    // The file when it exists; reads and saves do nothing without it.
    std::optional<std::filesystem::path> existingFile() const;
    // Runs `createSql` in a new database file unless the file exists; a file
    // made by a failed create is removed again.
    Outcome createNewFile(std::initializer_list<const char*> createSql) const;
    // Creates the table in the file (made when missing) unless it exists.
    Outcome createTable(const char* table, const char* createSql) const;

    std::string AppPath, Server, Rfc;

private:
    const char* fileName_;
};

class TClientesDB : StoreDB {
public:
    TClientesDB(const char* server, const char* rfc, const char* appPath)
        : StoreDB(server, rfc, appPath, "clientes.db") {}
    Outcome CrearBaseClientes();
    // values: rfc, nombre, then the ten address texts from calle to codigoPostal.
    Outcome saveCliente(const char* const* values);
};

class TComprobanteDB : StoreDB {
public:
    TComprobanteDB(const char* server, const char* rfc, const char* appPath)
        : StoreDB(server, rfc, appPath, "comprobante.db") {}
    Outcome CreateBaseComprobante();
    Outcome saveComprobante(const TComprobante& comprobante);
    TComprobanteList* getComprobante();
    ComprobantePtr getComprobanteByUUID(std::string_view uuid);
};

class TComprobantePadreDB : StoreDB {
public:
    TComprobantePadreDB(const char* server, const char* rfc, const char* appPath)
        : StoreDB(server, rfc, appPath, "parcialidades.db") {}
    Outcome CreateBaseComprobantePadre();
    Outcome saveComprobantePadre(const TComprobantePadre& padre);
    TComprobantePadreList* getComprobantesPadre();
    ComprobantePadrePtr getComprobantePadreByUuid(std::string_view uuid);
    TComprobantePadreList* getComprobantePadreByLike(std::string_view uuidPrefix);
    ComprobantePadrePtr getComprobantePadreBySerieFolio(std::string_view serie, std::string_view folio);
};

class TComprobanteParcialidadDB : StoreDB {
public:
    TComprobanteParcialidadDB(const char* server, const char* rfc, const char* appPath)
        : StoreDB(server, rfc, appPath, "parcialidades.db") {}
    Outcome CreateBaseComprobanteParcialidad();
    Outcome saveComprobanteParcialidad(const TComprobanteParcialidad& parcialidad);
    TComprobanteParcialidadList* getComprobantsParcialidad();
    ComprobanteParcialidadPtr getComprobanteParcialidadByUuid(std::string_view uuid);
    TComprobanteParcialidadList* getComprobantesParcialidadByPadre(std::string_view uuidPadre);
    TComprobanteParcialidadList* getComprobanteParcialidadBySerieFolioPadre(std::string_view serie,
                                                                           std::string_view folio);
};

}  // namespace kestrom
