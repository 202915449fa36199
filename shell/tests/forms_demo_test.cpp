// The demo as the README's "Your first invoice" walks it, offscreen: the
// demo preparer sets up a program folder, then each road's form issues the
// README's first sale with the suite's own stamping stand-in and PDF
// renderers. The stamped XML and the PDF must exist and the seal must verify
// with OpenSSL against the cadena original that xsltproc draws from the
// stylesheet.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "Demo.h"
#include "DemoErp.h"
#include "TFacturacionKORVI.h"
#include "TParcialidadesFrm.h"
#include "TVelmar.h"
#include "company/CompanySchema.h"
#include "company/Data.h"
#include "core/Encoding.h"
#include "core/FileIO.h"
#include "core/ProgramFolder.h"
#include "issuing/ErpSettings.h"
#include "issuing/FacturacionSae.h"
#include "issuing/Stamping.h"
#include "issuing/VelmarSale.h"
#include "shell/Regimen.h"
#include "support/ErpFixture.h"
#include "support/QtApp.h"
#include "support/ScriptedPrompter.h"
#include "support/SealFiles.h"
#include "support/TempProgramFolder.h"
#include "ui/FormRegistry.h"

namespace fs = std::filesystem;
using namespace travesa;
using namespace travesa::test;

namespace {

// Single quotes make the shell take a path with spaces as one word, for the pdfinfo, xsltproc and
// openssl commands built below.
std::string shellQuote(const fs::path& p) { return "'" + p.string() + "'"; }

// The page count pdfinfo reads, -1 when it cannot.
int pdfPages(const fs::path& pdf) {
    // The report goes to a file named by appending ".info" to the PDF's whole name, so "A1-x.pdf"
    // gets "A1-x.pdf.info" beside it.
    const fs::path out = pdf.string() + ".info";
    // A nonzero status from the shell, such as pdfinfo failing on the file, gives -1 before any
    // report is read.
    if (std::system(("pdfinfo " + shellQuote(pdf) + " > " + shellQuote(out)).c_str()) != 0) return -1;
    const std::string info = readFile(out);
    const size_t at = info.find("Pages:");
    // Adding 6 skips the characters of "Pages:", and atoi skips the spaces after them, so a line
    // "Pages:          3" gives 3; with no such label the result is -1.
    return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + 6);
}

// Each test starts from a fresh temporary program folder in which SetUp has run the demo preparer;
// a test then opens a company with entrar before it drives a form.
class DemoFirstInvoice : public ::testing::Test {
protected:
    TempProgramFolder prog;
    ErpFixture odbc;  // registers the sqliteodbc driver for this process
    ScriptedPrompter prompter;
    SystemClock clock;  // the stamping stand-in refuses a date far from now
    // Owned here while the global Data points into it, from entrar until TearDown, which clears
    // the pointer before resetting this.
    std::unique_ptr<TData> data;
    // The seals and account password passed to prepareDemo; tests read its certificate paths back
    // to verify stamped seals, and the TXT test prepares again with the same input.
    demo::DemoInput input;

    void SetUp() override {
        // A Qt application has to exist before any form widget is built.
        qtApp();
        std::error_code ec;
        // Copies each file of the built program's Lib folder into the temporary folder;
        // skip_existing keeps a file already there, and the error_code overload keeps a failed
        // copy from throwing.
        fs::create_directories(prog / "Lib");
        for (const auto& lib : fs::directory_iterator(fs::path(TRAVESA_PROGRAM_DIR) / "Lib"))
            fs::copy_file(lib.path(), prog / "Lib" / lib.path().filename(), fs::copy_options::skip_existing, ec);
        // Makes a certificate, key and password under sellos for one RFC; the stem is the RFC, so
        // the two companies' files get different names.
        auto seal = [&](const char* rfc, const char* number) {
            SealOptions o;
            o.rfc = rfc;
            o.number = number;
            o.stem = rfc;
            SealFiles f = makeSealFiles(prog / "sellos", o);
            return demo::DemoSeal{f.cer, f.key, f.password};
        };
        // Each company gets its own certificate with its own number, one per road.
        input.ventas = seal(kDemoRfc, "30001000000500003416");
        input.sae = seal(kDemoRfcSae, "30001000000500003417");
        input.accountPassword = "clave-demo";
        // prepareDemo reports through the prompter, so on failure its recorded messages are
        // printed.
        ASSERT_TRUE(demo::prepareDemo(input, clock, prompter)) << ::testing::PrintToString(prompter.messages());
        // Set only after preparing, so forms built later without a prompter argument answer
        // through this scripted one.
        setDefaultPrompter(&prompter);
    }

