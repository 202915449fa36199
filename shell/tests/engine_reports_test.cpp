// The month's PDF report (checked with qpdf and pdftotext) and CSV export.
#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "core/Bitmap.h"
#include "core/Encoding.h"
#include "core/Format.h"
#include "records_fixture.h"
#include "shell/MonthRegister.h"
#include "shell/MonthReports.h"
#include "support/RunProgram.h"

namespace fs = std::filesystem;

namespace travesa::test {
namespace {

using namespace travesa::shell;

class MonthReportTest : public RecordsTest {
protected:
    fs::path pdf() { return home / "reportes" / monthlyReportName(*data, month, year); }

    // Runs "Reporte PDF" into home/reportes; true when it asked to preview.
    bool run(bool preview = true) {
        fs::create_directories(home / "reportes");
        prompter.files.push_back((home / "reportes/saved.sav").string());
        prompter.answers.push_back(preview ? MsgResult::Yes : MsgResult::No);
        return runMonthlyPdf(*data, prompter, clock, month, year).has_value();
    }

    std::string text() {
        const ProgramRun r = runProgram({"pdftotext", "-enc", "UTF-8", "-layout", pdf().string(), "-"});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        return r.out;
    }

    int pages() {
        EXPECT_EQ(runProgram({"qpdf", "--check", pdf().string()}).exitCode, 0);
        return std::stoi(runProgram({"qpdf", "--show-npages", pdf().string()}).out);
    }

