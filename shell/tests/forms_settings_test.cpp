// The office and series settings forms: opened from the main bar behind
// their gates, their fields, key filters and saves.
#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <QtTest/QTest>

#include "TForm10.h"
#include "TForm20.h"
#include "TForm4.h"
#include "company/SealFolder.h"
#include "core/DataProtect.h"
#include "shell/MainActions.h"
#include "shell_fixture.h"
#include "support/SealFiles.h"

using namespace travesa;
using namespace travesa::shell;
using namespace travesa::test;

namespace {

// The company key also prefixes the company's table names, and the raw SQL strings below spell
// that out as "AAA010101AAAdbsucursales" and "AAA010101AAAdbseries", so changing this constant
// means changing those literals too.
const char* const kRfc = "AAA010101AAA";

// Every test starts with one company that has series "A", a generated set of seal files in the
// seal folder, and one head office (tipo "1") with its address row. The forms are registered, but
// the main bar only exists once open() is called.
class SettingsFormsTest : public ShellTest {
protected:
    // Stays null until open(), so each test that touches the bar calls open() first.
    TForm1* bar = nullptr;
    // The generated seal files, whose number and password go into the office row, let tests
    // compare what the form shows against them.
    SealFiles stored;

    void SetUp() override {
        ShellTest::SetUp();
        addCompany(kRfc, "Comercial Uno", {"A"});
        // The stem "matriz" gives the file names "matriz.key" and "matriz.cer" that are stored in
        // the sello and certi columns below.
        stored = makeSealFiles(sealFolder(), {.stem = "matriz"});
        Database db(companyDatabasePath());
        // The password is written in its protected form, while the form test expects Edit14 to
        // show stored.password in plain text.
        insertRow(db, *findTable("dbsucursales"), tableName(*findTable("dbsucursales"), kRfc),
                  {{"sucname", "MATRIZ"}, {"sucalias", "MATRIZ"}, {"tipo", "1"}, {"local", ""},
                   {"muni", "MONTERREY"}, {"edo", "NUEVO LEON"}, {"pais", "MEXICO"},
                   {"cadu", "2031-06-15"}, {"seriecer", stored.number}, {"sello", "matriz.key"},
                   {"certi", "matriz.cer"}, {"pass", DataProtect::protect(stored.password)}});
        // The address row is joined to the office by sucname "MATRIZ", which is how the form fills
        // Edit18 ("JUAREZ").
        insertRow(db, *findTable("dbdirsuc"), tableName(*findTable("dbdirsuc"), kRfc),
                  {{"sucname", "MATRIZ"}, {"direccion", "JUAREZ"}, {"noe", "10"}, {"noi", ""},
                   {"colonia", "CENTRO"}, {"cp", "64000"}});
        // Registration has to come before openRegisteredForm("TForm4") or ("TForm10") can find the
        // forms.
        registerForms();
    }

    void open() { bar = openBar(kRfc); }

    std::string cell(const char* sql) {
        Statement st = Data->KORVIDB().prepare(sql);
        return st.step() ? st.text(0) : "<none>";
    }

    // Counts only masked input prompts, which are the key requests made by the gates; each bool
    // adds 0 or 1.
    int inputs() const {
        int n = 0;
        for (const Shown& s : prompter.shown) n += s.kind == Shown::Kind::Input && s.masked;
        return n;
    }
};

// With a user present and nobody logged in, each action asks for a key and opens nothing, giving 2
// masked inputs. Once dbpass is emptied, the same actions open both forms.
TEST_F(SettingsFormsTest, MainBarOpensBothFormsBehindTheirGates) {
    addUser("luis", "otra", {});
    open();
    for (const char* name : {"Action1", "Action20"}) {
        QAction* a = bar->action(name);
        ASSERT_TRUE(a && a->isEnabled()) << name;
        a->trigger();  // nobody logged in: the key is asked for, nothing opens
    }
    EXPECT_EQ(inputs(), 2);
    EXPECT_EQ(GlobalForm<TForm4>::instance(), nullptr);
    EXPECT_EQ(GlobalForm<TForm10>::instance(), nullptr);

    Database(companyDatabasePath()).exec("DELETE FROM dbpass");
    bar->action("Action1")->trigger();
    bar->action("Action20")->trigger();
    ASSERT_NE(GlobalForm<TForm4>::instance(), nullptr);
    ASSERT_NE(GlobalForm<TForm10>::instance(), nullptr);
    EXPECT_TRUE(GlobalForm<TForm4>::instance()->isVisible());
    EXPECT_TRUE(GlobalForm<TForm10>::instance()->isVisible());
}

TEST_F(SettingsFormsTest, OfficeFormShowsTheHeadOfficeReadOnlyAndFiltersKeys) {
    open();
    openRegisteredForm("TForm4");
    TForm4* f = GlobalForm<TForm4>::instance();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->windowTitle(), "Matriz - Sucursal");
    EXPECT_EQ(f->ComboBox1->currentText(), "MATRIZ");
    EXPECT_EQ(f->Edit18->text(), "JUAREZ");
    EXPECT_EQ(f->Edit2->text(), "MONTERREY");
    EXPECT_EQ(f->Edit14->text().toStdString(), stored.password);
    EXPECT_EQ(f->Edit14->echoMode(), QLineEdit::Password);
    EXPECT_EQ(f->DateTimePicker1->date(), QDate(2031, 6, 15));
    EXPECT_FALSE(f->Edit18->isEnabled());
    // Saving stays disabled until "Editar" (Action3) turns editing on, and the fields stay
    // disabled with it.
    EXPECT_FALSE(f->Action1->isEnabled());

