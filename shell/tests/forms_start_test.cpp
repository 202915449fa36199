// Program start: splash, company chooser with its stamp check, the fiscal
// regime dialog, and the main forms.
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <cstdlib>

#include "TForm14.h"
#include "TForm2.h"
#include "TForm6.h"
#include "TRegimenFiscalFrm.h"
#include "core/FileIO.h"
#include "core/IniFile.h"
#include "company/UpdateCheck.h"
#include "shell/Regimen.h"
#include "shell_fixture.h"
#include "ui/QtPrompter.h"
#include "ui/Windows.h"

using namespace travesa;
using namespace travesa::shell;
using namespace travesa::test;

namespace {

const char* const kRfc = "AAA010101AAA";

class StartTest : public ShellTest {
protected:
    TForm18* chooser() { return GlobalForm<TForm18>::instance(); }

    // Starts the program and lets the splash end.
    TForm18* startToChooser() {
        startTravesa();
        TForm6* splash = GlobalForm<TForm6>::instance();
        EXPECT_NE(splash, nullptr);
        splash->Timer1Timer();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return chooser();
    }

    void choose(const std::string& entry) {
        int i = chooser()->ComboBox1->findText(QString::fromStdString(entry));
        ASSERT_GT(i, 0) << entry;
        chooser()->ComboBox1->setCurrentIndex(i);
    }

    TForm1* bar() { return GlobalForm<TForm1>::instance(); }

    // Issued-invoice browsers on screen (the main forms open one).
    int browsers() {
        int n = 0;
        for (QWidget* w : QApplication::topLevelWidgets())
            n += qobject_cast<TForm2*>(w) && w->isVisible();
        return n;
    }

    void enterCompanyWithoutRegime() {
        addCompany(kRfc, "Comercial Uno", {"A"});
        stamping.replies["A"] = "101 - 25 / 100";
        startToChooser();
        choose("AAA010101AAA->Comercial Uno");
        chooser()->BitBtn1->click();
    }
};

// A fresh program folder: the chooser warns that no company is set up while
// it is being made. The warning outlives the splash; afterwards the chooser
// is on screen (never a process without a window).
TEST_F(StartTest, EmptyFolderWarningOutlivesTheSplash) {
    ui::QtPrompter real;
    setDefaultPrompter(&real);
    QString seen;
    QTimer::singleShot(0, [&] {
        // The splash's three seconds end while the warning waits...
        if (TForm6* splash = GlobalForm<TForm6>::instance()) splash->Timer1Timer();
        QTimer::singleShot(50, [&] {
            // ...then the person answers it.
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                seen = box->text();
                box->accept();
            }
        });
    });
    startTravesa();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    EXPECT_TRUE(seen.startsWith(QString::fromUtf8("¡Usted no ha configurado"))) << seen.toStdString();
    EXPECT_EQ(GlobalForm<TForm6>::instance(), nullptr);
    ASSERT_NE(chooser(), nullptr);
    EXPECT_TRUE(chooser()->isVisible());
    EXPECT_EQ(chooser()->ComboBox1->count(), 1);
}

// The other order: the warning is answered while the splash is still up;
// the chooser comes when the splash ends.
TEST_F(StartTest, EmptyFolderWarningAnsweredBeforeTheSplashEnds) {
    ui::QtPrompter real;
    setDefaultPrompter(&real);
    bool answered = false;
    QTimer answer;  // the person answers as soon as the box is up
    answer.setInterval(10);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            answered = true;
            answer.stop();
            box->accept();
        }
    });
    answer.start();
    startTravesa();
    answer.stop();
    ASSERT_TRUE(answered);
    TForm6* splash = GlobalForm<TForm6>::instance();
    ASSERT_NE(splash, nullptr);
    EXPECT_TRUE(splash->isVisible());
    ASSERT_NE(chooser(), nullptr);
    EXPECT_FALSE(chooser()->isVisible());

    splash->Timer1Timer();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(GlobalForm<TForm6>::instance(), nullptr);
    EXPECT_TRUE(chooser()->isVisible());
}

