// The shared issuing pipeline.
// BM_IssueRoad: one loaded sale issued end to end (reserve, seal, stamp with
// the local service, register, name) against BM_IssueFloor, measured in the
// same run: one cadena transform with the compiled stylesheet plus two
// RSA-2048 signatures (the seal and the stamp). Target: road <= 3 x floor.
// BM_FolioAndRegister/<rows>: nextFolio plus one registration with <rows>
// folio log rows and a tenth of them in the register; 100,000 should cost at
// most twice 100.
#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <libxslt/transform.h>
#include <libxslt/xsltInternals.h>
#include <libxslt/xsltutils.h>
#include <openssl/evp.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>

#include <filesystem>
#include <memory>

#include "BenchCompany.h"
#include "SealKey.h"
#include "company/CompanySchema.h"
#include "company/Data.h"
#include "company/Folios.h"
#include "core/FileIO.h"
#include "issuing/Pipeline.h"
#include "issuing/VelmarIssue.h"
#include "support/ErpFixture.h"
#include "support/ScriptedPrompter.h"
#include "support/SealFiles.h"
#include "support/TempProgramFolder.h"

namespace fs = std::filesystem;
using namespace travesa;

namespace {

class NoPdf : public PdfRenderer {
public:
    PdfResult render(const PdfJob& job, Prompter&) override {
        writeFileAtomic(job.pdf, "%PDF-1.4\n");
        return PdfResult::written();
    }
};

// Tickets are not printed in these runs ([Printer] always is off).
class NoTicket : public TicketPrinter {
public:
    std::string print(const fs::path&, int, const std::string&) override { return {}; }
};

struct World {
    bench::BenchCompany company{"AAA010101AAA"};
    test::TempProgramFolder& prog = company.prog;
    test::ScriptedPrompter& prompter = company.prompter;
    test::ErpFixture erp;
    test::SealFiles seal = test::makeSealFiles(prog / "certikey");
    std::unique_ptr<TData>& data = company.data;
    std::unique_ptr<VelmarSale> sale;