    void TearDown() override {
        // The single parcialidades form may have been opened during the test; releasing it keeps
        // it from outliving this test's data and prompter.
        ui::GlobalForm<issuing::TParcialidadesFrm>::release();
        setDefaultPrompter(nullptr);
        // The global pointer is cleared before the TData it points to is destroyed.
        Data = nullptr;
        data.reset();
    }

    // "Mis Empresas": the company chosen, "Entrar".
    void entrar(const std::string& rfc) {
        // Each call builds a new TData, replacing the last, which is how the Every tests switch
        // from one company to the other.
        data = std::make_unique<TData>(prompter, clock);
        ASSERT_TRUE(data->openEmpresa(companyKey(rfc)));
        // The regime is read by RFC from the program folder's regime file and set on the data
        // module before any form uses it.
        data->regimenFiscal = shell::readRegimen(rfc);
        // Published through the global Data for code that does not receive the data module as an
        // argument.
        Data = data.get();
    }

    // The stamped file's seal, checked outside the suite.
    void expectSealVerifies(const fs::path& xml, const fs::path& cer) {
        // Extracts the seal from the stamped XML, rebuilds the cadena with the stylesheet and
        // checks the seal against the certificate's public key with SHA-1, all with outside tools
        // in their own folder.
        const fs::path work = prog / "verifica";
        fs::create_directories(work);
        const std::string text = readFile(xml);
        // Requiring a space before sello and =" after it matches only an attribute named exactly
        // sello; the first one found is taken.
        const size_t at = text.find(" sello=\"");
        ASSERT_NE(at, std::string::npos);
        // 8 is the length of the text searched for, so from is the first character of the value
        // and to its closing quote.
        const size_t from = at + 8, to = text.find('"', from);
        // The base64 value is decoded to the raw signature bytes that openssl dgst -signature
        // reads.
        writeFileAtomic(work / "sello.bin", Base64Decode(text.substr(from, to - from)));
        // The stylesheet gives the fields; the cadena frames them in "|" and "||".
        const std::string xslt = "xsltproc " + shellQuote(prog / "ostring.xsl") + " " + shellQuote(xml) + " > " +
                                 shellQuote(work / "campos.txt");
        ASSERT_EQ(std::system(xslt.c_str()), 0) << xslt;
        // Fields "A|B" from the stylesheet become the cadena "|A|B||", and the signature is
        // checked over exactly these bytes.
        writeFileAtomic(work / "cadena.txt", "|" + readFile(work / "campos.txt") + "||");
        // The DER certificate's public key is written out as PEM, then the SHA-1 signature is
        // verified over cadena.txt; the && stops at the first failing step, so either failure
        // gives a nonzero status.
        const std::string cmd = "openssl x509 -inform DER -in " + shellQuote(cer) +
            " -pubkey -noout > " + shellQuote(work / "pub.pem") + " && openssl dgst -sha1 -verify " +
            shellQuote(work / "pub.pem") + " -signature " + shellQuote(work / "sello.bin") + " " +
            shellQuote(work / "cadena.txt") + " > " + shellQuote(work / "salida.txt");
        EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
        // Beyond the exit status, openssl's success line must be exactly this text.
        EXPECT_EQ(readFile(work / "salida.txt"), "Verified OK\n");
    }
};

}  // namespace

