// The company's view settings read by the issuing and rendering code: the
// defaults of a missing file, section or key, and the values a file holds.
#include <gtest/gtest.h>

#include "company/ViewConfig.h"
#include "core/FileIO.h"
#include "support/TempProgramFolder.h"

using namespace travesa;
using namespace travesa::test;

namespace {

void expectDefaults(const ViewConfig& c) {
    EXPECT_FALSE(c.uses);
    EXPECT_EQ(c.templateFile, "");
    EXPECT_EQ(c.invoiceFormat, "");
    EXPECT_FALSE(c.precision);
    EXPECT_EQ(c.sufijo, "MXN");
}

TEST(ViewConfig, MissingFileSectionOrKeysGiveTheDefaults) {
    TempProgramFolder home;
    std::filesystem::create_directories(home / "db");
    expectDefaults(readViewConfig("AAA010101AAA"));
    // The TXT drop folder's own section alone.
    writeFileAtomic(home / "db/AAA010101AAACONFIGADVANCE.ini", "[TXT]\r\nuses=1\r\nprecision=1\r\n");
    expectDefaults(readViewConfig("AAA010101AAA"));
    // Values that are no number or no known currency form.
    writeFileAtomic(home / "db/AAA010101AAACONFIGADVANCE.ini",
                    "[VIEWCONFIG]\r\nuses=si\r\nprecision=\r\nsufijo=pesos\r\n");
    expectDefaults(readViewConfig("AAA010101AAA"));
    // A key that could leave the db folder reads nothing.
    writeFileAtomic(home / "CONFIGADVANCE.ini", "[VIEWCONFIG]\r\nuses=1\r\n");
    expectDefaults(readViewConfig(".."));
    EXPECT_THROW(configAdvancePath("a/b"), std::invalid_argument);
}

TEST(ViewConfig, ReadsTheCompanysOwnSection) {
    TempProgramFolder home;
    std::filesystem::create_directories(home / "db");
    writeFileAtomic(home / "db/AAA010101AAACONFIGADVANCE.ini",
                    "[TXT]\r\norigen=/srv/txt\r\n"
                    "[viewconfig]\r\nUses=1\r\ntemplate=/opt/formatos/fondo.xml\r\n"
                    "invoiceFormat=/opt/formatos/factura.xml\r\nprecision=1\r\nsufijo=MN\r\n");
    const ViewConfig c = readViewConfig("AAA010101AAA");
    EXPECT_TRUE(c.uses);
    EXPECT_EQ(c.templateFile, "/opt/formatos/fondo.xml");
    EXPECT_EQ(c.invoiceFormat, "/opt/formatos/factura.xml");
    EXPECT_TRUE(c.precision);
    EXPECT_EQ(c.sufijo, "MN");
    // Another company of the same installation has its own file.
    expectDefaults(readViewConfig("BBB010101BBB"));
}

}  // namespace