    static bool has(const std::string& hay, const std::string& needle) { return hay.find(needle) != std::string::npos; }
};

TEST_F(MonthReportTest, PagesOfSixtySixLines) {
    struct Case {
        int docs, pages;
    } cases[] = {{0, 1}, {65, 1}, {66, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.docs);
        db().exec("DELETE FROM " + data->CFD.quoted());
        for (int i = 1; i <= c.docs; ++i) addDoc({.serie = "A", .folio = i});
        ASSERT_TRUE(run());
        EXPECT_EQ(pages(), c.pages);
        const std::string t = text();
        const std::string mm = (month < 10 ? "0" : "") + std::to_string(month);
        EXPECT_TRUE(has(t, "Reporte Mensual de: " + mm + std::to_string(year) + " pagina " + std::to_string(c.pages) +
                               " de " + std::to_string(c.pages)));
        EXPECT_TRUE(has(t, "TOTAL:"));
        EXPECT_TRUE(has(t, "RETENCIONES"));  // the band's captions are text
        EXPECT_TRUE(has(t, "$ " + formatAmountThousands(1160.0 * c.docs)));
        fs::remove(pdf());
    }
}

TEST_F(MonthReportTest, CancelledCreditNoteAndDollarRows) {
    data->emisor.nombre = "PANADER\xC3\x3F" "A DON JOS\xC3\xA9 Y O\xC2\xB4HARA";
    addDoc({.serie = "A", .folio = 1});
    addDoc({.serie = "A", .folio = 2, .total = "500.00", .imp = "80.00", .state = 0, .loctra = 10});
    addDoc({.serie = "A", .folio = 3, .total = "116.00", .imp = "16.00", .creditNote = true});
    addDoc({.serie = "A", .folio = 4, .total = "100.00", .imp = "16.00", .ivaret = 2.5, .lretna = "13.5",
            .ltrana = "USD"});
    ASSERT_TRUE(run());
    EXPECT_EQ(pages(), 1);
    const std::string t = text();
    EXPECT_TRUE(has(t, "PANADERÑA DON JOSé Y O'HARA"));
    EXPECT_EQ(data->emisor.nombre, "PANADERÑA DON JOSé Y O'HARA");  // kept repaired
    EXPECT_TRUE(has(t, " C "));
    EXPECT_TRUE(has(t, "$ -116.00"));
    EXPECT_TRUE(has(t, "$ 100.00 USD"));
    EXPECT_TRUE(has(t, "$ 13.50"));
    // Totals: the cancelled one is left out of total and IVA but not of the taxes.
    EXPECT_TRUE(has(t, "$ 2,394.00"));  // 1160 - 116 + 100 x 13.5
    EXPECT_TRUE(has(t, "$ 360.00"));    // 160 - 16 + 16 x 13.5
    EXPECT_TRUE(has(t, "$450.00"));     // 160 + 90 - 16 + 216
    EXPECT_TRUE(has(t, "$33.75"));      // 2.5 x 13.5
}

TEST_F(MonthReportTest, LogoOnlyWhenSmallEnough) {
    struct Case {
        int w, h, images;
    } cases[] = {{150, 50, 1}, {151, 50, 0}, {150, 51, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.w);
        Bitmap bmp{c.w, c.h, std::vector<uint8_t>(size_t(c.w) * c.h * 3, 200)};
        writeFileAtomic(home / ("db/" + std::string(kRfc) + "dimage.bmp"), encodeBmp(bmp));
        EXPECT_FALSE(run(false));  // written, not shown
        const std::string bytes = readFile(pdf());
        size_t n = 0;
        for (size_t at = bytes.find("/Subtype /Image"); at != std::string::npos; at = bytes.find("/Subtype /Image", at + 1)) ++n;
        EXPECT_EQ(n, size_t(c.images));
        fs::remove(pdf());
    }
}

TEST_F(MonthReportTest, UnwritableFolderShowsTheBoxAndAsksNothing) {
    prompter.files.push_back((home / "no/existe/saved.sav").string());
    EXPECT_FALSE(runMonthlyPdf(*data, prompter, clock, month, year).has_value());
    ASSERT_EQ(prompter.messages(), std::vector<std::string>{"Usted esta deseando sobreecribir este archivo, cierre el archivo."});
    EXPECT_EQ(prompter.shown.back().caption, "Travesa Reportes mensuales");
    for (const Shown& s : prompter.shown) EXPECT_NE(s.kind, Shown::Kind::Ask);
}

TEST_F(MonthReportTest, MissingMonthDoesNothing) {
    EXPECT_FALSE(runMonthlyPdf(*data, prompter, clock, month, year - 4).has_value());
    prompter.files.push_back((home / "x.csv").string());
    EXPECT_FALSE(runMonthCsv(*data, prompter, month, year - 4));
    EXPECT_FALSE(fs::exists(home / "x.csv"));
    EXPECT_TRUE(prompter.messages().empty());
}

TEST_F(MonthReportTest, CsvOfTheFourKindsByteExact) {
    addClient("XAXX010101000", "Comercial, S.A. de C.V.");
    addClient("XAXX010101000", "Otro nombre");  // listed twice: one line still
    addClient("CACX7605101P8", "JOSÉ \"PEPE\" PÉREZ");
    addClient("SINNOMBRE0000", "X...... Y");
    addDoc({.serie = "A", .folio = 1, .pagada = 1});
    addDoc({.serie = "A", .folio = 2, .total = "116.00", .imp = "16.00", .creditNote = true});
    addDoc({.serie = "A", .folio = 3, .rfc = "CACX7605101P8", .total = "100.00", .imp = "16.00", .state = 0,
            .credito = 1, .ivaret = 2.5, .loctra = 0.5, .lretna = "13.5", .ltrana = "USD"});
    addDoc({.serie = "A", .folio = 4, .rfc = "SINNOMBRE0000", .total = "50.00", .imp = "8.00", .state = 0,
            .ivaex = 0, .ltrana = "-", .creditNote = true, .ivaType = ""});
    prompter.files.push_back((home / "mes").string());
    ASSERT_TRUE(runMonthCsv(*data, prompter, month, year));
    const std::string expected =
        "RECEPTOR,RAZÓN,SERIE,FOLIO,FECHA,TOTAL,MONEDA,T.CAMBIO,IVA,TASA%,ESTADO,TOTAL TRASLADOS,TOTAL RETENCIONES,"
        "PAGADA,CREDITO,TIPO_COMPROBANTE\r\n"
        "XAXX010101000,\"Comercial, S.A de C.V.\",A,1,2026-03-15,1160.00,MXN,,160.00,16%,Expedida,160,0,Si,No,FACTURA\r\n"
        "XAXX010101000,\"Comercial, S.A de C.V.\",A,2,2026-03-15,-116.00,MXN,,16.00,16%,Expedida,-16,0,No,No,"
        "NOTA CREDITO\r\n"
        "CACX7605101P8,\"JOSÉ \"\"PEPE\"\" PÉREZ\",A,3,2026-03-15,100.00,USD,13.5,16.00,16%,Expedida,16.5,2.5,No,Si,"
        "FACTURA\r\n"
        "CACX7605101P8,\"JOSÉ \"\"PEPE\"\" PÉREZ\",A,3,2026-03-15,-100.00,USD,13.5,16.00,16%,Cancelada,-16.5,2.5,No,"
        "Si,FACTURA\r\n"
        "SINNOMBRE0000,X.. Y,A,4,2026-03-15,-50.00,MXN,,,%,Expedida,-8,0,No,No,NOTA CREDITO\r\n"
        "SINNOMBRE0000,X.. Y,A,4,2026-03-15,50.00,MXN,,,%,Cancelada,8,0,No,No,NOTA CREDITO";
    EXPECT_EQ(readFile(home / "mes.csv"), Utf8ToWin1252(expected));
    EXPECT_EQ(prompter.messages(), std::vector<std::string>{"Archivo de exportación creado"});
    EXPECT_EQ(prompter.shown.back().caption, "Travesa Exportar a csv");
}

// An invoice without IVA is stored as imp -1 by the SQL Server road and as
// 0.00 by the SAE road: the month's list, the PDF and the CSV read both as
// 0.00, and the month's IVA and transferred totals are the sum of the rows.
TEST_F(MonthReportTest, InvoiceWithoutIvaReadsZeroOnBothRoads) {
    struct Case {
        const char* what;
        IssuedRow row;
        const char* csvIva;        // the IVA field of its CSV line
        const char* csvTraslados;  // its transferred field
    } cases[] = {
        {"ordinary", {.serie = "A", .folio = 1}, "160.00", "160"},
        {"SQL Server road, 0 %", {.serie = "A", .folio = 2, .total = "500.00", .imp = "-1.00", .ivaType = "0"},
         "0.00", "0"},
        {"SAE road, 0 %", {.serie = "A", .folio = 3, .total = "300.00", .imp = "0.00", .ivaType = "0"}, "0.00", "0"},
        {"SQL Server road, 0 %, stored without decimals",
         {.serie = "A", .folio = 4, .total = "200.00", .imp = "-1", .ivaType = "0"}, "0.00", "0"},
        {"SQL Server road, 0 % credit note",
         {.serie = "A", .folio = 5, .total = "100.00", .imp = "-1.00", .creditNote = true, .ivaType = "0"}, "0.00",
         "-0"},
        {"SQL Server road, 0 % in dollars",
         {.serie = "A", .folio = 6, .total = "100.00", .imp = "-1.00", .lretna = "13.5", .ltrana = "USD",
          .ivaType = "0"},
         "0.00", "0"},
        {"SQL Server road, 0 %, cancelled",
         {.serie = "A", .folio = 7, .total = "50.00", .imp = "-1.00", .state = 0, .ivaType = "0"}, "0.00", "0"},
    };
    for (const Case& c : cases) addDoc(c.row);

    const auto rows = loadRegister(*data, month, year);
    ASSERT_EQ(rows.size(), std::size(cases));
    const std::string csv = monthCsvText(*data, month, year);
    for (size_t i = 0; i < rows.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        EXPECT_EQ(rows[i].imp, i == 0 ? "160.00" : "0.00");
        // The first CSV line of the document: its IVA (9th) and transferred (12th) fields.
        const std::string start = "\r\nXAXX010101000,,A," + std::to_string(c.row.folio) + ",";
        const size_t at = csv.find(start);
        ASSERT_NE(at, std::string::npos);
        std::vector<std::string> fields;
        std::string field;
        for (size_t k = at + 2; k < csv.size() && csv[k] != '\r'; ++k) {
            if (csv[k] == ',') fields.push_back(field), field.clear();
            else field += csv[k];
        }
        fields.push_back(field);
        ASSERT_EQ(fields.size(), 16u);
        EXPECT_EQ(fields[8], c.csvIva);
        EXPECT_EQ(fields[11], c.csvTraslados);
    }

    ASSERT_TRUE(run());
    const std::string t = text();
    EXPECT_FALSE(has(t, "-1.00"));
    EXPECT_FALSE(has(t, "-13.50"));
    EXPECT_TRUE(has(t, "$ 0.00"));
    const size_t at = t.find("TOTAL:");
    ASSERT_NE(at, std::string::npos);
    const std::string totals = t.substr(at, t.find('\n', at) - at);
    // 1160 + 500 + 300 + 200 - 100 + 100 x 13.5; the cancelled one left out.
    EXPECT_TRUE(has(totals, "$ 3,410.00")) << totals;
    EXPECT_TRUE(has(totals, "$ 160.00")) << totals;  // IVA: the ordinary invoice's alone
    EXPECT_TRUE(has(totals, "$160.00")) << totals;   // transferred likewise
    EXPECT_TRUE(has(totals, "$0.00")) << totals;     // nothing withheld
}

TEST_F(MonthReportTest, EmptyMonthCsvIsTheHeaderAlone) {
    prompter.files.push_back((home / "vacio.csv").string());
    ASSERT_TRUE(runMonthCsv(*data, prompter, month, year));
    EXPECT_EQ(readFile(home / "vacio.csv"),
              Utf8ToWin1252("RECEPTOR,RAZÓN,SERIE,FOLIO,FECHA,TOTAL,MONEDA,T.CAMBIO,IVA,TASA%,ESTADO,TOTAL TRASLADOS,"
                            "TOTAL RETENCIONES,PAGADA,CREDITO,TIPO_COMPROBANTE"));
}

}  // namespace
}  // namespace travesa::test
