#pragma once
// An open company for the SQL Server road's tests: a temporary program folder
// with the invoice store library, a fixed clock, a scripted prompter, the
// ERP fixture with its ODBC.ini, and offices and series:
//   "SUCURSAL NORTE" (listed first, no series) and "MATRIZ" with series
//   A (ingreso), NC (egreso), T (traslado), each at folio 1.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "company/CompanySchema.h"
#include "company/Data.h"
#include "issuing/Stamping.h"
#include "support/ErpFixture.h"
#include "support/FixedClock.h"
#include "support/ScriptedPrompter.h"
#include "support/SealFiles.h"
#include "support/TempProgramFolder.h"

namespace travesa::test {

inline const std::string kVelmarKey = "AAA010101AAA";

class VelmarCompany : public ::testing::Test {
protected:
    TempProgramFolder prog;
    ScriptedPrompter prompter;
    FixedClock clock{DateTime{2014, 3, 15, 10, 30, 0}};
    ErpFixture erp;
    std::unique_ptr<TData> data;
    std::string rfc = kVelmarKey;  // the company's RFC; a test may set another before SetUp

    void SetUp() override {
        namespace fs = std::filesystem;
        fs::copy_file(fs::path(TRAVESA_PROGRAM_DIR) / "Lib/libKestrom.so", prog / "Lib/libKestrom.so");
        fs::create_directories(prog / "db");
        {
            Database db(companyDatabasePath());
            registerCompany(db, rfc, "Mi Empresa & Asociados");
        }
        data = std::make_unique<TData>(prompter, clock);
        ASSERT_TRUE(data->openEmpresa(companyKey(rfc)));
        data->regimenFiscal = "Régimen General de Ley Personas Morales";
        Database& db = data->KORVIDB();
        for (const char* office : {"SUCURSAL NORTE", "MATRIZ"}) {
            insertRow(db, *data->Sucursales.def, data->Sucursales.name,
                      {{"sucname", office}, {"sucalias", office}, {"tipo", "M"}, {"local", "Centro"},
                       {"muni", "Monterrey"}, {"edo", "Nuevo León"}, {"pais", "México"}, {"cadu", "N/A"},
                       {"seriecer", "20001000000200000192"}, {"sello", "sello.key"}, {"certi", "sello.cer"},
                       {"pass", "12345678a"}});
        }
        insertRow(db, *data->DirSuc.def, data->DirSuc.name,
                  {{"sucname", "MATRIZ"}, {"direccion", "Av. Juárez"}, {"noe", "100"}, {"noi", "B"},
                   {"colonia", "Centro"}, {"cp", "64000"}});
        int tipo = 1;
        for (const char* serie : {"A", "NC", "T"})
            insertRow(db, *data->Series.def, data->Series.name,
                      {{"sucname", "MATRIZ"}, {"serie", serie}, {"fini", int64_t{1}}, {"fdin", int64_t{1000}},
                       {"folio", int64_t{1}}, {"cant", int64_t{1000}}, {"exped", int64_t{0}},
                       {"tipo", int64_t{tipo++}}});
        ErpFixture::writeOdbcIni(data->claveEmpresa);
    }

    // The offices' seal files for the company's RFC, made now, and a
    // stamping account.
    SealFiles readyToStamp() {
        SealOptions options;
        options.rfc = rfc;
        SealFiles seal = makeSealFiles(prog / "certikey", options);
        data->KORVIDB().exec("UPDATE " + data->Sucursales.quoted() +
                                 " SET certi = 'csd.cer', sello = 'csd.key', pass = ?, seriecer = ?",
                             {DbValue{seal.password}, DbValue{seal.number}});
        writeStampingAccount({"AAA010101AAA", "clave"});
        return seal;
    }
};

}  // namespace travesa::test
