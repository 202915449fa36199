// The local stamping service through its C interface, with seal files made
// at test time: what it stamps, what it refuses and in which order, and how
// it keeps balances.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cctype>
#include <fstream>
#include <regex>

#include "core/Clock.h"
#include "core/Database.h"
#include "core/Encoding.h"
#include "core/FileIO.h"
#include "core/Format.h"
#include "cfdi/SealCrypto.h"
#include "cfdi/Signer.h"
#include "issuing/Stamping.h"
#include "navolt.h"
#include "support/SealFiles.h"
#include "support/TempProgramFolder.h"

namespace fs = std::filesystem;
using namespace travesa;

namespace {

// The account the service accepts. Its lower-case form is refused, so the user check is
// case-sensitive.
const std::string kUser = "AAA010101AAA";
const std::string kPass = "clave-de-prueba";

// Copies a reply of the C interface and releases it with navoltFree. A null reply becomes the text
// "<null>", so an assertion shows it instead of crashing.
std::string reply(char* r) {
    std::string s = r ? r : "<null>";
    navoltFree(r);
    return s;
}

// Local time h hours before now in ISO form. Tests use it as the document date to place invoices
// around the age limit.
std::string isoAgo(std::chrono::hours h) {
    return formatIsoDateTime(toLocal(std::chrono::system_clock::now() - h));
}

// The parts of the document that cases vary. The defaults give a document that is stamped: dated
// now, folio 7, with an empty Complemento.
struct Doc {
    std::string rfc = "AAA010101AAA";
    std::string fecha = isoAgo(std::chrono::hours(0));
    std::string nombreReceptor = "Público en General";
    std::string tail = "<cfdi:Complemento></cfdi:Complemento>";
    std::string noCertificado;  // empty: the seal files' number
    int folio = 7;
};

// Documents that differ (the same text sealed twice in one second is the
// same document to the service).
Doc folio(int n) {
    Doc d;
    d.folio = n;
    return d;
}

// Each test gets a fresh program folder, with new seal files and an empty service state under it.
// state() is where the service keeps its certificate, key, ini file and ledger.
class Navolt : public ::testing::Test {
protected:
    test::TempProgramFolder home;
    // Declared after home, so it is built after home; members initialize in declaration order, and
    // this one needs home.path().
    test::SealFiles seal = test::makeSealFiles(home.path() / "seal");

    fs::path state() const { return home / ".local/share/travesa/navolt"; }

    // A CFDI 3.2 with empty sello and certificado. noCertificado falls back to the seal files'
    // number, and d.tail goes just before the closing Comprobante, so cases can add, omit or
    // reshape Complemento and Addenda.
    std::string unsealed(const Doc& d) const {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<cfdi:Comprobante xmlns:cfdi=\"http://www.sat.gob.mx/cfd/3\" "
               "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" version=\"3.2\" serie=\"A\" "
               "folio=\"" + std::to_string(d.folio) + "\" fecha=\"" + d.fecha + "\" sello=\"\" formaDePago=\"PAGO EN UNA SOLA EXHIBICION\" "
               "noCertificado=\"" + (d.noCertificado.empty() ? seal.number : d.noCertificado) +
               "\" certificado=\"\" subTotal=\"1000.00\" total=\"1160.00\" tipoDeComprobante=\"ingreso\" "
               "metodoDePago=\"01\" LugarExpedicion=\"Monterrey, Nuevo León\">\n"
               "<cfdi:Emisor rfc=\"" + d.rfc + "\" nombre=\"Comercial de Prueba\">"
               "<cfdi:RegimenFiscal Regimen=\"General de Ley\"/></cfdi:Emisor>\n"
               "<cfdi:Receptor rfc=\"XAXX010101000\" nombre=\"" + d.nombreReceptor + "\"/>\n"
               "<cfdi:Conceptos><cfdi:Concepto cantidad=\"1\" unidad=\"PZA\" descripcion=\"Mesa\" "
               "valorUnitario=\"1000.00\" importe=\"1000.00\"/></cfdi:Conceptos>\n"
               "<cfdi:Impuestos totalImpuestosTrasladados=\"160.00\"><cfdi:Traslados>"
               "<cfdi:Traslado impuesto=\"IVA\" tasa=\"16.00\" importe=\"160.00\"/></cfdi:Traslados>"
               "</cfdi:Impuestos>" + d.tail + "</cfdi:Comprobante>\n";
    }

