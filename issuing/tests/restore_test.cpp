// An older backup restored over a program folder that has issued since: the
// register goes back, the stamped files issued after the backup stay (a
// restore deletes nothing its archives do not hold). Their serie and folio
// must never be stamped a second time.
#include <gtest/gtest.h>

#include <set>

#include "backup/Respaldo.h"
#include "company/Folios.h"
#include "issuing/Pipeline.h"
#include "issuing/VelmarIssue.h"
#include "pipeline_fakes.h"
#include "velmar_fixture.h"

namespace fs = std::filesystem;
using namespace travesa;
using namespace travesa::test;

namespace {

const auto kNoBarcode = [](const fs::path&, const fs::path&) { return true; };

class RestoreOlderBackup : public VelmarCompany {
protected:
    ScriptedStamper stamper;
    ScriptedRenderer renderer;
    UnavailableTicketPrinter printer;
    TempDir backups;

    void SetUp() override {
        VelmarCompany::SetUp();
        readyToStamp();
    }

    // Travesa started again: the company opened, its recovery run.
    void open() {
        data = std::make_unique<TData>(prompter, clock);
        ASSERT_TRUE(data->openEmpresa(companyKey(rfc)));
        data->regimenFiscal = "Régimen General de Ley Personas Morales";
        RecoveryServices r{stamper, kNoBarcode, prompter};
        finishPendingIssues(*data, r);
    }

    IssueResult issue(const std::string& uuid) {
        stamper.uuid = uuid;
        VelmarSale sale(*data, prompter);
        EXPECT_TRUE(loadVelmarSale(sale, "A", "1"));
        IssueServices s{stamper, kNoBarcode, renderer, printer, prompter, clock, {}, {}};
        return issueInvoice(*data, velmarIssueRequest(sale, ""), s);
    }

    // Respalvo with Travesa closed, then Travesa again.
    backup::Outcome respalvo(bool restaurar) {
        data.reset();
        backup::Respaldo tool(prompter, clock, prog.path());
        prompter.files.push_back(
            (restaurar ? backups / backup::backupFolderName(clock.localNow()) : backups.path()).string());
        const backup::Outcome o = restaurar ? tool.restaurar() : tool.crear();
        open();
        return o;
    }

    int64_t count(const std::string& suffix) {
        auto st = data->KORVIDB().prepare("SELECT count(*) FROM " + quoteIdentifier(kVelmarKey + suffix));
        st.step();
        return st.integer(0);
    }
};

TEST_F(RestoreOlderBackup, NeverStampsASerieAndFolioTwice) {
    const std::string u1 = "11111111-1B2E-4F3A-9B8C-7D6E5F4A3B2C", u2 = "22222222-1B2E-4F3A-9B8C-7D6E5F4A3B2C",
                      u3 = "33333333-1B2E-4F3A-9B8C-7D6E5F4A3B2C";
    ASSERT_TRUE(issue(u1).registered);
    ASSERT_EQ(respalvo(false), backup::Outcome::Done);
    const IssueResult a2 = issue(u2);
    ASSERT_TRUE(a2.registered && a2.named) << a2.failure;
    ASSERT_EQ(a2.folio, 2);
    ASSERT_EQ(respalvo(true), backup::Outcome::Done);
    ASSERT_EQ(nextFolio(*data, "MATRIZ", "A"), 2) << "the register is back one invoice";
    ASSERT_TRUE(fs::exists(a2.stampedPath)) << "the restore left the later stamped file";

    // The folio the register forgot is refused before anything is sealed or sent.
    prompter.shown.clear();
    const IssueResult again = issue(u3);
    EXPECT_TRUE(again.started);
    EXPECT_FALSE(again.stamped);
    EXPECT_EQ(stamper.calls, 2);
    ASSERT_FALSE(prompter.messages().empty());
    EXPECT_EQ(prompter.messages().back(), yaTimbradoText("A", 2, a2.stampedPath));
    EXPECT_NE(prompter.messages().back().find("«Series y Folios»"), std::string::npos);
    EXPECT_EQ(nextFolio(*data, "MATRIZ", "A"), 2) << "its reservation is released";
    EXPECT_EQ(count("ctr_pendientes"), 0);
    std::set<std::string> stored;
    for (const auto& e : fs::directory_iterator(prog / "xmlexped" / kVelmarKey))
        stored.insert(e.path().filename().string());
    EXPECT_EQ(stored, (std::set<std::string>{"A1-" + u1 + ".xml", "A2-" + u2 + ".xml"}));

    // Advanced as the message says (a range from folio 3, which logs folio 2
    // as taken), the next invoice goes out as A3.
    data->KORVIDB().exec("INSERT INTO " + data->ctrFolios.quoted() + " (serie, folio) VALUES ('A', 2)");
    const IssueResult a3 = issue(u3);
    EXPECT_TRUE(a3.registered) << a3.failure;
    EXPECT_EQ(a3.folio, 3);
    EXPECT_EQ(stamper.calls, 3);
}

}  // namespace
