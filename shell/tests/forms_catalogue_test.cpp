// The customer catalogue, import, export and user forms: opened behind their
// gates, their key filters, search lists, runs, and adding and deleting.
#include <QApplication>
#include <QtTest/QTest>

#include "TForm17.h"
#include "TForm19.h"
#include "TForm21.h"
#include "TForm27.h"
#include "core/FileIO.h"
#include "shell/MainActions.h"
#include "shell_fixture.h"

using namespace travesa;
using namespace travesa::shell;
using namespace travesa::test;

namespace {

const char* const kRfc = "AAA010101AAA";

class CatalogueFormsTest : public ShellTest {
protected:
    TForm1* bar = nullptr;

    // Each test adds one company, registers the forms and opens the main bar for that company.
    // Forms are opened by triggering the bar's actions.
    void SetUp() override {
        ShellTest::SetUp();
        addCompany(kRfc, "Comercial Uno", {"A"});
        registerForms();
        bar = openBar(kRfc);
    }

    void addCustomer(const std::string& razon, const std::string& rfc, const std::string& calle) {
        // Writes a customer row directly, with "N/A" and similar placeholders in the columns the
        // tests do not check.
        insertRow(Data->KORVIDB(), *Data->Clientes.def, Data->Clientes.name,
                  {{"razon", razon}, {"rfc", rfc}, {"direccion", calle}, {"noe", "1"}, {"noi", "N/A"},
                   {"colonia", "CENTRO"}, {"cp", "64000"}, {"loc", "N/A"}, {"mun", "MONTERREY"},
                   {"edo", "NUEVO LEON"}, {"pais", "MEXICO"}, {"tel", "N/A"}, {"mail", "n/a"}});
    }

    int customers() {
        Statement st = Data->KORVIDB().prepare("SELECT count(*) FROM dbclientes");
        st.step();
        return static_cast<int>(st.integer(0));
    }

    // EXPECT_NE records a failure but does not stop the test, so callers may still get null.
    TForm21* open() {
        bar->action("Action21")->trigger();
        TForm21* f = GlobalForm<TForm21>::instance();
        EXPECT_NE(f, nullptr);
        return f;
    }

    // Sends focus events directly, so a field's enter and leave handlers run without a real
    // focused window.
    static void focus(QWidget* w, QEvent::Type t) {
        QFocusEvent e(t, Qt::TabFocusReason);
        QCoreApplication::sendEvent(w, &e);
    }
    static void tab(QWidget* from, QWidget* to) {
        focus(from, QEvent::FocusOut);
        focus(to, QEvent::FocusIn);
    }

    static QColor color(QLabel* l) { return l->palette().color(QPalette::WindowText); }
};

TEST_F(CatalogueFormsTest, OpensBehindTheClientesGate) {
    // A user without the clientes flag exists and nobody is logged in, so the action opens
    // nothing.
    addUser("ana", "pw", {Permiso::facturar});
    bar->action("Action21")->trigger();
    EXPECT_EQ(GlobalForm<TForm21>::instance(), nullptr);  // the key is asked for
    // Emptying dbpass leaves no users, which opens every action. The form then shows its defaults,
    // such as MEXICO in Edit11 and a 200-character limit on Edit1.
    Database(companyDatabasePath()).exec("DELETE FROM dbpass");
    TForm21* f = open();
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->isVisible());
    EXPECT_EQ(f->windowTitle(), "Mis Clientes");
    EXPECT_EQ(f->findChild<QLineEdit*>("Edit11")->text(), "MEXICO");
    EXPECT_EQ(f->findChild<QLineEdit*>("Edit1")->maxLength(), 200);
    EXPECT_NE(f->findChild<QLabel*>("Label29"), nullptr);
}

