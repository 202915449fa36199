// The sealing engine: cadena original, seal, sealed file, certificate and
// password checks, failures, and the kept stylesheet and key.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <thread>

#include "cfdi/CadenaOriginal.h"
#include "core/Encoding.h"
#include "core/FileIO.h"
#include "cfdi/Signer.h"
#include "support/FullCfdi.h"
#include "support/RunProgram.h"
#include "support/ScriptedPrompter.h"
#include "support/SealFiles.h"
#include "support/TempProgramFolder.h"

namespace fs = std::filesystem;
using namespace travesa;
using travesa::test::SealFiles;
using travesa::test::SealOptions;
using travesa::test::SealVariant;

namespace {

// Both texts are compared whole against what the prompter recorded, so any change to the signer's
// wording must be made here too.
const std::string kKeyError = "Error: en la llave verifique el password";
const std::string kCertError = "Error: en Certificado";

// A CFDI with only its required attributes, for the field rules.
std::string minimalCfdi(const std::string& comprobanteExtra = {}, const std::string& emisorInner = {},
                        const std::string& conceptoExtra = {}) {
    // Each extra is spliced in place: comprobanteExtra lands just before the closing ">" of
    // Comprobante, emisorInner after DomicilioFiscal inside Emisor, and conceptoExtra before the
    // "/>" of the Concepto. The sello and certificado attributes are the empty placeholders that
    // sign() fills.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
           "<cfdi:Comprobante xmlns:cfdi=\"http://www.sat.gob.mx/cfd/3\" version=\"3.2\""
           " fecha=\"2026-12-16T10:30:00\" tipoDeComprobante=\"ingreso\" formaDePago=\"UNA\""
           " subTotal=\"100.00\" total=\"116.00\" metodoDePago=\"01\" LugarExpedicion=\"MTY\""
           " sello=\"\" noCertificado=\"30001000000300023708\" certificado=\"\"" +
           comprobanteExtra +
           "><cfdi:Emisor rfc=\"AAA010101AAA\"><cfdi:DomicilioFiscal calle=\"C\" municipio=\"M\""
           " estado=\"E\" pais=\"P\" codigoPostal=\"1\"/>" +
           emisorInner +
           "</cfdi:Emisor><cfdi:Receptor rfc=\"XAXX010101000\"/>"
           "<cfdi:Conceptos><cfdi:Concepto cantidad=\"1\" unidad=\"PZA\" descripcion=\"D\""
           " valorUnitario=\"100.00\" importe=\"100.00\"" +
           conceptoExtra +
           "/></cfdi:Conceptos><cfdi:Impuestos/></cfdi:Comprobante>";
}

// The cadena of minimalCfdi() with no extras: every field between single bars, opened and closed
// by "||". noCertificado, sello and certificado appear nowhere in it.
const std::string kMinimalCadena =
    "||3.2|2026-12-16T10:30:00|ingreso|UNA|100.00|116.00|01|MTY"
    "|AAA010101AAA|C|M|E|P|1|XAXX010101000|1|PZA|D|100.00|100.00||";

// Every test gets its own temporary program folder and a prompter that records each message it is
// asked to show, with its caption.
class SignerTest : public ::testing::Test {
protected:
    // Paths are built as prog / "...", and the stylesheet ostring.xsl is expected at the root of
    // this folder.
    test::TempProgramFolder prog;
    test::ScriptedPrompter prompter;

    // Outputs go under xmlexped, which SetUp creates; a test that wants a missing folder builds
    // its own path instead.
    fs::path out(const std::string& name = "sellado.xml") const { return prog / ("xmlexped/" + name); }

    // Writes a certificate and key pair into certikey as the options ask, and returns their paths
    // and password.
    SealFiles files(SealOptions o = {}) {
        return test::makeSealFiles(prog / "certikey", o);
    }

    // Sets all five inputs sign() uses; tests that only read the certificate or check the password
    // set just that one file.
    void configure(TSigner& s, const SealFiles& f, const std::string& xml, const fs::path& output) {
        s.setArchivoCer(f.cer.string());
        s.setArchivoKey(f.key.string());
        s.setPassword(f.password);
        s.setArchivoSalida(output.string());
        s.setXml(xml);
    }

