// The settings windows of the main bar: currency rates, logo and packs,
// advanced settings, ticket printers and the mail account.
#include <QTest>

#include "TCorreoConfiguracion.h"
#include "TForm12.h"
#include "TForm26.h"
#include "TForm35.h"
#include "TForm5.h"
#include "core/Bitmap.h"
#include "core/FileIO.h"
#include "shell/Divisas.h"
#include "company/MailAccount.h"
#include "shell/Personalizacion.h"
#include "shell/Printers.h"
#include "shell/Regimen.h"
#include "shell_fixture.h"

namespace fs = std::filesystem;
using namespace travesa;
using namespace travesa::shell;
using namespace travesa::test;

namespace {

const char* const kRfc = "AAA010101AAA";

class ProgramSettingsFormsTest : public ShellTest {
protected:
    TForm1* bar = nullptr;

    // The base SetUp has to run first, so that the company can be added and its bar opened over
    // the fixture's state.
    void SetUp() override {
        ShellTest::SetUp();
        addCompany(kRfc, "Comercial Uno", {"A"});
        bar = openBar(kRfc);
    }

    // Opens a form through its main-bar action, as the person does.
    template <class T>
    T* open(const char* action) {
        // A missing or disabled action is reported but does not stop the test, so callers that
        // need the form follow with ASSERT_TRUE. The form is read back from its GlobalForm slot,
        // so a null return means triggering the action created nothing.
        QAction* a = bar->action(action);
        EXPECT_TRUE(a && a->isEnabled()) << action;
        if (a) a->trigger();
        T* form = GlobalForm<T>::instance();
        EXPECT_NE(form, nullptr) << action;
        return form;
    }

