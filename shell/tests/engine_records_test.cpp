// The issued documents' engine: the browser's tree, the files of a document
// (which PDF opens, which XML is copied, copying without replacing), the
// monthly register and its cancellation.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "core/IniFile.h"
#include "records_fixture.h"
#include "shell/BrowserTree.h"
#include "shell/IssuedFiles.h"

namespace fs = std::filesystem;

namespace travesa::test {
namespace {

using namespace travesa::shell;

constexpr const char* kUuid = "6F9619FF-8B86-D011-B42D-00C04FC964FF";

class BrowserEngineTest : public RecordsTest {};

TEST_F(BrowserEngineTest, RootAloneWithoutOffices) {
    const BrowserTree tree = buildBrowserTree(*data, month, year);
    EXPECT_EQ(tree.root, kRfc);
    EXPECT_TRUE(tree.offices.empty());
}

TEST_F(BrowserEngineTest, OfficesInTableOrderDocumentsBySerieThenFolioAsNumber) {
    addOffice("MATRIZ");
    addOffice("NORTE");
    addDoc({.serie = "B", .folio = 1});
    addDoc({.serie = "A", .folio = 10});
    addDoc({.serie = "A", .folio = 9});
    addDoc({.serie = "", .folio = 3});
    addDoc({.office = "OTRA", .serie = "A", .folio = 1});  // an office no longer listed
    const BrowserTree tree = buildBrowserTree(*data, month, year);
    ASSERT_EQ(tree.offices.size(), 2u);
    EXPECT_EQ(tree.offices[0].name, "MATRIZ");
    EXPECT_EQ(tree.offices[0].documents, (std::vector<std::string>{"->3", "A->9", "A->10", "B->1"}));
    EXPECT_EQ(tree.offices[1].name, "NORTE");
    EXPECT_TRUE(tree.offices[1].documents.empty());
}

TEST_F(BrowserEngineTest, RegisterExistsOnlyForMonthsWithTheirTable) {
    addOffice("MATRIZ");
    EXPECT_TRUE(registerExists(*data, month, year));
    EXPECT_FALSE(registerExists(*data, month, year - 3));
    const BrowserTree tree = buildBrowserTree(*data, month, year - 3);
    ASSERT_EQ(tree.offices.size(), 1u);
    EXPECT_TRUE(tree.offices[0].documents.empty());
}

TEST(SerieFolioText, SplitsAtTheArrow) {
    struct Case {
        const char* text;
        const char* serie;
        const char* folio;
    } cases[] = {{"A->10", "A", "10"}, {"->7", "", "7"}, {"AB->1", "AB", "1"}, {"12", "", "12"}};
    for (const Case& c : cases) {
        const SerieFolio sf = parseSerieFolio(c.text);
        EXPECT_EQ(sf.serie, c.serie) << c.text;
        EXPECT_EQ(sf.folio, c.folio) << c.text;
    }
}

TEST_F(BrowserEngineTest, UuidOfTheFirstReportRowNullSerieMatchesEmpty) {
    addDoc({.serie = "A", .folio = 5, .uuid = kUuid});
    addDoc({.serie = "A", .folio = 5, .idfact = "OTRO", .uuid = "11111111-2222-3333-4444-555555555555"});
    addDoc({.serie = "", .folio = 6, .uuid = kUuid});
    EXPECT_EQ(registeredUuid(*data, {"A", "5"}), kUuid);
    EXPECT_EQ(registeredUuid(*data, {"", "6"}), kUuid);
    EXPECT_EQ(registeredUuid(*data, {"A", "99"}), "");
}

// Which PDF "ver PDF" opens, from the files present.
struct PdfCase {
    const char* name;
    std::string uuid;
    std::vector<std::string> present;  // under the program folder
    std::string opens;                 // "" for none
};

class PdfCandidateTest : public RecordsTest, public ::testing::WithParamInterface<PdfCase> {};

TEST_P(PdfCandidateTest, FirstExistingCandidate) {
    const PdfCase& c = GetParam();
    for (const std::string& f : c.present) put(f);
    const IssuedDoc doc{kRfc, kRfc, "A", "7", c.uuid};
    const auto pdf = existingPdf(doc);
    if (c.opens.empty())
        EXPECT_FALSE(pdf.has_value());
    else {
        ASSERT_TRUE(pdf.has_value());
        EXPECT_EQ(*pdf, home / c.opens);
    }
}

const std::string kCur = std::string("pdfexped/AAA010101AAA/A7-") + kUuid + ".pdf";
const std::string kEarlier = std::string("pdfexped/AAA010101AAA/") + kUuid + "-A7.pdf";
const std::string kOldest = "pdfexped/CFDAAA010101AAAA7.pdf";

INSTANTIATE_TEST_SUITE_P(
    Files, PdfCandidateTest,
    ::testing::Values(PdfCase{"CurrentBeforeEarlier", kUuid, {kCur, kEarlier, kOldest}, kCur},
                      PdfCase{"EarlierAlone", kUuid, {kEarlier, kOldest}, kEarlier},
                      PdfCase{"WithUuidNeverTheOldest", kUuid, {kOldest}, ""},
                      PdfCase{"WithoutUuidOnlyTheOldest", "", {kOldest}, kOldest},
                      PdfCase{"WithoutUuidNothing", "", {kCur}, ""},
                      PdfCase{"None", kUuid, {}, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BrowserEngineTest, KeyFolderLookedForWhenTheRfcDiffers) {
    put(std::string("pdfexped/AAA010101AA_/A7-") + kUuid + ".pdf");
    const IssuedDoc doc{"AAA010101AA&", "AAA010101AA_", "A", "7", kUuid};
    const auto pdf = existingPdf(doc);
    ASSERT_TRUE(pdf.has_value());
    EXPECT_EQ(*pdf, home / (std::string("pdfexped/AAA010101AA_/A7-") + kUuid + ".pdf"));
}

TEST_F(BrowserEngineTest, HostileNamesGiveNoCandidate) {
    const IssuedDoc hostile[] = {
        {kRfc, kRfc, "..", "7", kUuid},          {kRfc, kRfc, "A/../..", "7", kUuid},
        {kRfc, kRfc, "A", "../7", kUuid},        {kRfc, kRfc, "A", "7", "../../etc/passwd"},
        {kRfc, kRfc, "A", "7", "not-a-uuid"},    {"../x", kRfc, "A", "7", kUuid},
        {kRfc, kRfc, "A", "", kUuid},
    };
    for (const IssuedDoc& d : hostile) {
        EXPECT_TRUE(pdfCandidates(d).empty()) << d.serie << " " << d.folio << " " << d.uuid;
        EXPECT_FALSE(xmlForCopy(d).has_value());
        EXPECT_EQ(copyIssuedFiles(d, home / "destino"), 0);
    }
}

TEST_F(BrowserEngineTest, XmlChoiceIsTheReverseOrder) {
    const IssuedDoc doc{kRfc, kRfc, "A", "7", kUuid};
    const fs::path cur = home / (std::string("xmlexped/AAA010101AAA/A7-") + kUuid + ".xml");
    const fs::path earlier = home / (std::string("xmlexped/AAA010101AAA/") + kUuid + "-A7.xml");
    EXPECT_EQ(xmlForCopy(doc), cur);  // untested when nothing exists
    put(fs::relative(cur, home.path()).string());
    EXPECT_EQ(xmlForCopy(doc), cur);
    put(fs::relative(earlier, home.path()).string());
    EXPECT_EQ(xmlForCopy(doc), earlier);
    EXPECT_EQ(xmlForCopy({kRfc, kRfc, "A", "7", ""}), home / "xmlexped/CFDAAA010101AAAA7.xml");
}

TEST_F(BrowserEngineTest, CopyKeepsAnExistingTargetAndStillCopiesThePdf) {
    const std::string name = std::string("A7-") + kUuid;
    put("xmlexped/AAA010101AAA/" + name + ".xml", "<cfdi/>");
    put("pdfexped/AAA010101AAA/" + name + ".pdf", "%PDF");
    const fs::path dest = home / "destino";
    fs::create_directories(dest);
    writeFileAtomic(dest / (name + ".xml"), "mine");
    EXPECT_EQ(copyIssuedFiles({kRfc, kRfc, "A", "7", kUuid}, dest), 1);
    EXPECT_EQ(readFile(dest / (name + ".xml")), "mine");
    EXPECT_EQ(readFile(dest / (name + ".pdf")), "%PDF");
    EXPECT_EQ(copyIssuedFiles({kRfc, kRfc, "A", "7", kUuid}, dest), 0);  // both there now
    EXPECT_EQ(copyIssuedFiles({kRfc, kRfc, "A", "8", kUuid}, dest), 0);  // nothing to copy
}

// A program folder whose own path holds "xml" still finds the PDF beside the XML.
TEST(IssuedFilesHome, ProgramFolderPathHoldingXml) {
    TempDir base;
    const fs::path root = base / "xmlhome";
    fs::create_directories(root / "xmlexped/AAA010101AAA");
    fs::create_directories(root / "pdfexped/AAA010101AAA");
    const char* saved = getenv("TRAVESA_HOME");
    const std::string before = saved ? saved : "";
    setenv("TRAVESA_HOME", root.c_str(), 1);
    const std::string name = std::string("A7-") + kUuid;
    writeFileAtomic(root / "xmlexped/AAA010101AAA" / (name + ".xml"), "<cfdi/>");
    writeFileAtomic(root / "pdfexped/AAA010101AAA" / (name + ".pdf"), "%PDF");
    const fs::path dest = base / "destino";
    fs::create_directories(dest);
    EXPECT_EQ(copyIssuedFiles({"AAA010101AAA", "AAA010101AAA", "A", "7", kUuid}, dest), 2);
    EXPECT_TRUE(fs::exists(dest / (name + ".pdf")));
    if (saved) setenv("TRAVESA_HOME", before.c_str(), 1);
    else unsetenv("TRAVESA_HOME");
}

}  // namespace
}  // namespace travesa::test

#include "shell/MonthRegister.h"

namespace travesa::test {
namespace {

class RegisterEngineTest : public RecordsTest {
protected:
    std::string reg(int m, int y) { return data->monthTable("CFD", m, y).name; }
    std::string stateOf(const std::string& table, const std::string& idfact) {
        Statement q = db().prepare("SELECT state FROM " + quoteIdentifier(table) + " WHERE idfact = ?");
        q.bind(1, idfact);
        return q.step() ? q.text(0) : "none";
    }
    // debe, haber, saldos of a ledger account of the opened month.
    std::vector<double> ledger(const std::string& cuenta) {
        Statement q = db().prepare("SELECT debe, haber, saldos FROM " + data->table("LM").quoted() + " WHERE cuentas = ?");
        q.bind(1, cuenta);
        if (!q.step()) return {};
        return {q.real(0), q.real(1), q.real(2)};
    }
    std::string today() { return dateValue(clock.localNow()); }
};

TEST_F(RegisterEngineTest, RowsBySerieThenFolioAmountsFormatted) {
    addDoc({.serie = "B", .folio = 1, .total = "99.5", .imp = "0"});
    addDoc({.serie = "A", .folio = 10, .state = 0});
    addDoc({.serie = "A", .folio = 9, .rfc = "CACX7605101P8", .total = "1234.567"});
    const auto rows = loadRegister(*data, month, year);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].serieFolio, "A->9");
    EXPECT_EQ(rows[0].rfc, "CACX7605101P8");
    EXPECT_EQ(rows[0].total, "1234.57");
    EXPECT_EQ(rows[0].imp, "160.00");
    EXPECT_EQ(rows[0].state, "1");
    EXPECT_EQ(rows[0].idfact, "ID-A9");
    EXPECT_EQ(rows[0].fecha, "2026-03-15");
    EXPECT_EQ(rows[1].serieFolio, "A->10");
    EXPECT_EQ(rows[1].state, "0");
    EXPECT_EQ(rows[2].total, "99.50");
    EXPECT_EQ(rows[2].imp, "0.00");
    EXPECT_TRUE(loadRegister(*data, month, year - 4).empty());
}

// Each kind of document books the reverse of its issuing entries.
struct CancelCase {
    const char* name;
    bool creditNote;
    int64_t credito;
    const char* tipo;
    std::vector<std::pair<std::string, std::string>> journal;  // account, side
    bool portal;
};

class CancelKindTest : public RegisterEngineTest, public ::testing::WithParamInterface<CancelCase> {};

TEST_P(CancelKindTest, MovementJournalLedgerAndPortal) {
    const CancelCase& c = GetParam();
    addOffice("MATRIZ");
    addDoc({.serie = "A", .folio = 7, .idfact = "Doc-7", .rfc = "CACX7605101P8", .total = "1160.125",
            .credito = c.credito, .creditNote = c.creditNote});
    const CancelResult r = cancelaFactura(*data, clock, month, year, "  doc-7 ");
    EXPECT_TRUE(r.cancelled);
    EXPECT_EQ(r.openPortal, c.portal);
    EXPECT_EQ(stateOf(reg(month, year), "Doc-7"), "0");
    EXPECT_EQ(stateOf(data->ERPVentas.name, "Doc-7"), "0");

    const auto movs = dump(data->table("MovTos").name);
    ASSERT_EQ(movs.size(), 1u);
    // nmov, sucname, fecha, tipo, concep, monto, cancel
    EXPECT_EQ(movs[0][1], "MATRIZ");
    EXPECT_EQ(movs[0][2], today());
    EXPECT_EQ(movs[0][3], c.tipo);
    EXPECT_EQ(movs[0][4], "Cancelación del Documento A7 Expedido a CACX7605101P8");
    EXPECT_EQ(movs[0][5], "1160.125");
    EXPECT_EQ(movs[0][6], "1");

    const auto ld = dump(data->table("LD").name);
    ASSERT_EQ(ld.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(ld[i][1], today());
        EXPECT_EQ(ld[i][2], c.journal[i].first);
        EXPECT_EQ(ld[i][3], movs[0][4]);
        const bool debit = c.journal[i].second == "D";
        EXPECT_EQ(ld[i][4], debit ? "1160.125" : "0.0");
        EXPECT_EQ(ld[i][5], debit ? "0.0" : "1160.125");
        const auto acct = ledger(c.journal[i].first);
        ASSERT_EQ(acct.size(), 3u);
        EXPECT_DOUBLE_EQ(acct[0], debit ? 1160.125 : 0);
        EXPECT_DOUBLE_EQ(acct[1], debit ? 0 : 1160.125);
        EXPECT_DOUBLE_EQ(acct[2], debit ? 1160.125 : -1160.125);
    }

    // A second cancellation changes nothing.
    const auto before = dump(data->table("LD").name);
    EXPECT_FALSE(cancelaFactura(*data, clock, month, year, "Doc-7").cancelled);
    EXPECT_EQ(dump(data->table("LD").name), before);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, CancelKindTest,
    ::testing::Values(
        CancelCase{"CashInvoice", false, 0, "V", {{"2000000001", "D"}, {"1000000001", "H"}}, false},
        CancelCase{"CreditInvoice", false, 1, "VC", {{"2000000002", "D"}, {"4000000001", "H"}}, true},
        CancelCase{"CashCreditNote", true, 0, "NC", {{"2000000001", "H"}, {"1000000001", "D"}}, false},
        CancelCase{"CreditCreditNote", true, 1, "NCC", {{"2000000002", "H"}, {"4000000001", "D"}}, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RegisterEngineTest, EarlierMonthBooksIntoTheOpenedMonth) {
    const int earlierMonth = month == 1 ? 12 : month - 1;
    const int earlierYear = month == 1 ? year - 1 : year;
    addDoc({.serie = "A", .folio = 1}, earlierMonth, earlierYear);
    EXPECT_TRUE(cancelaFactura(*data, clock, earlierMonth, earlierYear, "ID-A1").cancelled);
    EXPECT_EQ(stateOf(reg(earlierMonth, earlierYear), "ID-A1"), "0");
    EXPECT_EQ(dump(data->table("MovTos").name).size(), 1u);
    EXPECT_TRUE(dump(data->monthTable("MovTos", earlierMonth, earlierYear).name).empty());
    EXPECT_DOUBLE_EQ(ledger("2000000001")[0], 1160);
    EXPECT_DOUBLE_EQ(ledger("2000000001").at(0), 1160);
    // The bound register is still the opened month's.
    EXPECT_EQ(data->CFD.name, reg(month, year));
}

TEST_F(RegisterEngineTest, FailingLedgerStepChangesNothing) {
    addDoc({.serie = "A", .folio = 1});
    db().exec("CREATE TRIGGER falla BEFORE UPDATE ON " + data->table("LM").quoted() +
              " BEGIN SELECT RAISE(ABORT, 'disco lleno'); END");
    EXPECT_THROW(cancelaFactura(*data, clock, month, year, "ID-A1"), DbError);
    EXPECT_EQ(stateOf(reg(month, year), "ID-A1"), "1");
    EXPECT_EQ(stateOf(data->ERPVentas.name, "ID-A1"), "1");
    EXPECT_TRUE(dump(data->table("MovTos").name).empty());
    EXPECT_TRUE(dump(data->table("LD").name).empty());
    db().exec("DROP TRIGGER falla");
    EXPECT_TRUE(cancelaFactura(*data, clock, month, year, "ID-A1").cancelled);  // can be cancelled later
}

TEST_F(RegisterEngineTest, MissingRowOrAccountAndOtherSides) {
    EXPECT_FALSE(cancelaFactura(*data, clock, month, year, "nadie").cancelled);
    EXPECT_FALSE(cancelaFactura(*data, clock, month, year - 4, "nadie").cancelled);
    registraPoliza(*data, clock, "2000000001", "x", "X", Money::fromDouble(5));
    EXPECT_TRUE(dump(data->table("LD").name).empty());
    registraPoliza(*data, clock, "2000000001", "x", "h", Money::fromDouble(5));
    EXPECT_EQ(dump(data->table("LD").name).size(), 1u);
    const auto before = dump(data->table("LM").name);
    actualizaCuenta(*data, "9999999999", "D", Money::fromDouble(5));
    EXPECT_EQ(dump(data->table("LM").name), before);
    // Four-decimal sums stay exact.
    for (int i = 0; i < 10; ++i) actualizaCuenta(*data, "1000000001", "d", Money::fromDouble(0.1));
    EXPECT_EQ(ledger("1000000001")[0], 1.0);
    EXPECT_EQ(ledger("1000000001")[2], 1.0);
}

TEST_F(RegisterEngineTest, GateAndQuestionBeforeCancelling) {
    addDoc({.serie = "A", .folio = 1});
    // No users: the question alone; "No" cancels nothing.
    EXPECT_FALSE(requestCancel(*data, prompter, clock, month, year, "A->1", "ID-A1").cancelled);
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].caption, "Travesa Cancelar factura");
    EXPECT_EQ(prompter.shown[0].text, "¿Desea cancelar la factura A->1 ?");
    prompter.answers.push_back(MsgResult::Yes);
    EXPECT_TRUE(requestCancel(*data, prompter, clock, month, year, "A->1", "ID-A1").cancelled);
    // Cancelled already: it only asks.
    prompter.shown.clear();
    prompter.answers.push_back(MsgResult::Yes);
    EXPECT_FALSE(requestCancel(*data, prompter, clock, month, year, "A->1", "ID-A1").cancelled);
    EXPECT_EQ(prompter.shown.size(), 1u);
}

TEST_F(RegisterEngineTest, UsersAndNobodyLoggedInOnlyAskForTheKey) {
    addDoc({.serie = "A", .folio = 1});
    insertRow(db(), *data->pass.def, data->pass.name,
              {{"usuario", "ana"}, {"tipo", int64_t{1}}, {"pass", PasswordVerifier::make("clave", 1000)},
               {"cancel", int64_t{1}}});
    prompter.answers.push_back(MsgResult::Yes);
    prompter.inputs.push_back("ana#clave");
    EXPECT_FALSE(requestCancel(*data, prompter, clock, month, year, "A->1", "ID-A1").cancelled);
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].kind, Shown::Kind::Input);
    EXPECT_TRUE(prompter.shown[0].masked);
    EXPECT_EQ(prompter.shown[0].text, "Introduzca su Clave de Acceso");
    EXPECT_EQ(stateOf(reg(month, year), "ID-A1"), "1");
    // Logged in by the prompt: the next click asks the question and cancels.
    EXPECT_TRUE(requestCancel(*data, prompter, clock, month, year, "A->1", "ID-A1").cancelled);
    EXPECT_EQ(prompter.shown.back().kind, Shown::Kind::Ask);
}

