// The main bar: the permission gate over every guarded action, the road of
// "Crear Velmar", its timers, its own small forms and the closing sequence.
#include <QLabel>
#include <QMdiArea>
#include <QSignalSpy>

#include <set>

#include "ui/SingleInstance.h"

#include "TAboutMe_QXV.h"
#include "TForm3.h"
#include "core/FileIO.h"
#include "core/IniFile.h"
#include "company/UpdateCheck.h"
#include "shell/MainActions.h"
#include "shell_fixture.h"

using namespace travesa;
using namespace travesa::shell;
using namespace travesa::test;

namespace {

// The one company every test adds in SetUp and opens with openBar.
const char* const kRfc = "AAA010101AAA";

class MainBarTest : public ShellTest {
protected:
    TForm1* bar = nullptr;

    void SetUp() override {
        ShellTest::SetUp();
        addCompany(kRfc, "Comercial Uno", {"A"});
    }

    // Every form the bar can open, standing in. The bar registers the real
    // openers when it is made, so the stand-ins come after it.
    void fakeAllForms() {
        // Covers each OpenForm action plus the two invoicing forms Action32 can choose between.
        for (const ActionDef& a : mainActions())
            if (a.kind == ActionKind::OpenForm) fakeForm(a.form);
        fakeForm(kFormVelmar);
        fakeForm(kFormKorvi);
        // The bar reads its openers again so actions disabled for a missing form become enabled.
        if (bar) bar->refreshActions();
    }

    // Asserts the action exists and is enabled before triggering, so a test cannot pass by
    // triggering nothing.
    void trigger(const std::string& name) {
        QAction* a = bar->action(name);
        ASSERT_NE(a, nullptr) << name;
        ASSERT_TRUE(a->isEnabled()) << name;
        a->trigger();
    }

