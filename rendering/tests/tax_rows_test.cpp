// Tax and total rows of the footer and of lease invoices, and the values
// only those sections know.
#include <gtest/gtest.h>

#include "RenderFixture.h"

namespace travesa::test {
namespace {

std::string row(const std::string& type, const std::string& extra = "") {
    return R"(<fieldtax type=")" + type + R"(" posxlabel="400" alinglabel="L" sizelbl="7" )" + extra + "/>";
}

std::string taxes(const std::string& rows) {
    return R"(<fieldtaxes posy="600" espace="12" posx="590" aling="R" size="7">)" + rows + "</fieldtaxes>";
}

Invoice lease() {
    Invoice inv;
    inv.subTotal = "10000.00";
    inv.total = "9093.33";
    inv.conceptos[0].descripcion = "Renta del local 4";
    inv.conceptos[0].cuentaPredial = "123456789";
    inv.traslados = {{"IVA", "16.00", "1600.00"}};
    inv.retenciones = {{"ISR", "", "1000.00"}, {"IVA", "", "1066.67"}};
    inv.totalRetenidos = "2066.67";
    return inv;
}

class TaxRowsTest : public RenderTest {
protected:
    pdftest::DrawnPages footer(const Invoice& inv, const std::string& rows, bool formato = false) {
        const std::string l = layout("", "", taxes(rows));
        return formato ? renderFormato(inv, l) : renderPdf(inv, l);
    }
    pdftest::DrawnPages leaseRows(const Invoice& inv, const std::string& rows, bool formato) {
        const std::string l = layout("", "", "", taxes(rows));
        return formato ? renderFormato(inv, l) : renderPdf(inv, l);
    }
};

TEST_F(TaxRowsTest, RowsFlowOnePitchApartFromTheOrigin) {
    auto d = footer(Invoice{}, row("SUBTOTAL", R"(label="Subtotal")") + row("TRASLADE_TAXES", R"(label="Impuesto ")") +
                                   row("GRANTOTAL", R"(label="TOTAL " posy="-1")"));
    EXPECT_EQ(yOf(d, "Subtotal"), 612);
    EXPECT_EQ(yOf(d, "$ 1000.00"), 612);
    EXPECT_EQ(yOf(d, "Impuesto IVA (16.00 %)"), 624);
    EXPECT_EQ(yOf(d, "$ 160"), 624);
    EXPECT_EQ(yOf(d, "TOTAL "), 636) << dump(d);  // MXN without a mask: the caption alone
    EXPECT_EQ(yOf(d, "$ 1160"), 636);
    EXPECT_EQ(xOf(d, "Subtotal"), 400);
}

TEST_F(TaxRowsTest, AFixedGrandTotalStillCountsItsRow) {
    Invoice inv;
    inv.descuento = "50.00";
    auto d = footer(inv, row("SUBTOTAL", R"(label="Subtotal")") + row("TRASLADE_TAXES") +
                             row("GRANTOTAL", R"(label="TOTAL " posy="700" mask="0.00")") +
                             row("DESC", R"(label="Descuento")"));
    EXPECT_EQ(yOf(d, "TOTAL MXN"), 700) << dump(d);  // with a mask the currency follows
    EXPECT_EQ(yOf(d, "$ 1160.00"), 700);
    EXPECT_EQ(yOf(d, "Descuento"), 648);
    EXPECT_EQ(yOf(d, "$ 50"), 648);
}

TEST_F(TaxRowsTest, TheGenericReceiversRowsCloseUp) {
    Invoice inv;
    inv.rfcReceptor = "XAXX010101000";
    inv.descuento = "10.00";
    inv.retenciones = {{"ISR", "", "5.00"}};
    inv.locales = {{true, "ISH", "2.00", "20.00"}};
    const std::string rows = row("SUBTOTAL", R"(label="Subtotal")") + row("TRASLADE_TAXES") + row("RETEN_TAXES") +
                             row("LOCALTRASLADE_TAXES") + row("DESC", R"(label="Descuento")") +
                             row("GRANTOTAL", R"(label="TOTAL " posy="-1")");
    auto d = footer(inv, rows);
    EXPECT_EQ(yOf(d, "Subtotal"), 612);
    EXPECT_EQ(yOf(d, "Descuento"), 624);
    EXPECT_EQ(yOf(d, "TOTAL "), 636);
    EXPECT_TRUE(d.containing("IVA").empty() && d.containing("ISR").empty() && d.containing("ISH").empty());
    // A customised layout leaves out the subtotal as well.
    auto f = footer(inv, rows, true);
    EXPECT_EQ(yOf(f, "Subtotal"), -1);
    EXPECT_EQ(yOf(f, "Descuento"), 612);
    EXPECT_EQ(yOf(f, "TOTAL "), 624);
}

struct AmountCase {
    const char* name;
    std::string mask;
    std::string subtotalText;  // how the subtotal shows
    std::string importeText;   // how a traslado of 1234.5 shows
};

class AmountTextTest : public TaxRowsTest, public ::testing::WithParamInterface<AmountCase> {};

TEST_P(AmountTextTest, MasksFormatAndPlainAmountsAreShortest) {
    Invoice inv;
    inv.subTotal = "1234.50";
    inv.traslados = {{"IVA", "16.00", "1234.5"}};
    const std::string mask = GetParam().mask.empty() ? "" : R"(mask=")" + GetParam().mask + R"(")";
    auto d = footer(inv, row("SUBTOTAL", mask) + row("TRASLADE_TAXES", mask));
    EXPECT_EQ(yOf(d, GetParam().subtotalText), 612) << dump(d);
    auto importe = d.find(GetParam().importeText);
    ASSERT_FALSE(importe.empty()) << dump(d);
    EXPECT_EQ(importe.back().y, 624);
}

INSTANTIATE_TEST_SUITE_P(Cases, AmountTextTest,
                         ::testing::Values(AmountCase{"Mask", "###,###,##0.00", "$ 1,234.50", "$ 1,234.50"},
                                           AmountCase{"NoMask", "", "$ 1234.50", "$ 1234.5"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TaxRowsTest, LocalTaxImportesByPipeline) {
    Invoice inv;
    inv.locales = {{true, "ISH", "2.00", "10.123456"}, {false, "Cedular", "1.00", ""}};
    const std::string rows = row("LOCALTRASLADE_TAXES", R"(label="Local ")") + row("LOCALRETEN_TAXES");
    auto first = footer(inv, rows);
    EXPECT_EQ(yOf(first, "Local ISH 2.00 %"), 612);
    EXPECT_EQ(yOf(first, "$ 10.123456"), 612);
    // An empty Importe shows the amount read last.
    EXPECT_EQ(yOf(first, "Cedular 1.00 %"), 624);
    EXPECT_EQ(first.find("$ 10.123456").size(), 2u);
    auto second = footer(inv, rows, true);
    EXPECT_EQ(yOf(second, "$ 10.1235"), 612) << dump(second);
}

TEST_F(TaxRowsTest, LeaseRetentionsOfZeroByPipeline) {
    Invoice inv = lease();
    inv.totalRetenidos = "0.00";
    inv.retenciones = {{"ISR", "", "0.00"}, {"IVA", "", "0.00"}};
    const std::string rows = row("RETEN_TAXES") + row("GRANTOTAL", R"(label="TOTAL " posy="-1")");
    auto first = leaseRows(inv, rows, false);
    EXPECT_TRUE(first.containing("Retenido").empty()) << dump(first);
    EXPECT_EQ(yOf(first, "TOTAL "), 612);
    auto second = leaseRows(inv, rows, true);
    EXPECT_EQ(yOf(second, "ISR Retenido"), 612) << dump(second);
    EXPECT_EQ(yOf(second, "IVA Retenido"), 624);
    EXPECT_EQ(yOf(second, "TOTAL "), 636);

    // A masked retention of 0 keeps its place, empty, in createPdf.
    inv.totalRetenidos = "1000.00";
    inv.retenciones = {{"ISR", "", "1000.00"}, {"IVA", "", "0"}};
    auto masked = leaseRows(inv, row("RETEN_TAXES", R"(mask="0.00")") + row("GRANTOTAL", R"(label="TOTAL " posy="-1")"),
                            false);
    EXPECT_EQ(yOf(masked, "ISR Retenido"), 612);
    EXPECT_EQ(yOf(masked, "IVA Retenido"), -1);
    EXPECT_EQ(yOf(masked, "TOTAL "), 636);
}

TEST_F(TaxRowsTest, LeaseRowsForTheGenericReceiverCloseUp) {
    Invoice inv = lease();
    inv.rfcReceptor = "XAXX010101000";
    inv.descuento = "1.00";
    auto d = leaseRows(inv, row("SUBTOTAL", R"(label="Subtotal")") + row("TRASLADE_TAXES") + row("RETEN_TAXES") +
                                row("DESC", R"(label="Descuento")") + row("GRANTOTAL", R"(label="TOTAL " posy="-1")"),
                       false);
    EXPECT_EQ(yOf(d, "Subtotal"), 612);
    EXPECT_EQ(yOf(d, "Descuento"), 624);
    EXPECT_EQ(yOf(d, "TOTAL "), 636);
    EXPECT_TRUE(d.containing("Retenido").empty());
}

struct CoinsCase {
    const char* name;
    std::string moneda, viewCoins;
    std::vector<std::string> lines;
};

class CurrencyNoteTest : public TaxRowsTest, public ::testing::WithParamInterface<CoinsCase> {};

TEST_P(CurrencyNoteTest, ForeignCurrencyInvoicesThatAskForIt) {
    Invoice inv;
    inv.total = "100";
    inv.tipoCambio = "18.5";
    inv.moneda = GetParam().moneda;
    inv.viewCoins = GetParam().viewCoins;
    const std::string item =
        R"(<fieldspecial posx="20" posy="500" size="7" width="600" espace="9" xmlField="LEYENDS_COINS"/>)";
    for (bool leaseInvoice : {false, true}) {
        Invoice i = leaseInvoice ? lease() : inv;
        i.total = inv.total, i.tipoCambio = inv.tipoCambio, i.moneda = inv.moneda, i.viewCoins = inv.viewCoins;
        auto d = renderPdf(i, layout("", "", item, item));
        std::vector<std::string> lines;
        for (const auto& t : d.texts)
            if (t.x == 20 && t.y >= 500) lines.push_back(t.text);
        EXPECT_EQ(lines, GetParam().lines) << (leaseInvoice ? "lease" : "footer");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CurrencyNoteTest,
    ::testing::Values(CoinsCase{"Dollars", "USD", "TRUE", {"Total en MXN $ 1850.00", "1USD = 18.50 MXN"}},
                      CoinsCase{"Euros", "EUR", "TRUE", {"Total en MXN $ 1850.00", "1EUR = 18.50 MXN"}},
                      CoinsCase{"Pounds", "GBP", "TRUE", {"GBP"}},
                      CoinsCase{"Pesos", "MXN", "TRUE", {""}},
                      CoinsCase{"LowerCaseViewCoins", "USD", "true", {""}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TaxRowsTest, ServicesAndStampCadenaInTheFooter) {
    Invoice inv;
    inv.servicesMonto = "250.5";
    auto d = footer(inv, row("SERVICES", R"(label="Servicios")") + row("SERVICES", R"(label="Con mascara" mask="0.00")"));
    EXPECT_EQ(yOf(d, "$ 250.5"), 612);
    EXPECT_EQ(yOf(d, "$ 250.50"), 624);
    auto c = renderPdf(inv, layout("", "", R"(<field posx="10" posy="300" size="6" aling="L" xmlField="CERTI_DIGITAL"/>)"));
    EXPECT_EQ(yOf(c, "||1.0|6F8B2C1A-3D4E-4F50-8A9B-0C1D2E3F4A5B|2026-12-16T10:31:02|U2VsbG9DRkQ=|20001000000100005761||"),
              300);
}

TEST_F(TaxRowsTest, AnAmountThatIsNoNumberEndsTheRendering) {
    Invoice inv;
    inv.descuento = "diez";
    EXPECT_THROW(footer(inv, row("GRANTOTAL", R"(label="TOTAL " posy="-1")")), RenderError);
}

}  // namespace
}  // namespace travesa::test