    // The kept stylesheet is cleared so that none compiled by an earlier test in the same process
    // is reused here.
    void SetUp() override {
        fs::create_directories(prog / "xmlexped");
        clearStylesheetCache();
    }
};

// "-A" gives one unbroken line, the form the certificado attribute carries. EXPECT is used instead
// of ASSERT because gtest's ASSERT macros only work in functions returning void.
std::string opensslBase64(const fs::path& file) {
    auto run = test::runProgram({"openssl", "base64", "-A", "-in", file.string()});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    return run.out;
}

// ---- the road of one seal -----------------------------------------------

TEST_F(SignerTest, SealsTheFullInvoiceAndOpensslVerifiesTheSello) {
    auto f = files();
    TSigner s(&prompter);
    configure(s, f, test::fullCfdiXml(), out());

    // A successful seal must show no message at all.
    ASSERT_TRUE(s.sign());
    EXPECT_TRUE(prompter.shown.empty());
    EXPECT_EQ(s.getCadenaOriginal(), test::fullCfdiCadena());
    // A 2048-bit signature is 256 bytes; Base64 turns each 3 bytes into 4 characters, so 86 groups
    // give 344 characters.
    EXPECT_EQ(s.getSello().size(), 344u);  // RSA-2048 in Base64
    EXPECT_TRUE(test::opensslVerifiesSello(f.cer, s.getCadenaOriginal(), s.getSello()));

    // The written file is the document with both placeholders filled, no BOM.
    std::string expected = ReplaceFirst(test::fullCfdiXml(), "sello=\"\"", "sello=\"" + s.getSello() + "\"");
    // Only the first occurrence of each placeholder is replaced, and the result must equal the
    // written file byte for byte, so sign() may not reformat the document or add a BOM.
    expected = ReplaceFirst(expected, "certificado=\"\"", "certificado=\"" + opensslBase64(f.cer) + "\"");
    std::string written = readFile(out());
    EXPECT_EQ(written, expected);
    // Sealing leaves the cadena alone: the sealed file's cadena is the signed one.
    EXPECT_EQ(cadenaOriginal(written), s.getCadenaOriginal());
}

// The stylesheet's text output starts with one bar and lacks the closing bars; cadenaOriginal adds
// them. For example, "|3.2|...|100.00" becomes "||3.2|...|100.00||".
TEST_F(SignerTest, CadenaEqualsHandWrittenTextAndPlainXsltproc) {
    writeFileAtomic(prog / "full.xml", test::fullCfdiXml());
    auto run = test::runProgram({"xsltproc", "--nonet", (prog / "ostring.xsl").string(),
                                 (prog / "full.xml").string()});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ("|" + run.out + "||", test::fullCfdiCadena());
    EXPECT_EQ(cadenaOriginal(test::fullCfdiXml()), test::fullCfdiCadena());
}

// Each case pairs a document with its expected cadena. head and tail are the minimal cadena's
// parts before and after the point where ExpedidoEn fields would go.
TEST_F(SignerTest, FieldRules) {
    struct Case {
        const char* what;
        std::string xml;
        std::string cadena;
    };
    const std::string head = "||3.2|2026-12-16T10:30:00|ingreso|UNA|100.00|116.00|01|MTY|AAA010101AAA|C|M|E|P|1";
    const std::string tail = "|XAXX010101000|1|PZA|D|100.00|100.00||";
    // Case by case: Moneda="" and descuento="   " both yield "100.00||116.00"; a missing
    // metodoDePago yields "116.00||MTY"; serie, folio and motivoDescuento leave no trace;
    // ExpedidoEn with only pais adds just "|MX"; and " 1\t 2 " is trimmed and its inner run of
    // blanks reduced to "1 2".
    const Case cases[] = {
        {"only required fields", minimalCfdi(), kMinimalCadena},
        {"empty optional gives a bare bar", minimalCfdi(" Moneda=\"\""),
         "||3.2|2026-12-16T10:30:00|ingreso|UNA|100.00||116.00|01|MTY|AAA010101AAA|C|M|E|P|1" + tail},
        {"blank optional collapses to a bare bar", minimalCfdi(" descuento=\"   \""),
         "||3.2|2026-12-16T10:30:00|ingreso|UNA|100.00||116.00|01|MTY|AAA010101AAA|C|M|E|P|1" + tail},
        {"missing required still gives its bar",
         ReplaceFirst(minimalCfdi(), " metodoDePago=\"01\"", ""),
         "||3.2|2026-12-16T10:30:00|ingreso|UNA|100.00|116.00||MTY|AAA010101AAA|C|M|E|P|1" + tail},
        {"serie, folio and the seal fields are not part of it",
         minimalCfdi(" serie=\"A\" folio=\"9\" motivoDescuento=\"x\""), kMinimalCadena},
        {"issuing address with only its country", minimalCfdi({}, "<cfdi:ExpedidoEn pais=\"MX\"/>"),
         head + "|MX" + tail},
        {"customs number with its blanks collapsed",
         ReplaceFirst(minimalCfdi(), "importe=\"100.00\"/>",
                      "importe=\"100.00\"><cfdi:InformacionAduanera numero=\" 1\t 2 \" fecha=\"F\"/>"
                      "</cfdi:Concepto>"),
         head + "|XAXX010101000|1|PZA|D|100.00|100.00|1 2|F||"},
    };
    // The case's description is streamed so a failure names the rule that broke.
    for (const auto& c : cases) EXPECT_EQ(cadenaOriginal(c.xml), c.cadena) << c.what;
}

// € exists in Windows-1252 while Ł and ź do not, so each of the last two becomes "?". ó exists
// there and stays as its UTF-8 bytes.
TEST_F(SignerTest, TextOutsideWindows1252BecomesQuestionMarkInCadenaAndFile) {
    auto f = files();
    TSigner s(&prompter);
    std::string xml = minimalCfdi(" condicionesDePago=\"Pago € a Łódź\"");
    configure(s, f, xml, out());
    ASSERT_TRUE(s.sign());
    // The literal is split after \xB3 because a hex escape would otherwise also consume the
    // following "d".
    EXPECT_NE(s.getCadenaOriginal().find("|Pago € a ?\xC3\xB3" "d?|"), std::string::npos)
        << s.getCadenaOriginal();
    std::string written = readFile(out());
    // The file carries the same replacement, which is why recomputing the cadena from the written
    // file gives the signed one.
    EXPECT_NE(written.find("condicionesDePago=\"Pago € a ?\xC3\xB3" "d?\""), std::string::npos);
    EXPECT_EQ(cadenaOriginal(written), s.getCadenaOriginal());
    EXPECT_TRUE(test::opensslVerifiesSello(f.cer, s.getCadenaOriginal(), s.getSello()));
}

// The free function and the class must agree on seal, cadena and file bytes, so signing the same
// cadena with the same key must give the same sello.
TEST_F(SignerTest, SealCfdiGivesTheSameSealAsTSigner) {
    auto f = files();
    auto result = SealCfdi(test::fullCfdiXml(), out("a.xml").string(), f.key.string(), f.cer.string(),
                           f.password, prompter);
    ASSERT_TRUE(result);
    TSigner s(&prompter);
    configure(s, f, test::fullCfdiXml(), out("b.xml"));
    ASSERT_TRUE(s.sign());
    EXPECT_EQ(result->sello, s.getSello());
    EXPECT_EQ(result->cadena, s.getCadenaOriginal());
    EXPECT_EQ(readFile(out("a.xml")), readFile(out("b.xml")));
}

TEST_F(SignerTest, ResultsAreEmptyBeforeAnySeal) {
    TSigner s(&prompter);
    EXPECT_EQ(s.getSello(), "");
    EXPECT_EQ(s.getCadenaOriginal(), "");
}

// ---- certificate and password checks -------------------------------------

TEST_F(SignerTest, CertificateNumber) {
    // The expected numbers fit this rule: keep the second character of each two-character pair of
    // the serial, and drop an unpaired last one. "3330303031" gives 3,0,0,0,1 → "30001". "123"
    // (the serial 0123 written without its zero) gives "2". "A" gives "".
    struct Case {
        SealOptions options;
        std::string number;
    };
    SealOptions twenty;
    SealOptions odd;
    odd.serialHex = "3330303031A";  // an unpaired last character is dropped
    SealOptions leadingZero;
    leadingZero.serialHex = "0123";  // written without its leading zero: "123"
    // Default options produce the twenty-digit number used throughout these tests.
    const Case cases[] = {{twenty, "30001000000300023708"}, {odd, "30001"}, {leadingZero, "2"}};
    for (const auto& c : cases) {
        auto f = files(c.options);
        TSigner s(&prompter);
        s.setArchivoCer(f.cer.string());
        EXPECT_EQ(s.getNoCertificado(), c.number);
        EXPECT_EQ(GetCertificateNumber(f.cer.string(), prompter), c.number);
    }
    // Certificates that load produce no message.
    EXPECT_TRUE(prompter.shown.empty());
    EXPECT_EQ(certificateNumberFromSerial("3330303031"), "30001");
    EXPECT_EQ(certificateNumberFromSerial("A"), "");
}

// Sets TZ for the scope and calls tzset so local-time conversions follow it. The old value is
// copied because setenv may invalidate the pointer getenv returned; the destructor restores that
// value or unsets TZ.
class TimeZone {
public:
    explicit TimeZone(const char* tz) {
        if (const char* old = std::getenv("TZ")) old_ = old, had_ = true;
        setenv("TZ", tz, 1);
        tzset();
    }
    ~TimeZone() {
        if (had_) setenv("TZ", old_.c_str(), 1);
        else unsetenv("TZ");
        tzset();
    }

private:
    std::string old_;
    bool had_ = false;
};

// CST6 is six hours behind UTC with no summer time, so 10:20:30 UTC reads 4:20:30. 06:00 UTC on
// 16/6 is local midnight, so only the date is shown. Day, month and hour have no leading zero;
// minutes and seconds have two digits.
TEST_F(SignerTest, ValidityEndInLocalTimeWithoutMidnight) {
    struct Case {
        const char* tz;
        DateTime notAfterUtc;
        std::string text;
    };
    const Case cases[] = {
        {"UTC0", {2031, 6, 15, 10, 20, 30}, "15/6/2031 10:20:30"},
        {"CST6", {2031, 6, 15, 10, 20, 30}, "15/6/2031 4:20:30"},
        {"CST6", {2031, 6, 16, 6, 0, 0}, "16/6/2031"},       // local midnight: no time
        {"UTC0", {2029, 12, 1, 0, 0, 5}, "1/12/2029 0:00:05"},
    };
    for (const auto& c : cases) {
        SealOptions o;
        o.notAfter = fromUtc(c.notAfterUtc);
        auto f = files(o);
        // The zone is set after the files are made and lasts only for this iteration, so only
        // reading the certificate's end sees it.
        TimeZone zone(c.tz);
        TSigner s(&prompter);
        s.setArchivoCer(f.cer.string());
        EXPECT_EQ(s.getCaducidad(), c.text) << c.tz;
        EXPECT_EQ(GetCertificateExpiry(f.cer.string(), prompter), c.text);
    }
    // An expired certificate still loads; the settings compare its end with the clock.
    SealOptions expired;
    expired.variant = SealVariant::Expired;
    auto f = files(expired);
    TimeZone zone("UTC0");
    // Shown as a bare date, so in UTC this certificate's end falls exactly at midnight.
    EXPECT_EQ(GetCertificateExpiry(f.cer.string(), prompter), "1/1/2021");
    EXPECT_EQ(GetCertificateNumber(f.cer.string(), prompter), "30001000000300023708");
    EXPECT_TRUE(prompter.shown.empty());
}

// A certificate that does not parse, a missing file, a key file in place of a certificate, and an
// empty path all count as a certificate that does not load.
TEST_F(SignerTest, CertificateThatDoesNotLoadGivesMessageAndEmptyResults) {
    SealOptions garbage;
    garbage.variant = SealVariant::GarbageCertificate;
    const std::string paths[] = {files(garbage).cer.string(), (prog / "certikey/no-existe.cer").string(),
                                 (prog / "certikey/csd.key").string(), ""};
    for (const auto& path : paths) {
        prompter.shown.clear();
        TSigner s(&prompter);
        s.setArchivoCer(path);
        EXPECT_EQ(s.getNoCertificado(), "") << path;
        EXPECT_EQ(s.getCaducidad(), "") << path;
        // Across setting the path and the two getters, exactly two copies of the certificate
        // message are shown.
        ASSERT_EQ(prompter.messages(), (std::vector<std::string>{kCertError, kCertError})) << path;
        EXPECT_EQ(prompter.shown[0].caption, "Travesa");
    }
}

// checkPassword answers with the text "TRUE" or "FALSE", while CheckKeyPassword answers with a
// bool. In the table, an empty password means the files' own and "-" means an empty password.
TEST_F(SignerTest, CheckPassword) {
    struct Case {
        const char* what;
        SealOptions options;
        std::string password;  // empty: the files' own
        std::string answer;
    };
    SealOptions good;
    SealOptions wrong;
    wrong.variant = SealVariant::WrongPassword;
    SealOptions garbage;
    garbage.variant = SealVariant::GarbageKey;
    SealOptions utf8;
    utf8.password = "contraseña";
    SealOptions win1252;
    // The literal is split so that \xF1 does not swallow the "a", which is itself a hex digit.
    win1252.password = "contrase\xF1" "a";  // set on a Windows machine
    const Case cases[] = {
        {"right password", good, "", "TRUE"},
        {"wrong password", wrong, "", "FALSE"},
        {"empty password", good, "-", "FALSE"},
        {"garbage key", garbage, "", "FALSE"},
        {"non-ASCII password", utf8, "", "TRUE"},
        {"windows-1252 password typed as UTF-8", win1252, "contraseña", "TRUE"},
    };
    for (const auto& c : cases) {
        auto f = files(c.options);
        std::string password = c.password.empty() ? f.password : c.password == "-" ? "" : c.password;
        TSigner s(&prompter);
        s.setArchivoKey(f.key.string());
        s.setPassword(password);
        EXPECT_EQ(s.checkPassword(), c.answer) << c.what;
        EXPECT_EQ(CheckKeyPassword(f.key.string(), password), c.answer == "TRUE") << c.what;
    }
    // A missing key file answers FALSE, and, like every case above, shows no message.
    TSigner missing(&prompter);
    missing.setArchivoKey((prog / "certikey/no-existe.key").string());
    missing.setPassword("x");
    EXPECT_EQ(missing.checkPassword(), "FALSE");
    EXPECT_TRUE(prompter.shown.empty());
}

// ---- failures ------------------------------------------------------------

TEST_F(SignerTest, SealFilesThatDoNotOpenAreShownOnceAndWriteNothing) {
    // Each failure must show exactly one message and leave no file and no results. SealCfdi then
    // adds exactly one more message, for two in all.
    struct Case {
        const char* what;
        SealVariant variant;
        std::string message;
    };
    const Case cases[] = {
        {"wrong password", SealVariant::WrongPassword, kKeyError},
        {"garbage key", SealVariant::GarbageKey, kKeyError},
        {"garbage certificate", SealVariant::GarbageCertificate, kCertError},
        {"missing certificate", SealVariant::Good, kCertError},
    };
    for (const auto& c : cases) {
        prompter.shown.clear();
        SealOptions o;
        o.variant = c.variant;
        auto f = files(o);
        // The "missing certificate" case starts from good files and deletes only the certificate.
        if (std::string(c.what) == "missing certificate") fs::remove(f.cer);
        TSigner s(&prompter);
        configure(s, f, test::fullCfdiXml(), out());
        EXPECT_FALSE(s.sign()) << c.what;
        ASSERT_EQ(prompter.messages(), std::vector<std::string>{c.message}) << c.what;
        EXPECT_EQ(prompter.shown[0].caption, "Travesa");
        EXPECT_EQ(s.getSello(), "");
        EXPECT_EQ(s.getCadenaOriginal(), "");
        EXPECT_FALSE(fs::exists(out())) << c.what;
        auto free = SealCfdi(test::fullCfdiXml(), out().string(), f.key.string(), f.cer.string(),
                             f.password, prompter);
        EXPECT_FALSE(free);
        EXPECT_EQ(prompter.messages().size(), 2u);
        EXPECT_FALSE(fs::exists(out()));
    }
}

// Unlike the key and certificate failures, these inputs throw SignerError to the caller and show
// nothing.
TEST_F(SignerTest, BadInputReachesTheCallerAndWritesNothing) {
    auto f = files();
    struct Case {
        const char* what;
        std::string xml;
        std::string key, cer, output;
        bool removeStylesheet = false;
    };
    const std::string xml = test::fullCfdiXml();
    const Case cases[] = {
        {"not well-formed", "<cfdi:Comprobante sello=\"\"><sin cierre>", f.key, f.cer, out().string()},
        {"truncated document", xml.substr(0, xml.size() / 2), f.key, f.cer, out().string()},
        {"not UTF-8", ReplaceFirst(xml, "Ñandú", "\xD1" "and\xFA"), f.key, f.cer, out().string()},
        {"empty document", "", f.key, f.cer, out().string()},
        {"missing stylesheet", xml, f.key, f.cer, out().string(), true},
        {"missing key file", xml, (prog / "certikey/no.key").string(), f.cer, out().string()},
        {"output folder missing", xml, f.key, f.cer, (prog / "no-existe/sellado.xml").string()},
    };
    for (const auto& c : cases) {
        // The stylesheet is moved aside only for its case and put back after the checks, so the
        // later cases find it.
        if (c.removeStylesheet) fs::rename(prog / "ostring.xsl", prog / "ostring.xsl.bak");
        TSigner s(&prompter);
        s.setArchivoCer(c.cer);
        s.setArchivoKey(c.key);
        s.setPassword(f.password);
        s.setArchivoSalida(c.output);
        s.setXml(c.xml);
        EXPECT_THROW(s.sign(), SignerError) << c.what;
        EXPECT_EQ(s.getSello(), "") << c.what;
        EXPECT_FALSE(fs::exists(c.output)) << c.what;
        EXPECT_TRUE(prompter.shown.empty()) << c.what;
        if (c.removeStylesheet) fs::rename(prog / "ostring.xsl.bak", prog / "ostring.xsl");
    }
    // The error text must say the document is not well-formed ("bien formado").
    try {
        cadenaOriginal("<a><b></a>");
        FAIL();
    } catch (const SignerError& e) {
        EXPECT_NE(std::string(e.what()).find("bien formado"), std::string::npos) << e.what();
    }
}

// A missing sello attribute does not stop the seal; only certificado is filled, and the sello
// stays verifiable from the getters.
TEST_F(SignerTest, DocumentWithoutSelloPlaceholderIsWrittenWithTheCertificadoOnly) {
    auto f = files();
    TSigner s(&prompter);
    std::string xml = ReplaceFirst(minimalCfdi(), " sello=\"\"", "");
    configure(s, f, xml, out());
    ASSERT_TRUE(s.sign());
    std::string expected =
        ReplaceFirst(xml, "certificado=\"\"", "certificado=\"" + opensslBase64(f.cer) + "\"");
    EXPECT_EQ(readFile(out()), expected);
    EXPECT_TRUE(test::opensslVerifiesSello(f.cer, s.getCadenaOriginal(), s.getSello()));
}

// Neither a false return (wrong password) nor a thrown error (broken XML) may overwrite the
// results of the last good seal or write the new output.
TEST_F(SignerTest, FailedSecondSealKeepsTheFirstResults) {
    auto f = files();
    TSigner s(&prompter);
    configure(s, f, test::fullCfdiXml(), out("primero.xml"));
    ASSERT_TRUE(s.sign());
    const std::string sello = s.getSello(), cadena = s.getCadenaOriginal();

    s.setXml(minimalCfdi());
    s.setArchivoSalida(out("segundo.xml").string());
    s.setPassword("otra");
    EXPECT_FALSE(s.sign());
    // Only the wrong password shows a message; the throw adds none.
    EXPECT_EQ(prompter.messages(), std::vector<std::string>{kKeyError});
    s.setXml("<roto");
    s.setPassword(f.password);
    EXPECT_THROW(s.sign(), SignerError);
    EXPECT_EQ(s.getSello(), sello);
    EXPECT_EQ(s.getCadenaOriginal(), cadena);
    EXPECT_FALSE(fs::exists(out("segundo.xml")));
    EXPECT_TRUE(fs::exists(out("primero.xml")));
}

TEST_F(SignerTest, ShortSignatureIsNoSeal) {
    SealOptions small;
    // A 512-bit signature is 64 bytes; 22 Base64 groups of 4 make 88 characters.
    small.bits = 512;  // 88 Base64 characters
    auto f = files(small);
    TSigner s(&prompter);
    configure(s, f, minimalCfdi(), out());
    // A seal of this length is refused without any message and without writing the output.
    EXPECT_FALSE(s.sign());
    EXPECT_TRUE(prompter.shown.empty());
    EXPECT_EQ(s.getSello(), "");
    EXPECT_FALSE(fs::exists(out()));
}

TEST_F(SignerTest, MessagesGoToTheDefaultPrompterWhenNoneIsGiven) {
    SealOptions o;
    o.variant = SealVariant::WrongPassword;
    auto f = files(o);
    // A TSigner built without a prompter sends its messages to the default one. The default is
    // reset right after the seal, since this fixture's prompter dies with the test.
    setDefaultPrompter(&prompter);
    TSigner s;
    configure(s, f, minimalCfdi(), out());
    EXPECT_FALSE(s.sign());
    setDefaultPrompter(nullptr);
    EXPECT_EQ(prompter.messages(), std::vector<std::string>{kKeyError});
}

// ---- kept stylesheet and key -----------------------------------------------

TEST_F(SignerTest, WarmSignerGivesTheSameResultsAsFreshOnes) {
    // One signer seals three documents in turn, keeping its stylesheet and key between calls. Each
    // result is compared with a SealCfdi run made after clearing the stylesheet cache.
    auto f = files();
    TSigner warm(&prompter);
    configure(warm, f, test::fullCfdiXml(), out("1.xml"));
    ASSERT_TRUE(warm.sign());
    for (int i = 2; i <= 3; ++i) {
        std::string name = std::to_string(i) + ".xml";
        std::string xml = i == 2 ? minimalCfdi() : test::fullCfdiXml();
        warm.setXml(xml);
        warm.setArchivoSalida(out(name).string());
        ASSERT_TRUE(warm.sign());
        clearStylesheetCache();
        auto fresh = SealCfdi(xml, out("fresh-" + name).string(), f.key.string(), f.cer.string(),
                              f.password, prompter);
        ASSERT_TRUE(fresh);
        EXPECT_EQ(warm.getSello(), fresh->sello);
        EXPECT_EQ(warm.getCadenaOriginal(), fresh->cadena);
        EXPECT_EQ(readFile(out(name)), readFile(out("fresh-" + name)));
    }
}

// The signer keeps its loaded key and certificate, but must load them again when their files or
// the password change.
TEST_F(SignerTest, KeptKeyAndCertificateFollowTheirFilesAndPassword) {
    auto f = files();
    TSigner s(&prompter);
    configure(s, f, minimalCfdi(), out());
    ASSERT_TRUE(s.sign());

    // The key file is replaced by one of another key pair: the new key signs.
    SealOptions other;
    other.variant = SealVariant::OtherKey;
    other.stem = "otra";
    auto g = test::makeSealFiles(prog / "certikey", other);
    fs::rename(g.key, f.key);
    ASSERT_TRUE(s.sign());
    // The replaced key still signs, but its seal does not verify against the old certificate, so
    // sign() does not match the key to the certificate.
    EXPECT_FALSE(test::opensslVerifiesSello(f.cer, s.getCadenaOriginal(), s.getSello()));

    // A garbage key file now: the message, not the kept key.
    SealOptions garbage;
    garbage.variant = SealVariant::GarbageKey;
    garbage.stem = "basura";
    fs::rename(test::makeSealFiles(prog / "certikey", garbage).key, f.key);
    EXPECT_FALSE(s.sign());
    EXPECT_EQ(prompter.messages(), std::vector<std::string>{kKeyError});

    // Back to the right key, then a wrong password on the same file.
    test::makeSealFiles(prog / "certikey");
    ASSERT_TRUE(s.sign());
    EXPECT_TRUE(test::opensslVerifiesSello(f.cer, s.getCadenaOriginal(), s.getSello()));
    s.setPassword("equivocada");
    EXPECT_FALSE(s.sign());
    // The garbage key's message and the wrong password's message, one each.
    EXPECT_EQ(prompter.messages().size(), 2u);

    // The certificate file is replaced by another one: the new one is written.
    s.setPassword(f.password);
    SealOptions newer;
    newer.number = "30001000000300099999";
    newer.stem = "nuevo";
    auto n = test::makeSealFiles(prog / "certikey", newer);
    fs::rename(n.cer, f.cer);
    ASSERT_TRUE(s.sign());
    // The written certificado must be the new file's Base64, and the number must be read from the
    // new file too.
    EXPECT_NE(readFile(out()).find(opensslBase64(f.cer)), std::string::npos);
    EXPECT_EQ(s.getNoCertificado(), "30001000000300099999");
}

// The first call keeps the stylesheet; after the file is rewritten, the next call must use the new
// one. Its "|otra" gains the outer bars and gives "||otra||".
TEST_F(SignerTest, KeptStylesheetFollowsItsFile) {
    const std::string before = cadenaOriginal(minimalCfdi());
    EXPECT_EQ(before, kMinimalCadena);
    writeFileAtomic(prog / "ostring.xsl",
                    "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
                    "<xsl:output method=\"text\"/><xsl:template match=\"/\">|otra</xsl:template>"
                    "</xsl:stylesheet>");
    EXPECT_EQ(cadenaOriginal(minimalCfdi()), "||otra||");
}

// Four threads each build the cadena 20 times with the shared kept stylesheet. Each writes only
// its own slot, and the slots are read after every join.
TEST_F(SignerTest, CadenaFromSeveralThreadsAtOnce) {
    const std::string xml = test::fullCfdiXml();
    std::vector<std::string> results(4);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < results.size(); ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 20; ++i) results[t] = cadenaOriginal(xml);
        });
    for (auto& t : threads) t.join();
    for (const auto& r : results) EXPECT_EQ(r, test::fullCfdiCadena());
}

