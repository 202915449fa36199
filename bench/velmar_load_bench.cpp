// Loading a sale of the SQL Server road over the ERP fixture: a 1,000-line
// sale should cost at most 12 times a 100-line one (each line adds its own
// customs and property-account queries, nothing more).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

#include "BenchCompany.h"
#include "company/CompanySchema.h"
#include "company/Data.h"
#include "core/StringCopyWarnings.h"
#include "issuing/VelmarSale.h"
#include "support/ErpFixture.h"
#include "support/FixedClock.h"
#include "support/ScriptedPrompter.h"
#include "support/TempProgramFolder.h"

namespace fs = std::filesystem;
using namespace travesa;

namespace {

struct World {
    bench::BenchCompany company{"AAA010101AAA", clock()};
    test::ScriptedPrompter& prompter = company.prompter;
    test::ErpFixture erp;
    std::unique_ptr<TData>& data = company.data;
    std::unique_ptr<VelmarSale> sale;

    static const test::FixedClock& clock() {
        static const test::FixedClock c{DateTime{2014, 3, 15, 10, 30, 0}};
        return c;
    }

    World() {
        insertRow(data->KORVIDB(), *data->Series.def, data->Series.name,
                  {{"sucname", "MATRIZ"}, {"serie", "A"}, {"fini", int64_t{1}}, {"fdin", int64_t{1000}},
                   {"folio", int64_t{1}}, {"cant", int64_t{1000}}, {"exped", int64_t{0}}, {"tipo", int64_t{1}}});
        insertRow(data->KORVIDB(), *data->Sucursales.def, data->Sucursales.name,
                  {{"sucname", "MATRIZ"}, {"sucalias", "MATRIZ"}, {"tipo", "M"}, {"muni", "Monterrey"},
                   {"edo", "Nuevo León"}, {"pais", "México"}, {"cadu", "N/A"}, {"seriecer", "1"},
                   {"sello", "s.key"}, {"certi", "s.cer"}, {"pass", "x"}});
        erp.addSale("L100", 100);
        erp.addSale("L1000", 1000);
        test::ErpFixture::writeOdbcIni("AAA010101AAA");
        sale = std::make_unique<VelmarSale>(*data, prompter);
        sale->readSettings();
        sale->loadSeriesTimbres();
    }
};

World& world() {
    static World w;
    return w;
}

void BM_LoadSale(benchmark::State& state) {
    World& w = world();
    TRAVESA_STRING_COPY_WARNINGS_OFF
    const std::string id = "L" + std::to_string(state.range(0));
    TRAVESA_STRING_COPY_WARNINGS_ON
    for (auto _ : state) {
        if (!w.sale->loadSale(id)) state.SkipWithError("sale did not load");
        benchmark::DoNotOptimize(w.sale->comprobante.getConceptos().size());
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_LoadSale)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace

BENCHMARK_MAIN();
