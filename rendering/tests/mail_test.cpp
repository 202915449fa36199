// Mailing an invoice: the address checks, the message on the wire, and real
// sends to a local SMTP server (STARTTLS, implicit TLS, refusals).
#include <gtest/gtest.h>

#include <fstream>

#include "company/CompanySchema.h"
#include "company/Data.h"
#include "core/Constants.h"
#include "core/Database.h"
#include "core/Encoding.h"
#include "core/FileIO.h"
#include "core/ProgramLog.h"
#include "core/IniFile.h"
#include "rendering/Mail.h"
#include "support/FixedClock.h"
#include "support/ScriptedPrompter.h"
#include "support/SmtpSink.h"
#include "support/TempProgramFolder.h"

namespace fs = std::filesystem;
using namespace travesa;
using namespace travesa::test;

namespace {

struct AddressCase {
    const char* name;
    const char* address;
    bool valid;
};

class ValidaCorreoTest : public ::testing::TestWithParam<AddressCase> {};

TEST_P(ValidaCorreoTest, Accepts) {
    EXPECT_EQ(validaCorreo(GetParam().address), GetParam().valid) << GetParam().address;
}

INSTANTIATE_TEST_SUITE_P(
    Table, ValidaCorreoTest,
    ::testing::Values(AddressCase{"plain", "ventas@empresa.mx", true},
                      AddressCase{"subdomain", "a.b-c_d@mail.empresa.com", true},
                      AddressCase{"emptyLocal", "@empresa.mx", true},
                      AddressCase{"threeCharDomain", "a@b.c", false},
                      AddressCase{"dotSecondLast", "a@empresa.m", false},
                      AddressCase{"dotLast", "a@empresa.", false},
                      AddressCase{"dotFirst", "a@.empresa", false},
                      AddressCase{"noDot", "a@empresamx", false},
                      AddressCase{"plus", "a+b@empresa.mx", false},
                      AddressCase{"secondAt", "a@b@empresa.mx", false},
                      AddressCase{"doubleDot", "a..b@empresa.mx", false},
                      AddressCase{"noAt", "empresa.mx", false},
                      AddressCase{"accent", "josé@empresa.mx", false},
                      AddressCase{"blank", "a b@empresa.mx", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MailChecks, RecipientsAndPorts) {
    EXPECT_TRUE(checkCaracteresCorreo(""));
    EXPECT_TRUE(recipientAcceptable("cliente+factura@dominio.mx"));
    for (const char* bad : {"", "a@b.mx\r\nBcc: x@y.mx", "a@b.mx,c@d.mx", "a@b.mx;c@d.mx",
                            "<a@b.mx>", "a b@c.mx", "a@b.mx\t"})
        EXPECT_FALSE(recipientAcceptable(bad)) << bad;
    EXPECT_EQ(parsePuerto("587"), 587);
    EXPECT_EQ(parsePuerto(" 465 "), 465);
    for (const char* bad : {"", "0", "65536", "99999999999", "25a", "-25", "2 5"})
        EXPECT_EQ(parsePuerto(bad), 0) << bad;
}

// The parts of a message: headers and the decoded body of each part.
struct Part {
    std::string headers, body;
};

std::vector<Part> partsOf(const std::string& message) {
    std::vector<Part> parts;
    const auto b = message.find("boundary=\"");
    if (b == std::string::npos) return parts;
    const std::string boundary = "--" + message.substr(b + 10, message.find('"', b + 10) - b - 10);
    size_t pos = message.find(boundary + "\r\n");
    while (pos != std::string::npos) {
        const size_t start = pos + boundary.size() + 2;
        const size_t next = message.find("\r\n" + boundary, start);
        if (next == std::string::npos) break;
        const std::string chunk = message.substr(start, next - start);
        const size_t split = chunk.find("\r\n\r\n");
        Part p{chunk.substr(0, split), {}};
        std::string b64;
        for (char c : chunk.substr(split + 4))
            if (c != '\r' && c != '\n') b64 += c;
        p.body = Base64Decode(b64);
        parts.push_back(p);
        pos = message.find(boundary + "\r\n", next + 2);
    }
    return parts;
}

TEST(MimeMessage, HeadersBodyAndAttachments) {
    TempDir dir;
    const std::string pdfBytes("%PDF-1.4\n\x00\xff\x80 binario\r\n", 22);
    const std::string xmlBytes = "<?xml version=\"1.0\"?><a>ñ</a>";
    writeFileAtomic(dir / "A15.pdf", pdfBytes);
    writeFileAtomic(dir / "A15.xml", xmlBytes);
    MailMessage m{"ventas@empresa.mx", "cliente@dominio.mx", kAsuntoFactura, kCuerpoFactura,
                  {dir / "A15.pdf", dir / "A15.xml"}};
    const std::string text = buildMimeMessage(m, fromUtc(DateTime{2026, 12, 17, 7, 5, 9}), "abc123");
    EXPECT_NE(text.find("Subject: =?UTF-8?B?" + Base64Encode(kAsuntoFactura) + "?=\r\n"), std::string::npos);
    EXPECT_NE(text.find("Date: Thu, 17 Dec 2026 07:05:09 +0000\r\n"), std::string::npos);
    EXPECT_NE(text.find("Message-ID: <abc123@empresa.mx>\r\n"), std::string::npos);
    EXPECT_NE(text.find("From: <ventas@empresa.mx>\r\nTo: <cliente@dominio.mx>\r\n"), std::string::npos);
    const auto parts = partsOf(text);
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_NE(parts[0].headers.find("text/plain; charset=UTF-8"), std::string::npos);
    EXPECT_EQ(parts[0].body, kCuerpoFactura);
    EXPECT_NE(parts[1].headers.find("filename=\"A15.pdf\""), std::string::npos);
    EXPECT_EQ(parts[1].body, pdfBytes);
    EXPECT_EQ(parts[2].body, xmlBytes);
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] == '\n') ASSERT_EQ(text[i - 1], '\r');

    m.attachments.push_back(dir / "missing.pdf");
    EXPECT_THROW(buildMimeMessage(m, fromUtc(DateTime{2026, 1, 1}), "x"), FileError);
}

// ---- real sends ----

class SmtpSendTest : public ::testing::Test {
protected:
    TempProgramFolder prog;
    fs::path pdf = prog / "pdfexped/AAA010101AAA/A15-6F8B2C1A-3D4E-4F50-8A9B-0C1D2E3F4A5B.pdf";
    fs::path xml = prog / "xmlexped/AAA010101AAA/A15-6F8B2C1A-3D4E-4F50-8A9B-0C1D2E3F4A5B.xml";
    std::string pdfBytes = std::string("%PDF-1.4\n\x01\x02\xfe\xff", 13) + std::string(5000, 'x');
    std::string xmlBytes = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><cfdi:Comprobante/>";

