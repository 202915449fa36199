// The ERP sales report: its runs from the form's settings to the PDF (read
// back with pdftotext), its checks and boxes, and its query's safety.
#include <gtest/gtest.h>

#include <filesystem>

#include "records_fixture.h"
#include "shell/ErpReport.h"
#include "support/RunProgram.h"

namespace fs = std::filesystem;

namespace travesa::test {
namespace {

using namespace travesa::shell;

// Fixture with three documents: A1 (1000, tax 160, January), A2 (500, tax 80, January, state 0)
// and A3 (200, February, with its own RFC). Each call's trailing month and year match the
// document's date.
class ErpReportTest : public RecordsTest {
protected:
    void SetUp() override {
        RecordsTest::SetUp();
        addDoc({.serie = "A", .folio = 1, .total = "1000", .imp = "160", .fecha = "2026-01-10"}, 1, 2026);
        // A2's state 0 is the row the tests expect to show as "Cancelado" and to leave out of
        // every total that honours state.
        addDoc({.serie = "A", .folio = 2, .total = "500", .imp = "80", .state = 0, .fecha = "2026-01-20"}, 1, 2026);
        addDoc({.serie = "A", .folio = 3, .rfc = "CACX7605101P8", .total = "200", .imp = "32", .fecha = "2026-02-05"},
               2, 2026);
    }

    // Runs the report; the PDF's text, or nullopt when nothing was written.
    std::optional<std::string> run(ErpRequest r) {
        const fs::path file = home / "erp.pdf";
        // Removes any earlier output so that fs::exists afterwards tells whether this run wrote
        // the file.
        fs::remove(file);
        // Queues the save-dialog answer and a Yes for the confirmation. A refused run leaves them
        // unconsumed, which is why the tests clear the files queue between refusals.
        prompter.files.push_back(file.string());
        prompter.answers.push_back(MsgResult::Yes);
        const auto shown = runErpReport(*data, prompter, clock, r);
        if (!fs::exists(file)) return std::nullopt;
        EXPECT_EQ(shown, file);
        // qpdf --check exits 0 only for a structurally valid PDF. pdftotext -layout keeps the
        // columns on one line, and "-" sends the text to stdout.
        EXPECT_EQ(runProgram({"qpdf", "--check", file.string()}).exitCode, 0);
        return runProgram({"pdftotext", "-enc", "UTF-8", "-layout", file.string(), "-"}).out;
    }