// Drives the first sale through TVelmar: load sale 1, check customer and total, issue it, then
// check where the XML and PDF land, the seal and the single mail.
TEST_F(DemoFirstInvoice, SqlServerRoadIssuesSaleOne) {
    entrar(kDemoRfc);
    std::vector<std::string> mails;
    // The hook keeps each mail's recipient instead of opening a mail form.
    ui::setMailFormHook([&](const std::string& to, const std::string&, const std::string&) { mails.push_back(to); });
    issuing::TVelmar form;  // "CFDI" > "Crear Velmar"
    form.show();
    form.Edit1->setText("1");
    form.SpeedButton1->click();  // "Cargar"
    // sale() must report a complete sale after loading; if not, the prompter's messages show why.
    ASSERT_TRUE(form.sale()->complete()) << ::testing::PrintToString(prompter.messages());
    EXPECT_EQ(form.Edit2->text().toStdString(), "CNO920301AB1");
    EXPECT_EQ(form.Edit29->text().toStdString(), "1160");
    // Drops the messages left from loading so only those of the issuing step are recorded.
    prompter.shown.clear();
    prompter.answers = {MsgResult::Yes, MsgResult::No};  // issue it; do not print now
    form.BitBtn4->click();  // "Facturar"
    // Removed before any assertion can return early, so a failing check never leaves the hook
    // writing into this test's local vector.
    ui::setMailFormHook(nullptr);
    const IssueResult& r = form.lastIssue();
    ASSERT_TRUE(r.registered) << r.failure;
    EXPECT_TRUE(r.failure.empty()) << r.failure;
    // The XML sits one folder below xmlexped, so its grandparent is xmlexped; the middle folder is
    // not checked.
    EXPECT_EQ(r.stampedPath.parent_path().parent_path(), prog / "xmlexped") << r.stampedPath;
    ASSERT_TRUE(fs::exists(r.stampedPath));
    ASSERT_TRUE(fs::exists(r.pdfPath)) << r.pdfPath;
    // PDFs are kept in a folder named after the issuer's RFC.
    EXPECT_EQ(r.pdfPath.parent_path(), prog / "pdfexped" / kDemoRfc);
    // The stamp adds a TimbreFiscalDigital element, so its presence marks the file as stamped.
    EXPECT_NE(readFile(r.stampedPath).find("TimbreFiscalDigital"), std::string::npos);
    expectSealVerifies(r.stampedPath, input.ventas.cer);
    // Exactly one mail was offered, to the customer's address; none or a second one fails.
    EXPECT_EQ(mails, std::vector<std::string>{"compras@comnorte.example"});

    // The long sale fills three pages.
    form.Edit1->setText("9");
    form.SpeedButton1->click();
    prompter.answers = {MsgResult::Yes, MsgResult::No};
    form.BitBtn4->click();
    ASSERT_TRUE(form.lastIssue().registered) << form.lastIssue().failure;
    EXPECT_EQ(pdfPages(form.lastIssue().pdfPath), 3);
}