// ---- what the transform may not do -----------------------------------------

TEST_F(SignerTest, TransformReadsNoFilesAndWritesNone) {
    writeFileAtomic(prog / "secreto.xml", "<s>SECRETO</s>");
    struct Case {
        const char* what;
        std::string body;
    };
    const Case cases[] = {
        {"document()", "<xsl:value-of select=\"document('" + (prog / "secreto.xml").string() + "')\"/>"},
        {"xsl:document", "<xsl:document href=\"" + (prog / "escrito.txt").string() +
                             "\" method=\"text\">escrito</xsl:document>"},
        {"include over the network", ""},
    };
    for (const auto& c : cases) {
        std::string sheet =
            "<xsl:stylesheet version=\"1.1\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">";
        if (std::string(c.what) == "include over the network")
            sheet += "<xsl:include href=\"http://127.0.0.1:9/otra.xsl\"/>";
        sheet += "<xsl:output method=\"text\"/><xsl:template match=\"/\">|" + c.body +
                 "</xsl:template></xsl:stylesheet>";
        writeFileAtomic(prog / "hostil.xsl", sheet);
        try {
            // The second argument names the stylesheet to use in place of ostring.xsl.
            std::string cadena = cadenaOriginal(minimalCfdi(), prog / "hostil.xsl");
            EXPECT_EQ(cadena.find("SECRETO"), std::string::npos) << c.what;
        } catch (const SignerError&) {
        }
        EXPECT_FALSE(fs::exists(prog / "escrito.txt")) << c.what;
    }
}

