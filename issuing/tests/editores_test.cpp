// The editors' plain logic: the description's key filter and clean-up, and
// the fuel price file written at start.
#include <gtest/gtest.h>

#include "core/FileIO.h"
#include "issuing/Editores.h"
#include "support/TempProgramFolder.h"

using namespace travesa;

TEST(DescripcionTecla, UpperCasesAndDropsForbiddenKeys) {
    EXPECT_EQ(filtraTeclaDescripcion(U'a'), U'A');
    EXPECT_EQ(filtraTeclaDescripcion(U'ñ'), U'Ñ');
    EXPECT_EQ(filtraTeclaDescripcion(U'7'), U'7');
    EXPECT_EQ(filtraTeclaDescripcion(U' '), U' ');
    for (char32_t k : std::u32string(U"\"¡¿ÁÄáäÉËéëÍÏíïÓÖóöÚÜúü´*¨<>&"))
        EXPECT_EQ(filtraTeclaDescripcion(k), std::nullopt) << static_cast<int>(k);
}

TEST(DescripcionLimpieza, PastedTextIsCleaned) {
    DescripcionLimpia l = limpiaDescripcion("café “más” ¿sí? Él & <ella> \"x\" * ´ ¨ Â ñ");
    // Only ASCII letters are upper-cased here; the key filter handles "ñ".
    EXPECT_EQ(l.texto, "CAFE “MAS” SI? EL  ELLA X     ñ");
    EXPECT_FALSE(l.tabulacion);
}

TEST(DescripcionLimpieza, TabsWarnOnceAndCaretBecomesBlankSilently) {
    DescripcionLimpia l = limpiaDescripcion("A\tB\tC");
    EXPECT_EQ(l.texto, "A B C");
    EXPECT_TRUE(l.tabulacion);
    l = limpiaDescripcion("2^3");
    EXPECT_EQ(l.texto, "2 3");
    EXPECT_FALSE(l.tabulacion);
    std::string s = "x\ty^";
    EXPECT_TRUE(muestraTABs(s));
    EXPECT_EQ(s, "x[TAB]y[TAB]");
}

TEST(IEPSG, WrittenWhenMissingKeptWhenPresent) {
    test::TempDir dir;
    auto file = dir / "IEPSG.ini";
    auto lines = preparaIEPSG(file);
    ASSERT_EQ(lines.size(), 9u);
    EXPECT_EQ(lines[7], "DISSEL=7.5312");
    EXPECT_EQ(readFile(file),
              "MAGNA=7.72\r\nMAGNA=7.36\r\nMAGNA=0.36\r\nPREMIUM=9.57\r\nPREMIUM=9.1308\r\n"
              "PREMIUM=0.493\r\nDIESEL=7.83\r\nDISSEL=7.5312\r\nDISSEL=0.2988\r\n");
    writeFileAtomic(file, "MAGNA=8.00\n");
    EXPECT_EQ(preparaIEPSG(file), std::vector<std::string>{"MAGNA=8.00"});
    EXPECT_EQ(readFile(file), "MAGNA=8.00\n");
}

TEST(IEPSG, UnwritableFolderDoesNotStopTheStart) {
    test::TempDir dir;
    writeFileAtomic(dir / "notafolder", "x");  // no file can be made below a file
    EXPECT_EQ(preparaIEPSG(dir / "notafolder" / "IEPSG.ini"), lineasIEPSGPorOmision());
}