TEST_F(CatalogueFormsTest, KeysAreFilteredAsTyped) {
    TForm21* f = open();
    QTest::keyClicks(f->Edit2, "abc 010101-a&1");
    // Edit2 uppercases and drops spaces and "-". Edit7 keeps digits only, appended after its
    // starting "0". Edit19 lowercases its input after the "N/A" it held, because no focus-in
    // emptied it.
    EXPECT_EQ(f->Edit2->text(), "ABC010101A&1");
    QTest::keyClicks(f->Edit7, "64a000");
    EXPECT_EQ(f->Edit7->text(), "064000");  // the "0" it started with stays
    QTest::keyClicks(f->Edit19, "ANA@X.MX");
    EXPECT_EQ(f->Edit19->text(), "N/Aana@x.mx");
}

TEST_F(CatalogueFormsTest, F1ListsMatchesAndADoubleClickLoadsTheCustomer) {
    addCustomer("COMERCIAL DEL NORTE", "CDN010101AAA", "JUAREZ");
    addCustomer("COMERCIAL SUR", "CSU010101AAA", "HIDALGO");
    addCustomer("OTRO", "OTR010101AAA", "MORELOS");
    TForm21* f = open();
    QTest::keyClicks(f->Edit1, "COMER");
    // F1 lists the two customers matching "COMER" and selects the first row. A double-click loads
    // the chosen row into the fields and hides the list.
    QTest::keyClick(f->Edit1, Qt::Key_F1);
    ASSERT_TRUE(f->ListBox1->isVisible());
    EXPECT_EQ(f->ListBox1->count(), 2);
    EXPECT_EQ(f->ListBox1->currentRow(), 0);
    EXPECT_FALSE(f->ListBox2->isVisible());
    f->ListBox1->setCurrentRow(1);
    f->ListBox1DblClick();
    EXPECT_FALSE(f->ListBox1->isVisible());
    EXPECT_EQ(f->Edit2->text(), "CSU010101AAA");
    EXPECT_EQ(f->findChild<QLineEdit*>("Edit3")->text(), "HIDALGO");

    // Nothing found: the list stays hidden; Esc hides a shown one.
    f->Edit1->setText("ZZZ");
    QTest::keyClick(f->Edit1, Qt::Key_F1);
    EXPECT_FALSE(f->ListBox1->isVisible());
    f->Edit2->setText("C");
    QTest::keyClick(f->Edit2, Qt::Key_F1);
    ASSERT_TRUE(f->ListBox2->isVisible());
    QTest::keyClick(f->Edit2, Qt::Key_Escape);
    EXPECT_FALSE(f->ListBox2->isVisible());
}

// Return loads nothing below twelve characters. At twelve the lookup ignores case and finds the
// lowercase stored RFC; an unknown RFC leaves the fields unchanged.
TEST_F(CatalogueFormsTest, EnterInTheRfcLoadsFromTwelveCharacters) {
    addCustomer("COMERCIAL DEL NORTE", "cdn010101aaa", "JUAREZ");
    TForm21* f = open();
    f->Edit2->setText("CDN010101AA");
    QTest::keyClick(f->Edit2, Qt::Key_Return);
    EXPECT_EQ(f->Edit1->text(), "");
    f->Edit2->setText("CDN010101AAA");
    QTest::keyClick(f->Edit2, Qt::Key_Return);
    EXPECT_EQ(f->Edit1->text(), "COMERCIAL DEL NORTE");
    f->Edit2->setText("ZZZ010101AAA");
    QTest::keyClick(f->Edit2, Qt::Key_Return);
    EXPECT_EQ(f->Edit1->text(), "COMERCIAL DEL NORTE");  // not found: unchanged
}

