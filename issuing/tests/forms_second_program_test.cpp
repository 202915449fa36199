// A second program on the same program folder, started while an issue is
// live: at each step of the issue a forked child does what a second Travesa
// does at its start (take the folder, and only then the chooser's recovery).
// It must be refused before it reads anything, so nothing is registered
// twice and no reservation is lost.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

#include "company/Folios.h"
#include "issuing/Pipeline.h"
#include "issuing/VelmarIssue.h"
#include "support/QtApp.h"
#include "support/SealFiles.h"
#include "pipeline_fakes.h"
#include "ui/SingleInstance.h"
#include "velmar_fixture.h"

namespace fs = std::filesystem;
using namespace travesa;
using namespace travesa::test;

namespace {

constexpr int kRefused = 10, kEntered = 20, kNoCompany = 30;

class SecondProgram : public VelmarCompany {
protected:
    UnavailableTicketPrinter printer;
    ScriptedRenderer renderer;
    std::unique_ptr<ui::SingleInstanceGuard> first;

    void SetUp() override {
        qtApp();
        clock.set(std::chrono::system_clock::now());
        VelmarCompany::SetUp();
        readyToStamp();
        localNavolt(prog.path(), 1000);
        // The first program took the folder at its start.
        first = std::make_unique<ui::SingleInstanceGuard>(QString::fromStdString(prog.path().string()));
        ScriptedPrompter quiet;
        ASSERT_TRUE(ui::takeProgramFolder(*first, {}, quiet));
    }
    void TearDown() override { unsetenv("NAVOLT_HOME"); }

    // A second program starts: it takes the folder, and once it holds it
    // enters the company as the chooser's "Entrar" does (recovery first).
    int secondProgram() {
        const pid_t pid = fork();
        if (pid == 0) {
            ui::SingleInstanceGuard guard(QString::fromStdString(prog.path().string()));
            ScriptedPrompter said;
            if (!ui::takeProgramFolder(guard, {}, said))
                _exit(said.messages() == std::vector<std::string>{"Travesa ya se está ejecutando en esta carpeta"}
                          ? kRefused
                          : 1);
            (void)data.release();
            TData second(said, clock);
            if (!second.openEmpresa(companyKey(rfc))) _exit(kNoCompany);
            RecoveryServices r{navoltService(), [](const fs::path&, const fs::path&) { return true; }, said};
            finishPendingIssues(second, r);
            _exit(kEntered);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    int64_t scalar(const std::string& sql) {
        auto st = data->KORVIDB().prepare(sql);
        return st.step() ? st.integer(0) : -1;
    }
    std::string t(const std::string& suffix) { return quoteIdentifier(kVelmarKey + suffix); }
};

TEST_F(SecondProgram, IsRefusedAtEveryStepOfALiveIssueAndChangesNothing) {
    std::vector<IssueStep> seen;
    std::vector<int> outcomes;
    IssueServices s{navoltService(), [](const fs::path&, const fs::path&) { return true; }, renderer, printer,
                    prompter, clock, {}, {}, [&](IssueStep step) {
                        seen.push_back(step);
                        outcomes.push_back(secondProgram());
                    }};
    VelmarSale sale(*data, prompter);
    ASSERT_TRUE(loadVelmarSale(sale, "A", "1"));
    const IssueResult r = issueInvoice(*data, velmarIssueRequest(sale, ""), s);
    ASSERT_TRUE(r.registered && r.named) << r.failure;

    const std::vector<IssueStep> steps = {IssueStep::Reserved,    IssueStep::Sealed,     IssueStep::Stamping,
                                          IssueStep::Stamped,     IssueStep::Registering, IssueStep::Registered,
                                          IssueStep::Named,       IssueStep::Output,     IssueStep::OutputDone};
    EXPECT_EQ(seen, steps);
    for (size_t i = 0; i < outcomes.size(); ++i) EXPECT_EQ(outcomes[i], kRefused) << "step " << i;

    // One registration, one reservation, the PDF, no record left.
    EXPECT_EQ(scalar("SELECT count(*) FROM " + t("CFD_Reports")), 1);
    EXPECT_EQ(scalar("SELECT count(*) FROM " + t("LD")), 2);
    EXPECT_EQ(scalar("SELECT count(*) FROM " + t("ctr_folios")), 1);
    EXPECT_EQ(scalar("SELECT count(*) FROM " + t("ctr_pendientes")), 0);
    EXPECT_EQ(nextFolio(*data, "MATRIZ", "A"), 2);
    EXPECT_TRUE(fs::exists(r.pdfPath));
}

TEST_F(SecondProgram, EntersOnceTheFirstHasEnded) {
    first.reset();
    EXPECT_EQ(secondProgram(), kEntered);
}

}  // namespace
