// The SAE road's look-ups that grow with the company's history: the next
// folio of a series and the sae_ctr questions asked when a sale is loaded
// (invoiced before? parent of an instalment plan?), with 100 against 100,000
// rows. Target: 100,000 rows cost at most 2 times 100.
#include <benchmark/benchmark.h>

#include <map>
#include <memory>

#include "BenchCompany.h"
#include "company/Folios.h"
#include "issuing/FacturacionSae.h"
#include "issuing/Pipeline.h"

using namespace travesa;

namespace {

struct History {
    bench::BenchCompany company{"AAA010101AAA"};
    std::unique_ptr<FacturacionSae> sae;

    explicit History(int64_t rows) {
        TData& data = *company.data;
        ensureFolioIndex(data);
        ensureSaeCtrIndex(data);
        Database& db = data.KORVIDB();
        Transaction tx(db, Transaction::Immediate);
        auto folio = db.prepare("INSERT INTO " + data.ctrFolios.quoted() + " (serie, folio) VALUES (?, ?)");
        auto ctr = db.prepare("INSERT INTO " + data.SAECTR_FAC.quoted() +
                              " (tip_doc, clv_doc, serie, folio, noParc, uuid) VALUES (?, ?, ?, ?, ?, '')");
        for (int64_t i = 1; i <= rows; ++i) {
            folio.reset();
            folio.bind(1, i % 2 ? "A" : "B").bind(2, i);
            folio.step();
            ctr.reset();
            ctr.bind(1, "F").bind(2, std::to_string(i)).bind(3, "A").bind(4, i).bind(5, int64_t{i % 3 ? 0 : -1});
            ctr.step();
        }
        tx.commit();
        sae = std::make_unique<FacturacionSae>(data, company.prompter, defaultClock());
    }
};

History& history(int64_t rows) {
    static std::map<int64_t, std::unique_ptr<History>> kept;
    auto& h = kept[rows];
    if (!h) h = std::make_unique<History>(rows);
    return *h;
}

void BM_NextFolio(benchmark::State& state) {
    History& h = history(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(nextFolio(*h.company.data, "MATRIZ", "A"));
}

void BM_SaeCtrLookUp(benchmark::State& state) {
    History& h = history(state.range(0));
    int64_t i = 0;
    for (auto _ : state) {
        const std::string id = std::to_string(1 + (i++ * 7919) % state.range(0));
        benchmark::DoNotOptimize(h.sae->findFacturaSAE("F", id));
        benchmark::DoNotOptimize(h.sae->findParcialidadSAE("F", id));
    }
}

}  // namespace

BENCHMARK(BM_NextFolio)->Arg(100)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SaeCtrLookUp)->Arg(100)->Arg(100000)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