TEST_F(CatalogueFormsTest, EnteringEmptiesAndLeavingPutsThePlaceholderBack) {
    TForm21* f = open();
    QLineEdit* loc = f->findChild<QLineEdit*>("Edit8");
    QLineEdit* calle = f->findChild<QLineEdit*>("Edit3");
    f->Edit1->setText("NOMBRE");
    // Entering Edit3 empties it. Edit8 is emptied on entry and gets "N/A" back on leaving, while
    // the emptied Edit3 stays empty after it is left.
    tab(f->Edit1, calle);
    EXPECT_EQ(f->Edit1->text(), "NOMBRE");
    EXPECT_EQ(calle->text(), "");
    tab(calle, loc);
    EXPECT_EQ(loc->text(), "");
    tab(loc, f->Edit19);
    EXPECT_EQ(loc->text(), "N/A");
    EXPECT_EQ(calle->text(), "");
    for (auto [typed, left] : {std::pair{"a@bcdefg.mx", "N/A"}, std::pair{"ab@cdefg.mx1", "ab@cdefg.mx1"}}) {
        tab(f->Edit1, f->Edit19);
        QTest::keyClicks(f->Edit19, typed);
        tab(f->Edit19, f->Edit1);
        EXPECT_EQ(f->Edit19->text(), left);
    }
    f->Edit1->setText("NOMBRE");
    // Entering a field that holds real text keeps that text.
    tab(f->Edit19, f->Edit1);
    EXPECT_EQ(f->Edit1->text(), "NOMBRE");
}

TEST_F(CatalogueFormsTest, InvalidSaveTurnsLabelsRedWithoutMessage) {
    TForm21* f = open();
    f->Edit1->setText("ABC");
    f->Edit2->setText("AAA010101AA");
    f->Edit11->setText("MX");
    // The short name, the 11-character RFC and "MX" turn labels 1, 2 and 11 red while Label3 stays
    // black. No message is shown and no row is saved.
    f->Action1->trigger();
    for (const char* l : {"Label1", "Label2", "Label11"})
        EXPECT_EQ(color(f->findChild<QLabel*>(l)), QColor(255, 0, 0)) << l;
    EXPECT_EQ(color(f->findChild<QLabel*>("Label3")), QColor(Qt::black));
    EXPECT_TRUE(prompter.shown.empty());
    EXPECT_EQ(customers(), 0);
}

TEST_F(CatalogueFormsTest, SaveAsksToRegisterAnotherAndNoClosesTheForm) {
    TForm21* f = open();
    f->Edit1->setText("NUEVO CLIENTE");
    f->Edit2->setText("NCL010101AAA");
    f->findChild<QLineEdit*>("Edit3")->setText("");
    // The queued Yes answers the question; the form then resets to its defaults, "0" in Edit7 and
    // "N/A" in Edit3, ready for another customer.
    prompter.answers.push_back(MsgResult::Yes);
    f->Action1->trigger();
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].caption, "Travesa Clientes");
    EXPECT_EQ(prompter.shown[0].text, "El cliente ha sido registrado ¿Desea registrar otro?");
    EXPECT_EQ(customers(), 1);
    EXPECT_EQ(f->Edit1->text(), "");
    EXPECT_EQ(f->Edit7->text(), "0");
    EXPECT_EQ(f->findChild<QLineEdit*>("Edit3")->text(), "N/A");

    f->Edit1->setText("OTRO CLIENTE");
    f->Edit2->setText("OCL010101AAA");
    // No answer is queued this time, so the prompter answers No and the form schedules its own
    // deletion.
    f->Action1->trigger();  // answered No
    // Runs the pending deferred deletions so the closed form's instance becomes null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(GlobalForm<TForm21>::instance(), nullptr);
    EXPECT_EQ(customers(), 2);
}

TEST_F(CatalogueFormsTest, DeleteAndClear) {
    addCustomer("COMERCIAL DEL NORTE", "CDN010101AAA", "JUAREZ");
    TForm21* f = open();
    f->Edit2->setText("CDN010101AAA");
    f->Edit19->setText("ana@norte.com.mx");
    // Delete finds the customer by RFC and removes it without asking. It clears Edit2 but leaves
    // Edit19.
    f->Action2->trigger();
    EXPECT_EQ(customers(), 0);
    EXPECT_TRUE(prompter.shown.empty());
    EXPECT_EQ(f->Edit2->text(), "");
    EXPECT_EQ(f->Edit19->text(), "ana@norte.com.mx");

    f->Edit1->setText("ALGO");
    // Clearing asks first. With no answer queued the reply is No, so the fields keep their text;
    // after Yes they reset to "MEXICO" and "N/A".
    f->Action3->trigger();  // answered No
    EXPECT_EQ(f->Edit1->text(), "ALGO");
    prompter.answers.push_back(MsgResult::Yes);
    f->Action3->trigger();
    EXPECT_EQ(prompter.shown.back().caption, "Clientes");
    EXPECT_EQ(f->Edit1->text(), "");
    EXPECT_EQ(f->Edit11->text(), "MEXICO");
    EXPECT_EQ(f->Edit19->text(), "N/A");
}

