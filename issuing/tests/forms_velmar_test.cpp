// The SQL Server road's forms offscreen: a sale loaded into TVelmar, the
// connection test and save of "Velmar ODBC", and the authentication dialog.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTabWidget>

#include <fstream>
#include <sstream>

#include "TAutenticacionF.h"
#include "TKORVIVelmar.h"
#include "TVelmar.h"
#include "core/FileIO.h"
#include "core/IniFile.h"
#include "issuing/ErpSettings.h"
#include "issuing/Pipeline.h"
#include "support/QtApp.h"
#include "support/SealFiles.h"
#include "ui/FormRegistry.h"
#include "velmar_fixture.h"

using namespace travesa;
using namespace travesa::test;
using travesa::issuing::TAutenticacionF;
using travesa::issuing::TKORVIVelmar;
using travesa::issuing::TVelmar;

namespace {

class VelmarForms : public VelmarCompany {
protected:
    void SetUp() override {
        qtApp();
        VelmarCompany::SetUp();
        Data = data.get();
        setDefaultPrompter(&prompter);
    }
    void TearDown() override {
        setDefaultPrompter(nullptr);
        Data = nullptr;
    }
    // The office's seal files for the company's RFC, and a stamping account.
    void readyToStamp() { seal = VelmarCompany::readyToStamp(); }
    SealFiles seal;
};


}  // namespace

TEST_F(VelmarForms, TVelmarLoadFillsItsFields) {
    TVelmar form;
    form.stampingService = nullptr;
    form.show();
    EXPECT_EQ(form.ComboBox3->currentText(), "MATRIZ");
    EXPECT_EQ(form.ComboBox2->currentText(), "A->1");
    EXPECT_EQ(form.Edit5->text(), "ingreso");
    EXPECT_EQ(form.ValueListEditor1->rowCount(), 10);

    form.Edit1->setText("1");
    form.SpeedButton1Click();
    EXPECT_TRUE(prompter.messages().empty());
    EXPECT_EQ(form.Edit2->text(), "AAA010101AAA");
    EXPECT_EQ(form.Edit3->text(), QString::fromUtf8("Ñandú & Hijos \"El Güero\" S.A. de C.V."));
    EXPECT_EQ(form.Edit29->text(), "1160");
    EXPECT_EQ(form.ListBox1->count(), 2);
    EXPECT_EQ(form.ListBox2->item(0)->text(), "IVA (16) = 160");
    EXPECT_EQ(form.ValueListEditor1->item(5, 1)->text(), QString::fromUtf8("Esquina Nuñez"));
    form.ListBox1->setCurrentRow(0);
    EXPECT_EQ(form.Edit18->text(), "Tornillo \"3/8\" & tuerca");
    EXPECT_FALSE(form.CheckBox2->isHidden());
    EXPECT_TRUE(form.CheckBox1->isHidden());

    // A series change keeps the sale; "Borrar Datos" clears it.
    form.ComboBox2->setCurrentIndex(1);
    form.ComboBox2Change();
    EXPECT_EQ(form.Edit5->text(), "egreso");
    EXPECT_TRUE(form.sale()->complete());
    form.BitBtn5Click();
    EXPECT_EQ(form.ListBox1->count(), 0);
    EXPECT_TRUE(form.Edit1->text().isEmpty());
    EXPECT_FALSE(form.sale()->loaded());
}

TEST_F(VelmarForms, VelmarOdbcTestsTheConnectionAndSavesWithoutThePasswordInClear) {
    TKORVIVelmar form;
    form.show();
    EXPECT_EQ(form.Edit2->text(), ErpFixture::kDsn);  // read from ODBC.ini
    EXPECT_EQ(form.memos["Memo1"]->toPlainText().toStdString(), ErpFixture::queries()[0].sql);
    EXPECT_EQ(form.step(), 1);

    // MS ACCESS over a DSN that does not exist, then over the fixture's.
    form.ComboBox1->setCurrentIndex(0);
    form.Edit2->setText("NoSuchDsn");
    form.Button1Click();
    EXPECT_EQ(prompter.messages().back(), kMsgErrorConectar);
    form.Edit2->setText("X;Driver=/tmp/evil.so");
    form.Button1Click();
    EXPECT_EQ(prompter.messages().back(), kMsgErrorConectar);
    EXPECT_EQ(form.step(), 1);
    form.Edit2->setText(ErpFixture::kDsn);
    form.Button1Click();
    EXPECT_EQ(prompter.messages().back(), kMsgConexionCorrecta);
    EXPECT_EQ(form.step(), 2);
    EXPECT_TRUE(form.PageControl1->isTabEnabled(1));
    EXPECT_FALSE(form.PageControl1->isTabEnabled(2));

    // A query test: the placeholder missing, then a good run.
    form.memos["Memo1"]->setPlainText("SELECT 1");
    form.buttons["BitBtn1"]->click();
    EXPECT_EQ(prompter.messages().back(), "Indique el campo $IDVENTA$");
    form.memos["Memo1"]->setPlainText(QString::fromStdString(ErpFixture::queries()[0].sql));
    prompter.inputs.push_back("1");
    form.buttons["BitBtn1"]->click();
    EXPECT_EQ(form.StringGrid1->rowCount(), 2);
    EXPECT_EQ(form.StringGrid1->item(0, 0)->text(), "id_venta");
    prompter.inputs.push_back("P1");
    form.buttons["Button2"]->click();
    EXPECT_EQ(form.step(), 3);
    prompter.inputs.push_back("");
    form.buttons["BitBtn3"]->click();
    EXPECT_EQ(prompter.messages().back(), "Debe de ingresar un ID de venta válido");

    // SQL Server: the dialog's fields make the connection text. The catalogue
    // is the fixture's own ERP file: the SQLite driver would make a bare name
    // in the working folder.
    form.ComboBox1->setCurrentIndex(1);
    form.runAutenticacion = [this](TAutenticacionF& d) {
        d.JvEdit1->setText("sa");
        d.JvEdit2->setText("Secreta#1");
        d.JvEdit3->setText(QString::fromStdString(erp.file().string()));
        return true;
    };
    form.Button1Click();
    EXPECT_EQ(prompter.messages().back(), kMsgConexionCorrecta);
    form.BitBtn9Click();
    EXPECT_EQ(prompter.messages().back(), kMsgOdbcGuardado);
    EXPECT_EQ(readFile(odbcIniPath(kVelmarKey)).find("Secreta"), std::string::npos);
    EXPECT_EQ(connectionValue(readConexionODBC(kVelmarKey), "Password"), "Secreta#1");

    // No kind chosen: the save fails and the file stays as it was.
    const std::string before = readFile(odbcIniPath(kVelmarKey));
    form.ComboBox1->setCurrentIndex(-1);
    form.BitBtn9Click();
    EXPECT_EQ(prompter.messages().back(), kMsgOdbcNoGuardado);
    EXPECT_EQ(readFile(odbcIniPath(kVelmarKey)), before);
}

