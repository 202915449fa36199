// Kill-injection on the issuing roads: a child process issues invoices
// through the shared pipeline (a fixture ERP sale of the SQL Server road or
// of the SAE road, real seal files, the local stamping service) and is ended with SIGKILL at one step of the run, or of
// the recovery of a run that died. The parent then runs the road again
// (recovery and one more invoice) and checks what must hold after any kill:
//   - every stamp the stamping service gave (its own records) has its stamped
//     file in xmlexped under its final name, byte for byte as given;
//   - no folio is used by two stamped documents; every ctr_folios row
//     belongs to a registered invoice and no pending issue is left;
//   - every registration is whole or absent (register, month register,
//     movements, journal and ledger agree);
//   - every stamped invoice has its PDF (whole), made by the run or by the
//     recovery; no temporary file of the writers is left once the company
//     is opened again;
//   - on the TXT road every dropped file is filed exactly once, and the
//     drop folder is empty;
//   - the next invoice issues normally.
// Each kill point is its own test, so ctest runs them side by side. The
// number of kills per point is TRAVESA_KILLS (scripts/killtest.sh N).
#include <gtest/gtest.h>

#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <ostream>
#include <set>

#include "company/Folios.h"
#include "core/FileIO.h"
#include "core/ProgramFolder.h"
#include "core/ProgramLog.h"
#include "core/XmlDocument.h"
#include "issuing/FacturacionSae.h"
#include "issuing/VelmarTxt.h"
#include "issuing/Pipeline.h"
#include "issuing/SaeIssue.h"
#include "issuing/VelmarIssue.h"
#include "support/SealFiles.h"
#include "pipeline_fakes.h"
#include "sae_fixture.h"

namespace fs = std::filesystem;
using namespace travesa;
using namespace travesa::test;

