// The issued-documents forms: the browser "Mi Explorador", the monthly
// register "Mis Reportes" and the ERP report, over an open company.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTreeWidget>

#include "FormRegistry.h"
#include "TForm2.h"
#include "TForm29.h"
#include "TForm3.h"
#include "TForm7.h"
#include "core/IniFile.h"
#include "issuing/Pipeline.h"
#include "shell/MonthRegister.h"
#include "records_fixture.h"
#include "support/QtApp.h"
#include "core/Constants.h"
#include "ui/OpenExternal.h"
#include "ui/Windows.h"

namespace fs = std::filesystem;

namespace travesa::test {
namespace {

using namespace travesa::shell;

// UUID used in the file names of a document's PDF and XML. When two documents share it, only their
// series and folio tell their files apart.
constexpr const char* kUuid = "6F9619FF-8B86-D011-B42D-00C04FC964FF";

// Runs the records forms over the RecordsTest data. Data, the default prompter and the
// external-open hook all point into the fixture, so message boxes, file dialogs and desktop opens
// are recorded instead of shown.
class RecordsFormTest : public RecordsTest {
protected:
    // Every path or URL handed to the desktop, in call order.
    std::vector<std::string> external;  // what went to the desktop

    void SetUp() override {
        // The Qt application must exist before the base fixture or any form creates widgets.
        qtApp();
        RecordsTest::SetUp();
        Data = data.get();
        setDefaultPrompter(&prompter);
        // The hook returns true, so the forms treat each open as done.
        ui::setOpenExternalHook([this](const std::string& what) {
            external.push_back(what);
            return true;
        });
    }

    // Forms are released and their deferred deletions flushed before the hook, the prompter and
    // Data are cleared, so no form outlives what it reads.
    void TearDown() override {
        GlobalForm<TForm2>::release();
        GlobalForm<TForm7>::release();
        GlobalForm<TForm29>::release();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ui::setOpenExternalHook(nullptr);
        setDefaultPrompter(nullptr);
        Data = nullptr;
    }

    // Returns the column-0 text of each direct child, in tree order.
    static std::vector<std::string> texts(QTreeWidgetItem* parent) {
        std::vector<std::string> out;
        for (int i = 0; i < parent->childCount(); ++i) out.push_back(parent->child(i)->text(0).toStdString());
        return out;
    }

    // Returns the single browser, which open() creates when the slot is empty.
    TForm2* browser() {
        TForm2* f = GlobalForm<TForm2>::open();
        return f;
    }