    void SetUp() override {
        fs::create_directories(pdf.parent_path());
        fs::create_directories(xml.parent_path());
        writeFileAtomic(pdf, pdfBytes);
        writeFileAtomic(xml, xmlBytes);
    }

    SmtpAccount account(const SmtpSink& sink, std::string password = "s3cret-pass") {
        return {"127.0.0.1", sink.port(), "factura@empresa.mx", std::move(password), sink.certificate()};
    }
    MailMessage message() {
        return {"ventas@empresa.mx", "cliente@dominio.mx", kAsuntoFactura, kCuerpoFactura, {pdf, xml}};
    }
};

TEST_F(SmtpSendTest, StartTlsDeliversBothAttachmentsByteForByte) {
    SmtpSink sink(SmtpSink::Mode::StartTls);
    const SendResult r = EnviarCorreo(account(sink), message());
    ASSERT_TRUE(r.sent) << r.error;
    ASSERT_EQ(sink.messages().size(), 1u);
    const auto parts = partsOf(sink.messages()[0]);
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_EQ(parts[1].body, pdfBytes);
    EXPECT_EQ(parts[2].body, xmlBytes);
    EXPECT_EQ(sink.logins(), std::vector<std::string>{"factura@empresa.mx"});
}

TEST_F(SmtpSendTest, ImplicitTlsWorks) {
    SmtpSink sink(SmtpSink::Mode::ImplicitTls);
    SmtpAccount a = account(sink);
    a.implicitTlsPort = sink.port();  // what port 465 gets
    const SendResult r = EnviarCorreo(a, message());
    ASSERT_TRUE(r.sent) << r.error;
    ASSERT_EQ(sink.messages().size(), 1u);
    EXPECT_EQ(partsOf(sink.messages()[0]).at(1).body, pdfBytes);
}

TEST_F(SmtpSendTest, RefusalsSendNothing) {
    {
        SmtpSink sink(SmtpSink::Mode::NoTls);
        const SendResult r = EnviarCorreo(account(sink), message());
        EXPECT_FALSE(r.sent);
        EXPECT_TRUE(sink.logins().empty()) << "the password went out unencrypted";
        EXPECT_TRUE(sink.messages().empty());
    }
    {
        SmtpSink sink(SmtpSink::Mode::StartTls);
        const SendResult r = EnviarCorreo(account(sink, "wrong"), message());
        EXPECT_FALSE(r.sent);
        EXPECT_EQ(r.error.find("wrong"), std::string::npos);
        EXPECT_TRUE(sink.messages().empty());
    }
    {
        SmtpSink sink(SmtpSink::Mode::StartTls);
        TempDir other;
        SmtpSink::makeCertificate(other / "c.pem", other / "k.pem");
        SmtpAccount a = account(sink);
        a.caFile = other / "c.pem";
        EXPECT_FALSE(EnviarCorreo(a, message()).sent);
        EXPECT_TRUE(sink.logins().empty());
        EXPECT_TRUE(sink.messages().empty());
    }
    {
        SmtpSink sink(SmtpSink::Mode::StartTls);
        MailMessage m = message();
        fs::remove(pdf);
        const SendResult r = EnviarCorreo(account(sink), m);
        EXPECT_FALSE(r.sent);
        EXPECT_TRUE(sink.logins().empty());
        EXPECT_TRUE(sink.messages().empty());
    }
}

// ---- "Enviar" ----

class EnviarFacturaTest : public SmtpSendTest {
protected:
    std::unique_ptr<Database> db;
    TableRef mail{"dbMail", findTable("Mail")};
    ScriptedPrompter prompter;
    std::vector<std::pair<SmtpAccount, MailMessage>> sent;
    MailSender recorder = [this](const SmtpAccount& a, const MailMessage& m) {
        sent.emplace_back(a, m);
        return SendResult{true, {}};
    };

