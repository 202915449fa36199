// The stored-invoice viewer: the month's list, the stored file an item
// names, rendering it again, refused items, and rendering a chosen file with
// chosen layout files.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDateEdit>

#include "TForm37.h"
#include "cfdi/Timbre.h"
#include "company_fixture.h"
#include "core/FileIO.h"
#include "ticket_fixture.h"

namespace fs = std::filesystem;
using namespace travesa;
using namespace travesa::test;
using travesa::rendering::TForm37;

namespace {

constexpr const char* kUuid = "6F8B2C1A-3D4E-4F50-8A9B-0C1D2E3F4A5B";

class ViewerTest : public CompanyFormsTest {
protected:
    fs::path folder = home / "xmlexped/AAA010101AAA";

    void SetUp() override {
        CompanyFormsTest::SetUp();
        fs::create_directories(folder);
        for (const char* b : {"MATRIZ", "NORTE"})
            insertRow(db(), *data->Sucursales.def, data->Sucursales.name,
                      {{"sucname", b}, {"sucalias", b}, {"tipo", "1"}, {"pais", "MEXICO"}, {"cadu", "2031-06-15"},
                       {"seriecer", "20001000000200000192"}, {"sello", "k.key"}, {"certi", "c.cer"}, {"pass", "x"},
                       {"muni", "MTY"}, {"edo", "NL"}});
    }
    void addInvoice(const TableRef& t, const std::string& branch, const std::string& serie, int64_t folio) {
        insertRow(db(), *t.def, t.name,
                  {{"sucname", branch}, {"idfact", serie + std::to_string(folio)}, {"serie", serie},
                   {"folio", folio}, {"fecha", "15/3/2026"}, {"rfc_fac", "XAXX010101000"}, {"total", "116.00"},
                   {"imp", "16.00"}, {"state", int64_t{1}}, {"ivaex", int64_t{1}}, {"tipo", int64_t{1}},
                   {"dia", int64_t{15}}, {"pagada", int64_t{0}}, {"credito", int64_t{0}}});
    }
    void addReport(const std::string& serie, const std::string& folio, const std::string& uuid) {
        db().exec("INSERT INTO " + quoteIdentifier(data->claveEmpresa + "CFD_Reports") +
                      " (sucname, idfact, serie, folio, fecha, rfc_fac, total, imp, state, ivaex, tipo, femision,"
                      " nc, tcambio, moneda, dia, mes, ano, cxc, pagada, fpago, uuid) VALUES "
                      "('MATRIZ', ?, ?, ?, '15/3/2026', 'XAXX010101000', 1, 0, 1, 1, 1, '2026-03-15', 0, 1, 'MXN',"
                      " 15, 3, 2026, 0, 0, '2026-03-15', ?)",
                  {serie + folio, serie, folio, uuid});
    }
    static std::vector<std::string> items(const TForm37& form) {
        std::vector<std::string> out;
        for (int i = 0; i < form.ComboBox1->count(); ++i) out.push_back(form.ComboBox1->itemText(i).toStdString());
        return out;
    }
    ViewerCompany company() { return {&db(), data->claveEmpresa, "AAA010101AAA"}; }
};

TEST_F(ViewerTest, ListsTheMonthBranchByBranchAndKeepsItWhenAMonthHasNoTable) {
    addInvoice(data->CFD, "NORTE", "B", 2);
    addInvoice(data->CFD, "MATRIZ", "A", 15);
    addInvoice(data->CFD, "MATRIZ", "A", 3);
    addInvoice(data->CFD, "NORTE", "A", 1);
    addInvoice(data->CFD, "MATRIZ", "B", 1);
    TForm37 form(clock);
    EXPECT_EQ(form.windowTitle(), "Du Vozuv ADU");
    EXPECT_EQ(form.DateTimePicker1->displayFormat(), "MM/yyyy");
    EXPECT_EQ(form.DateTimePicker1->date(), QDate(2026, 3, 15));
    EXPECT_EQ(items(form), (std::vector<std::string>{"A->3", "A->15", "B->1", "A->1", "B->2"}));
    EXPECT_EQ(form.SaveDialog1Title, "Guardar PDF como Travesa");

    // A month without its register: the picker goes back to today, the list stays.
    form.DateTimePicker1->setDate(QDate(2025, 7, 1));
    EXPECT_EQ(form.DateTimePicker1->date(), QDate(2026, 3, 15));
    EXPECT_EQ(items(form).size(), 5u);
    EXPECT_TRUE(prompter.shown.empty());

    // Another month with its register.
    data->ensureMonthTables(2, 2026);
    addInvoice(data->monthTable("CFD", 2, 2026), "MATRIZ", "C", 9);
    form.DateTimePicker1->setDate(QDate(2026, 2, 1));
    EXPECT_EQ(items(form), std::vector<std::string>{"C->9"});
}

TEST_F(ViewerTest, AMissingRegisterAtOpeningGivesAnEmptyList) {
    db().exec("DROP TABLE " + data->CFD.quoted());
    TForm37 form(clock);
    EXPECT_EQ(form.ComboBox1->count(), 0);
    EXPECT_TRUE(prompter.shown.empty());
}

TEST_F(ViewerTest, ItemToFile) {
    // Without a report row: the name without a uuid.
    EXPECT_EQ(archivoDeItem(company(), "A->15"), home / "xmlexped/CFDAAA010101AAAA15.xml");
    addReport("A", "15", kUuid);
    // Only the serie-first name exists, or neither: the fallback.
    EXPECT_EQ(archivoDeItem(company(), "A->15"), folder / ("A15-" + std::string(kUuid) + ".xml"));
    // Both exist: the uuid-first one.
    writeFileAtomic(folder / ("A15-" + std::string(kUuid) + ".xml"), "x");
    writeFileAtomic(folder / (std::string(kUuid) + "-A15.xml"), "x");
    EXPECT_EQ(archivoDeItem(company(), "A->15"), folder / (std::string(kUuid) + "-A15.xml"));
}

TEST_F(ViewerTest, RendersTheItemIntoPdfexpedAndKeepsTheStampCadena) {
    addInvoice(data->CFD, "MATRIZ", "A", 15);
    addReport("A", "15", kUuid);
    const fs::path xml = folder / ("A15-" + std::string(kUuid) + ".xml");
    writeFileAtomic(xml, ticketCfdi());
    TForm37 form(clock);
    ASSERT_EQ(form.ComboBox1->currentText(), "A->15");
    form.Action2->trigger();
    ASSERT_EQ(prompter.messages(), std::vector<std::string>{"El PDF se ha generado de manera correcta."});
    EXPECT_EQ(prompter.shown[0].caption, "Travesa Facturas");
    const fs::path pdf = home / "pdfexped/AAA010101AAA" / ("A15-" + std::string(kUuid) + ".pdf");
    EXPECT_TRUE(fs::exists(pdf));
    EXPECT_EQ(readFile(pdf).substr(0, 5), "%PDF-");
    EXPECT_EQ(data->cadenaTimbre, buildCadenaTimbre(ticketCfdi()));
    EXPECT_EQ(data->cadenaTimbre.substr(0, 43), "||1.0|" + std::string(kUuid) + "|");
    EXPECT_TRUE(fs::exists(home / "certikey/CFDAAA010101AAA.bmp"));
}

TEST_F(ViewerTest, HostileItemsAreRefusedAndNothingIsWritten) {
    struct Case {
        const char* serie;
        const char* folio;
        const char* uuid;
    };
    for (const Case& c : {Case{"A", "15", "../../x"}, Case{"a/b", "15", kUuid}, Case{"..", "15", ""},
                          Case{"A", "1x", kUuid}}) {
        SCOPED_TRACE(std::string(c.serie) + "->" + c.folio + " " + c.uuid);
        db().exec("DELETE FROM " + quoteIdentifier(data->claveEmpresa + "CFD_Reports"));
        addReport(c.serie, c.folio, c.uuid);
        prompter.shown.clear();
        TForm37 form(clock);
        form.ComboBox1->addItem(QString::fromStdString(std::string(c.serie) + "->" + c.folio));
        form.Action2->trigger();
        ASSERT_EQ(prompter.shown.size(), 1u);
        EXPECT_EQ(prompter.shown[0].text, kItemNoValido);
        EXPECT_EQ(prompter.shown[0].icon, MsgIcon::Warning);
    }
    for (const auto& e : fs::recursive_directory_iterator(home.path()))
        EXPECT_NE(e.path().extension(), ".pdf") << e.path();
    EXPECT_FALSE(fs::exists(home / "certikey/CFDAAA010101AAA.bmp"));
    EXPECT_TRUE(data->cadenaTimbre.empty());
}

TEST_F(ViewerTest, ChosenFilesRenderWithTheirLayout) {
    db().exec("DROP TABLE " + data->CFD.quoted());
    const fs::path xml = home / "mi-factura.xml";
    writeFileAtomic(xml, ticketCfdi());
    TForm37 form(clock);
    ASSERT_EQ(form.ComboBox1->count(), 0);

    // Names too short: the files are asked for.
    form.Edit3->setText("a.xml");
    form.Action2->trigger();
    EXPECT_EQ(prompter.messages().back(), "Favor de indicar CFD a convertir, asi como Template y Formato a usar.");

    prompter.files = {xml.string(), (home / "templates.xml").string(), (home / "invoiceFormat.xml").string()};
    form.Button1->click();
    form.Button2->click();
    form.Button3->click();
    EXPECT_EQ(form.Edit3->text().toStdString(), xml.string());
    EXPECT_EQ(prompter.shown[1].caption, "Seleccione el CFD a convertir Travesa");

    // A cancelled save: the format message.
    form.Action2->trigger();
    const std::string formatError =
        "Error de formato, verifique que el formato de los archivos \"Formato, Template y CFD\" esten correctos.";
    EXPECT_EQ(prompter.messages().back(), formatError);

    const fs::path out = home / "salida.pdf";
    prompter.files = {out.string()};
    form.Action2->trigger();
    EXPECT_EQ(prompter.messages().back(), "El PDF se ha generado de manera correcta.");
    EXPECT_TRUE(fs::exists(out));

    // A layout file that is not one.
    writeFileAtomic(home / "roto.xml", "<no");
    form.Edit2->setText(QString::fromStdString((home / "roto.xml").string()));
    prompter.files = {(home / "otro.pdf").string()};
    form.Action2->trigger();
    EXPECT_EQ(prompter.messages().back(), formatError);
    EXPECT_FALSE(fs::exists(home / "otro.pdf"));
}

}  // namespace