    // The company RFC is the only top item, with offices under it and documents under each office.
    // A negative doc returns the office node itself.
    QTreeWidgetItem* node(TForm2* f, int office, int doc = -1) {
        QTreeWidgetItem* o = f->TreeView1->topLevelItem(0)->child(office);
        return doc < 0 ? o : o->child(doc);
    }
};

TEST_F(RecordsFormTest, BrowserShowsTheOpenedMonthCollapsed) {
    // NORTE gets no documents, so its node has no children.
    addOffice("MATRIZ");
    addOffice("NORTE");
    addDoc({.serie = "A", .folio = 10});
    addDoc({.serie = "A", .folio = 9});
    TForm2* f = browser();
    EXPECT_EQ(f->windowTitle().toStdString(), "Mi Explorador");
    EXPECT_EQ(f->DateTimePicker1->displayFormat().toStdString(), "MM/yyyy");
    ASSERT_EQ(f->TreeView1->topLevelItemCount(), 1);
    QTreeWidgetItem* root = f->TreeView1->topLevelItem(0);
    EXPECT_EQ(root->text(0).toStdString(), kRfc);
    EXPECT_EQ(texts(root), (std::vector<std::string>{"MATRIZ", "NORTE"}));
    // Documents show as serie->folio and are ordered by number. Folio 9 comes before 10, although
    // as text "A->10" would sort before "A->9".
    EXPECT_EQ(texts(root->child(0)), (std::vector<std::string>{"A->9", "A->10"}));
    EXPECT_TRUE(texts(root->child(1)).empty());
    EXPECT_FALSE(root->isExpanded());
}

TEST_F(RecordsFormTest, ANewlyIssuedInvoiceAppearsWithoutRefreshing) {
    addOffice("MATRIZ");
    addDoc({.serie = "A", .folio = 1});
    TForm2* f = browser();
    f->TreeView1->topLevelItem(0)->setExpanded(true);
    node(f, 0)->setExpanded(true);

    addDoc({.serie = "A", .folio = 2});  // what registering the issue wrote
    // The browser listens for notifyIssued; once the event loop runs, the new folio appears in the
    // expanded office.
    notifyIssued();
    QCoreApplication::processEvents();
    EXPECT_EQ(texts(node(f, 0)), (std::vector<std::string>{"A->1", "A->2"}));
    // What the person had opened stays open.
    EXPECT_TRUE(f->TreeView1->topLevelItem(0)->isExpanded());
    EXPECT_TRUE(node(f, 0)->isExpanded());

    // A browser closed hears nothing more.
    GlobalForm<TForm2>::release();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // After release the notification must reach no form; the test passes by not touching the
    // deleted browser.
    notifyIssued();
    QCoreApplication::processEvents();
}

TEST_F(RecordsFormTest, BrowserAndCalendarFitInsideTheWorkArea) {
    TForm2* f = browser();
    f->show();
    QCoreApplication::processEvents();
    // frameGeometry includes the window frame, so the whole window must lie inside the work area,
    // not only its client part.
    EXPECT_TRUE(ui::workArea().contains(f->frameGeometry())) << f->frameGeometry().x() << "," << f->frameGeometry().y();
    TForm3* calendar = GlobalForm<TForm3>::open();
    calendar->show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(ui::workArea().contains(calendar->frameGeometry()));
    GlobalForm<TForm3>::release();
}

TEST_F(RecordsFormTest, MissingMonthPutsThePickerOnTodayAndKeepsTheTree) {
    addOffice("MATRIZ");
    addDoc({.serie = "A", .folio = 1});
    // Series B folio 2 goes into the same month a year earlier, giving the picker a second month
    // that has a register.
    addDoc({.serie = "B", .folio = 2}, month, year - 1);  // a month with a register
    TForm2* f = browser();
    const QDate today = f->DateTimePicker1->date();

    // Five years back has no register, so the picker returns to the date it opened on and the tree
    // keeps the current month's documents.
    f->DateTimePicker1->setDate(QDate(year - 5, 1, 1));
    EXPECT_EQ(f->DateTimePicker1->date(), today);
    EXPECT_EQ(texts(node(f, 0)), (std::vector<std::string>{"A->1"}));

    f->DateTimePicker1->setDate(QDate(year - 1, month, 1));
    EXPECT_EQ(texts(node(f, 0)), (std::vector<std::string>{"B->2"}));

    // "Refrescar" goes back to the opened month and selects the root.
    f->Actualizar1->trigger();
    EXPECT_EQ(texts(node(f, 0)), (std::vector<std::string>{"A->1"}));
    EXPECT_EQ(f->TreeView1->currentItem(), f->TreeView1->topLevelItem(0));
    // Refreshing also moves the window back to x 0.
    EXPECT_EQ(f->pos().x(), 0);
}

TEST_F(RecordsFormTest, MenuEnablesPdfAndCopyOnlyOnDocuments) {
    addOffice("MATRIZ");
    addDoc({.serie = "A", .folio = 1});
    TForm2* f = browser();
    // The three levels are company, office and document.
    QTreeWidgetItem* levels[] = {f->TreeView1->topLevelItem(0), node(f, 0), node(f, 0, 0)};
    for (int level = 0; level < 3; ++level) {
        f->TreeView1->setCurrentItem(levels[level]);
        // PopupMenu1Popup sets the enabled state from the current item, so it is called after each
        // change of selection.
        f->PopupMenu1Popup();
        EXPECT_EQ(f->verPDF1->isEnabled(), level == 2) << level;
        EXPECT_EQ(f->verXML1->isEnabled(), level == 2) << level;
        EXPECT_TRUE(f->Cancelar1->isEnabled());
        EXPECT_TRUE(f->Actualizar1->isEnabled());
    }
}

TEST_F(RecordsFormTest, VerPdfOpensTheFileOrShowsTheBox) {
    addOffice("MATRIZ");
    addDoc({.serie = "A", .folio = 1, .uuid = kUuid});
    addDoc({.serie = "A", .folio = 2, .uuid = kUuid});
    // Only folio 1 has a PDF, named by UUID followed by serie and folio; verPDF1 opens it through
    // the hook.
    const fs::path pdf = put(std::string("pdfexped/AAA010101AAA/") + kUuid + "-A1.pdf");
    TForm2* f = browser();
    f->TreeView1->setCurrentItem(node(f, 0, 0));
    f->verPDF1->trigger();
    EXPECT_EQ(external, std::vector<std::string>{pdf.string()});
    EXPECT_TRUE(prompter.shown.empty());

    f->TreeView1->setCurrentItem(node(f, 0, 1));
    // Folio 2 shares the UUID, but no file ends in A2, so an error box is shown and nothing is
    // opened.
    f->verPDF1->trigger();
    ASSERT_EQ(prompter.messages(), std::vector<std::string>{"El CFD que intena ver no tiene un archivo en formato PDF"});
    EXPECT_EQ(prompter.shown[0].caption, "Explorador CFD");
    EXPECT_EQ(prompter.shown[0].icon, MsgIcon::Error);

    // Cancelar1 opens the URL returned by URLPortalCFDI.
    f->Cancelar1->trigger();
    EXPECT_EQ(external.back(), URLPortalCFDI());
}

TEST_F(RecordsFormTest, CopyGoesIntoTheChosenFolderSilently) {
    addOffice("MATRIZ");
    addDoc({.serie = "A", .folio = 1, .uuid = kUuid});
    put(std::string("xmlexped/AAA010101AAA/A1-") + kUuid + ".xml", "<cfdi/>");
    put(std::string("pdfexped/AAA010101AAA/A1-") + kUuid + ".pdf", "%PDF");
    const fs::path dest = home / "destino";
    fs::create_directories(dest);
    TForm2* f = browser();
    f->TreeView1->setCurrentItem(node(f, 0, 0));
    // The save dialog's answer is used only for its folder. The XML and PDF keep their own names,
    // the typed name is never created, and no message follows.
    prompter.files.push_back((dest / "saved.sav").string());
    f->verXML1->trigger();
    EXPECT_TRUE(fs::exists(dest / (std::string("A1-") + kUuid + ".xml")));
    EXPECT_TRUE(fs::exists(dest / (std::string("A1-") + kUuid + ".pdf")));
    EXPECT_FALSE(fs::exists(dest / "saved.sav"));
    EXPECT_TRUE(prompter.messages().empty());
}

TEST_F(RecordsFormTest, HostileRowsTouchNothingOutside) {
    addOffice("MATRIZ");
    // Series ".." and a UUID made of parent-directory steps, plus a file whose name these fields
    // would form when joined under pdfexped.
    addDoc({.serie = "..", .folio = 1, .uuid = "../../../../etc"});
    put("pdfexped/CFDAAA010101AAA..1.pdf");
    TForm2* f = browser();
    f->TreeView1->setCurrentItem(node(f, 0, 0));
    f->verPDF1->trigger();
    // Nothing is opened and the no-PDF box is shown; the copy that follows leaves the destination
    // folder empty.
    EXPECT_TRUE(external.empty());
    EXPECT_TRUE(prompter.showed("El CFD que intena ver no tiene un archivo en formato PDF"));
    const fs::path dest = home / "destino";
    fs::create_directories(dest);
    prompter.files.push_back((dest / "saved.sav").string());
    f->verXML1->trigger();
    EXPECT_TRUE(fs::is_empty(dest));
}


// Collects a grid row's cell texts, using "" for cells that have no item.
std::vector<std::string> gridRow(QTableWidget* grid, int row) {
    std::vector<std::string> out;
    for (int c = 0; c < grid->columnCount(); ++c)
        out.push_back(grid->item(row, c) ? grid->item(row, c)->text().toStdString() : "");
    return out;
}

TEST_F(RecordsFormTest, RegisterOpensOnTheOpenedMonthAndRaisesTheVatRate) {
    // A stored rate of 15 is raised to 16 when the form opens, as checked after the grid.
    IniFile(ivaIniPath(kRfc)).writeString("IVA", "tasa", "15");
    addDoc({.serie = "A", .folio = 2, .state = 0});
    addDoc({.serie = "A", .folio = 1, .rfc = "CACX7605101P8", .total = "1160.5"});
    TForm7* f = GlobalForm<TForm7>::open();
    EXPECT_EQ(f->windowTitle().toStdString(), "Mis Reportes");
    EXPECT_EQ(f->shownMonth(), month);
    EXPECT_EQ(f->shownYear(), year);
    // Year tabs run from 2009 to the later of the current year and 2018. Month tabs count from
    // zero, so tab 8 is the ninth month.
    EXPECT_EQ(f->TabControl1->tabText(0).toStdString(), "2009");
    EXPECT_EQ(f->TabControl1->tabText(f->TabControl1->count() - 1).toStdString(), std::to_string(std::max(year, 2018)));
    EXPECT_EQ(f->TabControl2->tabText(8).toStdString(), "Septiembre");
    QTableWidget* grid = f->StringGrid1;
    // One header row, then one row per document; folio 1 comes first although it was added second.
    ASSERT_EQ(grid->rowCount(), 3);
    EXPECT_EQ(gridRow(grid, 0), (std::vector<std::string>{"", "", "", "", "RFC", "Serie/Folio", "Fecha", "Monto", "IVA"}));
    // Column 0 shows 1 for folio 1 and 0 for the document added with state 0. Columns 1 and 2 stay
    // empty because they are the action cells.
    EXPECT_EQ(gridRow(grid, 1), (std::vector<std::string>{"1", "", "", "ID-A1", "CACX7605101P8", "A->1", "2026-03-15",
                                                          "1160.50", "160.00"}));
    EXPECT_EQ(gridRow(grid, 2)[0], "0");
    EXPECT_EQ(IniFile(ivaIniPath(kRfc)).readString("IVA", "tasa"), "16");

    // A month without a register: the header alone.
    f->TabControl1->setCurrentIndex(0);
    EXPECT_EQ(grid->rowCount(), 1);
    // Tab index year minus 2009 is the current year, which brings back the two document rows.
    f->TabControl1->setCurrentIndex(year - 2009);
    EXPECT_EQ(grid->rowCount(), 3);

    // Hints over the action columns of a data row only.
    f->StringGrid1MouseMove(1, 2, QPoint(5, 5));
    EXPECT_FALSE(f->StaticText5->isHidden());
    EXPECT_EQ(f->StaticText5->text().toStdString(), "Cancela la factura");
    // The first argument is the row and the second the column. Column 5 carries no action and row
    // 0 is the header, so both hide the hint.
    f->StringGrid1MouseMove(1, 5, QPoint(5, 5));
    EXPECT_TRUE(f->StaticText5->isHidden());
    f->StringGrid1MouseMove(0, 1, QPoint(5, 5));
    EXPECT_TRUE(f->StaticText5->isHidden());
}

TEST_F(RecordsFormTest, RegisterCancelsTheShownMonthAndOpensThePortalForCredit) {
    addDoc({.serie = "A", .folio = 1, .credito = 1});
    TForm7* f = GlobalForm<TForm7>::open();
    // The queued Yes answers the confirmation. The row's state turns to 0, and because the
    // document has credit the portal URL is opened.
    prompter.answers.push_back(MsgResult::Yes);
    f->StringGrid1MouseUp(1, 2);
    EXPECT_EQ(gridRow(f->StringGrid1, 1)[0], "0");
    EXPECT_EQ(external, std::vector<std::string>{URLPortalCFDI()});
    EXPECT_EQ(prompter.shown.at(0).text, "¿Desea cancelar la factura A->1 ?");
    // The LD table holds two rows after the cancel.
    EXPECT_EQ(dump(data->table("LD").name).size(), 2u);
}

TEST_F(RecordsFormTest, RegisterCopiesTheRowsFiles) {
    addDoc({.serie = "A", .folio = 1, .uuid = kUuid});
    put(std::string("xmlexped/AAA010101AAA/A1-") + kUuid + ".xml", "<cfdi/>");
    put(std::string("pdfexped/AAA010101AAA/A1-") + kUuid + ".pdf", "%PDF");
    const fs::path dest = home / "destino";
    fs::create_directories(dest);
    TForm7* f = GlobalForm<TForm7>::open();
    prompter.files.push_back((dest / "saved.sav").string());
    // Column 1 is the copy cell: both files land in the chosen folder and the row's state stays 1.
    f->StringGrid1MouseUp(1, 1);
    EXPECT_TRUE(fs::exists(dest / (std::string("A1-") + kUuid + ".xml")));
    EXPECT_TRUE(fs::exists(dest / (std::string("A1-") + kUuid + ".pdf")));
    EXPECT_EQ(gridRow(f->StringGrid1, 1)[0], "1");
}

TEST_F(RecordsFormTest, ReportButtonsWriteTheShownMonth) {
    addDoc({.serie = "A", .folio = 1});
    std::vector<std::string> previewed;
    // The hook captures previewed by reference and is cleared right after the click, so it never
    // outlives that vector.
    setPdfPreviewHook([&](const std::string& pdf) { previewed.push_back(pdf); });
    TForm7* f = GlobalForm<TForm7>::open();
    fs::create_directories(home / "r");
    prompter.files.push_back((home / "r/saved.sav").string());
    // The Yes answers the question asked after writing. The PDF goes into the folder of the chosen
    // name and is passed to the preview hook.
    prompter.answers.push_back(MsgResult::Yes);
    f->BitBtn4->click();
    setPdfPreviewHook(nullptr);
    ASSERT_EQ(previewed.size(), 1u);
    EXPECT_EQ(fs::path(previewed[0]).parent_path(), home / "r");
    EXPECT_TRUE(fs::exists(previewed[0]));

    prompter.files.push_back((home / "r/mes").string());
    // The export adds .csv to the chosen name "mes".
    f->Exportarencvs1->trigger();
    EXPECT_TRUE(fs::exists(home / "r/mes.csv"));
    EXPECT_TRUE(prompter.showed("Archivo de exportación creado"));
}

// Returns the item texts in list order.
std::vector<std::string> listItems(QListWidget* list) {
    std::vector<std::string> out;
    for (int i = 0; i < list->count(); ++i) out.push_back(list->item(i)->text().toStdString());
    return out;
}

TEST_F(RecordsFormTest, ErpReportColumnListsAndRun) {
    addOffice("MATRIZ");
    addDoc({.serie = "A", .folio = 1, .rfc = "CACX7605101P8"});
    TForm29* f = GlobalForm<TForm29>::open();
    EXPECT_EQ(f->windowTitle().toStdString(), "Reporte ERP");
    // The form opens on the third radio button, with the current year chosen from years starting
    // at 2009.
    EXPECT_TRUE(f->RadioButton3->isChecked());
    EXPECT_EQ(f->ComboBox3->currentText().toInt(), year);
    EXPECT_EQ(f->ComboBox3->itemText(0).toStdString(), "2009");
    EXPECT_EQ(f->ComboBox1->currentText().toStdString(), "RFC");
    // ComboBox2 starts on its select-all entry and lists values of the kind chosen in ComboBox1;
    // switching to Sucursales lists the office.
    EXPECT_EQ(f->ComboBox2->currentText().toStdString(), "Seleccionar Todos");
    EXPECT_EQ(f->ComboBox2->count(), 2);
    f->ComboBox1->setCurrentText("Sucursales");
    EXPECT_EQ(f->ComboBox2->itemText(1).toStdString(), "MATRIZ");
    EXPECT_EQ(listItems(f->ListBox1), defaultErpColumns());

    // BitBtn3 moves the selected column into ListBox2, BitBtn2 moves it back to the end, BitBtn4
    // moves them all, and BitBtn1 restores the defaults.
    f->BitBtn3->click();  // nothing selected: nothing moves
    EXPECT_TRUE(listItems(f->ListBox2).empty());
    f->ListBox1->setCurrentRow(2);
    f->BitBtn3->click();
    EXPECT_EQ(listItems(f->ListBox2), std::vector<std::string>{"Total"});
    f->ListBox2->setCurrentRow(0);
    f->BitBtn2->click();
    EXPECT_EQ(listItems(f->ListBox1).back(), "Total");
    // CheckBox3 appends NFact to the available columns; CheckBox1 then brings the list to thirteen
    // by adding its column once.
    f->CheckBox3->click();
    EXPECT_EQ(listItems(f->ListBox1).back(), "NFact");
    f->CheckBox1->click();
    EXPECT_EQ(f->ListBox1->count(), 13);  // added once
    f->BitBtn4->click();
    EXPECT_EQ(f->ListBox2->count(), 13);
    EXPECT_EQ(f->ListBox1->count(), 0);
    f->BitBtn1->click();
    EXPECT_EQ(listItems(f->ListBox1), defaultErpColumns());
    EXPECT_TRUE(listItems(f->ListBox2).empty());

    // A run resets the lists whatever its outcome.
    f->CheckBox1->click();
    f->CheckBox3->click();  // a listing again
    // Row 6 of the list as it now stands is moved over before the run.
    f->ListBox1->setCurrentRow(6);
    f->BitBtn3->click();
    std::vector<std::string> previewed;
    setPdfPreviewHook([&](const std::string& pdf) { previewed.push_back(pdf); });
    prompter.files.push_back((home / "erp.pdf").string());
    prompter.answers.push_back(MsgResult::Yes);
    // BitBtn5 runs the report into the queued name. The Yes answer leads to the preview hook with
    // that path, and both lists are back at their defaults afterwards.
    f->BitBtn5->click();
    setPdfPreviewHook(nullptr);
    EXPECT_EQ(previewed, std::vector<std::string>{(home / "erp.pdf").string()});
    EXPECT_EQ(listItems(f->ListBox1), defaultErpColumns());
    EXPECT_TRUE(listItems(f->ListBox2).empty());
}

}  // namespace
}  // namespace travesa::test