TEST_F(StartTest, SplashThenChooserThenMainBar) {
    addCompany(kRfc, "Comercial Uno", {"A"});
    saveRegimen(kRfc, "ARRENDAMIENTO");
    stamping.replies["A"] = "101 - 25 / 100";

    startTravesa();
    TForm6* splash = GlobalForm<TForm6>::instance();
    ASSERT_NE(splash, nullptr);
    EXPECT_TRUE(splash->isVisible());
    EXPECT_EQ(splash->Label2->text().toStdString(), "Versión: " + getVersion());
    EXPECT_FALSE(getVersion().empty());
    EXPECT_TRUE(splash->Timer1->isActive());
    EXPECT_EQ(splash->Timer1->interval(), 3000);
    ASSERT_NE(chooser(), nullptr);
    EXPECT_FALSE(chooser()->isVisible());
    ASSERT_NE(GlobalForm<TRegimenFiscalFrm>::instance(), nullptr);
    EXPECT_FALSE(GlobalForm<TRegimenFiscalFrm>::instance()->isVisible());

    splash->Timer1Timer();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(GlobalForm<TForm6>::instance(), nullptr);
    ASSERT_TRUE(chooser()->isVisible());
    for (const char* folder : {"db", "certikey", "pdfexped", "xmlexped", "netdir", "privatedir"})
        EXPECT_TRUE(std::filesystem::is_directory(home / folder)) << folder;

    QComboBox* list = chooser()->ComboBox1;
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->currentIndex(), 0);
    EXPECT_EQ(list->itemText(0).toStdString(), "Seleccione una empresa...");
    EXPECT_EQ(list->itemText(1).toStdString(), "AAA010101AAA->Comercial Uno");

    choose("AAA010101AAA->Comercial Uno");
    chooser()->BitBtn1->click();

    ASSERT_NE(Data, nullptr);
    EXPECT_EQ(Data->claveEmpresa, kRfc);
    EXPECT_EQ(Data->regimenFiscal, "ARRENDAMIENTO");
    ASSERT_EQ(prompter.messages(), std::vector<std::string>{"Usted dispone de:\r\n25 timbrados para la serie A"});
    EXPECT_EQ(prompter.shown[0].caption, "Timbrado");
    ASSERT_NE(bar(), nullptr);
    EXPECT_TRUE(bar()->isVisible());
    EXPECT_EQ(bar()->windowTitle().toStdString(), "Travesa");
    EXPECT_EQ(browsers(), 1);
    EXPECT_FALSE(chooser()->isVisible());
    EXPECT_FALSE(chooser()->BitBtn1->isEnabled());
    ASSERT_NE(GlobalForm<TForm14>::instance(), nullptr);
    EXPECT_FALSE(GlobalForm<TForm14>::instance()->isVisible());
    EXPECT_EQ(ended, 0);

    // The account of the program setting was used.
    ASSERT_EQ(stamping.calls.size(), 1u);
    EXPECT_EQ(stamping.calls[0].user, "QXV010101000");
    EXPECT_EQ(stamping.calls[0].password, "clave-de-prueba");
}

struct ChooserCase {
    const char* name;
    std::string rfc;
    std::vector<std::string> series;
    std::map<std::string, std::string> replies;  // a series left out cannot be reached
    std::vector<std::string> messages;           // in order
    std::vector<bool> barBefore;                 // whether the main bar existed at each one
                                                 // (never: every box comes before it)
};

class ChooserCaseTest : public StartTest, public ::testing::WithParamInterface<ChooserCase> {};

TEST_P(ChooserCaseTest, StampCheckTellsAndOpensTheMainFormsOnce) {
    const ChooserCase& c = GetParam();
    addCompany(c.rfc, "Empresa de Prueba", c.series);
    saveRegimen(companyKey(c.rfc), "GENERAL DE LEY P. M.");
    stamping.replies = c.replies;

    startToChooser();
    choose(rfcFromKey(companyKey(c.rfc)) + "->Empresa de Prueba");
    chooser()->BitBtn1->click();

    EXPECT_EQ(prompter.messages(), c.messages);
    EXPECT_EQ(prompter.barExisted, c.barBefore);
    for (const Shown& s : prompter.shown) EXPECT_EQ(s.caption, "Timbrado");
    ASSERT_NE(bar(), nullptr);
    EXPECT_TRUE(bar()->isVisible());
    EXPECT_EQ(browsers(), 1);  // the main forms opened once
    EXPECT_FALSE(chooser()->isVisible());
    ASSERT_EQ(stamping.calls.size(), c.series.size());
    for (size_t i = 0; i < c.series.size(); ++i) {
        EXPECT_EQ(stamping.calls[i].serie, c.series[i]);
        EXPECT_EQ(stamping.calls[i].rfc, rfcFromKey(companyKey(c.rfc)));
    }
}