    void SetUp() override {
        SmtpSendTest::SetUp();
        db = std::make_unique<Database>(prog / "Travesa.db");
        db->exec(createTableSql(*mail.def, mail.name));
    }
    void addRow(const std::string& host, const std::string& puerto, const std::string& usuario) {
        insertRow(*db, *mail.def, mail.name, {{"host", host}, {"puerto", puerto}, {"usuario", usuario}});
    }
    CorreoFactura form() { return {"cliente@dominio.mx", "ventas@empresa.mx", "clave", xml.string()}; }
};

TEST_F(EnviarFacturaTest, Branches) {
    struct Case {
        const char* name;
        std::function<void(CorreoFactura&)> edit;
        std::vector<std::array<const char*, 3>> rows;
        const char* message;
        const char* caption;
        bool sends;
    };
    const std::string buzon = captionBuzon();
    const std::vector<Case> cases = {
        {"badSender", [](CorreoFactura& f) { f.origen = "ventas@empresa"; }, {{"h", "587", "u"}}, kCorreoNoValido, buzon.c_str(), false},
        {"shortPath", [](CorreoFactura& f) { f.cfdPath = "/tmp/A15.xml"; }, {{"h", "587", "u"}}, kIndiqueDocumento, buzon.c_str(), false},
        {"noPassword", [](CorreoFactura& f) { f.password.clear(); }, {{"h", "587", "u"}}, kCorreoNoValido, buzon.c_str(), false},
        {"badRecipient", [](CorreoFactura& f) { f.destino = "a@b.mx, c@d.mx"; }, {{"h", "587", "u"}}, kCorreoNoValido, buzon.c_str(), false},
        {"emptyTable", [](CorreoFactura&) {}, {}, kSinCorreo, kCaptionCorreo, false},
        {"emptyField", [](CorreoFactura&) {}, {{"h", "", "u"}}, kSinCorreo, kCaptionCorreo, false},
        {"badPuerto", [](CorreoFactura&) {}, {{"h", "70000", "u"}}, kSinCorreo, kCaptionCorreo, false},
        {"textPuerto", [](CorreoFactura&) {}, {{"h", "smtp", "u"}}, kSinCorreo, kCaptionCorreo, false},
        {"twoRows", [](CorreoFactura&) {}, {{"old", "25", "viejo"}, {"smtp.mx", "587", "nuevo"}}, kCorreoEnviado, NombreProducto, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        db->exec("DELETE FROM \"dbMail\"");
        for (const auto& r : c.rows) addRow(r[0], r[1], r[2]);
        prompter.shown.clear();
        sent.clear();
        CorreoFactura f = form();
        c.edit(f);
        EXPECT_EQ(enviarFactura(f, *db, mail, prompter, recorder), c.sends);
        ASSERT_EQ(prompter.shown.size(), 1u);
        EXPECT_EQ(prompter.shown[0].text, c.message);
        EXPECT_EQ(prompter.shown[0].caption, c.caption);
        EXPECT_EQ(sent.size(), c.sends ? 1u : 0u);
    }
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].first.host, "smtp.mx");
    EXPECT_EQ(sent[0].first.port, 587);
    EXPECT_EQ(sent[0].first.usuario, "nuevo");
    EXPECT_EQ(sent[0].first.password, "clave");
    EXPECT_EQ(sent[0].second.subject, "Dunelo - Envío de Factura");
    EXPECT_EQ(sent[0].second.attachments, (std::vector<fs::path>{pdf, xml}));
}