namespace {

enum class Kill {
    Reserved, Sealed, Stamping, DuringCall, Stamped, Registering, Registered, Named, DuringPdf, OutputDone,
    Filing, RecoveryStamped, RecoveryRegistering, RecoveryRegistered, RecoveryPdf,
};

struct KillPoint {
    const char* name;
    Kill kill;
    bool sae = false;  // the SAE road's sale instead of the SQL Server road's
    bool txt = false;  // the SAE road's sale dropped as a TXT file
};

const KillPoint kPoints[] = {
    {"AfterReservation", Kill::Reserved},       {"AfterSealing", Kill::Sealed},
    {"BeforeTheStampingCall", Kill::Stamping},  {"DuringTheStampingCall", Kill::DuringCall},
    {"AfterTheStampedFile", Kill::Stamped},     {"InsideRegistration", Kill::Registering},
    {"AfterRegistration", Kill::Registered},    {"AfterFinalNames", Kill::Named},
    {"DuringThePdf", Kill::DuringPdf},          {"AfterThePdf", Kill::OutputDone},
    {"RecoveryAfterTheStampAskedAgain", Kill::RecoveryStamped},
    {"RecoveryDuringThePdf", Kill::RecoveryPdf},
    {"InsideRecoveredRegistration", Kill::RecoveryRegistering},
    {"AfterRecoveredRegistration", Kill::RecoveryRegistered},
    // The SAE road writes its stamped file with its own closing text.
    {"Sae_DuringTheStampingCall", Kill::DuringCall, true},
    {"Sae_AfterTheStampedFile", Kill::Stamped, true},
    {"Sae_InsideRegistration", Kill::Registering, true},
    {"Sae_AfterRegistration", Kill::Registered, true},
    {"Sae_RecoveryAfterTheStampAskedAgain", Kill::RecoveryStamped, true},
    {"Sae_InsideRecoveredRegistration", Kill::RecoveryRegistering, true},
    {"Sae_DuringThePdf", Kill::DuringPdf, true},
    {"Sae_RecoveryDuringThePdf", Kill::RecoveryPdf, true},
    // The TXT drop folder: the first file issues the sale, every later one
    // is a repeat; each is filed once.
    {"Txt_AfterFinalNames", Kill::Named, true, true},
    {"Txt_DuringThePdf", Kill::DuringPdf, true, true},
    {"Txt_BeforeFiling", Kill::Filing, true, true},
};

void PrintTo(const KillPoint& p, std::ostream* os) { *os << p.name; }

std::optional<IssueStep> stepOf(Kill k) {
    switch (k) {
        case Kill::Reserved: return IssueStep::Reserved;
        case Kill::Sealed: return IssueStep::Sealed;
        case Kill::Stamping: return IssueStep::Stamping;
        case Kill::Stamped: return IssueStep::Stamped;
        case Kill::Registering: return IssueStep::Registering;
        case Kill::Registered: return IssueStep::Registered;
        case Kill::Named: return IssueStep::Named;
        case Kill::OutputDone: return IssueStep::OutputDone;
        case Kill::RecoveryPdf: return IssueStep::RecoveryOutput;
        case Kill::RecoveryStamped: return IssueStep::RecoveryStamped;
        case Kill::RecoveryRegistering: return IssueStep::RecoveryRegistering;
        case Kill::RecoveryRegistered: return IssueStep::RecoveryRegistered;
        default: return std::nullopt;
    }
}

bool isRecovery(Kill k) {
    return k == Kill::RecoveryStamped || k == Kill::RecoveryRegistering || k == Kill::RecoveryRegistered ||
           k == Kill::RecoveryPdf;
}

// The real service; dies once it has given a stamp, before the reply is back.
class DyingStamper : public StampingService {
public:
    bool die = false;
    std::string obtieneTimbre(const std::string& u, const std::string& p, const std::string& r,
                              const std::string& s) override {
        return navoltService().obtieneTimbre(u, p, r, s);
    }
    std::string consumeTimbres(const std::string& u, const std::string& p, const std::string& r,
                               const std::string& s, const std::string& c) override {
        return after(navoltService().consumeTimbres(u, p, r, s, c));
    }
    std::string pruebaCFDIs(const std::string& u, const std::string& p, const std::string& r,
                            const std::string& s, const std::string& c) override {
        return after(navoltService().pruebaCFDIs(u, p, r, s, c));
    }

private:
    std::string after(std::string reply) {
        if (die) raise(SIGKILL);
        return reply;
    }
};

// Dies half-way through writing its PDF, which (as the renderers do) goes
// to the writers' temporary file first.
class DyingRenderer : public ScriptedRenderer {
public:
    bool die = false;
    PdfResult render(const PdfJob& job, Prompter& p) override {
        if (!die) return ScriptedRenderer::render(job, p);
        std::string name = (job.pdf.parent_path() / ("." + job.pdf.filename().string() + ".tmpXXXXXX")).string();
        const int fd = ::mkstemp(name.data());
        if (fd >= 0) {
            const char half[] = "%PDF-1.4\n%";
            (void)!::write(fd, half, sizeof half - 1);
        }
        raise(SIGKILL);
        return PdfResult::written();
    }
};

int killsPerPoint() {
    const char* n = std::getenv("TRAVESA_KILLS");
    const int v = n ? std::atoi(n) : 0;
    return v > 0 ? v : 6;
}

class KillTest : public SaeCompany, public ::testing::WithParamInterface<KillPoint> {
protected:
    SealFiles seal;
    UnavailableTicketPrinter printer;
    fs::path navolt;
    fs::path drop;  // the TXT drop folder
    std::vector<std::string> dropped;  // every file dropped there, in order
    bool sae = false, txt = false;
    VentaSae venta;  // the SAE road's loaded sale

    void SetUp() override {
        clock.set(std::chrono::system_clock::now());
        sae = GetParam().sae;
        txt = GetParam().txt;
        drop = prog / "entrada";
        fs::create_directories(drop);
        if (sae) SaeCompany::SetUp();
        else VelmarCompany::SetUp();
        seal = readyToStamp();
        navolt = localNavolt(prog.path(), 1000000);
        if (sae) {
            FacturacionSae form(*data, prompter, clock);
            ASSERT_TRUE(form.abrir());
            DatosParcialidades dialogo;
            ASSERT_EQ(form.cargaVenta(CategoriaSae::FacturaNormal, "1", dialogo).estado,
                      FacturacionSae::Carga::Cargada);
            ASSERT_TRUE(form.buscaReceptor("BBB010101BB1"));
            venta = ventaCargada(form, *data);
            venta.serieItem = "A->1";
            venta.sucursal = "matriz";
            venta.metodoDePago = "Efectivo";
        }
    }
    void TearDown() override { unsetenv("NAVOLT_HOME"); }

    IssueResult issueSale(TData& d, IssueServices& s) {
        if (sae) {
            prompter.answers = {MsgResult::Yes, MsgResult::No};  // issue it; no PDF shown
            return issueSae(d, venta, s);
        }
        VelmarSale sale(d, prompter);
        if (!loadVelmarSale(sale, "A", "1")) return {};
        return issueInvoice(d, velmarIssueRequest(sale, ""), s);
    }

