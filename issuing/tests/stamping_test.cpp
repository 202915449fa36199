// The stamping engine against a scripted service: reply handling, the test
// switch, the files written, and what is refused before any call.
#include <gtest/gtest.h>

#include <fstream>

#include "core/FileIO.h"
#include "issuing/Stamping.h"
#include "support/TempProgramFolder.h"

namespace fs = std::filesystem;
using namespace travesa;

namespace {

// One recorded service call. cfdi stays empty for obtieneTimbre, which takes no document.
struct Call {
    std::string op, user, password, rfc, serie, cfdi;
};

// Records every call in order and gives the same canned reply to all three operations. Tests set
// reply before acting and clear calls between cases.
class ScriptedService : public StampingService {
public:
    std::vector<Call> calls;
    std::string reply;

    std::string obtieneTimbre(const std::string& u, const std::string& p, const std::string& r,
                              const std::string& s) override {
        calls.push_back({"obtieneTimbre", u, p, r, s, {}});
        return reply;
    }
    std::string consumeTimbres(const std::string& u, const std::string& p, const std::string& r,
                               const std::string& s, const std::string& c) override {
        calls.push_back({"consumeTimbres", u, p, r, s, c});
        return reply;
    }
    std::string pruebaCFDIs(const std::string& u, const std::string& p, const std::string& r,
                            const std::string& s, const std::string& c) override {
        calls.push_back({"pruebaCFDIs", u, p, r, s, c});
        return reply;
    }
};

// A sello of 172 characters gets past the road's checks, while the empty and 100-character sellos
// in FailuresWriteNothing are refused before any call.
const std::string kSello(172, 'S');
const std::string kUuid = "6F2A3C4D-1B2E-4F3A-9B8C-7D6E5F4A3B2C";

// A minimal sealed document. The non-ASCII name shows whether the text reaches the service as
// unchanged UTF-8. The empty Complemento is where a stamp is placed.
std::string sealedDoc(const std::string& sello = kSello) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<cfdi:Comprobante xmlns:cfdi=\"http://www.sat.gob.mx/cfd/3\" version=\"3.2\" sello=\"" +
           sello + "\"><cfdi:Emisor rfc=\"AAA010101AAA\" nombre=\"Señor Ñandú\"/>"
           "<cfdi:Complemento></cfdi:Complemento></cfdi:Comprobante>";
}

// Two orders of the same stamp attributes. "reversed" shows that the cadena is built by attribute
// name, not by position.
std::string stampTag(const std::string& order = "normal") {
    const std::string ns = "xmlns:tfd=\"http://www.sat.gob.mx/TimbreFiscalDigital\"";
    if (order == "reversed")
        return "<tfd:TimbreFiscalDigital " + ns +
               " selloSAT=\"SAT==\" noCertificadoSAT=\"20001000000300022323\" selloCFD=\"" + kSello +
               "\" FechaTimbrado=\"2026-12-17T10:00:00\" UUID=\"" + kUuid + "\" version=\"1.0\"/>";
    return "<tfd:TimbreFiscalDigital " + ns + " version=\"1.0\" UUID=\"" + kUuid +
           "\" FechaTimbrado=\"2026-12-17T10:00:00\" selloCFD=\"" + kSello +
           "\" noCertificadoSAT=\"20001000000300022323\" selloSAT=\"SAT==\"/>";
}

// Cuts the sealed document at the Complemento close, inserts the stamp, and adds the closing
// given. Tests use this to feed a capitalised closing tag or none at all.
std::string stampedDoc(const std::string& order = "normal", const std::string& closing = "</cfdi:Comprobante>") {
    std::string d = sealedDoc();
    d = d.substr(0, d.find("</cfdi:Complemento>")) + stampTag(order) + "</cfdi:Complemento>" + closing;
    return d;
}