    // Closes the current instance, if there is one, then flushes deferred deletions. A form
    // deleted on close has then left its GlobalForm slot before the next open; a form that only
    // hides on close stays in the slot.
    template <class T>
    void closeAndRelease() {
        if (T* form = GlobalForm<T>::instance()) form->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    std::string disk(const fs::path& p) const { return tryReadFile(p).value_or("<none>"); }
    static std::string text(const QLineEdit* e) { return e->text().toStdString(); }
};

// ---- TForm5 ----

TEST_F(ProgramSettingsFormsTest, RatesTypedSavedAndShownAgain) {
    // Edit1 and Edit3 feed the USD and EUR keys of [DivisasVenta], and Edit2 and Edit4 those of
    // [DivisasCompra], as the saved text below shows.
    TForm5* f = open<TForm5>("Action2");
    ASSERT_TRUE(f);
    EXPECT_EQ(f->windowTitle(), "Tipo de Cambio");
    for (QLineEdit* e : {f->Edit1, f->Edit2, f->Edit3, f->Edit4}) EXPECT_EQ(text(e), "0.0");

    // Entering empties the field; the key filter drops the second dot.
    f->Edit2Enter(f->Edit1);
    QTest::keyClicks(f->Edit1, "13.123456");
    f->Edit2Exit(f->Edit1);
    EXPECT_EQ(text(f->Edit1), "13.123456");
    f->Edit2Enter(f->Edit3);
    QTest::keyClicks(f->Edit3, "1.2.3");
    EXPECT_EQ(text(f->Edit3), "1.23");
    f->Edit2Exit(f->Edit3);
    f->Edit2Enter(f->Edit2);
    f->Edit2Exit(f->Edit2);  // left empty
    // A field left empty is filled on exit with zero at six decimals.
    EXPECT_EQ(text(f->Edit2), "0.000000");
    f->Edit2Enter(f->Edit4);
    QTest::keyClicks(f->Edit4, "12345678901");  // ten characters at most
    EXPECT_EQ(text(f->Edit4), "1234567890");
    f->Edit2Exit(f->Edit4);
    EXPECT_EQ(text(f->Edit4), "1234567890.000000");  // longer than ten once shown

    QTest::keyClick(f->Edit4, Qt::Key_Return);  // "Aceptar"
    EXPECT_EQ(prompter.messages(), std::vector<std::string>{"Configuración Guardada"});
    EXPECT_EQ(prompter.shown.back().caption, "Travesa Divisas");
    EXPECT_EQ(prompter.shown.back().icon, MsgIcon::Warning);
    EXPECT_TRUE(f->isVisible());  // the window stays open
    // Values are rounded to four decimals and written without trailing zeros. For example,
    // 13.123456 becomes 13.1235, 0.000000 becomes 0, and 1234567890.000000 becomes 1234567890.
    EXPECT_EQ(disk(divisasFilePath()),
              "[DivisasVenta]\r\nUSD=13.1235\r\nEUR=1.23\r\n\r\n[DivisasCompra]\r\nUSD=0\r\nEUR=1234567890\r\n");

    closeAndRelease<TForm5>();
    EXPECT_EQ(GlobalForm<TForm5>::instance(), nullptr);
    TForm5* again = open<TForm5>("Action2");
    // Loading pads to six decimals, so the stored 13.1235 shows as 13.123500 rather than the
    // 13.123456 that was typed.
    EXPECT_EQ(text(again->Edit1), "13.123500");
    EXPECT_EQ(text(again->Edit2), "0.000000");
    EXPECT_EQ(text(again->Edit3), "1.230000");
}

TEST_F(ProgramSettingsFormsTest, RatesWithAFieldJustEmptiedWriteNothing) {
    // Only the sale USD key exists, so the other three fields take their defaults when the form
    // loads.
    writeFileAtomic(divisasFilePath(), "[DivisasVenta]\r\nUSD=12\r\n");
    TForm5* f = open<TForm5>("Action2");
    EXPECT_EQ(text(f->Edit1), "12.000000");
    EXPECT_EQ(text(f->Edit4), "1.000000");  // its key is missing
    // Entering Edit4 empties it, and no exit handler runs before the save. The save therefore sees
    // an empty field, refuses with an error box, and leaves the file byte for byte as it was.
    f->Edit2Enter(f->Edit4);
    f->Action1->trigger();  // saved from the tool bar without leaving the field
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].icon, MsgIcon::Error);
    EXPECT_EQ(disk(divisasFilePath()), "[DivisasVenta]\r\nUSD=12\r\n");
    // Escape closes the form, and after the deferred deletions are flushed its slot is empty. This
    // form is deleted on close, unlike the mail form further down.
    QTest::keyClick(f->Edit4, Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(GlobalForm<TForm5>::instance(), nullptr);
}

// ---- TForm26 ----

TEST_F(ProgramSettingsFormsTest, PrintersWithoutAFileThenGuardar) {
    // With no printers file the form shows defaults: the first driver button, port LPT1, line
    // spacing 12, and the always box off.
    TForm26* f = open<TForm26>("Action35");
    ASSERT_TRUE(f);
    EXPECT_TRUE(f->RadioButton1->isChecked());
    EXPECT_EQ(text(f->Edit1), "LPT1");
    EXPECT_EQ(text(f->Edit2), "12");
    EXPECT_FALSE(f->CheckBox1->isChecked());
    // The port field takes four characters at most, so a fifth typed after LPT1 is dropped.
    QTest::keyClicks(f->Edit1, "X");  // at most four characters
    EXPECT_EQ(text(f->Edit1), "LPT1");

    // "Guardar" writes the whole layout from scratch, including alto and ancho of 210 and a blank
    // line between sections, then closes the form.
    f->Action1->trigger();
    EXPECT_EQ(disk(printersFilePath()),
              "[Miniprinter]\r\ndriver=1\r\nport=LPT1\r\ninterlineado=12\r\nalto=210\r\nancho=210\r\n"
              "\r\n[Printer]\r\nalways=0\r\n");
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].caption, "Travesa Printers");
    EXPECT_EQ(prompter.shown[0].text, "Configuración Guardada");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(GlobalForm<TForm26>::instance(), nullptr);  // "Guardar" closes the window
}