    static bool has(const std::string& hay, const std::string& needle) { return hay.find(needle) != std::string::npos; }
    static size_t count(const std::string& hay, const std::string& needle) {
        size_t n = 0;
        // Advancing by one from each hit means overlapping matches are counted too.
        for (size_t at = hay.find(needle); at != std::string::npos; at = hay.find(needle, at + 1)) ++n;
        return n;
    }
};

// With Estado the total is A1+A3 = 1000+200 = 1200. Without it, the cancelled A2 is counted as
// well: 1000+500+200 = 1700.
TEST_F(ErpReportTest, PlainListingLeavesCancelledOutOnlyWithTheStateColumn) {
    auto t = run({.columns = {"SerieFolio", "Total", "Estado"}});
    ASSERT_TRUE(t);
    EXPECT_TRUE(has(*t, "Reporte General ERP"));
    EXPECT_TRUE(has(*t, "S/FOLIO"));
    EXPECT_EQ(count(*t, "Cancelado"), 1u);
    EXPECT_EQ(count(*t, "Activa"), 2u);
    EXPECT_TRUE(has(*t, "$1,200.00"));

    t = run({.columns = {"SerieFolio", "Total"}});
    ASSERT_TRUE(t);
    EXPECT_TRUE(has(*t, "$1,700.00"));
}

// Grouping by month drops the RFC column. January sums to 1000 rather than 1500 because A2 is
// cancelled, February sums to 200, and the grand total is 1200.
TEST_F(ErpReportTest, GroupedByMonthDropsTheRfcAndCounts) {
    auto t = run({.columns = {"RFC", "Mes", "Total", "NFact"}, .porMes = true});
    ASSERT_TRUE(t);
    EXPECT_FALSE(has(*t, "XAXX010101000"));
    EXPECT_FALSE(has(*t, "CACX7605101P8"));
    EXPECT_TRUE(has(*t, "#Fact"));
    EXPECT_TRUE(has(*t, "$1,000.00"));
    EXPECT_TRUE(has(*t, "$200.00"));
    EXPECT_TRUE(has(*t, "$1,200.00"));  // the cancelled one is not grouped
    EXPECT_FALSE(has(*t, "$1,500.00"));
}

TEST_F(ErpReportTest, GroupedAmountsInPesosAddEachDocumentAtItsRate) {
    addDoc({.serie = "D", .folio = 1, .total = "100", .imp = "16", .lretna = "13", .ltrana = "USD",
            .fecha = "2026-05-01"}, 5, 2026);
    // D2 has no rate or currency, so it counts at rate 1. That makes the average rate (13+1)/2 =
    // 7, while the summed amount is 100×13+300.
    addDoc({.serie = "D", .folio = 2, .total = "300", .imp = "48", .fecha = "2026-05-02"}, 5, 2026);
    auto t = run({.columns = {"Mes", "Total", "IVA", "Tcambio"}, .mode = ErpMode::Ejercicio, .from = {2026, 5, 1},
                  .to = {2026, 5, 1}, .ejercicio = 2026, .porMes = true});
    ASSERT_TRUE(t);
    EXPECT_TRUE(has(*t, "ReporteERP del año: 2026"));
    EXPECT_TRUE(has(*t, "$1,600.00"));  // 100 x 13 + 300, not 400 x 7
    EXPECT_TRUE(has(*t, "$256.00"));    // 16 x 13 + 48
    EXPECT_TRUE(has(*t, "$7.00"));      // the average rate
}

// N1 is a dollar note at rate 13: total 10×13 = 130 and tax 1.6×13 = 20.80, both negated. N2 has
// tipo 1 but is marked as a credit note, and is still negated to -50. Grand totals: -130-50 = -180
// and -20.80-8 = -28.80. The header shows dates as day/month/year without zero padding.
TEST_F(ErpReportTest, CreditNotesNegativeWhateverTheRoadStoredAsTipo) {
    addDoc({.serie = "N", .folio = 1, .total = "10", .imp = "1.6", .tipo = 2, .lretna = "13", .ltrana = "USD",
            .fecha = "2026-02-06"}, 2, 2026);
    addDoc({.serie = "N", .folio = 2, .total = "50", .imp = "8", .tipo = 1, .fecha = "2026-02-07",
            .creditNote = true}, 2, 2026);
    auto t = run({.columns = {"SerieFolio", "Documento", "Total", "IVA", "Tcambio"}, .mode = ErpMode::FechasExactas,
                  .from = {2026, 2, 6}, .to = {2026, 2, 7}});
    ASSERT_TRUE(t);
    EXPECT_TRUE(has(*t, "ReporteERP del: 6/2/2026 al: 7/2/2026"));
    EXPECT_EQ(count(*t, "NC"), 2u);
    EXPECT_TRUE(has(*t, "-$130.00"));
    EXPECT_TRUE(has(*t, "-$20.80"));
    EXPECT_TRUE(has(*t, "-$50.00"));
    EXPECT_TRUE(has(*t, "-$180.00"));  // totals lowered
    EXPECT_TRUE(has(*t, "-$28.80"));
}

// Each refused run returns nullopt because no file is written. The error box carries the report
// caption and the error icon.
TEST_F(ErpReportTest, ChecksAndBoxes) {
    // No column.
    EXPECT_FALSE(run({}));
    EXPECT_EQ(prompter.messages().back(), "¡Seleccione algún dato para mostrar!");
    EXPECT_EQ(prompter.shown.back().caption, "Reportes ERP");
    EXPECT_EQ(prompter.shown.back().icon, MsgIcon::Error);
    // End before start.
    EXPECT_FALSE(run({.columns = {"Total"}, .mode = ErpMode::FechasExactas, .from = {2026, 2, 7}, .to = {2026, 2, 6}}));
    EXPECT_EQ(prompter.messages().back(), "Las fechas son incorrectas, verifique nuevamente.");
    // Years that differ: nothing, no box, no dialog.
    prompter.shown.clear();
    prompter.files.clear();
    // From and to in different years end the run silently, so shown stays empty.
    EXPECT_FALSE(run({.columns = {"Total"}, .mode = ErpMode::FechasExactas, .from = {2012, 12, 15}, .to = {2013, 1, 10}}));
    EXPECT_TRUE(prompter.shown.empty());
    // Grouping that removes every chosen column.
    prompter.files.clear();
    EXPECT_FALSE(run({.columns = {"Fecha", "Estado"}, .porRfc = true}));
    EXPECT_EQ(prompter.messages().back(), "Usted esta deseando sobrecribir este archivo, cierre el archivo.");
}

// The injected text is bound as a value. No RFC equals it, so no row appears and the total is
// $0.00, while a real RFC narrows the listing to A3.
TEST_F(ErpReportTest, FilterValuesAreBound) {
    const std::string hostile = "X' OR '1'='1";
    auto t = run({.columns = {"SerieFolio", "Total"}, .filterValue = hostile});
    ASSERT_TRUE(t);
    EXPECT_FALSE(has(*t, "A1"));
    EXPECT_TRUE(has(*t, "$0.00"));
    t = run({.columns = {"SerieFolio", "Total"}, .filterValue = "CACX7605101P8"});
    ASSERT_TRUE(t);
    EXPECT_TRUE(has(*t, "A3"));
    EXPECT_FALSE(has(*t, "A1"));

    const ErpReportQuery q = buildErpQuery(*data, {.columns = {"RFC", "Sucursal", "Total"}, .filterValue = hostile,
                                             .porRfc = true, .porSucursal = true});
    // The SQL text never contains the filter; it travels only in params. The grouping lists branch
    // before RFC.
    EXPECT_EQ(q.sql.find(hostile), std::string::npos);
    EXPECT_TRUE(has(q.sql, "GROUP BY sucname, rfc_fac"));
    EXPECT_EQ(q.params, std::vector<DbValue>{hostile});

    addOffice("MATRIZ");
    EXPECT_EQ(erpFilterValues(*data, ErpFilter::RFC),
              (std::vector<std::string>{"Seleccionar Todos", "CACX7605101P8", "XAXX010101000"}));
    EXPECT_EQ(erpFilterValues(*data, ErpFilter::Sucursales), (std::vector<std::string>{"Seleccionar Todos", "MATRIZ"}));
}

}  // namespace
}  // namespace travesa::test
