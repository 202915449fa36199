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
