// The wizard's window run offscreen through its pages with a scripted
// prompter in place of the dialogs.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDateEdit>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QWizardPage>

#include <filesystem>
#include <optional>
#include <vector>

#include "company/CompanySchema.h"
#include "core/Constants.h"
#include "core/Database.h"
#include "core/FileIO.h"
#include "core/IniFile.h"
#include "support/QtApp.h"
#include "support/FixedClock.h"
#include "support/ScriptedPrompter.h"
#include "support/SealFiles.h"
#include "support/TempProgramFolder.h"
#include "support/TestNames.h"
#include "wizard/Setup.h"
#include "wizardkorvi.h"
#include "company_setup_fixture.h"

using namespace travesa::wizard;

namespace {

QApplication& app() { return test::qtApp(); }

class WizardForm : public WizardTest {
protected:
    void SetUp() override { app(); }

    template <class T>
    static T* child(TForm1& f, const char* name) {
        T* w = f.findChild<T*>(name);
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    static void set(TForm1& f, const char* name, const char* text) {
        child<QLineEdit>(f, name)->setText(QString::fromUtf8(text));
    }
    static void type(QWidget* w, const QString& text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, text);
        QApplication::sendEvent(w, &press);
    }

    void fillPage1(TForm1& f, const char* rfc) {
        set(f, "EditRazonSocial", "Comercial de Prueba SA de CV");
        set(f, "EditRFC", rfc);
        set(f, "EditCalle", "Juárez");
        set(f, "EditNoExterior", "10");
        set(f, "EditNoInterior", "N/A");
        set(f, "EditColonia", "Centro");
        set(f, "EditCodigoPostal", "06000");
        set(f, "EditMunicipio", "Cuauhtémoc");
        set(f, "EditEstado", "CDMX");
        set(f, "EditPais", "México");
    }

    // Page 2 with the test's seal files chosen through the browse buttons.
    void chooseSeals(TForm1& f, const std::string& password) {
        prompter.files.push_back(seal.key.string());
        prompter.files.push_back(seal.cer.string());
        child<QPushButton>(f, "BitBtn2")->click();
        child<QPushButton>(f, "BitBtn3")->click();
        child<QLineEdit>(f, "Edit2")->setText(QString::fromStdString(password));
    }

