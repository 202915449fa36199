// The TXT drop folder's form and the main bar's poll: the action that opens
// the form, its switches, automatic mode switched on and off by closing it,
// and one tick of Timer5 giving one cycle after a wait that keeps the event
// loop running.
#include <QElapsedTimer>
#include <QTest>

#include "TVelmarTXTForma.h"
#include "core/FileIO.h"
#include "core/IniFile.h"
#include "core/ProgramFolder.h"
#include "issuing/VelmarTxt.h"
#include "shell/MainActions.h"
#include "shell_fixture.h"

namespace fs = std::filesystem;
using namespace travesa;
using namespace travesa::test;
using travesa::issuing::TVelmarTXTForma;
using travesa::shell::GlobalForm;

namespace {

const std::string kRfc = "QXV010101000";

class CountingEmisor : public EmisorTxt {
public:
    std::vector<std::string> names;
    bool emite(const fs::path&, const std::string& nombre, const std::string&, std::vector<std::string>&) override {
        names.push_back(nombre);
        return true;
    }
};

class TxtPollTest : public ShellTest {
protected:
    TempDir origen;
    CountingEmisor emisor;
    shell::TForm1* bar = nullptr;
    TVelmarTXTForma* form = nullptr;

    void SetUp() override {
        ShellTest::SetUp();
        addCompany(kRfc, "Comercial Uno", {"A"});
        // Made at start, before the bar, as the program does.
        form = GlobalForm<TVelmarTXTForma>::createKept();
        form->emisor = &emisor;
        bar = openBar(kRfc);
    }

