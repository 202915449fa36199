// The stored-invoice viewer's month list: 10,000 invoices should cost at
// most 12 x 1,000 (bench/month_list_ratio.sh checks it).
#include <benchmark/benchmark.h>

#include <memory>

#include "company/CompanySchema.h"
#include "core/Database.h"
#include "core/StringCopyWarnings.h"
#include "rendering/StoredInvoices.h"
#include "support/TempProgramFolder.h"

using namespace travesa;

namespace {

constexpr const char* kKey = "AAA010101AAA";

std::unique_ptr<Database> monthWith(const test::TempDir& dir, int invoices) {
    TRAVESA_STRING_COPY_WARNINGS_OFF
    auto db = std::make_unique<Database>(dir / ("m" + std::to_string(invoices) + ".db"));
    TRAVESA_STRING_COPY_WARNINGS_ON
    ensureCompanyTables(*db, kKey, 3, 2026);
    Transaction tx(*db);
    const TableDef& branches = *findTable("dbsucursales");
    for (const char* b : {"MATRIZ", "NORTE", "SUR"})
        insertRow(*db, branches, std::string(kKey) + "dbsucursales",
                  {{"sucname", b}, {"sucalias", b}, {"tipo", "1"}, {"pais", "MEXICO"}, {"cadu", "2031-06-15"},
                   {"seriecer", "1"}, {"sello", "k"}, {"certi", "c"}, {"pass", "x"}, {"muni", "M"}, {"edo", "E"}});
    const TableDef& cfd = *findTable("cfd");
    const std::string table = tableName(cfd, kKey, 3, 2026);
    const char* names[] = {"MATRIZ", "NORTE", "SUR"};
    TRAVESA_STRING_COPY_WARNINGS_OFF
    for (int i = 0; i < invoices; ++i)
        insertRow(*db, cfd, table,
                  {{"sucname", names[i % 3]}, {"idfact", "F" + std::to_string(i)}, {"serie", i % 2 ? "A" : "B"},
                   {"folio", int64_t{invoices - i}}, {"fecha", "15/3/2026"}, {"rfc_fac", "XAXX010101000"},
                   {"total", "116.00"}, {"imp", "16.00"}, {"state", int64_t{1}}, {"ivaex", int64_t{1}},
                   {"tipo", int64_t{1}}, {"dia", int64_t{15}}, {"pagada", int64_t{0}}, {"credito", int64_t{0}}});
    TRAVESA_STRING_COPY_WARNINGS_ON
    tx.commit();
    return db;
}

void BM_MonthList(benchmark::State& state) {
    test::TempDir dir;
    const int n = static_cast<int>(state.range(0));
    auto db = monthWith(dir, n);
    for (auto _ : state) {
        auto items = listaCfdMes(*db, kKey, 3, 2026);
        if (items.size() != static_cast<size_t>(n)) state.SkipWithError("wrong count");
        benchmark::DoNotOptimize(items);
    }
}
BENCHMARK(BM_MonthList)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