    // Seals through SealCfdi into home/sellado.xml and reads it back. Each call overwrites the
    // same file. A failed seal is recorded but the test goes on.
    std::string sealed(const Doc& d = {}) const {
        const fs::path out = home / "sellado.xml";
        auto r = SealCfdi(unsealed(d), out.string(), seal.key.string(), seal.cer.string(), seal.password);
        EXPECT_TRUE(r);
        return readFile(out);
    }

    // Test stamping, which later cases show spends no balance. The RFC is sent without dashes by
    // default.
    std::string test(const std::string& cfdi, const std::string& user = kUser,
                     const std::string& pass = kPass, const std::string& rfc = "AAA010101AAA") {
        return reply(pruebaCFDIs(user.c_str(), pass.c_str(), rfc.c_str(), "A", cfdi.c_str()));
    }
    // Production stamping. The RFC is sent with dashes, yet balance() reads it back under the
    // plain form, so the service treats both forms as one RFC.
    std::string production(const std::string& cfdi, const std::string& serie = "A") {
        return reply(consumeTimbres(kUser.c_str(), kPass.c_str(), "AAA-010101-AAA", serie.c_str(), cfdi.c_str()));
    }
    // Replies as "101 - remaining / initial", for example "101 - 99 / 100" after one production
    // stamp.
    std::string balance(const std::string& serie = "A") {
        return reply(obtieneTimbre(kUser.c_str(), kPass.c_str(), "AAA010101AAA", serie.c_str()));
    }
};

// The stamped text minus the stamp element is the request, byte for byte.
std::string withoutStamp(const std::string& stamped) {
    // Cuts from the stamp's opening to the first "/>" after it, so the comparison relies on the
    // stamp being a single self-closing element.
    size_t a = stamped.find("<tfd:TimbreFiscalDigital");
    size_t b = stamped.find("/>", a);
    return stamped.substr(0, a) + stamped.substr(b + 2);
}

}  // namespace

TEST_F(Navolt, StampsWithoutChangingAnyOtherByte) {
    const std::string cfdi = sealed();
    const std::string r = test(cfdi);
    // A success reply is the code "101 - " followed by the stamped text, so substr(6) is the
    // document.
    ASSERT_EQ(r.substr(0, 6), "101 - ") << r;
    const std::string stamped = r.substr(6);
    // The default tail already has an empty Complemento, so the only allowed difference is the
    // stamp placed inside it.
    EXPECT_EQ(withoutStamp(stamped), cfdi);
    ASSERT_TRUE(hasCompleteStamp(stamped));

    const std::string uuid = stampAttribute(stamped, "UUID");
    // Upper-case hex, version digit 4, and a variant digit from 8 to B.
    EXPECT_TRUE(std::regex_match(uuid, std::regex("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}")))
        << uuid;
    EXPECT_EQ(stampAttribute(stamped, "version"), "1.0");
    EXPECT_EQ(stampAttribute(stamped, "selloCFD"), documentSello(cfdi));
    EXPECT_TRUE(parseIsoDateTime(stampAttribute(stamped, "FechaTimbrado")));

    // The stamp is signed by the service's own certificate.
    auto cert = SealCertificate::load(state() / "navolt.cer");
    ASSERT_TRUE(cert);
    EXPECT_EQ(cert->number(), stampAttribute(stamped, "noCertificadoSAT"));
    EXPECT_EQ(cert->number().size(), 20u);
    // The stamp's signature is checked twice over the stamp's own chain: by the project's SHA-1
    // verifier and independently by OpenSSL.
    EXPECT_TRUE(cert->verifySha1(buildCadenaTimbre(stamped), stampAttribute(stamped, "selloSAT")));
    EXPECT_TRUE(test::opensslVerifiesSello(state() / "navolt.cer", buildCadenaTimbre(stamped),
                                           stampAttribute(stamped, "selloSAT")));
    struct stat st {};
    ASSERT_EQ(stat((state() / "navolt.key").c_str(), &st), 0);
    // The service's private key must be readable and writable by its owner only.
    EXPECT_EQ(st.st_mode & 0777, 0600);
}