// The cadena expected from stampTag: version, UUID, FechaTimbrado, selloCFD and noCertificadoSAT,
// each separated by "|", with "||" at both ends.
const std::string kCadena = "||1.0|" + kUuid + "|2026-12-17T10:00:00|" + kSello + "|20001000000300022323||";

}  // namespace

// Worked trace for "101 - <x/>": the first three characters "101" mean success, characters four to
// six are skipped, and the payload is "<x/>". Anything shorter than three characters, or another
// status, fails, and error then holds the whole reply.
TEST(StampReply, StatusIsTheFirstThreeCharacters) {
    struct Case { std::string reply; bool ok; std::string payload; };
    const Case cases[] = {
        {"101 - <x/>", true, "<x/>"},
        {"1019XX<x/>", true, "<x/>"},  // characters four to six are dropped whatever they are
        {"101", true, ""},
        {"301 - malo", false, ""},
        {"", false, ""},
        {"10", false, ""},
    };
    for (const auto& c : cases) {
        StampReply r = parseStampReply(c.reply);
        EXPECT_EQ(r.ok, c.ok) << c.reply;
        EXPECT_EQ(r.payload, c.payload) << c.reply;
        if (!c.ok) EXPECT_EQ(r.error, c.reply);
    }
}

// Fragments are searched in table order, so a reply holding two fragments gets the message of the
// first one listed. A reply with no known fragment is shown as is. Matching is case-sensitive.
// Every failure here has the same caption.
TEST(StampReply, MessagesFollowTheFragmentsInOrder) {
    struct Case { std::string reply; std::string text; };
    const Case cases[] = {
        {"304 - la cuenta no es un usuario válido",
         "No fue posible timbrar, pongase en contacto con su distribuidor autorizado o actualice la aplicación."},
        {"401 - más de 75 horas desde su generación",
         "No fue posible timbrar, han pasado más de 72 horas desde la generación del CFDI"},
        {"302 - no está codificado en UTF-8", "No fue posible timbrar, el CFDI no está codificado en UTF-8"},
        // both fragments: the first in the table wins
        {"no está codificado en UTF-8 y no es un usuario válido",
         "No fue posible timbrar, pongase en contacto con su distribuidor autorizado o actualice la aplicación."},
        {"306 - El sello no es válido", "306 - El sello no es válido"},
        // the search is case-sensitive
        {"NO ES UN USUARIO VÁLIDO", "NO ES UN USUARIO VÁLIDO"},
    };
    for (const auto& c : cases) {
        StampMessage m = stampReplyMessage(parseStampReply(c.reply), StampRoad::SqlServer);
        EXPECT_EQ(m.text, c.text) << c.reply;
        EXPECT_EQ(m.caption, "Travesa Firmado");
    }
    // On success the caption depends on the road: the SqlServer road's has no space, the Sae
    // road's has one.
    EXPECT_EQ(stampReplyMessage(parseStampReply("101 - x"), StampRoad::SqlServer).caption, "TravesaTimbrado");
    EXPECT_EQ(stampReplyMessage(parseStampReply("101 - x"), StampRoad::Sae).caption, "Travesa Timbrado");
    EXPECT_EQ(stampReplyMessage(parseStampReply("101 - x"), StampRoad::Sae).text, "Timbrado exitoso.");
}

// A balance reply is "101 - left / total". A non-success status, a non-number, a missing slash, a
// missing total, or trailing non-digits each give an empty result.
TEST(StampReply, BalanceReadsBothNumbers) {
    auto b = parseStampBalance("101 - 97 / 100");
    ASSERT_TRUE(b);
    EXPECT_EQ(b->left, 97);
    EXPECT_EQ(b->total, 100);
    for (const char* bad : {"304 - no", "101 - x / 100", "101 - 97", "101 - 97 / ", "101 - 97 / 1a"})
        EXPECT_FALSE(parseStampBalance(bad)) << bad;
}