TEST_F(SignerTest, DocumentWithDtdIsRefused) {
    // Were the outside DTD read, its default attribute would enter the cadena;
    // a CFDI never carries one, so the document is refused outright.
    writeFileAtomic(prog / "defaults.dtd",
                    "<!ATTLIST cfdi:Comprobante condicionesDePago CDATA \"DESDE LA DTD\">");
    // An external DTD and an internal subset with only an entity are both refused, and no output
    // is written.
    const std::string doctypes[] = {
        "<!DOCTYPE cfdi:Comprobante SYSTEM \"file://" + (prog / "defaults.dtd").string() + "\">",
        "<!DOCTYPE cfdi:Comprobante [<!ENTITY e \"x\">]>",
    };
    auto f = files();
    for (const auto& doctype : doctypes) {
        std::string xml = ReplaceFirst(minimalCfdi(), "<cfdi:Comprobante", doctype + "<cfdi:Comprobante");
        TSigner s(&prompter);
        configure(s, f, xml, out());
        EXPECT_THROW(s.sign(), SignerError) << doctype;
        EXPECT_FALSE(fs::exists(out()));
    }
}

}  // namespace

namespace {

// The pieces the stamping stand-in and the office settings use directly.
TEST_F(SignerTest, CertificateVerifiesSealsAndKnowsItsKey) {
    auto f = files();
    TSigner s(&prompter);
    configure(s, f, test::fullCfdiXml(), out());
    ASSERT_TRUE(s.sign());
    // der() equals the file's bytes, so the .cer file holds the certificate in DER form.
    auto cert = SealCertificate::load(f.cer);
    ASSERT_TRUE(cert);
    EXPECT_EQ(cert->number(), "30001000000300023708");
    EXPECT_EQ(cert->der(), readFile(f.cer));

    const std::string cadena = s.getCadenaOriginal(), sello = s.getSello();
    std::string flipped = sello;
    // Swapping between A and B guarantees that the sello differs at this position whatever it
    // held.
    flipped[10] = flipped[10] == 'A' ? 'B' : 'A';
    struct Case {
        const char* what;
        std::string cadena, sello;
        bool verifies;
    };
    // "|1632.50|" occurs in the full invoice's cadena, so its first occurrence becomes a different
    // amount. The line-break case shows verifySha1 wants unbroken Base64.
    const Case cases[] = {
        {"the seal", cadena, sello, true},
        {"another cadena", ReplaceFirst(cadena, "|1632.50|", "|1632.51|"), sello, false},
        {"a changed sello", cadena, flipped, false},
        {"a sello with a line break", cadena, sello.substr(0, 76) + "\n" + sello.substr(76), false},
        {"no sello", cadena, "", false},
    };
    for (const auto& c : cases) EXPECT_EQ(cert->verifySha1(c.cadena, c.sello), c.verifies) << c.what;

    // The key opens with the files' password; matches() tells whether it pairs with the
    // certificate, true for its own and false for the other pair's key.
    auto key = SealKey::load(f.key, f.password);
    ASSERT_TRUE(key);
    EXPECT_EQ(key->bits(), 2048);
    EXPECT_TRUE(key->matches(*cert));
    SealOptions other;
    other.variant = SealVariant::OtherKey;
    other.stem = "otra";
    auto g = test::makeSealFiles(prog / "certikey", other);
    auto otherKey = SealKey::load(g.key, g.password);
    ASSERT_TRUE(otherKey);
    EXPECT_FALSE(otherKey->matches(*cert));
}

}  // namespace
