// The shared issuing pipeline.
// BM_IssueRoad/<history>: one loaded sale issued end to end (reserve, seal,
// stamp with the local service, register, name, PDF) in a company that
// already holds <history> stored invoices (0, 20,000, 100,000: their files
// in xmlexped and pdfexped, their rows in the register, the folio log and
// the journal). BM_IssueDurableFloor, in the same run, is what a correct
// road cannot avoid: the cadena transform and the seal, the stamping
// service's check of the seal and its own signature, one durable SQLite
// transaction (WAL, synchronous=FULL) with the registration's rows, and the
// stamped file and the PDF written through a synced temporary file and a
// rename. Targets: road <= 2 x floor; road at 100,000 / road at 0 <= 1.1
// (each size is measured after the company's opening, which reads its
// stamped files once).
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

#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <memory>
#include <vector>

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

// The columns of a table, with `replace` giving the SQL for some of them.
std::string columnsOf(Database& db, const std::string& table, const std::map<std::string, std::string>& replace,
                      std::string* names) {
    std::string values;
    auto st = db.prepare("PRAGMA table_info(" + quoteIdentifier(table) + ")");
    while (st.step()) {
        const std::string column = st.text(1);
        if (column == "id" && st.integer(5) == 1) continue;  // an own key is numbered anew
        const auto it = replace.find(column);
        *names += (names->empty() ? "" : ", ") + quoteIdentifier(column);
        values += (values.empty() ? "" : ", ") + (it == replace.end() ? quoteIdentifier(column) : it->second);
    }
    return values;
}

// Grows the stored history to `target` invoices of serie A (folios from 1,
// the road's own issues go on from the last): copies of the first invoice's
// rows in every table that holds one, and a stamped file and a PDF each.
void growHistory(World& w, int64_t target) {
    static int64_t made = 0;
    if (target <= made) return;
    Database& db = w.data->KORVIDB();
    const int64_t firstFolio = 1'000'000;  // history folios stay clear of the road's
    const std::string uuidSql = "printf('%08X-0000-4000-8000-%012X', n.i, n.i)";
    const std::string folioSql = "(" + std::to_string(firstFolio) + " + n.i)";
    const DateTime now = toLocal(defaultClock().now());
    std::vector<std::string> tables = {w.data->table("CFD_Reports").name, w.data->table("IVAComprobante").name,
                                       w.data->table("dbdivisas").name, w.data->table("LD").name,
                                       w.data->monthTable("CFD", now.month, now.year).name,
                                       w.data->monthTable("movtos", now.month, now.year).name};
    Transaction tx(db, Transaction::Immediate);
    const std::string range = "WITH RECURSIVE n(i) AS (SELECT " + std::to_string(made + 1) +
                              " UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(target) + ") ";
    db.exec(range + "INSERT INTO " + w.data->ctrFolios.quoted() + " (serie, folio) SELECT 'H', " + folioSql +
            " FROM n");
    for (const std::string& table : tables) {
        std::string names;
        std::map<std::string, std::string> replace;
        std::set<std::string> uniques;
        auto indexes = db.prepare("PRAGMA index_list(" + quoteIdentifier(table) + ")");
        while (indexes.step()) {
            if (indexes.integer(2) == 0) continue;
            auto cols = db.prepare("PRAGMA index_info(" + quoteIdentifier(indexes.text(1)) + ")");
            while (cols.step()) uniques.insert(cols.text(2));
        }
        auto info = db.prepare("PRAGMA table_info(" + quoteIdentifier(table) + ")");
        while (info.step()) {
            const std::string c = info.text(1);
            if (info.integer(5) > 0) uniques.insert(c);
            if (c == "folio") replace[c] = folioSql;
            if (c == "serie") replace[c] = "'H'";
            if (c == "uuid") replace[c] = uuidSql;
            if (c == "idfact") replace[c] = "'H' || n.i";
            if (uniques.count(c) && !replace.count(c)) {  // an own numbering goes on
                auto top = db.prepare("SELECT coalesce(max(CAST(" + quoteIdentifier(c) + " AS INTEGER)), 0) FROM " + quoteIdentifier(table));
                top.step();
                replace[c] = "(" + std::to_string(top.integer(0)) + " + n.i)";
            }
        }
        const std::string values = columnsOf(db, table, replace, &names);
        db.exec(range + "INSERT INTO " + quoteIdentifier(table) + " (" + names + ") SELECT " + values + " FROM " +
                "(SELECT * FROM " + quoteIdentifier(table) + " ORDER BY rowid LIMIT 1), n");
    }
    tx.commit();
    const std::string stamped = readFile(fs::directory_iterator(w.prog / "xmlexped" / "AAA010101AAA")->path());
    for (int64_t i = made + 1; i <= target; ++i) {
        char uuid[40];
        std::snprintf(uuid, sizeof uuid, "%08llX-0000-4000-8000-%012llX", static_cast<unsigned long long>(i),
                      static_cast<unsigned long long>(i));
        const std::string name = "H" + std::to_string(firstFolio + i) + "-" + uuid;
        std::ofstream(w.prog / "xmlexped" / "AAA010101AAA" / (name + ".xml"), std::ios::binary) << stamped;
        std::ofstream(w.prog / "pdfexped" / "AAA010101AAA" / (name + ".pdf"), std::ios::binary) << "%PDF-1.4\n";
    }
    made = target;
}