    World() {
        Database& db = data->KORVIDB();
        insertRow(db, *data->Series.def, data->Series.name,
                  {{"sucname", "MATRIZ"}, {"serie", "A"}, {"fini", int64_t{1}}, {"fdin", int64_t{1000000}},
                   {"folio", int64_t{1}}, {"cant", int64_t{1000000}}, {"exped", int64_t{0}}, {"tipo", int64_t{1}}});
        insertRow(db, *data->Sucursales.def, data->Sucursales.name,
                  {{"sucname", "MATRIZ"}, {"sucalias", "MATRIZ"}, {"tipo", "M"}, {"muni", "Monterrey"},
                   {"edo", "Nuevo León"}, {"pais", "México"}, {"cadu", "N/A"}, {"seriecer", seal.number},
                   {"sello", "csd.key"}, {"certi", "csd.cer"}, {"pass", seal.password}});
        insertRow(db, *data->DirSuc.def, data->DirSuc.name,
                  {{"sucname", "MATRIZ"}, {"direccion", "Juárez"}, {"noe", "1"}, {"colonia", "Centro"},
                   {"cp", "64000"}});
        writeStampingAccount({"AAA010101AAA", "clave"});
        // The service's test operation: the road is the same and no stamps run out.
        writeFileAtomic(prog / "ConfiTest.ini", "");
        test::ErpFixture::writeOdbcIni("AAA010101AAA");
        sale = std::make_unique<VelmarSale>(*data, prompter);
        sale->readSettings();
        sale->loadSeriesTimbres();
        sale->loadSale("1");
    }
};

// One issue before measuring: the local service makes its stamping identity
// on first use.
void warmUp(World& w, IssueServices& s, const IssueRequest& request) {
    static bool done = false;
    if (!done) issueInvoice(*w.data, request, s);
    done = true;
}

World& world() {
    static World w;
    return w;
}

void BM_IssueRoad(benchmark::State& state) {
    World& w = world();
    NoPdf pdf;
    NoTicket printer;
    IssueServices s{navoltService(), [](const fs::path&, const fs::path&) { return true; }, pdf, printer,
                    w.prompter, defaultClock(), {}, {}};
    const IssueRequest request = velmarIssueRequest(*w.sale, "");
    warmUp(w, s, request);
    for (auto _ : state) {
        IssueResult r = issueInvoice(*w.data, request, s);
        if (!r.registered || !r.named) state.SkipWithError(r.failure.c_str());
        w.prompter.shown.clear();
    }
}
BENCHMARK(BM_IssueRoad)->Unit(benchmark::kMillisecond)->MinTime(2.0);


void BM_IssueFloor(benchmark::State& state) {
    World& w = world();
    // The unsealed document of the loaded sale.
    IssueHeader h{"MATRIZ", "A", 1, toLocal(defaultClock().now()), "x"};
    OfficeData office{"MATRIZ", w.seal.number, "csd.cer", "csd.key", w.seal.password, "Monterrey", "Nuevo León"};
    const std::string doc = velmarIssueRequest(*w.sale, "").buildCfdi(h, office);
    xsltStylesheetPtr style =
        xsltParseStylesheetFile(reinterpret_cast<const xmlChar*>((w.prog / "ostring.xsl").c_str()));
    EVP_PKEY* key = bench::openSealKey(w.seal);
    if (!style || !key) state.SkipWithError("no stylesheet or key");
    std::string sig(256, '\0');
    for (auto _ : state) {
        const std::string cadena = bench::floorTransform(style, doc);
        bench::floorSign(key, cadena, sig);  // the seal
        bench::floorSign(key, cadena, sig);  // the stamp
        benchmark::DoNotOptimize(sig.data());
    }
    EVP_PKEY_free(key);
    xsltFreeStylesheet(style);
}
BENCHMARK(BM_IssueFloor)->Unit(benchmark::kMillisecond);

// A company of its own with `rows` logged folios and a tenth in the register.
void BM_FolioAndRegister(benchmark::State& state) {
    const int64_t rows = state.range(0);
    bench::BenchCompany company("BBB010101BBB");
    TData& data = *company.data;
    Database& db = data.KORVIDB();
    const DateTime now = toLocal(defaultClock().now());
    const TableRef cfd = data.monthTable("CFD", now.month, now.year);
    {
        Transaction tx(db, Transaction::Immediate);
        for (int64_t i = 1; i <= rows; ++i)
            db.exec("INSERT INTO " + data.ctrFolios.quoted() + " (serie, folio) VALUES (?, ?)",
                    {DbValue{std::string(i % 2 ? "A" : "B")}, DbValue{i}});
        for (int64_t i = 1; i <= rows / 10; ++i)
            db.exec("INSERT INTO " + cfd.quoted() +
                        " (sucname, idfact, folio, fecha, rfc_fac, total, imp, state, ivaex, tipo, dia, pagada, "
                        "credito) VALUES ('MATRIZ', ?, ?, 'x', 'XAXX010101000', '1.00', '0.16', 1, 1, 1, 1, 1, 0)",
                    {DbValue{std::to_string(i)}, DbValue{i}});
        tx.commit();
    }
    ensureFolioIndex(data);
    TComprobante c;
    c.setTipoDeComprobante("ingreso");
    c.setTotal("116");
    c.setMoneda("MXN");
    TReceptor rec;
    rec.setRfc("XAXX010101000");
    for (auto _ : state) {
        Transaction tx(db, Transaction::Immediate);
        const int64_t folio = nextFolio(data, "MATRIZ", "A");
        db.exec("INSERT INTO " + data.ctrFolios.quoted() + " (serie, folio) VALUES (?, ?)",
                {DbValue{std::string("A")}, DbValue{folio}});
        IssueHeader h{"MATRIZ", "A", folio, now, newIdFact(now)};
        for (const auto& insert : buildRegistration(c, rec, h, kPlaceholderUuid).rows) {
            const TableDef* def = findTable(insert.component);
            const std::string name = def->scope == TableScope::CompanyMonth
                                         ? data.monthTable(insert.component, now.month, now.year).name
                                         : data.table(insert.component).name;
            insertRow(db, *def, name, insert.row);
        }
        tx.commit();
    }
}
BENCHMARK(BM_FolioAndRegister)->Arg(100)->Arg(100000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