    f->Action3->trigger();  // "Editar"
    EXPECT_TRUE(f->Edit18->isEnabled());
    EXPECT_TRUE(f->Action1->isEnabled());
    EXPECT_FALSE(f->Edit5->isVisible());  // the head office keeps its name

    f->Edit18->clear();
    // Edit18 upper-cases what is typed and drops some signs. "av. reforma #5 " becomes "AV.
    // REFORMA 5 " because the "#" is dropped. Inserting "ñandú" adds "ÑAND" because the ú is not
    // kept.
    QTest::keyClicks(f->Edit18, "av. reforma #5 ");
    f->Edit18->insert("ñandú");
    EXPECT_EQ(f->Edit18->text(), "AV. REFORMA 5 ÑAND");
    // Edit16 lower-cases and keeps "@" and ".", but drops spaces and parentheses.
    f->Edit16->clear();
    f->Edit16->insert("Ventas@Ejemplo.MX (oficina)");  // pasted text goes through the filter too
    EXPECT_EQ(f->Edit16->text(), "ventas@ejemplo.mxoficina");
    f->Edit22->clear();
    // Only digits are kept, so "66-220-99" becomes "662209".
    QTest::keyClicks(f->Edit22, "66-220-99");
    EXPECT_EQ(f->Edit22->text(), "662209");
    EXPECT_EQ(f->Edit1->maxLength(), 75);

    // A stored value shows as it stands; only what is typed into it is filtered.
    Data->KORVIDB().exec("UPDATE AAA010101AAAdbsucursales SET edo = 'MÉXICO'");
    // muestradatos reloads the named office from the database, so the UPDATE shows without
    // reopening the form.
    f->muestradatos("MATRIZ");
    EXPECT_EQ(f->Edit3->text(), "MÉXICO");
    f->Edit3->setCursorPosition(0);
    // With the cursor at 0, typing "edo. " puts "EDO " in front. This field drops the dot that
    // Edit18 keeps.
    QTest::keyClicks(f->Edit3, "edo. ");
    EXPECT_EQ(f->Edit3->text(), "EDO MÉXICO");
    EXPECT_EQ(f->Edit11->maxLength(), 20);
}

TEST_F(SettingsFormsTest, OfficeFormSavesNewSealFilesAndHides) {
    // The seal files are made outside the seal folder with their own password, so saving has to
    // copy them in.
    const SealFiles files = makeSealFiles(home / "usb", {.password = "nueva-1", .stem = "nuevo"});
    open();
    openRegisteredForm("TForm4");
    TForm4* f = GlobalForm<TForm4>::instance();
    f->Action3->trigger();
    // Queued answers for the two file dialogs, taken in order by the Button2 and Button1 clicks.
    prompter.files = {files.cer.string(), files.key.string()};
    f->Button2->click();
    f->Button1->click();
    // Loading the files fills in the number read from the certificate and the chosen .cer path.
    EXPECT_EQ(f->Edit11->text().toStdString(), files.number);
    EXPECT_EQ(f->Edit13->text().toStdString(), files.cer.string());
    f->Edit14->setText("nueva-1");
    f->Action1->trigger();

    // A successful save hides the form, turns editing off, copies the files and stores only the
    // file name ("nuevo.key"), not the full path.
    EXPECT_FALSE(f->isVisible());
    EXPECT_FALSE(f->Edit18->isEnabled());
    EXPECT_TRUE(prompter.showed(kMsgCopiados));
    EXPECT_TRUE(prompter.showed(kMsgReiniciar));
    EXPECT_EQ(cell("SELECT sello FROM AAA010101AAAdbsucursales"), "nuevo.key");
    EXPECT_EQ(f->Edit12->text(), "nuevo.key");  // the stored office shown again
    EXPECT_TRUE(std::filesystem::exists(sealFolder() / "nuevo.cer"));
}