TEST_F(CatalogueFormsTest, ImportAndExportFormsOpenBehindTheirGatesAndRunFromTheirActions) {
    addUser("ana", "pw", {Permiso::importar});
    bar->action("Action17")->trigger();
    bar->action("Action18")->trigger();
    // Before login neither form opens. After login with only the importar flag, only the import
    // form opens.
    EXPECT_EQ(GlobalForm<TForm17>::instance(), nullptr);
    EXPECT_EQ(GlobalForm<TForm19>::instance(), nullptr);
    Data->login("ana#pw");
    bar->action("Action17")->trigger();
    bar->action("Action18")->trigger();
    TForm17* imp = GlobalForm<TForm17>::instance();
    ASSERT_NE(imp, nullptr);
    EXPECT_EQ(GlobalForm<TForm19>::instance(), nullptr);  // no "exportar" flag
    EXPECT_EQ(imp->windowTitle(), "Importar Archivos");
    EXPECT_TRUE(imp->CheckBox1->isChecked());
    // With the checkbox ticked the separator field is disabled. Once it is enabled and empty,
    // running reports "Indique un separador" in StaticText1 without a message box.
    EXPECT_FALSE(imp->Edit1->isEnabled());
    imp->CheckBox1->click();
    EXPECT_TRUE(imp->Edit1->isEnabled());
    imp->Edit1->clear();
    prompter.shown.clear();
    imp->Action1->trigger();
    EXPECT_EQ(imp->StaticText1->text(), "Indique un separador");
    EXPECT_TRUE(prompter.shown.empty());

    imp->Edit1->setText(";");
    writeFileAtomic(home / "p.csv", "UNO;1\r\nDOS;2\r\nTRES;3\r\n");
    // The prompter returns this path when a file is asked for.
    prompter.files.push_back((home / "p.csv").string());
    imp->Action2->trigger();  // "Articulos"
    EXPECT_EQ(prompter.shown.back().caption, "Importar Travesa");
    EXPECT_EQ(imp->StaticText1->text(), "Datos importados completamente...");
    EXPECT_EQ(imp->ProgressBar1->maximum(), 2);

    // Emptying dbpass opens the export gate.
    Database(companyDatabasePath()).exec("DELETE FROM dbpass");
    bar->action("Action18")->trigger();
    TForm19* exp = GlobalForm<TForm19>::instance();
    ASSERT_NE(exp, nullptr);
    EXPECT_EQ(exp->windowTitle(), "Exportar Archivos");
    EXPECT_EQ(exp->Action1->text(), "Articulos");
    prompter.files.push_back((home / "out.txt").string());
    exp->Action1->trigger();
    EXPECT_EQ(exp->StaticText1->text(), "Datos exportados completamente...");
    // Export writes the three imported articles as tab-separated CRLF lines.
    EXPECT_EQ(readFile(home / "out.txt"), "UNO\t1\r\nDOS\t2\r\nTRES\t3\r\n");
}

class UserAdminFormTest : public CatalogueFormsTest {
protected:
    TForm27* open() {
        bar->action("Action36")->trigger();
        return GlobalForm<TForm27>::instance();
    }

    // Typed characters, non-ASCII ones included.
    static void type(QWidget* w, const QString& text) {
        for (QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(w, &press);
        }
    }