TEST_F(ProgramSettingsFormsTest, PrintersDriverThreeAcpetarAndABadLineSpacing) {
    // The file holds driver 3, which the form shows by checking the second driver button.
    writeFileAtomic(printersFilePath(), "[Miniprinter]\r\ndriver=3\r\nport=COM1\r\ninterlineado=20\r\n"
                                        "[Printer]\r\nalways=1\r\n");
    TForm26* f = open<TForm26>("Action35");
    EXPECT_TRUE(f->RadioButton2->isChecked());
    EXPECT_EQ(text(f->Edit1), "COM1");
    EXPECT_EQ(text(f->Edit2), "20");
    EXPECT_TRUE(f->CheckBox1->isChecked());

    // Accepting rewrites only the driver value, now 2 for the second button, and keeps the rest as
    // it was read, with no alto, ancho or blank line added. Its message caption is "Printers", and
    // the form stays open.
    QTest::keyClick(f->Edit1, Qt::Key_Return);  // "Acpetar"
    EXPECT_EQ(disk(printersFilePath()), "[Miniprinter]\r\ndriver=2\r\nport=COM1\r\ninterlineado=20\r\n"
                                        "[Printer]\r\nalways=1\r\n");
    EXPECT_EQ(prompter.shown.back().caption, "Printers");
    EXPECT_TRUE(f->isVisible());

    const std::string before = disk(printersFilePath());
    // 300 lies outside 0 to 255, so the save is refused with a message. The file still matches the
    // snapshot even though the first driver button was checked, and the form stays open.
    f->Edit2->setText("300");
    f->RadioButton1->setChecked(true);
    prompter.shown.clear();
    f->Action1->trigger();
    EXPECT_EQ(disk(printersFilePath()), before);
    EXPECT_EQ(prompter.messages(), std::vector<std::string>{"El interlineado debe ser un número entero de 0 a 255"});
    EXPECT_TRUE(f->isVisible());

    // Enter on the focused "Cancelar" presses it, not the default button.
    f->activateWindow();
    // The window must be active for the key click to reach the focused button.
    ASSERT_TRUE(QTest::qWaitForWindowActive(f));
    f->BitBtn2->setFocus();
    QTest::keyClick(f->BitBtn2, Qt::Key_Return);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(GlobalForm<TForm26>::instance(), nullptr);
    // Cancelling closes and deletes the form without writing anything.
    EXPECT_EQ(disk(printersFilePath()), before);
}

// ---- TForm35 ----

TEST_F(ProgramSettingsFormsTest, RegimeShownChangedAndNeverEmptied) {
    // The regime is stored before the form opens, so the combo box is loaded with it.
    saveRegimen(kRfc, "ARRENDAMIENTO");
    TForm35* f = open<TForm35>("Action33");
    ASSERT_TRUE(f);
    EXPECT_EQ(f->ComboBox2->count(), 15);
    EXPECT_EQ(f->ComboBox2->currentText().toStdString(), "ARRENDAMIENTO");

    // Entry 7 of the fifteen is INTERESES. Saving writes it both to the company's store and to
    // Data->regimenFiscal.
    f->ComboBox2->setCurrentIndex(7);
    f->Button1->click();
    EXPECT_EQ(readRegimen(kRfc), "INTERESES");
    EXPECT_EQ(Data->regimenFiscal, "INTERESES");  // the next invoice carries it
    EXPECT_EQ(prompter.messages(), std::vector<std::string>{"Régimen Fiscal actualizado"});

    // With nothing chosen the button does nothing: no message appears, and the stored and
    // in-memory regimes both keep INTERESES.
    f->ComboBox2->setCurrentIndex(-1);
    prompter.shown.clear();
    f->Button1->click();
    EXPECT_TRUE(prompter.shown.empty());
    EXPECT_EQ(readRegimen(kRfc), "INTERESES");
    EXPECT_EQ(Data->regimenFiscal, "INTERESES");

    // A stored text that is none of the regimes leaves the list without a choice.
    closeAndRelease<TForm35>();
    // OTRO matches no entry, so the reopened form has index -1.
    saveRegimen(kRfc, "OTRO");
    EXPECT_EQ(open<TForm35>("Action33")->ComboBox2->currentIndex(), -1);
}

// ---- TCorreoConfiguracion ----

