// The mail form: what the caller hands over, the send through the account
// of the settings, and "Ver PDF".
#include <QLineEdit>
#include <QTest>

#include <fstream>

#include "TForm36.h"
#include "company_fixture.h"
#include "core/FileIO.h"
#include "support/SmtpSink.h"
#include "ui/FormRegistry.h"
#include "ui/OpenExternal.h"

namespace fs = std::filesystem;
using namespace travesa;
using namespace travesa::test;
using travesa::rendering::TForm36;

namespace {

class MailFormTest : public CompanyFormsTest {
protected:
    fs::path xml = home / "xmlexped/AAA010101AAA/A15-6F8B2C1A-3D4E-4F50-8A9B-0C1D2E3F4A5B.xml";
    fs::path pdf = home / "pdfexped/AAA010101AAA/A15-6F8B2C1A-3D4E-4F50-8A9B-0C1D2E3F4A5B.pdf";

    void SetUp() override {
        CompanyFormsTest::SetUp();
        fs::create_directories(xml.parent_path());
        writeFileAtomic(xml, "<cfdi:Comprobante/>");
    }
    void TearDown() override {
        TForm36::sender = nullptr;
        TForm36::openDocument = nullptr;
        CompanyFormsTest::TearDown();
    }
};

TEST_F(MailFormTest, ShowsWhatTheCallerGaveAndSendsThroughTheLastAccountRow) {
    SmtpSink sink(SmtpSink::Mode::StartTls);
    insertRow(db(), *data->Mail.def, data->Mail.name, {{"host", "old.mx"}, {"puerto", "25"}, {"usuario", "x"}});
    insertRow(db(), *data->Mail.def, data->Mail.name,
              {{"host", "127.0.0.1"}, {"puerto", std::to_string(sink.port())}, {"usuario", "factura@empresa.mx"}});
    writeFileAtomic(home / "Travesa.ini", "[Correo]\r\nCAFile=" + sink.certificate().string() + "\r\n");
    fs::create_directories(pdf.parent_path());
    writeFileAtomic(pdf, "%PDF-1.4 prueba");

    TForm36 form(nullptr, "Cliente@Dominio.MX", "ref", xml.string());
    EXPECT_EQ(form.windowTitle(), "Enviar por e-mail");
    auto* edit1 = form.findChild<QLineEdit*>("Edit1");
    EXPECT_EQ(edit1->text(), "cliente@dominio.mx");
    EXPECT_EQ(form.findChild<QLineEdit*>("Edit3")->text().toStdString(), xml.string());
    EXPECT_FALSE(form.Edit3->isEnabled());
    EXPECT_EQ(form.Edit5->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(form.openedByInvoice());
    QTest::keyClicks(edit1, "X");
    EXPECT_EQ(edit1->text(), "cliente@dominio.mxx");

    edit1->setText("cliente@dominio.mx");
    form.Edit2->setText("ventas@empresa.mx");
    form.Edit5->setText("s3cret-pass");
    form.Action1->trigger();
    EXPECT_EQ(prompter.messages(), std::vector<std::string>{kCorreoEnviado});
    ASSERT_EQ(sink.messages().size(), 1u);
    EXPECT_NE(sink.messages()[0].find("filename=\"A15-6F8B2C1A-3D4E-4F50-8A9B-0C1D2E3F4A5B.pdf\""),
              std::string::npos);
}

TEST_F(MailFormTest, ErrorsReachTheStandardBox) {
    TForm36 form(nullptr, "c@d.mx", "", xml.string());
    form.Edit2->setText("ventas@empresa.mx");
    form.Edit5->setText("x");
    TForm36::sender = [](const SmtpAccount&, const MailMessage&) -> SendResult {
        throw std::runtime_error("fallo interno");
    };
    insertRow(db(), *data->Mail.def, data->Mail.name, {{"host", "h"}, {"puerto", "587"}, {"usuario", "u"}});
    form.Action1->trigger();
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].text, "fallo interno");
    EXPECT_EQ(prompter.shown[0].icon, MsgIcon::Error);
}

TEST_F(MailFormTest, VerPdfOpensThePdfBesideTheXmlOrSaysThereIsNone) {
    std::vector<QString> opened;
    TForm36::openDocument = [&](const QString& p) {
        opened.push_back(p);
        return true;
    };
    TForm36 form(nullptr, "c@d.mx", "", xml.string());
    form.Action2->trigger();
    EXPECT_TRUE(opened.empty());
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].text, kSinPdf);
    EXPECT_EQ(prompter.shown[0].caption, "Travesa CFD Viewer");
    EXPECT_EQ(prompter.shown[0].icon, MsgIcon::Error);

    fs::create_directories(pdf.parent_path());
    writeFileAtomic(pdf, "%PDF");
    form.Action2->trigger();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].toStdString(), pdf.string());

    form.show();
    form.Action3->trigger();
    EXPECT_FALSE(form.isVisible());
}

// A desktop without a PDF launcher: the program's own preview shows it.
TEST_F(MailFormTest, VerPdfFallsBackToTheProgramsPreviewWithoutALauncher) {
    fs::create_directories(pdf.parent_path());
    writeFileAtomic(pdf, "%PDF");
    std::vector<std::string> desktop, preview;
    ui::setOpenExternalHook([&](const std::string& p) {
        desktop.push_back(p);
        return false;
    });
    ui::setPdfPreviewHook([&](const std::string& p) { preview.push_back(p); });
    TForm36 form(nullptr, "c@d.mx", "", xml.string());
    form.Action2->trigger();
    ui::setOpenExternalHook(nullptr);
    ui::setPdfPreviewHook(nullptr);
    EXPECT_EQ(desktop, std::vector<std::string>{pdf.string()});
    EXPECT_EQ(preview, std::vector<std::string>{pdf.string()});
    EXPECT_TRUE(prompter.shown.empty());
}

}  // namespace