TEST_F(Navolt, StampGoesIntoTheComplementoWhereverItIs) {
    struct Case { std::string tail; std::string expectedTail; };
    const std::string stampMark = "<tfd:TimbreFiscalDigital";
    // Three shapes: no Complemento, an empty self-closing one, and only an Addenda. In each, the
    // stamp must open right after the Complemento start tag.
    const Case cases[] = {
        {"", "<cfdi:Complemento>" + stampMark},
        {"<cfdi:Complemento/>", "<cfdi:Complemento>" + stampMark},
        {"<cfdi:Addenda><x/></cfdi:Addenda>", "<cfdi:Complemento>" + stampMark},
    };
    for (const auto& c : cases) {
        Doc d;
        d.tail = c.tail;
        const std::string r = test(sealed(d));
        ASSERT_EQ(r.substr(0, 3), "101") << r;
        const std::string stamped = r.substr(6);
        EXPECT_NE(stamped.find(c.expectedTail), std::string::npos) << c.tail;
        EXPECT_EQ(stamped.find("</cfdi:Complemento>") < stamped.find("</cfdi:Comprobante>"), true);
        if (c.tail.find("Addenda") != std::string::npos)
            EXPECT_LT(stamped.find("</cfdi:Complemento>"), stamped.find("<cfdi:Addenda>"));
        EXPECT_TRUE(hasCompleteStamp(stamped));
    }
}

TEST_F(Navolt, RefusesInTheCheckingOrder) {
    const std::string good = sealed();
    std::string tampered = good;
    // 15 is the length of total="1160.00". Changing the total after sealing leaves a seal that no
    // longer verifies.
    tampered.replace(tampered.find("total=\"1160.00\""), 15, "total=\"1170.00\"");
    std::string badUtf8 = good;
    // Appends a 0xFF byte after "Comercial", which makes the text invalid UTF-8 without changing
    // anything else.
    badUtf8.replace(badUtf8.find("Comercial de Prueba"), 9, "Comercial\xFF");
    // A certificate number that differs from the seal files' number, written into the document
    // before sealing.
    std::string otherNumber = sealed([] { Doc d; d.noCertificado = "30001000000300099999"; return d; }());

    struct Case { std::string name, cfdi, user, pass, rfc, expect; };
    // Cases that pair two faults show which check runs first: account, then UTF-8, then form
    // (301), then RFC (303) before age, then certificate (305), then seal (306).
    const std::vector<Case> cases = {
        {"lower-case user", good, "aaa010101aaa", kPass, "AAA010101AAA", "no es un usuario válido"},
        {"empty password", good, kUser, "", "AAA010101AAA", "no es un usuario válido"},
        {"bad user beats bad text", badUtf8, "x", kPass, "AAA010101AAA", "no es un usuario válido"},
        {"not UTF-8", badUtf8, kUser, kPass, "AAA010101AAA", "no está codificado en UTF-8"},
        {"not UTF-8 beats malformed", "<cfdi:Comprobante \xFF", kUser, kPass, "AAA010101AAA",
         "no está codificado en UTF-8"},
        {"malformed", "<cfdi:Comprobante version=\"3.2\">", kUser, kPass, "AAA010101AAA", "301 - "},
        {"not a CFDI 3.2", "<a version=\"3.2\"/>", kUser, kPass, "AAA010101AAA", "301 - "},
        {"other RFC", good, kUser, kPass, "BBB010101BBB", "303 - "},
        {"too old", sealed([] { Doc d; d.fecha = isoAgo(std::chrono::hours(73)); return d; }()), kUser,
         kPass, "AAA010101AAA", "75 horas desde su generación"},
        {"other RFC beats too old", sealed([] { Doc d; d.fecha = isoAgo(std::chrono::hours(73)); return d; }()),
         kUser, kPass, "BBB010101BBB", "303 - "},
        {"certificate number", otherNumber, kUser, kPass, "AAA010101AAA", "305 - "},
        {"seal does not verify", tampered, kUser, kPass, "AAA010101AAA", "306 - "},
        {"no seal at all", unsealed({}), kUser, kPass, "AAA010101AAA", "305 - "},
    };
    for (const auto& c : cases) {
        const std::string r = test(c.cfdi, c.user, c.pass, c.rfc);
        // Every case must be refused, and its reply must contain the expected fragment.
        EXPECT_NE(r.substr(0, 3), "101") << c.name;
        EXPECT_NE(r.find(c.expect), std::string::npos) << c.name << ": " << r;
    }
    // A 71-hour-old invoice still goes through; so does the RFC sent with dashes.
    EXPECT_EQ(test(sealed([] { Doc d; d.fecha = isoAgo(std::chrono::hours(71)); return d; }()), kUser, kPass,
                   "AAA-010101-AAA").substr(0, 3),
              "101");
}