TEST_F(EnviarFacturaTest, AttachmentsFollowTheBoxesAndOneOutcomeOnFailure) {
    addRow("127.0.0.1", "587", "u");
    CorreoFactura f = form();
    f.pdf = f.xml = false;
    EXPECT_TRUE(enviarFactura(f, *db, mail, prompter, recorder));
    EXPECT_TRUE(sent.back().second.attachments.empty());
    EXPECT_EQ(pdfDeCfd("/datos/A15-uuid.xml"), fs::path("/datos/A15-uuid.pdf"));

    prompter.shown.clear();
    MailSender failing = [](const SmtpAccount&, const MailMessage&) { return SendResult{false, "sin red"}; };
    EXPECT_FALSE(enviarFactura(form(), *db, mail, prompter, failing));
    ASSERT_EQ(prompter.messages().size(), 1u);
    EXPECT_EQ(prompter.messages()[0].rfind(kCorreoNoEnviado, 0), 0u);
}

TEST_F(EnviarFacturaTest, TheLibrarysOwnReasonGoesToTheLogNotIntoTheBox) {
    // Nothing listens on port 1: curl's English "Couldn't connect".
    addRow("127.0.0.1", "1", "factura@empresa.mx");
    CorreoFactura f = form();
    f.password = "s3cret-pass";
    EXPECT_FALSE(enviarFactura(f, *db, mail, prompter, smtpSender()));
    EXPECT_EQ(prompter.messages(), std::vector<std::string>{kCorreoNoEnviado});
    const std::string log = readFile(programLogPath());
    EXPECT_NE(log.find("Correo no enviado a " + f.destino + ": "), std::string::npos) << log;
    EXPECT_NE(log.find("connect"), std::string::npos) << log;
    EXPECT_EQ(log.find("s3cret-pass"), std::string::npos);

    // A reason of our own stays in the box, in Spanish.
    prompter.shown.clear();
    MailSender refused = [](const SmtpAccount&, const MailMessage&) {
        return SendResult{false, "El servidor de correo rechazó el usuario o la contraseña.", "Login denied"};
    };
    EXPECT_FALSE(enviarFactura(form(), *db, mail, prompter, refused));
    EXPECT_EQ(prompter.messages(),
              std::vector<std::string>{std::string(kCorreoNoEnviado) +
                                       "\n\nEl servidor de correo rechazó el usuario o la contraseña."});
    EXPECT_NE(readFile(programLogPath()).find("Login denied"), std::string::npos);
}

TEST_F(EnviarFacturaTest, ThroughTheRealSenderWithTheConfiguredCaFile) {
    SmtpSink sink(SmtpSink::Mode::StartTls);
    addRow("127.0.0.1", std::to_string(sink.port()), "factura@empresa.mx");
    IniFile(prog / "Travesa.ini").writeString("Correo", "CAFile", sink.certificate().string());
    CorreoFactura f = form();
    f.password = "s3cret-pass";
    EXPECT_TRUE(enviarFactura(f, *db, mail, prompter, smtpSender()));
    EXPECT_EQ(prompter.messages(), std::vector<std::string>{kCorreoEnviado});
    ASSERT_EQ(sink.messages().size(), 1u);
}

}  // namespace
