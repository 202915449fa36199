// Customer catalogue import and export at 10,000 and 20,000 rows. Importing N
// lines into a table of N rows reads the stored keys once and inserts in one
// transaction, so doubling N should cost about twice the time: target ratio
// 20,000 / 10,000 <= 2.5 for both (see the BigO line, expected O(N)).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "company/CompanySchema.h"
#include "company/Data.h"
#include "core/FileIO.h"
#include "shell/CatalogueFiles.h"
#include "support/TempProgramFolder.h"

using namespace travesa;

namespace {

// Zero-pads i to nine digits after the prefix, so rfc("OLD", 42) is OLD000000042 and OLD and NEW
// keys never collide.
std::string rfc(const char* prefix, int i) {
    std::string n = std::to_string(i);
    return prefix + std::string(9 - n.size(), '0') + n;
}

// One CRLF-ended, comma-separated customer row of thirteen fields, in which only the name and the
// key vary with i.
std::string line(const std::string& r, int i) {
    return "CLIENTE NUMERO " + std::to_string(i) + "," + r +
           ",AV JUAREZ,100,N/A,CENTRO,64000,MONTERREY,MONTERREY,NUEVO LEON,MEXICO,8112345678,ventas@cliente.mx\r\n";
}

struct Company {
    test::TempProgramFolder home;
    std::unique_ptr<TData> data;
    // Fills the table with `stored` rows through the same import before any timing, so each
    // measured import runs against N stored keys.
    explicit Company(int stored) {
        std::filesystem::copy_file(TRAVESA_KESTROM, home / "Lib/libKestrom.so");
        std::filesystem::create_directories(home / "db");
        {
            Database db(companyDatabasePath());
            registerCompany(db, "AAA010101AAA", "Bench");
            ensureCompanyTables(db, "AAA010101AAA", 1, 2026);
        }
        data = std::make_unique<TData>();
        data->openEmpresa("AAA010101AAA");
        std::string text;
        for (int i = 0; i < stored; ++i) text += line(rfc("OLD", i), i);
        writeFileAtomic(home / "old.csv", text);
        shell::archivos::importCustomers(*data, home / "old.csv", ",");
    }
};

void BM_ImportCustomers(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Company c(n);
    std::string text;
    for (int i = 0; i < n; ++i) text += line(rfc("NEW", i), i);
    writeFileAtomic(c.home / "new.csv", text);
    for (auto _ : state) {
        std::string status = shell::archivos::importCustomers(*c.data, c.home / "new.csv", ",");
        // Any other status stops the benchmark with that text as its error instead of timing a
        // partial import.
        if (status != "Datos importados completamente...") state.SkipWithError(status.c_str());
        state.PauseTiming();
        // Deleting the NEW rows outside the timing puts the table back to its N stored rows, so
        // every iteration imports all N lines as new ones.
        c.data->KORVIDB().exec("DELETE FROM dbclientes WHERE rfc LIKE 'NEW%'");
        state.ResumeTiming();
    }
    state.SetComplexityN(n);
}

void BM_ExportCustomers(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Company c(n);
    for (auto _ : state) shell::archivos::exportCustomers(*c.data, c.home / "out.csv", ",");
    state.SetComplexityN(n);
}

}  // namespace

// Import is fixed at three iterations per size. Both benchmarks report N so that the time can be
// fitted against O(N).
BENCHMARK(BM_ImportCustomers)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(3)->Complexity(benchmark::oN);
BENCHMARK(BM_ExportCustomers)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

BENCHMARK_MAIN();