// Dates a clock cannot hold (found by fuzzing: year 4052 overflowed the age
// check): the far past is too old, the far future gets an answer too.
TEST_F(Navolt, DatesOutsideTheClockRangeGetAnAnswer) {
    // Seals a document with the given date. Sealing itself must accept these extreme dates for the
    // case to reach the service.
    const auto dated = [this](const char* fecha) {
        Doc d;
        d.fecha = fecha;
        return test(sealed(d));
    };
    EXPECT_NE(dated("0001-01-01T00:00:00").find("75 horas desde su generación"), std::string::npos);
    EXPECT_NE(dated("1500-06-01T12:00:00").find("75 horas desde su generación"), std::string::npos);
    // For far-future dates only some coded answer is required. The reply must start with a digit,
    // which "<null>" does not.
    for (const char* fecha : {"4052-12-16T10:30:00", "9999-12-31T23:59:59"}) {
        const std::string r = dated(fecha);
        ASSERT_GE(r.size(), 3u) << fecha;
        EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(r[0]))) << fecha << ": " << r;
    }
}

TEST_F(Navolt, SameDocumentTwiceGetsTheSameStampAndIsChargedOnce) {
    // With no ini file, every series starts at 100.
    EXPECT_EQ(balance(), "101 - 100 / 100");
    const std::string cfdi = sealed();
    const std::string first = production(cfdi);
    ASSERT_EQ(first.substr(0, 3), "101") << first;
    // Sending the same document again, to production or to test, returns the very same reply, and
    // the balance drops only once.
    EXPECT_EQ(production(cfdi), first);
    EXPECT_EQ(test(cfdi), first);
    EXPECT_EQ(balance(), "101 - 99 / 100");
}

TEST_F(Navolt, BalancesUnderTestAndProductionStamping) {
    fs::create_directories(state());
    // CRLF line endings. The temporary stream flushes and closes at the end of the statement,
    // before the service is first called.
    std::ofstream(state() / "navolt.ini") << "[Saldos]\r\nInicial=2\r\n";
    EXPECT_EQ(balance("B"), "101 - 2 / 2");
    // Distinct folios, so each call is a new document; three test stamps leave the balance
    // untouched.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(test(sealed(folio(i))).substr(0, 3), "101");  // test stamps are free
    EXPECT_EQ(balance("A"), "101 - 2 / 2");
    EXPECT_EQ(production(sealed(folio(10))).substr(0, 3), "101");
    EXPECT_EQ(production(sealed(folio(11))).substr(0, 3), "101");
    EXPECT_EQ(balance("A"), "101 - 0 / 2");
    // At zero, production is refused with 402 and the balance stays at 0 instead of going below
    // it.
    const std::string refused = production(sealed(folio(12)));
    EXPECT_NE(refused.substr(0, 3), "101");
    EXPECT_NE(refused.find("402 - "), std::string::npos) << refused;
    EXPECT_EQ(balance("A"), "101 - 0 / 2");
    EXPECT_EQ(balance("B"), "101 - 2 / 2");  // each series keeps its own
    EXPECT_EQ(test(sealed(folio(13))).substr(0, 3), "101");  // test stamping still works at zero

    const std::string badAccount = reply(obtieneTimbre("nadie", "", "AAA010101AAA", "A"));
    EXPECT_NE(badAccount.find("no es un usuario válido"), std::string::npos);
}