TEST_F(VelmarForms, AutenticacionNeverShowsThePassword) {
    TAutenticacionF dialog;
    dialog.setOrigenDatos("Ventas");
    dialog.JvEdit1->setText("sa");
    dialog.JvEdit2->setText("MiClave");
    dialog.JvEdit3->setText("Erp");
    EXPECT_EQ(dialog.JvEdit2->echoMode(), QLineEdit::Password);
    EXPECT_EQ(dialog.Memo1->toPlainText().toStdString(),
              "Provider=MSDASQL.1;Persist Security Info=False;Data Source=Ventas;User Id=sa;Password=;"
              "Initial Catalog=Erp");
    EXPECT_EQ(connectionValue(dialog.connectionString(), "Password"), "MiClave");
}


TEST_F(VelmarForms, FacturarIssuesTheLoadedSaleAndOffersTheMail) {
    readyToStamp();
    std::vector<std::string> mails;
    ui::setMailFormHook([&](const std::string& to, const std::string&, const std::string& file) {
        mails.push_back(to + "|" + file);
    });

    TVelmar form;
    form.show();
    // Nothing loaded: "Facturar" does nothing.
    form.BitBtn4Click();
    EXPECT_TRUE(prompter.shown.empty());

    form.Edit1->setText("1");
    form.SpeedButton1Click();
    ASSERT_TRUE(form.sale()->complete());
    prompter.answers.push_back(MsgResult::No);
    form.BitBtn4Click();
    EXPECT_FALSE(form.lastIssue().started);
    EXPECT_EQ(form.ListBox1->count(), 2);  // kept for another try

    prompter.answers.push_back(MsgResult::Yes);
    form.BitBtn4Click();
    const IssueResult& r = form.lastIssue();
    ASSERT_TRUE(r.registered) << r.failure;
    EXPECT_TRUE(std::filesystem::exists(r.stampedPath));
    EXPECT_EQ(form.ListBox1->count(), 0);  // cleared once stamped
    EXPECT_TRUE(form.Edit1->text().isEmpty());
    EXPECT_EQ(form.ComboBox2->currentText(), "A->2");
    EXPECT_TRUE(form.BitBtn4->isEnabled());
    // The PDF of the print copy, then the question whether to show it.
    ASSERT_FALSE(r.pdfPath.empty()) << r.failure;
    EXPECT_TRUE(std::filesystem::exists(r.pdfPath));
    EXPECT_EQ(r.pdfPath, prog / "pdfexped/AAA010101AAA" / ("A1-" + r.uuid + ".pdf"));
    EXPECT_EQ(prompter.shown.back().text,
              "La factura fue generada, la puede consultar en reporte mensual, ¿Desea imprimirla ahora?");
    EXPECT_EQ(mails, std::vector<std::string>{"compras@nandu.example|" + r.stampedPath.string()});
    ui::setMailFormHook(nullptr);
}

// "Print always" on the SQL Server road: the ticket goes to the ESC/POS port
// with the total as the form shows it; no PDF is made.
TEST_F(VelmarForms, FacturarPrintsTheTicketWithTheTotal) {
    readyToStamp();
    const std::filesystem::path port = prog / "ticket.bin";
    writeFileAtomic(prog / "printers.ini", "[Miniprinter]\r\ndriver=1\r\nport=LPT1\r\n[Printer]\r\nalways=1\r\n"
                                           "[Ports]\r\nLPT1=" + port.string() + "\r\n");
    TVelmar form;
    form.show();
    form.Edit1->setText("1");
    form.SpeedButton1Click();
    ASSERT_TRUE(form.sale()->complete());
    const std::string total = form.Edit29->text().toStdString();
    prompter.answers = {MsgResult::Yes, MsgResult::No};  // issue; do not print again
    form.BitBtn4Click();
    const IssueResult& r = form.lastIssue();
    ASSERT_TRUE(r.registered) << r.failure;
    EXPECT_TRUE(r.failure.empty()) << r.failure;
    const std::string bytes = readFile(port);
    EXPECT_NE(bytes.find(r.uuid), std::string::npos);
    const size_t row = bytes.find("TOTAL ");
    ASSERT_NE(row, std::string::npos);
    const std::string line = bytes.substr(row, bytes.find('\n', row) - row);
    EXPECT_EQ(line.substr(line.size() - total.size()), total) << line;
    EXPECT_TRUE(r.pdfPath.empty());
    EXPECT_EQ(prompter.shown.back().caption, "Imprimiendo");
}