    int checked(TForm27* f) {
        int n = 0;
        // Counts the ticked permission boxes.
        for (QCheckBox* b : f->boxes) n += b->isChecked();
        return n;
    }
};

TEST_F(UserAdminFormTest, OpensBehindTheUsuariosGateAndListsUsersInUpperCase) {
    addUser("ana", "pw", {Permiso::usuarios, Permiso::clientes});
    addUser("luis", "pw", {Permiso::clientes});
    EXPECT_EQ(open(), nullptr);  // nobody logged in
    Data->login("ana#pw");
    TForm27* f = open();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->windowTitle(), "Mis Usuarios");
    ASSERT_EQ(f->ListBox1->count(), 2);
    EXPECT_EQ(f->ListBox1->item(1)->text(), "LUIS");
    EXPECT_EQ(f->ComboBox1->currentText(), "Usuario Normal");
    EXPECT_EQ(f->Edit2->echoMode(), QLineEdit::Password);
    EXPECT_NE(f->findChild<QCheckBox*>("checkbox22"), nullptr);
    // CheckBox16 is the box held at the clientes position of boxes.
    EXPECT_EQ(f->findChild<QCheckBox*>("CheckBox16"), f->boxes[static_cast<int>(Permiso::clientes)]);

    f->ListBox1->setCurrentRow(1);
    // Selecting a user ticks exactly that user's stored flags.
    f->ListBox1Click();
    EXPECT_EQ(checked(f), 1);
    EXPECT_TRUE(f->findChild<QCheckBox*>("CheckBox16")->isChecked());
}

TEST_F(UserAdminFormTest, PresetsTypingAndAdding) {
    TForm27* f = open();
    ASSERT_NE(f, nullptr);
    type(f->Edit1, QString::fromUtf8("Ana ñ1"));
    // Edit1 lowercases and drops the space and "ñ". Edit2 lowercases but keeps "&".
    EXPECT_EQ(f->Edit1->text(), "ana1");
    QTest::keyClicks(f->Edit2, "Pw&9");
    EXPECT_EQ(f->Edit2->text(), "pw&9");

    f->ComboBox1->setCurrentIndex(0);
    f->ComboBox1Change();
    // Choice 0 ticks all 24 boxes and choice 1 clears them. Adding with none ticked gives the
    // warning and adds no user.
    EXPECT_EQ(checked(f), 24);
    f->ComboBox1->setCurrentIndex(1);
    f->ComboBox1Change();
    EXPECT_EQ(checked(f), 0);
    f->SpeedButton2->click();
    ASSERT_EQ(prompter.messages(), std::vector<std::string>{"Debe seleccionar por lo menos un permiso."});

    // Two ticked, one cleared: one permission is left and adding goes ahead.
    f->findChild<QCheckBox*>("CheckBox9")->click();
    f->findChild<QCheckBox*>("CheckBox10")->click();
    // Clicking CheckBox9 twice leaves only CheckBox10 ticked, which is enough to add the user. The
    // login below shows it grants importar and not exportar.
    f->findChild<QCheckBox*>("CheckBox9")->click();
    f->SpeedButton2->click();
    ASSERT_EQ(prompter.messages().size(), 2u);
    // Four stars, one for each character of "pw&9".
    EXPECT_EQ(prompter.messages()[1], "Su clave de Acceso es:ana1#****");
    ASSERT_EQ(f->ListBox1->count(), 1);
    EXPECT_EQ(f->ListBox1->item(0)->text(), "ANA1");

    Data->login("ana1#pw&9");
    EXPECT_TRUE(Data->permiso(Permiso::importar));
    EXPECT_FALSE(Data->permiso(Permiso::exportar));

    // Deletes the selected, newly added user. A second click with nothing selected changes nothing
    // and shows no message.
    f->SpeedButton1->click();
    EXPECT_EQ(f->ListBox1->count(), 0);
    EXPECT_FALSE(Data->hasUsers());
    f->SpeedButton1->click();  // nothing selected: nothing happens
    EXPECT_EQ(prompter.messages().size(), 2u);
}

}  // namespace