TEST_F(Navolt, NullArgumentsAreRefusedNotCrashed) {
    // Passes whether the service answers with an error or returns null, since reply turns null
    // into text. It only requires the call to return.
    const std::string r = reply(pruebaCFDIs(nullptr, nullptr, nullptr, nullptr, nullptr));
    EXPECT_NE(r.substr(0, 3), "101");
    // navoltFree must accept null.
    navoltFree(nullptr);
}

namespace {

// Counts the rows of saldos in saldos.db. A ledger file that was never created counts as zero
// rows.
long long saldoRows(const fs::path& state) {
    if (!fs::exists(state / "saldos.db")) return 0;
    travesa::Database db(state / "saldos.db");
    travesa::Statement st = db.prepare("SELECT count(*) FROM saldos");
    st.step();
    return st.integer(0);
}

}  // namespace

// Balance queries alone never grow the service's ledger: the account and
// the RFC's form are checked first, an unknown RFC gets the initial balance
// without a row, and the row appears only when a stamp is spent.
TEST_F(Navolt, BalanceQueriesStoreNothingUntilAStampIsSpent) {
    // 1 << 20 gives a 1,048,576-byte run of 'A'.
    const std::string huge(1 << 20, 'A');
    struct Case {
        const char* what;
        const char* rfc;
        const char* serie;
        const char* fragment;  // of the error reply
    } refused[] = {
        {"no RFC", nullptr, "A", "307 - "},
        {"empty RFC", "", "A", "307 - "},
        {"SQL text", "x'); DROP TABLE saldos; --", "A", "307 - "},
        {"1 MB RFC", huge.c_str(), "A", "307 - "},
        {"1 MB series", "AAA010101AAA", huge.c_str(), "308 - "},
        {"series with a line break", "AAA010101AAA", "A\nB", "308 - "},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.what);
        const std::string r = reply(obtieneTimbre(kUser.c_str(), kPass.c_str(), c.rfc, c.serie));
        // rfind(fragment, 0) == 0 means the reply begins with the fragment: 307 for the RFC and
        // 308 for the series.
        EXPECT_EQ(r.rfind(c.fragment, 0), 0u) << r.substr(0, 80);
    }
    const std::string badAccount = reply(obtieneTimbre("nadie", "", "BBB010101BBB", "A"));
    EXPECT_NE(badAccount.find("no es un usuario válido"), std::string::npos);

    // Plain, dashed, ampersand and four-letter RFCs are all accepted, and each gets the initial
    // balance.
    for (const char* rfc : {"AAA010101AAA", "BBB-010101-BBB", "A&B010101AB1", "CCCC800101CC1"})
        EXPECT_EQ(reply(obtieneTimbre(kUser.c_str(), kPass.c_str(), rfc, "A")), "101 - 100 / 100") << rfc;
    EXPECT_EQ(saldoRows(state()), 0);

    ASSERT_EQ(test(sealed(folio(1))).substr(0, 3), "101");  // test stamps spend nothing
    EXPECT_EQ(saldoRows(state()), 0);
    // The first production stamp creates the single row for this RFC.
    ASSERT_EQ(production(sealed(folio(2))).substr(0, 3), "101");
    EXPECT_EQ(saldoRows(state()), 1);
    EXPECT_EQ(balance(), "101 - 99 / 100");
}

// The ledger stays open between calls; a state folder removed and made again
// is a new ledger, and what is spent afterwards is in its file on disk.
TEST_F(Navolt, ALedgerRemovedAndMadeAgainIsTheOneWritten) {
    ASSERT_EQ(production(sealed(folio(1))).substr(0, 3), "101");
    EXPECT_EQ(balance(), "101 - 99 / 100");
    // Removing the folder while the ledger is open must give a fresh balance of 100 on the next
    // query.
    fs::remove_all(state());
    EXPECT_EQ(balance(), "101 - 100 / 100");
    ASSERT_EQ(production(sealed(folio(2))).substr(0, 3), "101");
    EXPECT_EQ(balance(), "101 - 99 / 100");
    // Reads the new file on disk, so the spend went to the recreated ledger, not to the removed
    // one.
    EXPECT_EQ(saldoRows(state()), 1);
}
