#pragma once
// The SAE road's stand-in: the company of the SQL Server road's tests with
// its ODBC.ini saved for SAE 3.0, and a folder holding sae.db, the SAE
// tables of company number 1 (FACT01, FA0TY1, INVE01) and 12 (FACT12,
// FAYT12, INVE12), built with the SQLite C API and read over the sqliteodbc
// driver. Numbers are stored as REAL and dates as DATE, as the driver then
// gives them back ("16.0", "2013-03-01").
//
// Sales (cve_doc, kind F unless said):
//   "1": one line 100 x 1, discount 10, IEPS 8, IVA 16; dates differ (credit)
//   "2": two such lines; dates equal
//   "3": a line with IEPS 0; unit longer than 20; a windows-1252 description
//   "4" (kind D): a credit note
#include <sqlite3.h>

#include <filesystem>
#include <string>
#include <vector>

#include "DemoErp.h"
#include "company/CompanySchema.h"
#include "issuing/ErpSettings.h"
#include "velmar_fixture.h"

namespace travesa::test {

class SaeCompany : public VelmarCompany {
protected:
    std::filesystem::path saeFolder;

    void SetUp() override {
        VelmarCompany::SetUp();
        saeFolder = prog / "sae";
        std::filesystem::create_directories(saeFolder);
        buildSae(1);
        buildSae(12);
        saveSaeSettings(kVelmarKey, saeFolder.string(), 1, "");
        Database& db = data->KORVIDB();
        insertRow(db, *data->Clientes.def, data->Clientes.name,
                  {{"razon", "Cliente Ñandú & Hijos"}, {"rfc", "BBB010101BB1"}, {"direccion", "Juárez"},
                   {"noe", "5"}, {"noi", "N/A"}, {"colonia", "Centro"}, {"cp", "N/A"},
                   {"loc", "N/A"}, {"mun", "Puebla"}, {"edo", "Puebla"}, {"pais", "México"},
                   {"tel", "N/A"}, {"mail", "bbb@example.com"}});
        insertRow(db, *data->Clientes.def, data->Clientes.name,
                  {{"razon", "Otro Cliente"}, {"rfc", "CCC010101CC1"}, {"direccion", "Reforma"},
                   {"noe", "1"}, {"noi", "2"}, {"colonia", "Roma"}, {"cp", "06700"}, {"loc", "CDMX"},
                   {"mun", "Cuauhtémoc"}, {"edo", "CDMX"}, {"pais", "México"}, {"tel", "N/A"},
                   {"mail", ""}});
    }

    std::filesystem::path saeFile() const { return saeFolder / "sae.db"; }

    // Runs SQL on sae.db directly, text values bound in order (bytes as given).
    void saeExec(const std::string& sql, const std::vector<std::string>& values = {}) const {
        sqlite3* h = nullptr;
        ASSERT_EQ(sqlite3_open(saeFile().c_str(), &h), SQLITE_OK);
        sqlite3_stmt* st = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(h, sql.c_str(), -1, &st, nullptr), SQLITE_OK) << sql;
        for (size_t i = 0; i < values.size(); ++i)
            sqlite3_bind_text(st, static_cast<int>(i + 1), values[i].data(),
                              static_cast<int>(values[i].size()), SQLITE_TRANSIENT);
        EXPECT_EQ(sqlite3_step(st), SQLITE_DONE) << sql;
        sqlite3_finalize(st);
        sqlite3_close(h);
    }

    // A sae_ctr row of the company.
    void saeCtr(const std::string& tip, const std::string& clv, int noParc, const std::string& serie,
                int64_t folio, const std::string& uuid, const std::string& monto = "",
                const std::string& fecOrig = "") {
        insertRow(data->KORVIDB(), *data->SAECTR_FAC.def, data->SAECTR_FAC.name,
                  {{"tip_doc", tip}, {"clv_doc", clv}, {"serie", serie}, {"folio", folio},
                   {"noParc", int64_t{noParc}}, {"uuid", uuid}, {"montoTot", monto},
                   {"fecOrig", fecOrig}});
    }

private:
    void buildSae(int n) {
        const std::string ns = std::to_string(n), nn = n < 10 ? "0" + ns : ns;
        const std::string fact = "FACT" + nn, det = n < 10 ? "FA0TY" + ns : "FAYT" + ns,
                          inve = "INVE" + nn;
        {
            // The tables as the demo's SAE has them.
            sqlite3* h = nullptr;
            ASSERT_EQ(sqlite3_open(saeFile().c_str(), &h), SQLITE_OK);
            EXPECT_EQ(sqlite3_exec(h, demo::saeTablesSql(n).c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
            sqlite3_close(h);
        }
        saeExec("INSERT INTO " + inve + " VALUES ('A1', 'pza', 'Tornillo & tuerca'),"
                " ('A2', 'unidad de medida muy larga', ?), ('A3', 'lt', 'Aceite')",
                {"Caf\xE9 molido"});
        auto sale = [&](const char* id, const char* tipHeader, double sub, double des, double ieps,
                        double iva, const char* fdoc, const char* fven) {
            saeExec("INSERT INTO " + fact + " VALUES (?, ?, " + std::to_string(sub) + ", " +
                        std::to_string(des) + ", " + std::to_string(ieps) + ", " +
                        std::to_string(iva) + ", ?, ?)",
                    {std::string("  ") + id, tipHeader, fdoc, fven});
        };
        auto line = [&](const char* id, const char* art, double cant, double prec, double d,
                        double ieps, double iva, const char* tip = "F") {
            saeExec("INSERT INTO " + det + " VALUES (?, ?, ?, " + std::to_string(cant) + ", " +
                        std::to_string(prec) + ", " + std::to_string(d) + ", " +
                        std::to_string(ieps) + ", " + std::to_string(iva) + ")",
                    {id, tip, art});
        };
        sale("1", "F", 100, 10, 7.2, 15.55, "2013-03-01", "2013-03-31");
        line("1", "A1", 1, 100, 10, 8, 16);
        sale("2", "F", 200, 20, 14.4, 31.1, "2013-03-01", "2013-03-01");
        line("2", "A1", 1, 100, 10, 8, 16);
        line("2", "A3", 1, 100, 10, 8, 16);
        sale("3", "F", 50, 0, 0, 8, "2013-03-02", "2013-03-02");
        line("3", "A2", 2, 25, 0, 0, 16);
        sale("4", "D", 10, 0, 0, 1.6, "2013-03-02", "2013-03-02");
        line("4", "A3", 1, 10, 0, 0, 16, "D");
    }
};

}  // namespace travesa::test