// A wrong password gives exactly two messages in this order and marks only the password label. The
// typed change is thrown away and the stored office shown again, while the form stays open.
TEST_F(SettingsFormsTest, RefusedSaveMarksLabelsAndShowsTheStoredOffice) {
    open();
    openRegisteredForm("TForm4");
    TForm4* f = GlobalForm<TForm4>::instance();
    f->Action3->trigger();
    f->Edit18->setText("CALLE NUEVA");
    f->Edit14->setText("mala");
    f->Action1->trigger();
    EXPECT_EQ(prompter.messages(), (std::vector<std::string>{kMsgPassword, kMsgIncompleto}));
    EXPECT_EQ(f->label(OfficeLabel::Password)->styleSheet(), "color: red");
    EXPECT_EQ(f->label(OfficeLabel::Sello)->styleSheet(), "");
    EXPECT_EQ(f->Edit18->text(), "JUAREZ");
    EXPECT_FALSE(f->Edit18->isEnabled());
    EXPECT_TRUE(f->isVisible());
}

TEST_F(SettingsFormsTest, NewBranchFromTheForm) {
    open();
    openRegisteredForm("TForm4");
    TForm4* f = GlobalForm<TForm4>::instance();
    // Switching to a new branch empties the office list and the fields. "Editar" then shows the
    // name field Edit5 and fills the country with "MEXICO".
    f->RadioButton2->click();
    EXPECT_EQ(f->ComboBox1->count(), 0);
    EXPECT_TRUE(f->Edit18->text().isEmpty());
    f->Action3->trigger();
    EXPECT_TRUE(f->Edit5->isVisible());
    EXPECT_EQ(f->Edit4->text(), "MEXICO");
    QTest::keyClicks(f->Edit5, "sur 1");
    // The digit in "sur 1" is dropped, leaving "SUR ". The stored name below is "SUR", so the
    // trailing space does not reach the database.
    EXPECT_EQ(f->Edit5->text(), "SUR ");
    for (QLineEdit* e : {f->Edit18, f->Edit19, f->Edit21, f->Edit2, f->Edit3}) e->setText("X1");
    f->Edit22->setText("64000");
    // These are the seal file names, number and password of the stored head office; with them this
    // save succeeds.
    f->Edit12->setText("matriz.key");
    f->Edit13->setText("matriz.cer");
    f->Edit11->setText(QString::fromStdString(stored.number));
    f->Edit14->setText(QString::fromStdString(stored.password));
    f->Action1->trigger();
    EXPECT_TRUE(prompter.showed(kMsgAgregado));
    EXPECT_EQ(cell("SELECT sucname FROM AAA010101AAAdbsucursales WHERE tipo = '2'"), "SUR");
    EXPECT_EQ(f->ComboBox1->currentText(), "SUR");
}

TEST_F(SettingsFormsTest, EliminarAnsweredNoStillHidesAndYesClearsTheFields) {
    open();
    openRegisteredForm("TForm4");
    TForm4* f = GlobalForm<TForm4>::instance();
    // With no queued answer the prompter answers No. The form still hides and shows the restart
    // notice, and the office stays.
    f->Action2->trigger();  // unanswered: No
    EXPECT_FALSE(f->isVisible());
    EXPECT_TRUE(prompter.showed(kMsgReiniciar));
    EXPECT_EQ(f->Edit18->text(), "JUAREZ");

    // Reopening shows the same instance that was hidden.
    openRegisteredForm("TForm4");
    EXPECT_TRUE(f->isVisible());
    // Answering Yes deletes every office row and empties the list and the fields.
    prompter.answers = {MsgResult::Yes};
    f->Action2->trigger();
    EXPECT_FALSE(f->isVisible());
    EXPECT_EQ(f->ComboBox1->count(), 0);
    EXPECT_TRUE(f->Edit12->text().isEmpty());
    EXPECT_EQ(cell("SELECT count(*) FROM AAA010101AAAdbsucursales"), "0");
}