const std::string kNone = "Usted no dispone de timbrados para facturar.";
const std::string kErr = "Se genero el siguiente error al tratar de conectarse al servidor: \r\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, ChooserCaseTest,
    ::testing::Values(
        ChooserCase{"OneAnsweredOneFailed", kRfc, {"A", "B"},
                    {{"A", "101 - 25 / 100"}, {"B", "304 - La cuenta de timbrado no es un usuario válido"}},
                    {"Usted dispone de:\r\n25 timbrados para la serie A"}, {false}},
        ChooserCase{"BothFailed", kRfc, {"A", "B"},
                    {{"A", "402 - Sin timbres A"}, {"B", "402 - Sin timbres B"}},
                    {kNone, kErr + "402 - Sin timbres B"}, {false, false}},
        ChooserCase{"EmptySeries", kRfc, {""}, {{"", "101 - 7 / 10"}},
                    {"Usted dispone de:\r\n7 timbrados sin serie "}, {false}},
        ChooserCase{"TwoAnsweredInOrder", kRfc, {"A", "B"},
                    {{"A", "101 - 25 / 100"}, {"B", "101 - 0 / 50"}},
                    {"Usted dispone de:\r\n25 timbrados para la serie A\r\n0 timbrados para la serie B"},
                    {false}},
        ChooserCase{"DemoCompany", "QXV010101000", {"A"}, {{"A", "101 - 3 / 5"}},
                    {"Bienvenido a Travesa Timbrado(demo)"}, {false}},
        // The service cannot be reached: a warning, then the main forms.
        ChooserCase{"ServiceUnreachable", kRfc, {"A"}, {},
                    {kNone, kErr + "No se pudo conectar con el servicio de timbrado"}, {false, false}},
        ChooserCase{"BalanceThatDoesNotParse", kRfc, {"A"}, {{"A", "101 - muchos"}},
                    {kNone, kErr + "101 - muchos"}, {false, false}},
        ChooserCase{"NoSeries", kRfc, {}, {}, {kNone}, {false}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StartTest, DashedKeyIsListedWithDashesAndOpenedWithUnderscores) {
    addCompany("AB-010101-ABC", "Guiones", {"A"});
    saveRegimen("AB_010101_ABC", "INTERESES");
    stamping.replies["A"] = "101 - 1 / 1";
    startToChooser();
    EXPECT_EQ(chooser()->ComboBox1->itemText(1).toStdString(), "AB-010101-ABC->Guiones");
    choose("AB-010101-ABC->Guiones");
    chooser()->BitBtn1->click();
    ASSERT_NE(Data, nullptr);
    EXPECT_EQ(Data->claveEmpresa, "AB_010101_ABC");
    EXPECT_TRUE(std::filesystem::is_directory(home / "xmlexped/AB_010101_ABC"));
    ASSERT_EQ(stamping.calls.size(), 1u);
    EXPECT_EQ(stamping.calls[0].rfc, "AB-010101-ABC");
}

TEST_F(StartTest, EntrarWithoutACompanySaysSoAndKeepsTheButtonUsable) {
    addCompany(kRfc, "Comercial Uno", {"A"});
    addCompany("ABCD123", "Corta", {"A"});  // RFC part too short to be one
    startToChooser();

    chooser()->BitBtn1->click();  // the prompt entry is selected
    EXPECT_TRUE(chooser()->BitBtn1->isEnabled());
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].caption, "Mis Empresas");
    EXPECT_EQ(prompter.shown[0].text, "Seleccione una empresa de la lista.");
    choose("ABCD123->Corta");
    chooser()->BitBtn1->click();
    EXPECT_TRUE(chooser()->BitBtn1->isEnabled());

    EXPECT_EQ(Data, nullptr);
    EXPECT_TRUE(stamping.calls.empty());
    EXPECT_EQ(prompter.shown.size(), 1u);
    EXPECT_TRUE(chooser()->isVisible());
}

TEST_F(StartTest, NoCompanyYetSuggestsTheWizard) {
    startToChooser();
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].caption, "Travesa WIZARD");
    EXPECT_EQ(prompter.shown[0].text,
              "¡Usted no ha configurado Travesa,\r\n le sugerimos abra el asistente Travesa WIZARD "
              "(el programa Orbeta, junto a Travesa) para realizar este proceso!");
    EXPECT_EQ(prompter.shown[0].icon, MsgIcon::Warning);
    EXPECT_EQ(chooser()->ComboBox1->count(), 1);
    // "Entrar" tells it again and opens nothing.
    chooser()->BitBtn1->click();
    ASSERT_EQ(prompter.shown.size(), 2u);
    EXPECT_EQ(prompter.shown[1].text, prompter.shown[0].text);
    EXPECT_TRUE(chooser()->BitBtn1->isEnabled());
    EXPECT_EQ(Data, nullptr);
}

