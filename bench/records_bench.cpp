// The month's PDF report and CSV export, and the ERP report over all time,
// at 10,000 and 20,000 documents with ten IVA-type rows each (100,000 and
// 200,000 rows, as a real month grows): each report is one pass, so doubling
// the documents should at most about double the time (target: the 20,000 run
// within 2.5 x the 10,000 run).
#include <benchmark/benchmark.h>

#include <filesystem>

#include "BenchCompany.h"
#include "core/Clock.h"
#include "shell/ErpReport.h"
#include "shell/MonthReports.h"

namespace {

using namespace travesa;

constexpr const char* kRfc = "AAA010101AAA";
constexpr int kIvaRowsPerDocument = 10;

struct Month {
    bench::BenchCompany company{kRfc};
    int month = 0, year = 0;

    explicit Month(int docs) {
        TData& data = *company.data;
        month = data.mes, year = data.anio;
        Database& db = data.KORVIDB();
        Transaction tx(db, Transaction::Immediate);
        Statement reg = db.prepare("INSERT INTO " + data.CFD.quoted() +
                                   " (sucname, idfact, serie, folio, fecha, rfc_fac, total, imp, state, ivaex, ivaret,"
                                   " isrret, lretna, locret, ltrana, loctra, tipo, dia, pagada, credito)"
                                   " VALUES ('MATRIZ', ?, 'A', ?, '2026-03-15', ?, '1160.00', '160.00', ?, 1, -1, -1,"
                                   " ?, -1, ?, -1, 1, 15, 0, 0)");
        Statement rep = db.prepare("INSERT INTO " + data.ERPVentas.quoted() +
                                   " (sucname, idfact, serie, folio, fecha, rfc_fac, total, imp, state, ivaex, tipo,"
                                   " femision, nc, tcambio, moneda, dia, mes, ano, cxc, pagada, fpago)"
                                   " VALUES ('MATRIZ', ?, 'A', ?, '2026-03-15', ?, 1160, 160, ?, 1, 1, '2026-03-15',"
                                   " ?, 1, 'MXN', 15, ?, ?, 0, 0, '2026-03-15')");
        Statement nc = db.prepare("INSERT INTO " + data.NotaC.quoted() + " (sucname, serie, folio) VALUES ('MATRIZ', 'A', ?)");
        Statement cli = db.prepare("INSERT INTO " + data.Clientes.quoted() + " (razon, rfc, pais) VALUES (?, ?, 'MEXICO')");
        Statement iva = db.prepare("INSERT INTO " + data.IVAComprobante.quoted() + " (idfac, UUID, tipoIVA) VALUES (?, '-', '16')");
        for (int i = 1; i <= docs; ++i) {
            const std::string id = "ID" + std::to_string(i), rfc = "RFC" + std::to_string(i % 500);
            const bool usd = i % 7 == 0;
            reg.reset();
            reg.bindAll({id, int64_t{i}, rfc, int64_t{i % 13 ? 1 : 0}, std::string(usd ? "13.5" : ""),
                         std::string(usd ? "USD" : "")});
            reg.run();
            rep.reset();
            rep.bindAll({id, std::to_string(i), rfc, int64_t{i % 13 ? 1 : 0}, int64_t{i % 11 == 0}, int64_t{month},
                         int64_t{year}});
            rep.run();
            if (i % 11 == 0) {
                nc.reset();
                nc.bindAll({int64_t{i}});
                nc.run();
            }
        }
        for (int c = 0; c < 500; ++c) {
            cli.reset();
            cli.bindAll({std::string("Cliente S.A. de C.V. ") + std::to_string(c), "RFC" + std::to_string(c)});
            cli.run();
        }
        for (int k = 0; k < kIvaRowsPerDocument * docs; ++k) {
            iva.reset();
            iva.bindAll({"ID" + std::to_string(k % docs + 1)});
            iva.run();
        }
        tx.commit();
    }
};

Month& month(int docs) {
    static Month small(10000);
    static Month large(20000);
    return docs == 10000 ? small : large;
}

void BM_MonthlyPdf(benchmark::State& state) {
    Month& m = month(static_cast<int>(state.range(0)));
    const auto file = m.company.prog / "mensual.pdf";
    for (auto _ : state) shell::writeMonthlyPdf(*m.company.data, defaultClock(), m.month, m.year, file);
}

void BM_MonthlyCsv(benchmark::State& state) {
    Month& m = month(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(shell::monthCsvText(*m.company.data, m.month, m.year));
}

void BM_ErpTodo(benchmark::State& state) {
    Month& m = month(static_cast<int>(state.range(0)));
    shell::ErpRequest r;
    r.columns = shell::defaultErpColumns();
    const auto file = m.company.prog / "erp.pdf";
    for (auto _ : state) shell::writeErpPdf(*m.company.data, defaultClock(), r, file);
}

}  // namespace

BENCHMARK(BM_MonthlyPdf)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MonthlyCsv)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ErpTodo)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