    // From the welcome page to the last page with a good company.
    void walkToFinish(TForm1& f) {
        f.next();
        fillPage1(f, "aaa010101aaa");
        f.next();
        chooseSeals(f, seal.password);
        f.next();
        set(f, "JvValidateEdit1", "1");
        set(f, "JvValidateEdit2", "2");
        f.next();
        ASSERT_EQ(f.currentId(), TForm1::Page4);
    }
};

TEST_F(WizardForm, RunThroughThePages) {
    TForm1 f(prompter, clock);
    f.show();
    const QString P = QString::fromUtf8(NombreProducto);
    EXPECT_EQ(f.windowTitle(), QString::fromUtf8("Asistente de Configuración ") + P);
    EXPECT_EQ(f.buttonText(QWizard::BackButton), "< &Atras");
    EXPECT_EQ(f.buttonText(QWizard::NextButton), "&Siguiente >");
    EXPECT_EQ(f.buttonText(QWizard::FinishButton), "&Terminar");
    EXPECT_EQ(f.buttonText(QWizard::CancelButton), "Cancelar");
    EXPECT_EQ(f.size(), QSize(673, 405));
    // The form made the data folders and the company list at once.
    EXPECT_TRUE(fs::is_directory(program / "certikey"));
    EXPECT_TRUE(fs::exists(program / "db/Travesa.db"));

    EXPECT_EQ(f.currentId(), TForm1::WelcomePage);
    EXPECT_EQ(f.currentPage()->title(),
              QString::fromUtf8("Bienvenido al Asistente de configuración de ") + P);
    f.next();
    ASSERT_EQ(f.currentId(), TForm1::Page1);
    EXPECT_EQ(f.currentPage()->objectName(), "JvWizardInteriorPage1");
    EXPECT_TRUE(child<QRadioButton>(f, "RadioButton1")->isChecked());

    // An RFC of 11 characters, or not of the RFC's form, keeps page 1; the
    // field takes no more than 13.
    fillPage1(f, "AAA010101AA");
    f.next();
    EXPECT_EQ(f.currentId(), TForm1::Page1);
    set(f, "EditRFC", "AAAA010101AAAA");
    EXPECT_EQ(child<QLineEdit>(f, "EditRFC")->text().size(), 13);
    set(f, "EditRFC", "AAA-010101AAA");
    f.next();
    EXPECT_EQ(f.currentId(), TForm1::Page1);
    EXPECT_EQ(prompter.messages(), (std::vector<std::string>{rfcMessage(), rfcMessage()}));
    EXPECT_EQ(prompter.shown.back().caption, Dedovaz_Idovude);
    set(f, "EditRFC", "aaa010101aaa");
    EXPECT_EQ(child<QLabel>(f, "LabelResumen")->text(),
              QString::fromUtf8("Comercial de Prueba SA de CV\naaa010101aaa\n"
                                "Juárez 10 Centro 06000\nCuauhtémoc CDMX México"));
    child<QRadioButton>(f, "RadioButton2")->setChecked(true);
    f.next();
    ASSERT_EQ(f.currentId(), TForm1::Page2);

    // A wrong password keeps page 2.
    prompter.shown.clear();
    chooseSeals(f, "otra");
    EXPECT_EQ(child<QLineEdit>(f, "Edit4")->text().toStdString(), seal.number);
    EXPECT_EQ(child<QDateEdit>(f, "DateTimePicker1")->date().toString("yyyy-MM-dd").toStdString(),
              dateValue(toLocal(seal.notAfter)));
    f.next();
    EXPECT_EQ(f.currentId(), TForm1::Page2);
    EXPECT_EQ(prompter.messages(), std::vector<std::string>{kMsgPasswordIncorrecto});
    child<QLineEdit>(f, "Edit2")->setText(QString::fromStdString(seal.password));
    f.next();
    ASSERT_EQ(f.currentId(), TForm1::Page3);

    // The series filter: ñ, 1 and a give ÑA.
    QLineEdit* serie = child<QLineEdit>(f, "Edit5");
    for (const char* key : {"ñ", "1", "a"}) type(serie, QString::fromUtf8(key));
    EXPECT_EQ(serie->text(), QString::fromUtf8("ÑA"));

    // Going back to page 2 keeps what was chosen there.
    f.back();
    ASSERT_EQ(f.currentId(), TForm1::Page2);
    EXPECT_EQ(child<QLineEdit>(f, "Edit1")->text().toStdString(), seal.key.string());
    EXPECT_EQ(child<QLineEdit>(f, "Edit2")->text().toStdString(), seal.password);
    EXPECT_EQ(child<QLineEdit>(f, "Edit3")->text().toStdString(), seal.cer.string());
    EXPECT_EQ(child<QLineEdit>(f, "Edit4")->text().toStdString(), seal.number);
    f.next();
    ASSERT_EQ(f.currentId(), TForm1::Page3);

    // Folios 1 and 1 are refused, 1 and 2 accepted.
    prompter.shown.clear();
    set(f, "JvValidateEdit1", "1");
    set(f, "JvValidateEdit2", "1");
    f.next();
    EXPECT_EQ(f.currentId(), TForm1::Page3);
    EXPECT_EQ(prompter.messages(), std::vector<std::string>{kMsgFolios});
    set(f, "JvValidateEdit2", "2");
    f.next();
    ASSERT_EQ(f.currentId(), TForm1::Page4);

    prompter.shown.clear();
    f.button(QWizard::FinishButton)->click();
    EXPECT_TRUE(f.configured());
    EXPECT_EQ(f.result(), QDialog::Accepted);
    EXPECT_FALSE(f.isVisible());
    // The folder has no stamping account yet: the wizard says how to give it one.
    EXPECT_EQ(prompter.messages(),
              (std::vector<std::string>{doneMessage(),
                                        "Para timbrar, la carpeta del programa necesita su cuenta de timbrado. "
                                        "Regístrela con:\r\nOrbeta --cuenta-timbrado <usuario>"}));

    Database db(companyDatabasePath());
    Statement st = db.prepare(
        "SELECT serie, fini, fdin, folio, cant FROM \"AAA010101AAAdbseries\"");
    ASSERT_TRUE(st.step());
    EXPECT_EQ(st.text(0), "ÑA");
    EXPECT_EQ(st.integer(1), 1);
    EXPECT_EQ(st.integer(2), 2);
    EXPECT_EQ(st.integer(3), 1);
    EXPECT_EQ(st.integer(4), 1);
    EXPECT_FALSE(st.step());
    EXPECT_EQ(IniFile(program / "db/AAA010101AAAIVA.ini").readString("IVA", "tasa"), "11");
}

TEST_F(WizardForm, FailedFinishLeavesTheWizardUsable) {
    fs::create_directories(program / "certikey");
    writeFileAtomic(program / "certikey/csd.key", "another company's key");

    TForm1 f(prompter, clock);
    f.show();
    walkToFinish(f);
    prompter.shown.clear();
    f.button(QWizard::FinishButton)->click();
    EXPECT_FALSE(f.configured());
    EXPECT_EQ(prompter.messages(), std::vector<std::string>{copyErrorMessage()});
    // Still shown, on the last page, with its buttons working.
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(f.currentId(), TForm1::Page4);
    EXPECT_TRUE(f.button(QWizard::BackButton)->isEnabled());

    // Once the other file is moved away, finishing again works.
    fs::rename(program / "certikey/csd.key", program / "certikey/otra.key");
    f.button(QWizard::FinishButton)->click();
    EXPECT_TRUE(f.configured());
    EXPECT_FALSE(f.isVisible());
}

// The seal page lets nobody on while its files cannot serve the company:
// each fault keeps the page with its own message, and nothing is written.
TEST_F(WizardForm, SealPageKeepsThePersonUntilItsFilesAreValid) {
    test::TempDir other;
    const test::SealFiles garbage = test::makeSealFiles(
        other / "basura", {.variant = test::SealVariant::GarbageCertificate});
    const test::SealFiles otherKey =
        test::makeSealFiles(other / "ajena", {.variant = test::SealVariant::OtherKey});
    const test::SealFiles otherRfc =
        test::makeSealFiles(other / "rfc", {.rfc = "BBB010101BBB / BBBB800101BB1"});

    TForm1 f(prompter, clock);
    f.show();
    f.next();
    fillPage1(f, "aaa010101aaa");
    f.next();
    ASSERT_EQ(f.currentId(), TForm1::Page2);
    for (const char* name : {"Edit1", "Edit3", "Edit4"})
        EXPECT_TRUE(child<QLineEdit>(f, name)->isReadOnly()) << name;

    struct Case {
        const char* what;
        std::optional<std::string> key, cer;  // chosen through "..."
        std::string message;
    } cases[] = {
        {"no key chosen", std::nullopt, std::nullopt, kMsgFaltaLlave},
        {"no certificate chosen", seal.key.string(), std::nullopt, kMsgFaltaCertificado},
        {"corrupt certificate", seal.key.string(), garbage.cer.string(), kMsgCertificado},
        {"key of another certificate", otherKey.key.string(), seal.cer.string(), kMsgLlaveAjena},
        {"certificate of another RFC", seal.key.string(), otherRfc.cer.string(),
         otherRfcMessage("BBB010101BBB", "AAA010101AAA")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        child<QLineEdit>(f, "Edit1")->clear();
        child<QLineEdit>(f, "Edit3")->clear();
        if (c.key) {
            prompter.files.push_back(*c.key);
            child<QPushButton>(f, "BitBtn2")->click();
        }
        if (c.cer) {
            prompter.files.push_back(*c.cer);
            child<QPushButton>(f, "BitBtn3")->click();
        }
        child<QLineEdit>(f, "Edit2")->setText(QString::fromStdString(seal.password));
        prompter.shown.clear();
        f.next();
        EXPECT_EQ(f.currentId(), TForm1::Page2);
        ASSERT_FALSE(prompter.messages().empty());
        EXPECT_EQ(prompter.messages().back(), c.message);
    }
    Database db(companyDatabasePath());
    EXPECT_TRUE(listCompanies(db).empty());
    EXPECT_TRUE(fs::is_empty(program / "certikey"));

    chooseSeals(f, seal.password);
    f.next();
    EXPECT_EQ(f.currentId(), TForm1::Page3);
}

// Typing into page 1 fills the summary without moving the fields.
TEST_F(WizardForm, PageOneFieldsStayPutWhileTheSummaryGrows) {
    TForm1 f(prompter, clock);
    f.show();
    f.next();
    QApplication::processEvents();
    std::vector<std::pair<QLineEdit*, QRect>> fields;
    for (QLineEdit* e : f.currentPage()->findChildren<QLineEdit*>())
        fields.push_back({e, QRect(e->mapTo(&f, QPoint(0, 0)), e->size())});
    ASSERT_GE(fields.size(), 11u);
    const QRect summary = child<QLabel>(f, "LabelResumen")->geometry();

    fillPage1(f, "aaa010101aaa");
    set(f, "EditRazonSocial", std::string(50, 'M').c_str());
    set(f, "EditColonia", std::string(200, 'W').c_str());
    QApplication::processEvents();
    for (const auto& [edit, rect] : fields)
        EXPECT_EQ(QRect(edit->mapTo(&f, QPoint(0, 0)), edit->size()), rect)
            << edit->objectName().toStdString();
    EXPECT_EQ(child<QLabel>(f, "LabelResumen")->geometry(), summary);
    EXPECT_EQ(f.size(), QSize(673, 405));
}

TEST_F(WizardForm, CancelClosesWithoutWritingACompany) {
    TForm1 f(prompter, clock);
    f.show();
    walkToFinish(f);
    f.button(QWizard::CancelButton)->click();
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(f.result(), QDialog::Rejected);
    Database db(companyDatabasePath());
    EXPECT_TRUE(listCompanies(db).empty());
    EXPECT_FALSE(fs::exists(program / "certikey/csd.key"));
}

}  // namespace