TEST_F(StartTest, ALongCompanyNameShowsWholeInTheChooser) {
    const std::string name = "COMERCIALIZADORA DE PRODUCTOS AGRÍCOLAS DEL NORTE";  // 49 characters
    addCompany(kRfc, name, {"A"});
    startToChooser();
    QComboBox* combo = chooser()->ComboBox1;
    const int textWidth = combo->fontMetrics().horizontalAdvance(combo->itemText(1));
    EXPECT_GE(combo->width(), textWidth + 40);
    EXPECT_GE(combo->view()->minimumWidth(), textWidth);
    EXPECT_LE(chooser()->width(), ui::workArea().width());
    // The buttons moved with the right edge.
    EXPECT_EQ(chooser()->BitBtn5->geometry().right(), combo->geometry().right());
}

// A damaged company database is told as such, with the way back (a restored
// backup); the wizard, which would start the company over, is not suggested.
TEST_F(StartTest, DamagedDatabaseSuggestsTheBackupNotTheWizard) {
    addCompany(kRfc, "Comercial Uno", {"A"});
    {
        Database db(companyDatabasePath());  // rows enough that cutting the file loses pages
        db.exec("CREATE TABLE relleno (x TEXT)");
        for (int i = 0; i < 200; ++i) db.exec("INSERT INTO relleno VALUES (?)", {std::string(1000, 'r')});
    }
    const std::string whole = readFile(companyDatabasePath());
    for (const std::string& bad : {whole.substr(0, 4096), std::string(8192, 'x')}) {
        SCOPED_TRACE(bad.size());
        writeFileAtomic(companyDatabasePath(), bad);
        prompter.shown.clear();
        startToChooser();
        const auto shown = prompter.messages();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0], damagedDatabaseText());
        EXPECT_NE(shown[0].find("Respalvo"), std::string::npos);
        EXPECT_EQ(chooser()->ComboBox1->count(), 1);
        stopTravesa();
    }
    EXPECT_EQ(readFile(companyDatabasePath()), std::string(8192, 'x'));  // never rewritten
}

// A folder restored for another user: the stamping account's password was
// protected under that user's data key. The chooser names the password to
// enter again and asks the service nothing with the ciphertext.
TEST_F(StartTest, StampingPasswordOfAnotherDataKeyIsNamedAndNotSent) {
    const std::string ownConfig = std::getenv("XDG_CONFIG_HOME");
    TempDir otherUser;
    ::setenv("XDG_CONFIG_HOME", otherUser.path().c_str(), 1);
    writeStampingAccount({"QXV010101000", "clave-de-prueba"});
    ::setenv("XDG_CONFIG_HOME", ownConfig.c_str(), 1);
    addCompany(kRfc, "Comercial Uno", {"A"});
    saveRegimen(kRfc, "ARRENDAMIENTO");
    stamping.replies["A"] = "101 - 25 / 100";
    startToChooser();
    choose("AAA010101AAA->Comercial Uno");
    chooser()->BitBtn1->click();
    EXPECT_TRUE(stamping.calls.empty());
    bool named = false;
    for (const std::string& m : prompter.messages())
        named = named || m.find("la contraseña de la cuenta de timbrado") != std::string::npos;
    EXPECT_TRUE(named) << ::testing::PrintToString(prompter.messages());
    EXPECT_NE(bar(), nullptr);  // invoicing goes on; stamping waits for the password
}

TEST_F(StartTest, SalirEndsTheProgram) {
    addCompany(kRfc, "Comercial Uno", {"A"});
    startToChooser();
    chooser()->BitBtn5->click();
    EXPECT_EQ(ended, 1);
}