    // One cycle of the TXT drop folder over what is in it.
    void txtCycle(TData& d, StampingService& stamper, PdfRenderer& renderer, const std::function<void(IssueStep)>& watch,
                  const std::function<void()>& filing) {
        EmisorTxtSae emisor(d, stamper, renderer, &printer, clock);
        emisor.watch = watch;
        emisor.alertaGeneracion = true;
        VelmarTxt cycle(prompter, clock);
        cycle.alertaGeneracion = true;
        cycle.data = &d;
        cycle.emisor = &emisor;
        cycle.alArchivar = filing;
        cycle.rutaOrigen = drop.string();
        cycle.facturacionAutomatica = true;
        ASSERT_TRUE(cycle.activa());
        cycle.listArchivosTXT();
        cycle.iniciaCiclo();
    }

    // Drops the round's file; `issue` makes the sale issuable again (as a
    // new sale would be), else the file is a repeat.
    void dropFile(int round, bool issue) {
        if (issue) {
            ensureFacturaa(*data);
            data->KORVIDB().exec("DELETE FROM \"Facturaa\"");
            data->KORVIDB().exec("DELETE FROM " + t("sae_ctr"));
        }
        const std::string name = "GENERAR" + std::to_string(round) + ".txt";
        writeFileAtomic(drop / name, "1;F;BBB010101BB1;A;matriz;Efectivo\r\n");
        dropped.push_back(name);
    }