    // Counts only input prompts, the access-key requests, not plain messages.
    int prompts() const {
        int n = 0;
        for (const Shown& s : prompter.shown) n += s.kind == Shown::Kind::Input;
        return n;
    }
};

// NoUsers means the user table is empty, Nobody that users exist but none is logged in; WrongKey
// and KeyThenAgain answer the prompt with a bad or a good key.
enum class Who { NoUsers, Nobody, WithFlag, WithoutFlag, WrongKey, KeyThenAgain };

struct GateCase {
    const char* name;
    Who who;
    bool opens;           // on the first invocation
    int prompts;          // access-key prompts shown
    bool invalidKey;      // "Clave de Acceso no válida" shown
    std::string caption;  // of the bar afterwards
};

class GateTest : public MainBarTest, public ::testing::WithParamInterface<GateCase> {};

// For each guarded OpenForm action, sets up the case's login, triggers it, and checks what opened,
// how many key prompts appeared, any invalid-key message and the caption.
TEST_P(GateTest, EveryGuardedActionOpensOnlyWhenItsFlagAllows) {
    const GateCase& c = GetParam();
    if (c.who != Who::NoUsers) {
        std::vector<Permiso> all;
        // ana gets every permission, luis none.
        for (int i = 0; i < kPermisoCount; ++i) all.push_back(static_cast<Permiso>(i));
        addUser("ana", "secreta#1", all);  // "#" inside a password stays part of it
        addUser("luis", "otra", {});
    }
    bar = openBar(kRfc);
    fakeAllForms();  // over the bar's own openers
    bar->refreshActions();

    int guarded = 0;
    for (const ActionDef& action : mainActions()) {
        if (action.kind != ActionKind::OpenForm || !action.guard) continue;
        ++guarded;
        SCOPED_TRACE(action.name);
        // Logging out before each action keeps one action's login from carrying into the next.
        if (c.who != Who::NoUsers) Data->logout();
        switch (c.who) {
            case Who::NoUsers: case Who::Nobody: break;
            case Who::WithFlag: Data->login("ana#secreta#1"); break;
            case Who::WithoutFlag:
                Data->login("luis#otra");
                // luis is logged in and the prompt gets his own key again, so the missing flag,
                // not a bad key, keeps the form closed.
                prompter.inputs.push_back("luis#otra");
                break;
            // The password lacks its final "#1", so the key does not match.
            case Who::WrongKey: prompter.inputs.push_back("ana#secreta"); break;
            case Who::KeyThenAgain: prompter.inputs.push_back("ana#secreta#1"); break;
        }
        prompter.shown.clear();
        opened.clear();

        trigger(action.name);
        EXPECT_EQ(opened, c.opens ? std::vector<std::string>{action.form} : std::vector<std::string>{});
        EXPECT_EQ(prompts(), c.prompts);
        for (const Shown& s : prompter.shown)
            if (s.kind == Shown::Kind::Input) {
                EXPECT_EQ(s.caption, "Seguridad Travesa");
                EXPECT_EQ(s.text, "Introduzca su Clave de Acceso");
                EXPECT_TRUE(s.masked);
            }
        EXPECT_EQ(prompter.showed("Clave de Acceso no válida"), c.invalidKey);
        EXPECT_EQ(bar->windowTitle().toStdString(), c.caption);
        // The good key did not open the form on the first trigger, but it logged ana in.
        if (c.who == Who::KeyThenAgain) {
            trigger(action.name);  // logged in by the prompt: now it opens, without asking
            EXPECT_EQ(opened, std::vector<std::string>{action.form});
            // shown was not cleared between the two triggers, so 1 means the second trigger asked
            // nothing.
            EXPECT_EQ(prompts(), 1);
        }
    }
    // Exactly 16 actions are guarded; a change in that count fails here.
    EXPECT_EQ(guarded, 16);
}

// Captions show the logged-in user in capitals, or Default when users exist but none is logged in;
// with no users the caption is bare.
INSTANTIATE_TEST_SUITE_P(
    Users, GateTest,
    ::testing::Values(GateCase{"NoUsers", Who::NoUsers, true, 0, false, "Travesa"},
                      GateCase{"NobodyLoggedIn", Who::Nobody, false, 1, true, "Travesa -- Default"},
                      GateCase{"UserWithTheFlag", Who::WithFlag, true, 0, false, "Travesa -- ANA"},
                      GateCase{"UserWithoutTheFlag", Who::WithoutFlag, false, 1, false, "Travesa -- LUIS"},
                      GateCase{"WrongKey", Who::WrongKey, false, 1, true, "Travesa -- Default"},
                      GateCase{"KeyThenAgain", Who::KeyThenAgain, false, 1, false, "Travesa -- ANA"}),
    [](const auto& info) { return std::string(info.param.name); });

// Actions other than forms are always enabled; Invoicing actions always start enabled, and
// OpenForm actions only when their form is in the own set.
TEST_F(MainBarTest, ActionsWhoseFormsAreMissingAreDisabled) {
    bar = openBar(kRfc);
    for (const ActionDef& a : mainActions()) {
        SCOPED_TRACE(a.name);
        QAction* qa = bar->action(a.name);
        ASSERT_NE(qa, nullptr);
        // The shell's own forms and the invoicing road's join the program with
        // the main bar; the others register as their parts do.
        static const std::set<std::string> own = {"TForm3",  "TAboutMe_QXV", "TForm4",  "TForm10",
                                                   "TForm5",  "TForm12",      "TForm26", "TForm35",
                                                   "TCorreoConfiguracion",    "TKORVIVelmar",
                                                   "TForm37", "TForm21",      "TForm27", "TForm17",
                                                   "TForm19", "TForm2",       "TForm7",  "TForm29",
                                                   "TVelmarTXTForma"};
        // An Invoicing action counts as own whatever its form; an OpenForm action only if its
        // class is listed, so TForm21 does and an unlisted class does not.
        const bool ownForm =
            a.kind == ActionKind::Invoicing || (a.kind == ActionKind::OpenForm && own.count(a.form));
        if (a.kind == ActionKind::OpenForm || a.kind == ActionKind::Invoicing)
            EXPECT_EQ(qa->isEnabled(), ownForm);
        else
            EXPECT_TRUE(qa->isEnabled());
    }
    fakeForm("TForm21");
    bar->refreshActions();
    EXPECT_TRUE(bar->action("Action21")->isEnabled());
    // The preview and the mail form are there for the bar to open.
    EXPECT_TRUE(TForm1::makeVisorPDF);
    EXPECT_TRUE(TForm1::makeEnvioCorreo);
}

struct RoadCase {
    const char* name;
    const char* odbcIni;  // contents of db/<key>ODBC.ini; nullptr: no file
    Who who;
    const char* opens;    // nullptr: nothing
};

class InvoicingRoadTest : public MainBarTest, public ::testing::WithParamInterface<RoadCase> {};

// Per the cases, conn=1 in the SAE3.0 section opens TFacturacionKORVI while conn=0 or no file
// opens TVelmar; without the factvelmar flag, or with nobody logged in, nothing opens, and no key
// is asked either way.
TEST_P(InvoicingRoadTest, CrearVelmarOpensTheCompanysRoadUnderTheSameRule) {
    const RoadCase& c = GetParam();
    // The file is db/AAA010101AAAODBC.ini for this company.
    if (c.odbcIni) writeFileAtomic(home / "db" / (std::string(kRfc) + "ODBC.ini"), c.odbcIni);
    if (c.who != Who::NoUsers) {
        addUser("ana", "pw", {Permiso::factvelmar});
        addUser("luis", "pw", {Permiso::clientes});
    }
    bar = openBar(kRfc);
    fakeAllForms();  // after the bar, which registers the real openers
    // With users present, any other case leaves nobody logged in.
    if (c.who == Who::WithFlag) Data->login("ana#pw");
    if (c.who == Who::WithoutFlag) Data->login("luis#pw");
    prompter.shown.clear();

    trigger("Action32");
    EXPECT_EQ(opened, c.opens ? std::vector<std::string>{c.opens} : std::vector<std::string>{});
    EXPECT_TRUE(prompter.shown.empty());  // this action never asks for the key
}

INSTANTIATE_TEST_SUITE_P(
    Roads, InvoicingRoadTest,
    ::testing::Values(
        RoadCase{"NoSettingsFile", nullptr, Who::NoUsers, "TVelmar"},
        RoadCase{"SqlServer", "[SAE3.0]\r\nconn=0\r\n", Who::NoUsers, "TVelmar"},
        RoadCase{"Sae", "[SAE3.0]\r\nconn=1\r\n", Who::NoUsers, "TFacturacionKORVI"},
        RoadCase{"SaeWithFlag", "[SAE3.0]\r\nconn=1\r\n", Who::WithFlag, "TFacturacionKORVI"},
        RoadCase{"SaeWithoutFlag", "[SAE3.0]\r\nconn=1\r\n", Who::WithoutFlag, nullptr},
        RoadCase{"SaeNobodyLoggedIn", "[SAE3.0]\r\nconn=1\r\n", Who::Nobody, nullptr},
        RoadCase{"SqlServerWithFlag", nullptr, Who::WithFlag, "TVelmar"},
        RoadCase{"SqlServerWithoutFlag", nullptr, Who::WithoutFlag, nullptr},
        RoadCase{"SqlServerNobodyLoggedIn", "[SAE3.0]\r\nconn=0\r\n", Who::Nobody, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// Checks the bar's starting height and timer setup, runs each timer handler by hand, toggles the
// traditional view and logs out.
TEST_F(MainBarTest, BarLayoutTimersAndView) {
    bar = openBar(kRfc);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->windowTitle().toStdString(), "Travesa");
    // 113 equals kBarHeight, as the layout test confirms after toggling the view back.
    EXPECT_EQ(bar->height(), 113);
    EXPECT_FALSE(bar->ActionToolBar1->isVisible());

    EXPECT_FALSE(bar->Timer1->isActive());
    EXPECT_EQ(bar->Timer1->interval(), 100);
    EXPECT_TRUE(bar->Timer2->isActive());
    EXPECT_EQ(bar->Timer2->interval(), 10000);
    EXPECT_TRUE(bar->Timer2->isSingleShot());
    EXPECT_TRUE(bar->Timer4->isActive());
    EXPECT_EQ(bar->Timer4->interval(), 200);
    EXPECT_FALSE(bar->Timer5->isActive());

    bar->Timer4Timer();  // the trim ran; from now on every minute
    EXPECT_EQ(bar->Timer4->interval(), 60000);

    bar->Timer2Timer();  // the update check runs once
    EXPECT_FALSE(bar->Timer2->isActive());
    // Joining waits for the update thread to finish, so runs() is read after its only run.
    Data->ThreadUpdater1.join();
    EXPECT_EQ(Data->ThreadUpdater1.runs(), 1);

    int polls = 0;
    // The poll is replaced by a counter so Timer5's handler can be seen calling it once.
    bar->txtPoll = [&] { ++polls; };
    bar->Timer5Timer();
    EXPECT_EQ(polls, 1);

    trigger("Action19");  // "Vista tradicional": the whole work area
    EXPECT_GT(bar->height(), 113);
    trigger("Action19");
    EXPECT_EQ(bar->height(), 113);

    // A log-out shows in the caption.
    addUser("ana", "pw", {});
    // Action37 logs out; since a user now exists, the caption shows Default.
    trigger("Action37");
    EXPECT_EQ(bar->windowTitle().toStdString(), "Travesa -- Default");
}

TEST_F(MainBarTest, OwnFormsOpenOnceAndShowTheBarAgainWhenClosed) {
    bar = openBar(kRfc);
    trigger("Action6");
    TForm3* calendar = GlobalForm<TForm3>::instance();
    ASSERT_NE(calendar, nullptr);
    EXPECT_EQ(calendar->windowTitle().toStdString(), "Mi Calendario");
    const DateTime today = defaultClock().localNow();
    // The calendar opens on today's local date from the default clock.
    EXPECT_EQ(calendar->MonthCalendar1->selectedDate(), QDate(today.year, today.month, today.day));
    EXPECT_TRUE(calendar->StaticText2->text().startsWith("Hora: "));
    trigger("Action6");
    // A second trigger brings back the same instance rather than a new one.
    EXPECT_EQ(GlobalForm<TForm3>::instance(), calendar);

    trigger("Action9");
    TAboutMe_QXV* about = GlobalForm<TAboutMe_QXV>::instance();
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(about->windowTitle().toStdString(), "Acerca de...");
    EXPECT_EQ(about->Label1->text().toStdString(), "Software: Travesa");
    EXPECT_EQ(about->Label2->text().toStdString(), "Version: " + getVersion());
    EXPECT_EQ(about->Label3->text().toStdString(), "CFDI: V3.2");
    EXPECT_EQ(about->Label5->text().toStdString(),
              "Memoria RAM " + std::to_string(Data->memoriaTotal) + " MB");
    EXPECT_GT(Data->memoriaTotal, 0);

    // The bar is hidden first so the test can see it shown again once the about form is deleted.
    bar->hide();
    about->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(GlobalForm<TAboutMe_QXV>::instance(), nullptr);
    EXPECT_TRUE(bar->isVisible());
}

// Nothing overlaps the bar's strip and nothing floats in an empty window.
TEST_F(MainBarTest, CalendarSitsUnderTheBarAndTheTraditionalViewKeepsTheNameOnTop) {
    bar = openBar(kRfc);
    // Events are processed so the bar's geometry is settled before the calendar is placed.
    QCoreApplication::processEvents();
    trigger("Action6");
    TForm3* calendar = GlobalForm<TForm3>::instance();
    ASSERT_NE(calendar, nullptr);
    QCoreApplication::processEvents();
    EXPECT_FALSE(calendar->frameGeometry().intersects(bar->frameGeometry()));
    // The calendar's right edge meets the work area's, and its top is at least 86 pixels below the
    // work area's top.
    EXPECT_EQ(calendar->frameGeometry().right(), workArea().right());
    EXPECT_GE(calendar->frameGeometry().top(), workArea().top() + 86);

    auto* name = bar->findChild<QLabel*>("LabelEmpresa");
    auto* workspace = bar->findChild<QMdiArea*>("MDIClient");
    ASSERT_NE(name, nullptr);
    ASSERT_NE(workspace, nullptr);
    EXPECT_FALSE(workspace->isVisible());
    trigger("Action19");
    QCoreApplication::processEvents();
    EXPECT_TRUE(workspace->isVisible());
    // The name stays in the strip; the work space fills the rest.
    EXPECT_LE(name->mapTo(bar, QPoint(0, name->height())).y(), kBarHeight);
    EXPECT_GE(workspace->height(), bar->height() - kBarHeight);
    trigger("Action19");
    QCoreApplication::processEvents();
    EXPECT_FALSE(workspace->isVisible());
    EXPECT_EQ(bar->height(), kBarHeight);
}

// The first close only marks the bar as closing, disables its menu and tool bars and starts
// Timer1; the program is told to end only when Timer1's handler runs.
TEST_F(MainBarTest, ClosingSaysSoStopsOrdersAndEndsFromTheExitTimer) {
    bar = openBar(kRfc);
    fakeAllForms();
    bar->close();
    EXPECT_TRUE(bar->isVisible());  // not closed at once
    EXPECT_EQ(bar->windowTitle().toStdString(),
              "Travesa -- Cerrando... Espere mientras se liberan recursos");
    EXPECT_FALSE(bar->ActionMainMenuBar1->isEnabled());
    EXPECT_FALSE(bar->ActionToolBar1->isEnabled());
    EXPECT_TRUE(bar->Timer1->isActive());
    EXPECT_EQ(ended, 0);

    bar->action("Action21")->trigger();  // no more orders
    EXPECT_TRUE(opened.empty());

    // ended counts the requests to end the program, so 1 means exactly one.
    bar->Timer1Timer();
    EXPECT_EQ(ended, 1);
    EXPECT_FALSE(bar->Timer1->isActive());
}

TEST_F(MainBarTest, SalirStartsTheExitTimer) {
    bar = openBar(kRfc);
    // Salir takes the same road to the end through Timer1.
    trigger("Action10");
    EXPECT_TRUE(bar->Timer1->isActive());
    bar->Timer1Timer();
    EXPECT_EQ(ended, 1);
}

}  // namespace

namespace {

TEST_F(MainBarTest, SecondCopyEndsWhenItsMainBarIsCreatedAndBringsTheFirstToTheFront) {
    const QString folder = QString::fromStdString(home.path().string());
    // The first guard claims the folder, so a second guard on the same folder finds it taken.
    ui::SingleInstanceGuard firstCopy(folder);
    ASSERT_TRUE(firstCopy.claim({"Travesa"}));
    QSignalSpy spy(&firstCopy, &ui::SingleInstanceGuard::anotherStarted);

    ui::SingleInstanceGuard secondCopy(folder);
    // Set only around openBar, since the bar consults the guard when it is created.
    TForm1::setInstanceGuard(&secondCopy);
    bar = openBar(kRfc);
    TForm1::setInstanceGuard(nullptr);
    QCoreApplication::processEvents();
    EXPECT_EQ(ended, 1);
    // The second copy ends without starting the update timer.
    EXPECT_FALSE(bar->Timer2->isActive());
    // The signal may have arrived during processEvents already; otherwise wait up to 5 seconds for
    // it.
    EXPECT_TRUE(spy.count() > 0 || spy.wait(5000));
}

// A bar that holds the claim stays up and comes back from minimized when another copy starts.
TEST_F(MainBarTest, FirstCopyComesToTheFrontWhenAnotherStarts) {
    ui::SingleInstanceGuard guard(QString::fromStdString(home.path().string()));
    TForm1::setInstanceGuard(&guard);
    bar = openBar(kRfc);
    TForm1::setInstanceGuard(nullptr);
    EXPECT_EQ(ended, 0);
    bar->showMinimized();
    // Emitted by hand in place of a second copy starting.
    emit guard.anotherStarted({"Travesa"});
    EXPECT_FALSE(bar->isMinimized());
    EXPECT_TRUE(bar->isVisible());
}

}  // namespace