TEST_F(StartTest, CompanyWithoutRegimeGetsTheRegimeDialogFirst) {
    enterCompanyWithoutRegime();

    TRegimenFiscalFrm* dialog = GlobalForm<TRegimenFiscalFrm>::instance();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(bar(), nullptr);
    EXPECT_EQ(browsers(), 0);
    EXPECT_FALSE(chooser()->isVisible());
    // Showing it made the file with an empty entry for the company.
    IniFile ini(home / "RegimenFiscal.ini");
    EXPECT_TRUE(ini.valueExists("RegimenFiscal", kRfc));
    EXPECT_EQ(readRegimen(kRfc), "");
    EXPECT_EQ(dialog->ComboBox1->currentIndex(), -1);
    EXPECT_EQ(dialog->ComboBox1->count(), 15);

    dialog->Button1->click();  // nothing chosen: nothing happens
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(bar(), nullptr);

    dialog->ComboBox1->setCurrentIndex(dialog->ComboBox1->findText("ARRENDAMIENTO"));
    dialog->Button1->click();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(readRegimen(kRfc), "ARRENDAMIENTO");
    EXPECT_EQ(Data->regimenFiscal, "ARRENDAMIENTO");
    ASSERT_NE(bar(), nullptr);
    EXPECT_TRUE(bar()->isVisible());
    EXPECT_EQ(browsers(), 1);
    // The dialog stays allocated for the rest of the run.
    EXPECT_EQ(GlobalForm<TRegimenFiscalFrm>::instance(), dialog);
}

// A fresh company whose stamping account does not answer: both boxes come
// one after the other, before the regime dialog opens.
TEST_F(StartTest, FreshCompanyGetsBothStampBoxesBeforeTheRegimeDialog) {
    addCompany(kRfc, "Comercial Uno", {"A"});  // no reply for "A": unreachable
    fakeForm("TForm2");
    startToChooser();
    choose("AAA010101AAA->Comercial Uno");
    chooser()->BitBtn1->click();

    ASSERT_EQ(prompter.messages().size(), 2u);
    EXPECT_EQ(prompter.regimeShown, (std::vector<bool>{false, false}));
    EXPECT_EQ(prompter.barExisted, (std::vector<bool>{false, false}));
    EXPECT_TRUE(GlobalForm<TRegimenFiscalFrm>::instance()->isVisible());
}

// The dialog's texts show whole at the platform's font.
TEST_F(StartTest, RegimeDialogShowsItsWholeText) {
    enterCompanyWithoutRegime();
    TRegimenFiscalFrm* dialog = GlobalForm<TRegimenFiscalFrm>::instance();
    ASSERT_TRUE(dialog->isVisible());
    EXPECT_GE(dialog->width(), 376);
    EXPECT_GE(dialog->height(), 141);
    for (QLabel* label : {dialog->Label1, dialog->Label2, dialog->Label3}) {
        SCOPED_TRACE(label->objectName().toStdString());
        EXPECT_GE(label->width(), label->sizeHint().width());
        EXPECT_GE(label->height(), label->sizeHint().height());
        EXPECT_TRUE(dialog->rect().contains(label->geometry()));
    }
    EXPECT_TRUE(dialog->rect().contains(dialog->Button1->geometry()));
}

TEST_F(StartTest, RegimeDialogClosedWithoutAChoiceStillOpensTheMainFormsOnce) {
    saveRegimen("BBB010101BBB", "INTERESES");  // another company's line
    enterCompanyWithoutRegime();

    TRegimenFiscalFrm* dialog = GlobalForm<TRegimenFiscalFrm>::instance();
    ASSERT_TRUE(dialog->isVisible());
    dialog->close();
    ASSERT_NE(bar(), nullptr);
    EXPECT_EQ(browsers(), 1);
    EXPECT_EQ(Data->regimenFiscal, "");
    EXPECT_EQ(readRegimen(kRfc), "");
    EXPECT_EQ(readRegimen("BBB010101BBB"), "INTERESES");
    dialog->close();  // a second close opens nothing more
    EXPECT_EQ(browsers(), 1);
}

}  // namespace