TEST_F(SettingsFormsTest, SeriesListAddsThroughTheEditorAndDeletesFromTheRow) {
    open();
    openRegisteredForm("TForm10");
    TForm10* list = GlobalForm<TForm10>::instance();
    ASSERT_NE(list, nullptr);
    QTableWidget* grid = list->StringGrid1;
    // Row 0 holds the column titles and the data starts at row 1. Column 2 is the delete cell and
    // column 11 is the type.
    ASSERT_EQ(grid->rowCount(), 2);
    EXPECT_EQ(grid->item(0, 4)->text(), "Nombre");
    EXPECT_EQ(grid->item(0, 11)->text(), "Tipo");
    EXPECT_EQ(grid->item(1, 5)->text(), "A");
    EXPECT_EQ(grid->item(1, 11)->text(), "Ingreso");
    EXPECT_EQ(grid->item(1, 2)->toolTip(), "Eliminar Serie");
    EXPECT_EQ(grid->columnWidth(11), 135);
    // No title is clipped at the font in use ("Expedidos" was).
    for (int c = 0; c < grid->columnCount(); ++c)
        EXPECT_GE(grid->columnWidth(c), grid->fontMetrics().horizontalAdvance(grid->item(0, c)->text()) + 8)
            << grid->item(0, c)->text().toStdString();

    bool sawEditor = false;
    // Runs once the editor's modal loop is running. It fills the editor and accepts it; if no
    // editor is up, sawEditor stays false and the check after the trigger fails.
    QTimer::singleShot(0, [&] {
        auto* editor = qobject_cast<TForm20*>(QApplication::activeModalWidget());
        if (!editor) return;
        sawEditor = true;
        EXPECT_EQ(editor->ComboBox1->currentText(), "MATRIZ");
        EXPECT_EQ(editor->value("Folio Inicial"), "0");
        editor->setValue("Serie", "b");
        editor->setValue("Folio Inicial", "1");
        editor->setValue("Folio Final", "50");
        editor->setValue("Tipo", "Egreso");
        editor->Action1->trigger();
    });
    // Blocks inside the editor's modal loop until the timer above accepts the editor.
    list->Action1->trigger();
    EXPECT_TRUE(sawEditor);
    ASSERT_EQ(grid->rowCount(), 3);
    // The series typed as "b" is stored and shown upper-cased.
    EXPECT_EQ(grid->item(2, 5)->text(), "B");
    EXPECT_EQ(grid->item(2, 8)->text(), "50");
    EXPECT_EQ(grid->item(2, 11)->text(), "Egreso");

    prompter.answers = {MsgResult::Yes};
    // Row 1, column 2 is the delete cell for series "A". After Yes, "B" moves up to row 1.
    list->StringGrid1MouseUp(1, 2);
    ASSERT_EQ(grid->rowCount(), 2);
    EXPECT_EQ(grid->item(1, 5)->text(), "B");
}

// A permitted user exists but nobody is logged in, so both add and delete ask for a masked key and
// never reach their own confirmation. The timer closes any modal that opens so the test cannot
// hang.
TEST_F(SettingsFormsTest, SeriesGatePromptsMaskedAndRunsNothing) {
    open();
    addUser("luis", "otra", {Permiso::folios});
    openRegisteredForm("TForm10");
    TForm10* list = GlobalForm<TForm10>::instance();
    QTimer::singleShot(0, [] {
        if (QWidget* w = QApplication::activeModalWidget()) w->close();  // never expected
    });
    list->Action1->trigger();
    list->StringGrid1MouseUp(1, 2);
    EXPECT_EQ(inputs(), 2);
    for (const Shown& s : prompter.shown) EXPECT_NE(s.kind, Shown::Kind::Ask);
    EXPECT_EQ(list->StringGrid1->rowCount(), 2);
    EXPECT_EQ(cell("SELECT count(*) FROM AAA010101AAAdbseries"), "1");
}

// The range 9 to 3 is refused with one message. Cantidad is computed as 3 − 9 + 1 = −5, and the
// values typed stay in place.
TEST_F(SettingsFormsTest, EditorKeepsItsValuesWhenRefused) {
    open();
    TForm20 editor;
    EXPECT_EQ(editor.ValueListEditor1->horizontalHeaderItem(0)->text(), "Campos");
    editor.setValue("Serie", "c");
    editor.setValue("Folio Inicial", "9");
    editor.setValue("Folio Final", "3");
    editor.Action1Execute();
    EXPECT_EQ(prompter.messages(), std::vector<std::string>{kMsgRangoInvertido});
    EXPECT_EQ(editor.value("Cantidad"), "-5");
    EXPECT_EQ(editor.value("Serie"), "c");
    auto* serie = qobject_cast<QLineEdit*>(editor.ValueListEditor1->cellWidget(0, 1));
    serie->clear();
    // The Serie field drops the dash and the spaces and stops at 10 characters, giving
    // "abc1234567". Case is kept in the editor.
    QTest::keyClicks(serie, "ab-c 123456789");
    EXPECT_EQ(serie->text(), "abc1234567");
}

}  // namespace