// Both attribute orders must give kCadena. A stamp with only a version gives "||1.0||||||", with
// every other field empty, and hasCompleteStamp refuses it.
TEST(StampCadena, AnyAttributeOrderGivesTheSameCadena) {
    EXPECT_EQ(buildCadenaTimbre(stampedDoc()), kCadena);
    EXPECT_EQ(buildCadenaTimbre(stampedDoc("reversed")), kCadena);
    // A missing attribute leaves its place empty.
    EXPECT_EQ(buildCadenaTimbre("<a><tfd:TimbreFiscalDigital version=\"1.0\"/></a>"), "||1.0||||||");
    EXPECT_TRUE(hasCompleteStamp(stampedDoc("reversed")));
    EXPECT_FALSE(hasCompleteStamp("<a><tfd:TimbreFiscalDigital version=\"1.0\"/></a>"));
}

// Accepted UUIDs are hex digit groups of 8-4-4-4-12 in either case. Missing dashes, path text, a
// non-hex letter or an extra digit are refused.
TEST(StampCadena, UuidForm) {
    EXPECT_TRUE(isValidUuid(kUuid));
    EXPECT_TRUE(isValidUuid("6f2a3c4d-1b2e-4f3a-9b8c-7d6e5f4a3b2c"));
    for (const char* bad : {"", "6F234FEB0B3EFDC2BD37E8D98CBA1B4E", "../../etc/passwd-aaaa-bbbb-cccc-dddd",
                            "6F2A3C4D-1B2E-4F3A-9B8C-7D6E5F4A3B2G", "6F2A3C4D-1B2E-4F3A-9B8C-7D6E5F4A3B2C0"})
        EXPECT_FALSE(isValidUuid(bad)) << bad;
}

// The demo RFC is a test company without any file. For other companies, test mode depends on
// ConfiTest.ini existing in the program folder, and creating or removing it changes the answer on
// the very next call.
TEST(StampSettings, TestSwitchRfcAndSeries) {
    test::TempProgramFolder home;
    EXPECT_TRUE(isTestStamping("QXV010101000"));
    EXPECT_FALSE(isTestStamping("AAA_010101_AAA"));
    // The temporary stream creates an empty file. Existence alone is enough.
    std::ofstream(home / "ConfiTest.ini") << "";
    EXPECT_TRUE(isTestStamping("AAA_010101_AAA"));  // looked at again on every call
    fs::remove(home / "ConfiTest.ini");
    EXPECT_FALSE(isTestStamping("AAA_010101_AAA"));

    // Underscores in the company key become dashes in the RFC sent for stamping. A series is the
    // text before "->", and an empty item gives an empty series.
    EXPECT_EQ(rfcForStamping("AAA_010101_AAA"), "AAA-010101-AAA");
    EXPECT_EQ(seriesFromItem("A->105"), "A");
    EXPECT_EQ(seriesFromItem(""), "");

    ScriptedService svc;
    svc.reply = "101 - 5 / 10";
    // The balance query sends the dashed company key as the RFC, not the account user.
    askStampBalance(svc, {"AAA010101AAA", "pw"}, "AAA_010101_AAA", "A");
    ASSERT_EQ(svc.calls.size(), 1u);
    EXPECT_EQ(svc.calls[0].rfc, "AAA-010101-AAA");
}

// The saved file must not contain the password as plain text, yet reading it back must return the
// same password.
TEST(StampSettings, AccountPasswordIsNotStoredInTheClear) {
    test::TempProgramFolder home;
    writeStampingAccount({"AAA010101AAA", "s3cr3t-clave"});
    EXPECT_EQ(readFile(home / "Timbrado.ini").find("s3cr3t-clave"), std::string::npos);
    StampingAccount a = readStampingAccount();
    EXPECT_EQ(a.user, "AAA010101AAA");
    EXPECT_EQ(a.password, "s3cr3t-clave");
}