namespace {

// The chooser over the program's own stamping library.
TEST_F(StartTest, StampingLibraryWelcomesTheDemoCompany) {
    TForm18::useStampingService(nullptr);
    addCompany("QXV010101000", "Demostración", {"A"});
    saveRegimen("QXV010101000", "GENERAL DE LEY P. M.");
    startToChooser();
    choose("QXV010101000->Demostración");
    chooser()->BitBtn1->click();
    EXPECT_EQ(prompter.messages(), std::vector<std::string>{"Bienvenido a Travesa Timbrado(demo)"});
    EXPECT_NE(bar(), nullptr);
}

TEST_F(StartTest, StampingLibraryRefusingTheAccountStillOpensTheMainBar) {
    TForm18::useStampingService(nullptr);
    writeStampingAccount({"no es una cuenta", "x"});
    addCompany(kRfc, "Comercial Uno", {"A"});
    saveRegimen(kRfc, "ARRENDAMIENTO");
    startToChooser();
    choose("AAA010101AAA->Comercial Uno");
    chooser()->BitBtn1->click();
    const auto shown = prompter.messages();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0], "Usted no dispone de timbrados para facturar.");
    EXPECT_EQ(shown[1].rfind("Se genero el siguiente error al tratar de conectarse al servidor: \r\n", 0), 0u);
    EXPECT_NE(shown[1].find("no es un usuario válido"), std::string::npos);
    EXPECT_NE(bar(), nullptr);
}

}  // namespace

namespace {

// A key cannot give back an "&" of the RFC: the chooser lists the real one
// and the service is asked about it.
TEST_F(StartTest, CompanyWithAmpersandIsListedAndAskedAboutWithItsRealRfc) {
    addCompany("A&B010101AB1", "Ampersand", {"A"});
    saveRegimen("A_B010101AB1", "INTERESES");
    stamping.replies["A"] = "101 - 2 / 2";
    startToChooser();
    EXPECT_EQ(chooser()->ComboBox1->itemText(1).toStdString(), "A&B010101AB1->Ampersand");
    choose("A&B010101AB1->Ampersand");
    chooser()->BitBtn1->click();
    ASSERT_EQ(stamping.calls.size(), 1u);
    EXPECT_EQ(stamping.calls[0].rfc, "A&B010101AB1");
    EXPECT_EQ(Data->claveEmpresa, "A_B010101AB1");
}

}  // namespace

namespace {

TEST_F(StartTest, CompanyTablesThatCannotBeOpenedEndTheProgram) {
    addCompany(kRfc, "Comercial Uno", {"A"});
    startToChooser();
    // The database goes bad between listing the companies and entering one.
    std::filesystem::remove(home / "db/Travesa.db");
    writeFileAtomic(home / "db/Travesa.db", std::string(4096, 'x'));
    choose("AAA010101AAA->Comercial Uno");
    chooser()->BitBtn1->click();
    // Damaged, not merely busy: the person is sent to the backup, not to a restart.
    EXPECT_TRUE(prompter.showed(damagedDatabaseText()));
    EXPECT_EQ(ended, 1);
    EXPECT_TRUE(stamping.calls.empty());
    EXPECT_EQ(bar(), nullptr);
}

}  // namespace

// A run that died after reserving a folio, before its sealed document could
// reach the stamping service: opening the company gives the folio back.
TEST_F(StartTest, OpeningTheCompanyFinishesWhatARunLeftHalfWay) {
    addCompany(kRfc, "Comercial Uno", {"A"});
    saveRegimen(kRfc, "GENERAL DE LEY P. M.");
    stamping.replies["A"] = "101 - 25 / 100";
    const std::string key = companyKey(kRfc);
    const std::filesystem::path sealed = home / "xmlexped" / key / ("CFD" + std::string(kRfc) + "A1.xml");
    std::filesystem::create_directories(sealed.parent_path());
    writeFileAtomic(sealed, "<cfdi:Comprobante sello=\"\"/>");
    {
        Database db(companyDatabasePath());
        db.exec("INSERT INTO " + quoteIdentifier(key + "ctr_folios") + " (serie, folio) VALUES ('A', 1)");
        db.exec("INSERT INTO " + quoteIdentifier(key + "ctr_pendientes") +
                    " (reserva, serie, folio, sucname, via, estado, fecha, archivo)"
                    " VALUES (?, 'A', 1, 'MATRIZ', 0, 0, '2014-03-15 10:30:00', ?)",
                {DbValue{db.lastInsertRowid()}, DbValue{sealed.string()}});
    }
    startToChooser();
    choose("AAA010101AAA->Comercial Uno");
    chooser()->BitBtn1->click();
    ASSERT_NE(Data, nullptr);
    for (const char* table : {"ctr_folios", "ctr_pendientes"}) {
        auto st = Data->KORVIDB().prepare("SELECT count(*) FROM " + quoteIdentifier(key + table));
        ASSERT_TRUE(st.step());
        EXPECT_EQ(st.integer(0), 0) << table;
    }
    EXPECT_FALSE(std::filesystem::exists(sealed));
    EXPECT_EQ(stamping.calls.size(), 1u);  // the balance question only
}
