// Loading an SAE sale over ODBC and building its concepts, for sales of 100
// and 2,000 lines. Target: the 2,000-line sale costs at most 25 times the
// 100-line one (the work grows with the lines, nothing grows with their
// square).
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <filesystem>
#include <memory>
#include <string>

#include "company/CompanySchema.h"
#include "company/Data.h"
#include "issuing/ErpSettings.h"
#include "issuing/FacturacionSae.h"
#include "issuing/SaeText.h"
#include "support/ErpFixture.h"
#include "support/ScriptedPrompter.h"
#include "support/TempProgramFolder.h"

namespace fs = std::filesystem;
using namespace travesa;

namespace {

const std::string kKey = "AAA010101AAA";

void exec(sqlite3* h, const std::string& sql) {
    char* err = nullptr;
    if (sqlite3_exec(h, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
        std::string e = err ? err : "?";
        sqlite3_free(err);
        throw std::runtime_error(e);
    }
}

// A company with its SAE settings, and sae.db holding sale "N" of N lines
// for each size asked.
struct Stand {
    test::TempProgramFolder prog;
    test::ErpFixture erp;  // the ODBC driver set-up
    test::ScriptedPrompter prompter;
    std::unique_ptr<TData> data;
    std::unique_ptr<FacturacionSae> sae;

    Stand() {
        fs::copy_file(fs::path(TRAVESA_PROGRAM_DIR) / "Lib/libKestrom.so", prog / "Lib/libKestrom.so");
        fs::create_directories(prog / "db");
        {
            Database db(companyDatabasePath());
            registerCompany(db, kKey, "Mi Empresa");
        }
        data = std::make_unique<TData>(prompter);
        if (!data->openEmpresa(kKey)) throw std::runtime_error("company");
        const fs::path folder = prog / "sae";
        fs::create_directories(folder);
        sqlite3* h = nullptr;
        sqlite3_open((folder / "sae.db").c_str(), &h);
        exec(h, "CREATE TABLE FACT01 (cve_doc VARCHAR(20), tip_doc VARCHAR(1), can_tot REAL, des_tot REAL,"
                " imp_tot1 REAL, imp_tot4 REAL, FECHA_DOC DATE, FECHA_VEN DATE);"
                "CREATE TABLE FA0TY1 (cve_doc VARCHAR(20), tip_doc VARCHAR(1), cve_art VARCHAR(20),"
                " cant REAL, prec REAL, desc1 REAL, impu1 REAL, impu4 REAL);"
                "CREATE TABLE INVE01 (clv_art VARCHAR(20), uni_med VARCHAR(40), descr VARCHAR(80));"
                "BEGIN");
        for (int n : {100, 2000}) {
            const std::string id = std::to_string(n);
            exec(h, "INSERT INTO FACT01 VALUES ('" + id + "', 'F', 1, 0, 0, 0.16, '2013-03-01', '2013-03-01')");
            for (int i = 0; i < n; ++i) {
                const std::string art = id + "-" + std::to_string(i);
                exec(h, "INSERT INTO FA0TY1 VALUES ('" + id + "', 'F', '" + art + "', 2, 10.5, 5, " +
                            std::to_string(i % 3 * 4) + ", 16)");
                exec(h, "INSERT INTO INVE01 VALUES ('" + art + "', 'pza', 'Artículo & número " + art + "')");
            }
        }
        exec(h, "COMMIT");
        sqlite3_close(h);
        saveSaeSettings(kKey, folder.string(), 1, "");
        sae = std::make_unique<FacturacionSae>(*data, prompter, defaultClock());
        sae->abrir();
    }
};

Stand& stand() {
    static Stand s;
    return s;
}

void BM_SaeLoadAndConcepts(benchmark::State& state) {
    Stand& s = stand();
    const std::string id = std::to_string(state.range(0));
    DatosParcialidades dialogo;
    for (auto _ : state) {
        auto r = s.sae->cargaVenta(CategoriaSae::FacturaNormal, id, dialogo);
        if (r.estado != FacturacionSae::Carga::Cargada ||
            s.data->ODBC_DETALLE.rowCount() != static_cast<size_t>(state.range(0)))
            state.SkipWithError("the sale did not load");
        benchmark::DoNotOptimize(buildConceptosSAE(s.data->ODBC_DETALLE));
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_SaeLoadAndConcepts)->Arg(100)->Arg(2000)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace

BENCHMARK_MAIN();