    // The person opens the form from the bar, picks the folder, sets the
    // switch and closes the form.
    void switchOn(const fs::path& folder) {
        bar->action("Action38")->trigger();
        ASSERT_TRUE(form->isVisible());
        prompter.files.push_back(folder.string());
        form->SpeedButton1->click();
        ASSERT_TRUE(form->CheckBox1->isEnabled());
        if (!form->CheckBox1->isChecked()) form->CheckBox1->click();
        form->close();
    }
};

TEST_F(TxtPollTest, TheActionOpensTheKeptFormUnderConfiguracion) {
    const shell::ActionDef* a = shell::findAction("Action38");
    ASSERT_NE(a, nullptr);
    EXPECT_STREQ(a->caption, "Velmar &TXT");
    EXPECT_EQ(a->guard, Permiso::velmar);
    bool listed = false;
    for (const auto& m : shell::mainMenus())
        if (std::string(m.title) == "C&onfiguración")
            for (const char* name : m.actions) listed |= std::string(name) == "Action38";
    EXPECT_TRUE(listed);

    EXPECT_EQ(form->windowTitle().toStdString(), "Configuración Velmar TXT");
    EXPECT_TRUE(fs::is_directory(home / "netdir"));
    bar->action("Action38")->trigger();
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(GlobalForm<TVelmarTXTForma>::instance(), form);
    for (const char* f : {"procesados", "repetidos", "ignorados", "excepciones", "txtexped"})
        EXPECT_TRUE(fs::is_directory(home / f)) << f;
    // No folder yet: the three switches wait for one.
    EXPECT_FALSE(form->CheckBox1->isEnabled());
    EXPECT_FALSE(form->CheckBox2->isEnabled());
    EXPECT_FALSE(form->CheckBox3->isEnabled());
    EXPECT_FALSE(form->CheckBox6->isVisible());
    form->close();
    // Closing only hides it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(GlobalForm<TVelmarTXTForma>::instance(), form);
    EXPECT_FALSE(bar->Timer5->isActive());
}

TEST_F(TxtPollTest, TheExportSwitchesDependOnEachOther) {
    bar->action("Action38")->trigger();
    EXPECT_FALSE(form->Edit2->isEnabled());
    form->CheckBox5->click();
    EXPECT_FALSE(form->CheckBox5->isChecked());
    form->CheckBox4->click();
    EXPECT_TRUE(form->Edit2->isEnabled());
    form->CheckBox5->click();
    EXPECT_TRUE(form->CheckBox5->isChecked());
    form->CheckBox4->click();
    EXPECT_FALSE(form->CheckBox5->isChecked());
    EXPECT_FALSE(form->Edit2->isEnabled());
    form->close();
}

TEST_F(TxtPollTest, ClosingSwitchesAutomaticModeAndSavesTheSettings) {
    switchOn(origen.path());
    EXPECT_TRUE(form->automatico());
    EXPECT_TRUE(bar->Timer5->isActive());
    EXPECT_TRUE(Database(companyDatabasePath()).tableExists("Facturaa"));
    const IniFile ini(programFolder() / "db" / (kRfc + "CONFIGADVANCE.ini"));
    EXPECT_EQ(ini.readString("TXT", "rutaOrigen"), origen.path().string());

    // Shown again: the folder and switches come back; closed with the
    // switch off, the poll stops.
    bar->action("Action38")->trigger();
    EXPECT_EQ(form->Edit1->text().toStdString(), origen.path().string());
    EXPECT_TRUE(form->CheckBox1->isEnabled());
    form->CheckBox1->click();
    form->close();
    EXPECT_FALSE(form->automatico());
    EXPECT_FALSE(bar->Timer5->isActive());

    // Closed with the switch on but the folder gone: off again.
    const fs::path gone = origen / "se-va";
    fs::create_directory(gone);
    switchOn(gone);
    EXPECT_TRUE(form->automatico());
    bar->action("Action38")->trigger();
    fs::remove(gone);
    form->CheckBox1->setEnabled(true);
    if (!form->CheckBox1->isChecked()) form->CheckBox1->click();
    form->close();
    EXPECT_FALSE(form->automatico());
    EXPECT_FALSE(form->CheckBox1->isChecked());
    EXPECT_FALSE(bar->Timer5->isActive());
    EXPECT_EQ(ini.readString("TXT", "rutaOrigen"), "");
}

TEST_F(TxtPollTest, OneTickGivesOneCycleAfterAWaitThatKeepsTheLoopRunning) {
    switchOn(origen.path());
    ASSERT_TRUE(bar->Timer5->isActive());
    // Nothing the cycle would list: no cycle, the poll goes on.
    writeFileAtomic(origen / "GENERAR1.csv", "1;F;X");
    fs::create_directory(origen / "carpeta.txt");
    bar->Timer5Timer();
    EXPECT_FALSE(bar->txtWaiting());
    EXPECT_TRUE(bar->Timer5->isActive());
    EXPECT_EQ(form->engine().archivosCiclo, 0);

    writeFileAtomic(origen / "GENERAR1.txt", "1;F;BBB010101BB1");
    bar->Timer5Timer();
    EXPECT_EQ(form->engine().archivosCiclo, 1);
    EXPECT_FALSE(bar->Timer5->isActive());
    EXPECT_TRUE(bar->txtWaiting());
    bar->Timer5Timer();  // a second tick meanwhile starts nothing
    EXPECT_TRUE(emisor.names.empty());

    // The wait runs on the event loop: other events are handled during it.
    int handled = 0;
    QTimer::singleShot(100, [&] { ++handled; });
    QElapsedTimer t;
    t.start();
    while (emisor.names.empty() && t.elapsed() < 5000) QTest::qWait(20);
    EXPECT_EQ(handled, 1);
    EXPECT_GE(t.elapsed(), 800);
    EXPECT_EQ(emisor.names, std::vector<std::string>{"GENERAR1.txt"});
    EXPECT_EQ(readFile(home / "procesados/GENERAR1.txt"), "1;F;BBB010101BB1");
    EXPECT_TRUE(bar->Timer5->isActive());  // the cycle started it again
    QTest::qWait(50);
    EXPECT_EQ(emisor.names.size(), 1u);

    // Automatic mode off: the tick counts nothing.
    form->engine().facturacionAutomatica = false;
    writeFileAtomic(origen / "GENERAR2.txt", "2;F;BBB010101BB1");
    bar->Timer5Timer();
    EXPECT_EQ(form->engine().archivosCiclo, 0);
    EXPECT_FALSE(bar->txtWaiting());
}

}  // namespace