TEST_F(ProgramSettingsFormsTest, MailAccountShowsTheLastRowAndSavesIntoIt) {
    // Two rows go into dbMail; the form loads the one inserted last and later saves into that same
    // row.
    Database& db = Data->KORVIDB();
    insertRow(db, *Data->Mail.def, "dbMail", {{"host", std::string("a.mx")}, {"puerto", std::string("25")},
                                               {"usuario", std::string("uno")}});
    insertRow(db, *Data->Mail.def, "dbMail", {{"host", std::string("b.mx")}, {"puerto", std::string("587")},
                                               {"usuario", std::string("dos")}});
    TCorreoConfiguracion* f = open<TCorreoConfiguracion>("Action26");
    ASSERT_TRUE(f);
    EXPECT_EQ(text(f->Edit1), "b.mx");
    EXPECT_EQ(text(f->Edit2), "587");
    EXPECT_EQ(text(f->Edit3), "dos");

    // ComboBox1 holds four presets. Choosing one fills host and port, with index 0 giving port 465
    // and a non-empty host, while index 3 clears both and leaves the user field alone.
    ASSERT_EQ(f->ComboBox1->count(), 4);
    f->ComboBox1Change(0);
    EXPECT_EQ(text(f->Edit2), "465");
    EXPECT_FALSE(text(f->Edit1).empty());
    f->ComboBox1Change(3);  // "otro"
    EXPECT_EQ(text(f->Edit1), "");
    EXPECT_EQ(text(f->Edit2), "");
    EXPECT_EQ(text(f->Edit3), "dos");  // the user is never changed

    f->Edit1->setText("smtp.example.mx");
    f->Edit2->setText("465");
    // The save overwrites only the last row. Reading in rowid order shows the first row's host is
    // still a.mx.
    f->Action1->trigger();
    EXPECT_EQ(prompter.messages(), std::vector<std::string>{"Guardado con éxito"});
    EXPECT_EQ(prompter.shown.back().caption, "Travesa - EMail");
    const MailAccount stored = readMailAccount(db, Data->Mail);
    EXPECT_EQ(stored.host, "smtp.example.mx");
    EXPECT_EQ(stored.puerto, "465");
    EXPECT_EQ(stored.usuario, "dos");
    Statement first = db.prepare("SELECT host FROM dbMail ORDER BY rowid LIMIT 1");
    ASSERT_TRUE(first.step());
    EXPECT_EQ(first.text(0), "a.mx");

    // Closing only hides it: reopened it shows what it holds.
    f->Edit3->setText("sin guardar");
    // Action2 only hides the form. After the deferred deletions are flushed the slot still holds
    // the same pointer, and reopening through the bar shows that instance with its unsaved user
    // text.
    f->Action2->trigger();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(GlobalForm<TCorreoConfiguracion>::instance(), f);
    EXPECT_FALSE(f->isVisible());
    EXPECT_EQ(open<TCorreoConfiguracion>("Action26"), f);
    EXPECT_TRUE(f->isVisible());
    EXPECT_EQ(text(f->Edit3), "sin guardar");
}

// ---- TForm12 ----

TEST_F(ProgramSettingsFormsTest, LogoAndPacksThroughTheirButtons) {
    // A two-by-one bitmap whose six bytes are the RGB of its two pixels, used as the logo to pick.
    writeFileAtomic(home / "logo.bmp", encodeBmp(travesa::Bitmap{2, 1, {1, 2, 3, 4, 5, 6}}));
    // The folder "Rojo" is the single entry the pack list shows at first.
    fs::create_directories(personalizacionesPath() / "Rojo");
    TForm12* f = open<TForm12>("Action11");
    ASSERT_TRUE(f);
    EXPECT_EQ(f->ComboBox1->count(), 1);
    EXPECT_EQ(f->PageControl1->count(), 5);
    // "Agregar Personalización" shows whole at the font in use.
    f->show();
    QCoreApplication::processEvents();
    EXPECT_GE(f->Button2->width(), f->Button2->sizeHint().width());

    // The queued name answers the next file dialog. Choosing it puts the path into Edit1 and
    // stores the logo under the company, and its pixels read back the same as the source.
    prompter.files.push_back((home / "logo.bmp").string());
    f->Button1->click();
    EXPECT_EQ(text(f->Edit1), (home / "logo.bmp").string());
    // The first prompt recorded is the file dialog, with this caption.
    EXPECT_EQ(prompter.shown[0].caption, "Seleccione su Logo Travesa");
    EXPECT_EQ(prompter.messages(), std::vector<std::string>{"Se ha guardado el logo a utilizar"});
    EXPECT_EQ(loadBmp(logoPath(kRfc)).rgb, (std::vector<uint8_t>{1, 2, 3, 4, 5, 6}));

    // A pack folder outside the home, holding an invoiceFormat.xml, is chosen through the next
    // dialog. Adding it leaves the list with both packs, "azul" ahead of "Rojo".
    TempDir outside;
    fs::create_directories(outside / "azul");
    writeFileAtomic(outside / "azul/invoiceFormat.xml", "<f/>");
    prompter.files.push_back((outside / "azul").string());
    f->Button2->click();
    ASSERT_EQ(f->ComboBox1->count(), 2);
    EXPECT_EQ(f->ComboBox1->itemText(0), "azul");
    EXPECT_EQ(f->ComboBox1->itemText(1), "Rojo");
    // With no queued name the dialog counts as cancelled; the list is reloaded and still holds two
    // entries.
    f->Button2->click();  // cancelled: the list is refreshed all the same
    EXPECT_EQ(f->ComboBox1->count(), 2);
}

}  // namespace