// Without a readable account file the person learns which file it is, not
// only the service's "not a valid user"; nothing is asked of the service.
TEST(StampSettings, MissingOrUnreadableAccountFileIsNamed) {
    // Each case lays out the account path in a different way, then expects a StampingError whose
    // text names the full file path and the reason.
    test::TempProgramFolder home;
    const std::string file = (home / "Timbrado.ini").string();
    const struct {
        const char* name;
        void (*lay)(const fs::path&);
        const char* said;
    } cases[] = {
        {"missing", [](const fs::path&) {}, "falta el archivo"},
        {"folder", [](const fs::path& p) { fs::create_directory(p); }, "no es un archivo normal"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous case may have left a folder at the path, so each case starts with nothing
        // there.
        fs::remove_all(file);
        c.lay(file);
        try {
            readStampingAccount();
            ADD_FAILURE() << "an account was read";
        } catch (const StampingError& e) {
            const std::string text = e.what();
            EXPECT_NE(text.find(file), std::string::npos) << text;
            EXPECT_NE(text.find(c.said), std::string::npos) << text;
        }
    }
}

// Each test gets a fresh program folder, a scripted service, and a barcode writer that only
// records its (xml, bmp) pair and reports success.
class StampRoadTest : public ::testing::Test {
protected:
    test::TempProgramFolder home;
    ScriptedService svc;
    fs::path sealedPath;
    std::vector<std::pair<fs::path, fs::path>> barcodes;
    BarcodeWriter barcode = [this](const fs::path& xml, const fs::path& bmp) {
        barcodes.emplace_back(xml, bmp);
        return true;
    };

    // The sealed file lives under xmlexped/<rfc>/. The print copy is expected under xmlImpresion/
    // at the same place.
    void SetUp() override {
        sealedPath = home / "xmlexped/AAA010101AAA/sellado.xml";
        fs::create_directories(sealedPath.parent_path());
        writeFileAtomic(sealedPath, sealedDoc());
    }
    // claveEmpresa has underscores while emisorRfc does not, so tests can tell which one named the
    // RFC or the bitmap.
    StampRequest request() {
        StampRequest r;
        r.sealedPath = sealedPath;
        r.sealedText = sealedDoc();
        r.claveEmpresa = "AAA_010101_AAA";
        r.serie = "A";
        r.emisorRfc = "AAA010101AAA";
        r.addenda = "<cfdi:Addenda><x/></cfdi:Addenda>";
        r.closingText = "</cfdi:Comprobante>";
        return r;
    }
};

// The Velmar road makes one consumeTimbres call with the dashed key and the sealed text unchanged.
// It writes the reply's document exactly as received, capital closing tag included. The print copy
// drops that tag, adds the addenda, and closes once. The bitmap goes under certikey as CFD
// followed by emisorRfc.
TEST_F(StampRoadTest, VelmarWritesStampedFileThenPrintCopyAndBarcode) {
    svc.reply = "101 - " + stampedDoc("normal", "</CFDI:COMPROBANTE>");
    StampOutcome out = stampComprobanteVelmar(svc, {"AAA010101AAA", "pw"}, request(), barcode);
    ASSERT_TRUE(out.stamped) << out.error;
    ASSERT_EQ(svc.calls.size(), 1u);
    EXPECT_EQ(svc.calls[0].op, "consumeTimbres");
    EXPECT_EQ(svc.calls[0].rfc, "AAA-010101-AAA");
    EXPECT_EQ(svc.calls[0].cfdi, sealedDoc());  // the sealed UTF-8 text, unchanged
    EXPECT_EQ(out.cadenaTimbre, kCadena);
    EXPECT_EQ(out.uuid, kUuid);
    // Stamped text exactly as received.
    EXPECT_EQ(readFile(sealedPath), stampedDoc("normal", "</CFDI:COMPROBANTE>"));
    // Print copy: closing tag in capitals removed, addenda, one closing tag.
    const fs::path copy = home / "xmlImpresion/AAA010101AAA/sellado.xml";
    EXPECT_EQ(out.printCopy, copy);
    std::string printed = readFile(copy);
    EXPECT_EQ(printed, stampedDoc("normal", "") + "<cfdi:Addenda><x/></cfdi:Addenda></cfdi:Comprobante>");
    ASSERT_EQ(barcodes.size(), 1u);
    EXPECT_EQ(barcodes[0].first, sealedPath);
    EXPECT_EQ(barcodes[0].second, home / "certikey/CFDAAA010101AAA.bmp");
}

// The program folder's path holds "xmlexped" twice. The print copy must still land under that
// folder, next to its own xmlexped, and nothing may appear in the outer folder.
TEST_F(StampRoadTest, PrintCopyStaysInsideAProgramFolderNamedLikeADataFolder) {
    // The program folder's own path holds "xmlexped" twice.
    const fs::path site = home / "xmlexped/xmlexped-site";
    ::setenv("TRAVESA_HOME", site.c_str(), 1);
    sealedPath = site / "xmlexped/AAA010101AAA/sellado.xml";
    fs::create_directories(sealedPath.parent_path());
    writeFileAtomic(sealedPath, sealedDoc());
    svc.reply = "101 - " + stampedDoc();
    StampOutcome out = stampComprobanteVelmar(svc, {"AAA010101AAA", "pw"}, request(), barcode);
    ::setenv("TRAVESA_HOME", home.path().c_str(), 1);
    ASSERT_TRUE(out.stamped) << out.error;
    EXPECT_EQ(out.printCopy, site / "xmlImpresion/AAA010101AAA/sellado.xml");
    EXPECT_TRUE(fs::exists(out.printCopy));
    EXPECT_FALSE(fs::exists(home / "xmlImpresion"));
}

// The Korvi road writes the stamped text and no print copy. Its bitmap is named by the company
// key, underscores kept.
TEST_F(StampRoadTest, KorviAppendsClosingTextAndNamesBitmapByKey) {
    svc.reply = "101 - " + stampedDoc();
    StampOutcome out = stampComprobanteKorvi(svc, {"AAA010101AAA", "pw"}, request(), barcode);
    ASSERT_TRUE(out.stamped) << out.error;
    EXPECT_EQ(svc.calls[0].cfdi, sealedDoc());  // the file's UTF-8 text, not narrowed
    EXPECT_EQ(readFile(sealedPath), stampedDoc());
    EXPECT_EQ(out.cadenaTimbre, kCadena);
    EXPECT_FALSE(fs::exists(home / "xmlImpresion"));
    ASSERT_EQ(barcodes.size(), 1u);
    EXPECT_EQ(barcodes[0].second, home / "certikey/CFDAAA_010101_AAA.bmp");
}

// Reply 301 makes both calls fail, so only the chosen operation matters. The demo company and the
// ConfiTest.ini file each switch a road to pruebaCFDIs.
TEST_F(StampRoadTest, TestOperationForDemoCompanyOrConfiTest) {
    svc.reply = "301 - no";
    StampRequest r = request();
    r.claveEmpresa = "QXV010101000";
    stampComprobanteVelmar(svc, {"u", "p"}, r, barcode);
    std::ofstream(home / "ConfiTest.ini") << "[x]\r\n";
    stampComprobanteKorvi(svc, {"u", "p"}, request(), barcode);
    ASSERT_EQ(svc.calls.size(), 2u);
    EXPECT_EQ(svc.calls[0].op, "pruebaCFDIs");
    EXPECT_EQ(svc.calls[1].op, "pruebaCFDIs");
}

// Each case runs on both roads. An error reply, a 101 reply with no stamp, and a bad UUID all
// reach the service. An empty or short sello is refused before the call. No case may change the
// sealed file, draw a bar code or write a print copy.
TEST_F(StampRoadTest, FailuresWriteNothing) {
    struct Case { std::string name, reply; std::string sello; bool called; };
    const Case cases[] = {
        {"error reply", "304 - no es un usuario válido", kSello, true},
        {"101 without a stamp", "101 - " + sealedDoc(), kSello, true},
        {"101 with a bad UUID",
         "101 - " + [] { std::string s = stampedDoc(); s.replace(s.find(kUuid), kUuid.size(), "../../x"); return s; }(),
         kSello, true},
        {"empty sello", "101 - " + stampedDoc(), "", false},
        {"short sello", "101 - " + stampedDoc(), std::string(100, 'S'), false},
    };
    for (const auto& c : cases) {
        svc.calls.clear();
        barcodes.clear();
        svc.reply = c.reply;
        // The file and the request get the same sello, so each check can compare the file with
        // what was written here.
        writeFileAtomic(sealedPath, sealedDoc(c.sello));
        StampRequest r = request();
        r.sealedText = sealedDoc(c.sello);
        for (bool korvi : {false, true}) {
            StampOutcome out = korvi ? stampComprobanteKorvi(svc, {"u", "p"}, r, barcode)
                                     : stampComprobanteVelmar(svc, {"u", "p"}, r, barcode);
            EXPECT_FALSE(out.stamped) << c.name;
            EXPECT_FALSE(out.error.empty()) << c.name;
            EXPECT_EQ(out.calledService, c.called) << c.name;
            EXPECT_EQ(readFile(sealedPath), sealedDoc(c.sello)) << c.name;
        }
        EXPECT_TRUE(barcodes.empty()) << c.name;
        EXPECT_FALSE(fs::exists(home / "xmlImpresion")) << c.name;
    }
}

// The road reads the sealed file itself, even though sealedText is filled in. A missing or
// unparseable file throws before the service is called.
TEST_F(StampRoadTest, MissingOrMalformedSealedFileEndsTheAction) {
    svc.reply = "101 - " + stampedDoc();
    fs::remove(sealedPath);
    EXPECT_THROW(stampComprobanteVelmar(svc, {"u", "p"}, request(), barcode), StampingError);
    writeFileAtomic(sealedPath, "<cfdi:Comprobante");
    EXPECT_THROW(stampComprobanteKorvi(svc, {"u", "p"}, request(), barcode), StampingError);
    EXPECT_TRUE(svc.calls.empty());
}

// The whole road with the real pieces: sealed by the signer, stamped by the
// local service, bar code drawn, cadena kept in the data module.
#include "company/Data.h"
#include "core/Encoding.h"
#include "core/Format.h"
#include "cfdi/Signer.h"
#include "support/RunProgram.h"
#include "support/SealFiles.h"

// The name the bar code bitmap takes (the issuer's RFC, the company key)
// must be one plain segment; any other ends the action before the service is
// called, so no stamp is spent for a document the road cannot finish.
TEST_F(StampRoadTest, NamesThatAreNoPlainSegmentSpendNoStamp) {
    // A slash, a parent-folder step and an embedded NUL all make a name that is not one plain
    // segment. The length-5 string keeps the NUL byte.
    svc.reply = "101 - " + stampedDoc();
    for (const std::string& bad : std::vector<std::string>{"../../tmp/x", "AAA/010101", std::string("AAA\0x", 5)}) {
        SCOPED_TRACE(bad);
        StampRequest r = request();
        r.emisorRfc = bad;
        EXPECT_THROW(stampComprobanteVelmar(svc, {"u", "p"}, r, barcode), StampingError);
        r = request();
        r.claveEmpresa = bad;
        EXPECT_THROW(stampComprobanteKorvi(svc, {"u", "p"}, r, barcode), StampingError);
        EXPECT_TRUE(svc.calls.empty());
        EXPECT_TRUE(barcodes.empty());
        EXPECT_EQ(readFile(sealedPath), sealedDoc());
        EXPECT_FALSE(fs::exists(home / "xmlImpresion"));
    }
}

// Runs the road with real parts: TSigner seals with the generated seal files, navoltService
// stamps, and kodrixBarcodeWriter draws. fecha is the current local time, so the document's date
// is fresh for the stamping call.
TEST(StampRoadEndToEnd, SealStampAndBarcode) {
    test::TempProgramFolder home;
    test::SealFiles seal = test::makeSealFiles(home / "seal");
    const std::string fecha = formatIsoDateTime(toLocal(std::chrono::system_clock::now()));
    const std::string unsealed =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<cfdi:Comprobante xmlns:cfdi=\"http://www.sat.gob.mx/cfd/3\" version=\"3.2\" fecha=\"" + fecha +
        "\" sello=\"\" formaDePago=\"PAGO EN UNA SOLA EXHIBICION\" noCertificado=\"" + seal.number +
        "\" certificado=\"\" subTotal=\"1000.00\" total=\"1160.00\" tipoDeComprobante=\"ingreso\" "
        "metodoDePago=\"01\" LugarExpedicion=\"Monterrey\"><cfdi:Emisor rfc=\"AAA010101AAA\" nombre=\"Ñandú\">"
        "<cfdi:RegimenFiscal Regimen=\"General de Ley\"/></cfdi:Emisor>"
        "<cfdi:Receptor rfc=\"XAXX010101000\"/><cfdi:Conceptos><cfdi:Concepto cantidad=\"1\" unidad=\"PZA\" "
        "descripcion=\"Mesa\" valorUnitario=\"1000.00\" importe=\"1000.00\"/></cfdi:Conceptos>"
        "<cfdi:Impuestos/></cfdi:Comprobante>";
    const fs::path sealedPath = home / "xmlexped/AAA010101AAA/A7.xml";
    fs::create_directories(sealedPath.parent_path());

    TSigner signer;
    signer.setArchivoCer(seal.cer.string());
    signer.setArchivoKey(seal.key.string());
    signer.setPassword(seal.password);
    signer.setArchivoSalida(sealedPath.string());
    signer.setXml(unsealed);
    ASSERT_TRUE(signer.sign());

    TData data;
    // The global Data points at a local TData only during the road. It is cleared before any
    // ASSERT, so it never outlives data.
    Data = &data;
    StampRequest r;
    r.sealedPath = sealedPath;
    r.sealedText = readFile(sealedPath);
    r.claveEmpresa = "AAA010101AAA";
    r.serie = "A";
    r.emisorRfc = "AAA010101AAA";
    r.addenda = "<cfdi:Addenda/>";
    writeStampingAccount({"AAA010101AAA", "clave"});
    // ConfiTest.ini makes the road use the test operation.
    std::ofstream(home / "ConfiTest.ini") << "";
    StampOutcome out = stampComprobanteVelmar(navoltService(), readStampingAccount(), r, kodrixBarcodeWriter());
    Data = nullptr;

    ASSERT_TRUE(out.stamped) << out.error;
    EXPECT_EQ(data.cadenaTimbre, out.cadenaTimbre);
    EXPECT_EQ(out.cadenaTimbre.substr(0, 6), "||1.0|");
    EXPECT_TRUE(out.barcodeWritten);
    // tt is the total 1160.00 written with ten integer digits and six decimals,
    // "0000001160.000000". The decoded text is compared with the Windows-1252 form of the expected
    // query.
    EXPECT_EQ(test::decodeQrImage(out.bitmap),
              Utf8ToWin1252("?re=AAA010101AAA&rr=XAXX010101000&tt=0000001160.000000&id=" + out.uuid));
    EXPECT_TRUE(fs::exists(home / "xmlImpresion/AAA010101AAA/A7.xml"));
    // The stamped file is the stamped text, byte for byte, and still well-formed for the reader.
    EXPECT_EQ(readFile(sealedPath), out.stampedText);
    // The seal read back from the stamped text must equal the signer's, so stamping kept the
    // document's seal.
    EXPECT_EQ(documentSello(out.stampedText), signer.getSello());
}
