// The program-wide ticket printer and exchange-rate settings as the issuing
// roads read them.
#include <gtest/gtest.h>

#include "company/ProgramSettings.h"
#include "core/FileIO.h"
#include "support/TempProgramFolder.h"

using namespace travesa;
using namespace travesa::test;

TEST(ProgramSettings, DefaultsWithoutFilesAndValuesFromThem) {
    TempProgramFolder home;
    const PrinterSettings none = readPrinters();
    EXPECT_TRUE(none.escPos());
    EXPECT_EQ(none.port, "LPT1");
    EXPECT_EQ(none.interlineado, 12);
    EXPECT_FALSE(none.always);
    const TiposDeCambio ones = readTiposDeCambio();
    EXPECT_EQ(ones.ventaUSD + ones.ventaEUR + ones.compraUSD + ones.compraEUR, 4.0);

    writeFileAtomic(home / "printers.ini", "[miniprinter]\ndriver=2\nport=usb0\n[Printer]\nalways=1\n");
    writeFileAtomic(home / "divisas.ini", "[DivisasCompra]\nUSD=13.1235\nEUR=x\n");
    const PrinterSettings s = readPrinters();
    EXPECT_FALSE(s.escPos());
    EXPECT_EQ(s.port, "usb0");
    EXPECT_TRUE(s.always);
    const TiposDeCambio t = readTiposDeCambio();
    EXPECT_DOUBLE_EQ(t.compraUSD, 13.1235);
    EXPECT_EQ(t.compraEUR, 1.0);  // no number
    EXPECT_EQ(t.ventaUSD, 1.0);
}