    // Runs the road in a child that is killed at `kill`; true when it was.
    bool killedRun(Kill kill, bool recoveryOnly) {
        const pid_t pid = fork();
        if (pid == 0) {
            // The child's own connections; the parent's stay untouched.
            (void)data.release();
            data = std::make_unique<TData>(prompter, clock);
            if (!data->openEmpresa(companyKey(rfc))) _exit(3);
            DyingStamper stamper;
            stamper.die = kill == Kill::DuringCall;
            DyingRenderer renderer;
            renderer.die = kill == Kill::DuringPdf;
            const std::optional<IssueStep> at = stepOf(kill);
            IssueServices s{stamper, [](const fs::path&, const fs::path&) { return true; }, renderer, printer,
                            prompter, clock, {}, {}, [at](IssueStep step) {
                                if (at && step == *at) raise(SIGKILL);
                            }};
            RecoveryServices r{s.stamping, s.barcode, s.prompter, s.watch, &renderer, &renderer};
            if (recoveryOnly) finishPendingIssues(*data, r);
            else if (txt)
                txtCycle(*data, stamper, renderer, s.watch, [kill] {
                    if (kill == Kill::Filing) raise(SIGKILL);
                });
            else issueSale(*data, s);
            _exit(0);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    }

    // The parent starts the program again: the company opened anew (its
    // temporary files swept), then the road: one more invoice, whose run
    // finishes what the dead one left; on the TXT road the recovery of the
    // company opening, then a cycle over what is left in the drop folder.
    IssueResult nextInvoice() {
        markRunStart();
        data = std::make_unique<TData>(prompter, clock);
        EXPECT_TRUE(data->openEmpresa(companyKey(rfc)));
        DyingStamper stamper;
        ScriptedRenderer renderer;
        IssueServices s{stamper, [](const fs::path&, const fs::path&) { return true; }, renderer, printer,
                        prompter, clock, {}, {}};
        if (!txt) return issueSale(*data, s);
        RecoveryServices r{stamper, s.barcode, prompter, {}, &renderer, &renderer};
        finishPendingIssues(*data, r);
        txtCycle(*data, stamper, renderer, {}, {});
        IssueResult done;
        done.registered = done.named = archivosTxt(drop).empty();
        if (!done.registered) done.failure = "the drop folder is not empty";
        return done;
    }

    // Every file dropped is filed once: under its name or a "-N" one, in
    // exactly one of the filing folders.
    void checkFiledOnce() {
        std::map<std::string, int> filed;
        for (const char* folder : {"procesados", "repetidos", "excepciones", "ignorados"})
            for (const auto& e : fs::directory_iterator(prog / folder)) {
                std::string name = e.path().filename().string();
                if (name.rfind("excepcion-", 0) == 0) continue;  // the notes beside a file
                EXPECT_EQ(name.find('-'), std::string::npos) << "filed again as " << folder << "/" << name;
                ++filed[name];
            }
        for (const std::string& name : dropped) EXPECT_EQ(filed[name], 1) << name;
        EXPECT_EQ(filed.size(), dropped.size());
        EXPECT_TRUE(archivosTxt(drop).empty());
        EXPECT_TRUE(fs::is_empty(prog / "excepciones")) << "a dropped file failed";
    }

    std::string t(const std::string& suffix) { return quoteIdentifier(kVelmarKey + suffix); }
    int64_t scalar(const std::string& sql) {
        auto st = data->KORVIDB().prepare(sql);
        return st.step() ? st.integer(0) : -1;
    }

    // The stamps the service gave: stamped text by (serie, folio); a
    // second stamp on one folio is a failure.
    std::map<std::pair<std::string, int64_t>, std::string> givenStamps() {
        std::map<std::pair<std::string, int64_t>, std::string> out;
        sqlite3* db = nullptr;
        EXPECT_EQ(sqlite3_open_v2((navolt / "saldos.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "SELECT timbrado FROM timbres", -1, &st, nullptr);
        while (st && sqlite3_step(st) == SQLITE_ROW) {
            const std::string stamped = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
            XmlDocument doc;
            doc.loadText(stamped);
            const auto key = std::make_pair(doc.root().attr("serie"), std::stoll(doc.root().attr("folio")));
            EXPECT_FALSE(out.count(key)) << "folio " << key.first << key.second << " stamped twice";
            out[key] = stamped;
        }
        sqlite3_finalize(st);
        sqlite3_close(db);
        return out;
    }

    void checkInvariants(const std::string& when) {
        SCOPED_TRACE(when);
        const auto stamps = givenStamps();
        const fs::path folder = prog / "xmlexped" / kVelmarKey;
        std::set<fs::path> expected;
        for (const auto& [key, stamped] : stamps) {
            const std::string uuid = stampAttribute(stamped, "UUID");
            const fs::path file = finalPath("xmlexped", kVelmarKey, key.first, key.second, uuid, ".xml");
            expected.insert(file);
            ASSERT_TRUE(fs::exists(file)) << file;
            EXPECT_EQ(readFile(file), stamped) << file;
        }
        // Nothing else under xmlexped: no first name left, no stray sealed file.
        for (const auto& entry : fs::directory_iterator(folder))
            EXPECT_TRUE(expected.count(entry.path())) << "left behind: " << entry.path();

        // Every stamped invoice has its PDF, whole.
        for (const auto& [key, stamped] : stamps) {
            const fs::path pdf =
                finalPath("pdfexped", kVelmarKey, key.first, key.second, stampAttribute(stamped, "UUID"), ".pdf");
            EXPECT_EQ(tryReadFile(pdf).value_or("(missing)"), "%PDF-1.4\n") << pdf;
        }
        // No temporary file of the writers is left.
        for (const fs::path& folder : {prog / "xmlexped" / kVelmarKey, prog / "pdfexped" / kVelmarKey,
                                       prog / "xmlImpresion" / kVelmarKey, prog / "certikey"}) {
            std::error_code ec;
            for (const auto& entry : fs::directory_iterator(folder, ec))
                EXPECT_FALSE(isWriterTemporary(entry.path().filename().string())) << "left: " << entry.path();
        }
        if (txt) {
            checkFiledOnce();
            // The trail: each invoice's file under procesados and its line in
            // the log, once.
            const std::string log = tryReadFile(programLogPath()).value_or("");
            std::set<std::string> issuedFrom;
            for (const auto& [key, stamped] : stamps) {
                const std::string line = "Factura nueva generada: " + key.first + std::to_string(key.second) +
                                         " (UUID " + stampAttribute(stamped, "UUID") + ") de la venta 1, archivo ";
                const size_t at = log.find(line);
                ASSERT_NE(at, std::string::npos) << "no log line for " << key.first << key.second;
                EXPECT_EQ(log.find(line, at + 1), std::string::npos) << "two log lines for " << key.first << key.second;
                const size_t name = at + line.size();
                issuedFrom.insert(log.substr(name, log.find('\n', name) - name));
            }
            std::set<std::string> procesados;
            for (const auto& e : fs::directory_iterator(prog / "procesados"))
                procesados.insert(e.path().filename().string());
            EXPECT_EQ(procesados, issuedFrom) << "each issuing file, and only those, under procesados";
        }

        const int64_t n = static_cast<int64_t>(stamps.size());
        EXPECT_EQ(scalar("SELECT count(*) FROM " + t("ctr_pendientes")), 0) << "pending issues left";
        EXPECT_EQ(scalar("SELECT count(*) FROM " + t("ctr_folios")), n) << "reservations against stamps given";
        EXPECT_EQ(scalar("SELECT count(DISTINCT folio) FROM " + t("ctr_folios")), n);
        // Every reservation is a registered invoice of a stamp that was given.
        EXPECT_EQ(scalar("SELECT count(*) FROM " + t("ctr_folios") + " f JOIN " + t("CFD_Reports") +
                         " r ON r.serie = f.serie AND CAST(r.folio AS INTEGER) = f.folio"),
                  n)
            << "reservations without a registered invoice";
        auto st = data->KORVIDB().prepare("SELECT serie, folio, uuid FROM " + t("CFD_Reports"));
        while (st.step()) {
            auto it = stamps.find({st.text(0), std::stoll(st.text(1))});
            ASSERT_NE(it, stamps.end()) << "registered without a stamp: " << st.text(0) << st.text(1);
            EXPECT_EQ(stampAttribute(it->second, "UUID"), st.text(2));
        }
        const DateTime now = toLocal(clock.now());
        const std::string month = std::to_string(now.month) + std::to_string(now.year);
        for (const std::string table : {"CFD_Reports", "IVAComprobante", "dbdivisas"})
            EXPECT_EQ(scalar("SELECT count(*) FROM " + t(table)), n) << table;
        EXPECT_EQ(scalar("SELECT count(*) FROM " + t("cfd" + month)), n);
        EXPECT_EQ(scalar("SELECT count(*) FROM " + t("movtos" + month)), n);
        EXPECT_EQ(scalar("SELECT count(*) FROM " + t("LD")), 2 * n);
        // The ledger moved by exactly the invoices registered.
        EXPECT_EQ(scalar("SELECT CAST(round(sum(haber) * 100) AS INTEGER) FROM " + t("LM" + month)),
                  scalar("SELECT CAST(round(sum(total) * 100) AS INTEGER) FROM " + t("CFD_Reports")));
        EXPECT_EQ(scalar("SELECT CAST(round(sum(debe) * 100) AS INTEGER) FROM " + t("LM" + month)),
                  scalar("SELECT CAST(round(sum(total) * 100) AS INTEGER) FROM " + t("CFD_Reports")));
        EXPECT_EQ(scalar("SELECT exped FROM " + t("dbseries") + " WHERE serie = 'A'"), n);
        EXPECT_EQ(nextFolio(*data, "MATRIZ", "A"), n + 1) << "a folio skipped or used twice";
    }
};

}  // namespace

TEST_P(KillTest, EveryInvariantHoldsAfterEachKill) {
    const Kill kill = GetParam().kill;
    const int kills = killsPerPoint();
    int killed = 0;
    for (int i = 0; i < kills; ++i) {
        const std::string round = std::string(GetParam().name) + " #" + std::to_string(i + 1);
        if (isRecovery(kill)) {
            // A run dies with a stamp to recover (on disk or only at the
            // service), or with its PDF to make, then its recovery dies too.
            const Kill before = kill == Kill::RecoveryPdf ? (i % 2 == 0 ? Kill::Named : Kill::DuringPdf)
                                : kill == Kill::RecoveryStamped || i % 2 == 0 ? Kill::DuringCall
                                                                               : Kill::Stamped;
            ASSERT_TRUE(killedRun(before, false)) << round;
        }
        // On the TXT road a kill before filing also meets repeats.
        if (txt) dropFile(i + 1, kill != Kill::Filing || i % 2 == 0);
        const bool died = killedRun(kill, isRecovery(kill));
        ASSERT_TRUE(died) << round << ": the run ended before the kill point";
        ++killed;
        prompter.shown.clear();
        const IssueResult next = nextInvoice();
        EXPECT_TRUE(next.registered && next.named) << round << ": " << next.failure;
        checkInvariants(round);
        if (HasFailure()) break;
    }
    RecordProperty("kills", killed);
    std::printf("[ kills    ] %s: %d\n", GetParam().name, killed);
}

INSTANTIATE_TEST_SUITE_P(Steps, KillTest, ::testing::ValuesIn(kPoints),
                         [](const ::testing::TestParamInfo<KillPoint>& info) { return info.param.name; });