void BM_IssueRoad(benchmark::State& state) {
    World& w = world();
    NoPdf pdf;
    NoTicket printer;
    IssueServices s{navoltService(), [](const fs::path&, const fs::path&) { return true; }, pdf, printer,
                    w.prompter, defaultClock(), {}, {}};
    const IssueRequest request = velmarIssueRequest(*w.sale, "");
    warmUp(w, s, request);
    growHistory(w, state.range(0));
    // The company opened with that history: its stamped files are read once
    // there, never by an issue.
    RecoveryServices opening{s.stamping, s.barcode, s.prompter};
    finishPendingIssues(*w.data, opening);
    for (auto _ : state) {
        IssueResult r = issueInvoice(*w.data, request, s);
        if (!r.registered || !r.named) state.SkipWithError(r.failure.c_str());
        w.prompter.shown.clear();
    }
}
BENCHMARK(BM_IssueRoad)->Arg(0)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond)->MinTime(2.0);


void BM_IssueDurableFloor(benchmark::State& state) {
    World& w = world();
    // The unsealed document of the loaded sale.
    IssueHeader h{"MATRIZ", "A", 1, toLocal(defaultClock().now()), "x"};
    OfficeData office{"MATRIZ", w.seal.number, "csd.cer", "csd.key", w.seal.password, "Monterrey", "Nuevo León"};
    const std::string doc = velmarIssueRequest(*w.sale, "").buildCfdi(h, office);
    xsltStylesheetPtr style =
        xsltParseStylesheetFile(reinterpret_cast<const xmlChar*>((w.prog / "ostring.xsl").c_str()));
    EVP_PKEY* key = bench::openSealKey(w.seal);
    if (!style || !key) state.SkipWithError("no stylesheet or key");
    // One durable transaction a registration needs, in a database of its own.
    const fs::path floorDir = w.prog / "floor";
    fs::create_directories(floorDir);
    sqlite3* db = nullptr;
    sqlite3_open((floorDir / "floor.db").c_str(), &db);
    sqlite3_exec(db,
                 "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;"
                 "CREATE TABLE IF NOT EXISTS r (serie TEXT, folio INTEGER, uuid TEXT, datos TEXT);",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO r VALUES ('A', ?, ?, ?)", -1, &insert, nullptr);
    const std::string row(400, 'x');
    std::string sig(256, '\0'), stamp(256, '\0');
    int64_t folio = 0;
    for (auto _ : state) {
        const std::string cadena = bench::floorTransform(style, doc);
        bench::floorSign(key, cadena, sig);  // the seal
        // The service checks the seal and signs its stamp.
        EVP_MD_CTX* md = EVP_MD_CTX_new();
        EVP_DigestVerifyInit(md, nullptr, EVP_sha1(), nullptr, key);
        const int ok = EVP_DigestVerify(md, reinterpret_cast<const unsigned char*>(sig.data()), sig.size(),
                                        reinterpret_cast<const unsigned char*>(cadena.data()), cadena.size());
        EVP_MD_CTX_free(md);
        if (ok != 1) state.SkipWithError("the seal does not verify");
        bench::floorSign(key, cadena, stamp);
        ++folio;
        // The registration: one transaction of the rows a registration writes.
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        for (int r = 0; r < 8; ++r) {
            sqlite3_bind_int64(insert, 1, folio);
            sqlite3_bind_text(insert, 2, "00000000-0000-4000-8000-000000000000", -1, SQLITE_STATIC);
            sqlite3_bind_text(insert, 3, row.data(), static_cast<int>(row.size()), SQLITE_STATIC);
            sqlite3_step(insert);
            sqlite3_reset(insert);
        }
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        // The stamped file, then the PDF.
        writeFileAtomic(floorDir / ("A" + std::to_string(folio) + ".xml"), doc);
        writeFileAtomic(floorDir / ("A" + std::to_string(folio) + ".pdf"), "%PDF-1.4\n");
    }
    sqlite3_finalize(insert);
    sqlite3_close(db);
    EVP_PKEY_free(key);
    xsltFreeStylesheet(style);
}
BENCHMARK(BM_IssueDurableFloor)->Unit(benchmark::kMillisecond)->MinTime(2.0);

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
