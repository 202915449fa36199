#include <gtest/gtest.h>

#include "rendering/PdfPath.h"

namespace travesa {
namespace {

struct PathCase {
    const char* name;
    const char* xml;
    const char* pdf;
};

class PdfPathTest : public ::testing::TestWithParam<PathCase> {};

TEST_P(PdfPathTest, TurnsTheLastXmlexpedAndTheExtension) {
    EXPECT_EQ(pdfPathForXml(GetParam().xml), std::filesystem::path(GetParam().pdf));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PdfPathTest,
    ::testing::Values(
        PathCase{"UpperCaseExtension", "/srv/xmlfiles/xmlexped/R/A-xml.XML", "/srv/xmlfiles/pdfexped/R/A-xml.pdf"},
        PathCase{"Ordinary", "/p/xmlexped/AAA010101AAA/A17-6F8B.xml", "/p/pdfexped/AAA010101AAA/A17-6F8B.pdf"},
        PathCase{"OnlyTheLastFolder", "/xmlexped/a/xmlexped/R/F.xml", "/xmlexped/a/pdfexped/R/F.pdf"},
        PathCase{"FolderNamedAlikeIsLeft", "/home/xmlexped.d/F.xml", "/home/xmlexped.d/F.pdf"},
        PathCase{"MixedCaseExtension", "rel/F.Xml", "rel/F.pdf"},
        PathCase{"OtherExtensionKeptInPdfexped", "/p/xmlexped/R/F.txt", "/p/pdfexped/R/F.txt"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PdfPath, RefusesAResultEqualToTheCfdi) {
    for (const char* xml : {"/p/otros/F.txt", "/p/otros/F", "/p/R/xmlexped", "F.xmlx"})
        EXPECT_THROW(pdfPathForXml(xml), PdfPathError) << xml;
}

}  // namespace
}  // namespace travesa