// The same first sale through TFacturacionKORVI, which takes the data, prompter and clock directly
// and needs FormCreate and a document type before loading.
TEST_F(DemoFirstInvoice, SaeRoadIssuesSaleOne) {
    entrar(kDemoRfcSae);
    issuing::TFacturacionKORVI form(*data, prompter, clock);  // "CFDI" > "Crear Velmar"
    ASSERT_TRUE(form.FormCreate());
    form.show();
    form.ComboBox7->setCurrentIndex(1);  // "Factura Normal"
    // The change handler is called directly so the chosen document type applies before loading.
    form.ComboBox7Change();
    form.Edit2->setText("1");
    form.BitBtn1->click();  // "Cargar"
    EXPECT_TRUE(prompter.shown.empty()) << ::testing::PrintToString(prompter.messages());
    // Sale 1 loads two detail rows into the ODBC_DETALLE dataset.
    EXPECT_EQ(data->ODBC_DETALLE.rowCount(), 2u);
    // The total is shown with a currency sign, thousands separator and two decimals: 1160 becomes
    // "$ 1,160.00".
    EXPECT_EQ(form.Label12->text().toStdString(), "$ 1,160.00");
    form.ComboBox1->setEditText("CNO920301AB1");
    // An empty record of shown messages afterwards means the RFC was found in the catalogue.
    form.BitBtn2->click();  // "Buscar"
    EXPECT_TRUE(prompter.shown.empty()) << ::testing::PrintToString(prompter.messages());
    prompter.answers = {MsgResult::Yes, MsgResult::No};  // issue it; do not show it now
    form.BitBtn4->click();  // "Facturar"
    const IssueResult& r = form.lastIssue();
    ASSERT_TRUE(r.registered) << r.failure;
    ASSERT_TRUE(fs::exists(r.stampedPath));
    EXPECT_EQ(r.stampedPath.parent_path().parent_path(), prog / "xmlexped") << r.stampedPath;
    // The name follows issue order, not the sale's id: the first issue here is A1-<uuid>.pdf, and
    // the next, sale 9, is A2-<uuid>.pdf.
    const fs::path pdf = prog / "pdfexped" / kDemoRfcSae / ("A1-" + r.uuid + ".pdf");
    EXPECT_TRUE(fs::exists(pdf)) << pdf;
    expectSealVerifies(r.stampedPath, input.sae.cer);

    // The long sale fills three pages.
    form.Edit2->setText("9");
    form.BitBtn1->click();
    // The customer is set again for the new sale before issuing.
    form.ComboBox1->setEditText("CNO920301AB1");
    prompter.answers = {MsgResult::Yes, MsgResult::No};
    form.BitBtn4->click();
    const IssueResult& nine = form.lastIssue();
    ASSERT_TRUE(nine.registered) << nine.failure;
    EXPECT_EQ(pdfPages(prog / "pdfexped" / kDemoRfcSae / ("A2-" + nine.uuid + ".pdf")), 3);
}

// Every sale of both demo ERPs loads whole: the README's table is true.
TEST_F(DemoFirstInvoice, EverySaleOfBothErpsLoads) {
    // Loads every demo sale on both roads without issuing, checking the customer and, on the KORVI
    // road, the total and the catalogue search.
    entrar(kDemoRfc);
    {
        // Scoped so this form is destroyed before entrar replaces the data module.
        issuing::TVelmar form;
        form.show();
        for (const demo::DemoSale& s : demo::salesErpDemoSales()) {
            // Each failure is labelled with the road and sale id.
            SCOPED_TRACE("ventas " + s.id);
            prompter.shown.clear();
            form.Edit1->setText(QString::fromStdString(s.id));
            form.SpeedButton1->click();
            // Each sale must load complete and fill the customer RFC given by the demo table.
            EXPECT_TRUE(form.sale()->complete()) << ::testing::PrintToString(prompter.messages());
            EXPECT_EQ(form.Edit2->text().toStdString(), s.rfc);
        }
    }
    entrar(kDemoRfcSae);
    issuing::TFacturacionKORVI form(*data, prompter, clock);
    ASSERT_TRUE(form.FormCreate());
    // The document type is set once here and stays for every load in the loop.
    form.ComboBox7->setCurrentIndex(1);
    form.ComboBox7Change();
    for (const demo::DemoSale& s : demo::saeDemoSales()) {
        SCOPED_TRACE("sae " + s.id);
        prompter.shown.clear();
        form.Edit2->setText(QString::fromStdString(s.id));
        form.BitBtn1->click();
        EXPECT_TRUE(prompter.shown.empty()) << ::testing::PrintToString(prompter.messages());
        EXPECT_GT(data->ODBC_DETALLE.rowCount(), 0u);
        // Only the part before the first space is compared, so a total "1,160.00 x" gives
        // "1,160.00"; with no space, find gives npos and substr keeps the whole string.
        const std::string total = s.total.substr(0, s.total.find(' '));
        EXPECT_EQ(form.Label12->text().toStdString(), "$ " + total);
        form.ComboBox1->setEditText(QString::fromStdString(s.rfc));
        form.BitBtn2->click();  // the customer is in the catalogue
        EXPECT_TRUE(prompter.shown.empty()) << s.rfc << ::testing::PrintToString(prompter.messages());
    }
    // A document SAE does not have says so, and nothing is shown.
    prompter.shown.clear();
    form.Edit2->setText("999");
    form.BitBtn1->click();
    // Exactly one message is shown, the not-found text for type F and this folio.
    EXPECT_EQ(prompter.messages(), std::vector<std::string>{ventaSaeNoExisteText("F", "999")});
    // The detail dataset is emptied, so nothing of the previous sale remains.
    EXPECT_EQ(data->ODBC_DETALLE.rowCount(), 0u);
}