struct IvaCase {
    const char* name;
    std::optional<std::string> stored;  // nullopt: no file
    DateTime today;
    std::optional<std::string> after;
};

class IvaIniTest : public RecordsTest, public ::testing::WithParamInterface<IvaCase> {};

TEST_P(IvaIniTest, RaisesTheOldRatesFrom2010) {
    const IvaCase& c = GetParam();
    const fs::path file = ivaIniPath(kRfc);
    if (c.stored) IniFile(file).writeString("IVA", "tasa", *c.stored);
    actualizaIvaIni(kRfc, FixedClock(c.today));
    if (!c.after) {
        EXPECT_FALSE(fs::exists(file));
        return;
    }
    EXPECT_EQ(IniFile(file).readString("IVA", "tasa"), *c.after);
}

INSTANTIATE_TEST_SUITE_P(
    Rates, IvaIniTest,
    ::testing::Values(IvaCase{"Fifteen", "15", {2026, 3, 1}, "16"}, IvaCase{"Ten", "10", {2010, 1, 1}, "11"},
                      IvaCase{"Sixteen", "16", {2026, 3, 1}, "16"}, IvaCase{"Eleven", "11", {2026, 3, 1}, "11"},
                      IvaCase{"Missing", std::nullopt, {2026, 3, 1}, std::nullopt},
                      IvaCase{"Before2010", "15", {2009, 12, 31, 23, 59, 59}, "15"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace travesa::test