// Every demo sale issues on both roads: stamped and drawn.
TEST_F(DemoFirstInvoice, EverySaleOfBothErpsIssues) {
    // Issues every demo sale on both roads with the scripted answers; the TVelmar loop also checks
    // each PDF, the KORVI loop only registration.
    entrar(kDemoRfc);
    {
        // A hook that does nothing keeps each issue from opening a mail form.
        ui::setMailFormHook([](const std::string&, const std::string&, const std::string&) {});
        issuing::TVelmar form;
        form.show();
        for (const demo::DemoSale& s : demo::salesErpDemoSales()) {
            SCOPED_TRACE("ventas " + s.id);
            form.Edit1->setText(QString::fromStdString(s.id));
            form.SpeedButton1->click();
            // Each issue asks its own questions, so one Yes and one No are set again before every
            // sale.
            prompter.answers = {MsgResult::Yes, MsgResult::No};
            form.BitBtn4->click();
            EXPECT_TRUE(form.lastIssue().registered) << form.lastIssue().failure;
            EXPECT_TRUE(fs::exists(form.lastIssue().pdfPath));
        }
        // The hook is removed before the test moves to the KORVI road.
        ui::setMailFormHook(nullptr);
    }
    entrar(kDemoRfcSae);
    issuing::TFacturacionKORVI form(*data, prompter, clock);
    ASSERT_TRUE(form.FormCreate());
    form.show();
    for (const demo::DemoSale& s : demo::saeDemoSales()) {
        SCOPED_TRACE("sae " + s.id);
        // Unlike the loading test, the document type is set again for every sale.
        form.ComboBox7->setCurrentIndex(1);
        form.ComboBox7Change();
        form.Edit2->setText(QString::fromStdString(s.id));
        form.BitBtn1->click();
        form.ComboBox1->setEditText(QString::fromStdString(s.rfc));
        prompter.answers = {MsgResult::Yes, MsgResult::No};
        form.BitBtn4->click();
        EXPECT_TRUE(form.lastIssue().registered) << form.lastIssue().failure;
    }
}

// The demo's TXT drop folder is ready and its sample record sits beside it.
TEST_F(DemoFirstInvoice, TxtDropFolderAndSampleBesideIt) {
    // After preparing, the drop folder exists and holds nothing.
    EXPECT_TRUE(fs::is_directory(demo::demoTxtFolder()));
    EXPECT_TRUE(fs::is_empty(demo::demoTxtFolder()));
    // Being a sibling of the folder rather than a child keeps the folder empty, as checked above.
    EXPECT_EQ(demo::demoTxtSample().parent_path(), demo::demoTxtFolder().parent_path());
    // rfind from position 0 only tests whether the file starts with this record prefix.
    EXPECT_EQ(readFile(demo::demoTxtSample()).rfind("1;F;CNO920301AB1", 0), 0u);
    // Preparing again changes nothing already there, issued sales included.
    const std::string before = readFile(odbcIniPath(kDemoRfc));
    ASSERT_TRUE(demo::prepareDemo(input, clock, prompter));
    EXPECT_EQ(readFile(odbcIniPath(kDemoRfc)), before);
}
