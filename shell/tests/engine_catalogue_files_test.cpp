// Import and export of the product and customer catalogues.
#include <gtest/gtest.h>

#include "catalogue_fixture.h"
#include "core/FileIO.h"
#include "shell/CatalogueFiles.h"

using namespace travesa;
using namespace travesa::shell;
using namespace travesa::shell::archivos;
using namespace travesa::test;

namespace {

TEST(CatalogueText, LinesFieldsAndCounts) {
    EXPECT_EQ(splitLines("a\r\nb\rc\nd"), (std::vector<std::string>{"a", "b", "c", "d"}));
    EXPECT_EQ(splitLines("a\r\n\r\nb\r\n"), (std::vector<std::string>{"a", "", "b"}));
    EXPECT_TRUE(splitLines("").empty());
    EXPECT_EQ(splitFields("a,,b,", ","), (std::vector<std::string>{"a", "", "b", ""}));
    EXPECT_EQ(plainFieldCount("", ","), 0);
    EXPECT_EQ(plainFieldCount("a;b", ","), 1);
    EXPECT_EQ(plainFieldCount("a,b", ","), 2);
    EXPECT_EQ(customerFieldCount("", "\t"), 0);
    EXPECT_EQ(customerFieldCount("abc", "\t"), 1);
    EXPECT_EQ(customerFieldCount("a,b,c", ","), 2);  // the count's own rule at 2
    EXPECT_EQ(customerFieldCount("1,2,3,4,5,6,7,8,9,10,11,12,13", ","), 13);
    EXPECT_EQ(customerFieldCount("1\t2\t3\t4\t5\t6\t7\t8\t9\t10\t11\t\t", "\t"), 12);
    EXPECT_EQ(customerFieldCount("1\t2\t3\t4\t5\t6\t7\t8\t9\t10\t11\t12\t\t\t", "\t"), 13);
    EXPECT_EQ(separatorOf(true, ";"), "\t");
    EXPECT_EQ(separatorOf(false, "ñx"), "ñ");
    EXPECT_EQ(separatorOf(false, ""), std::nullopt);
}

TEST(CatalogueText, ImportTextIsUtf8WhenValidElseWindows1252) {
    EXPECT_EQ(decodeImportText("\xEF\xBB\xBFPI\xC3\x91" "A"), "PIÑA");
    EXPECT_EQ(decodeImportText("PI\xC3\x91" "A"), "PIÑA");
    EXPECT_EQ(decodeImportText("PI\xD1" "A"), "PIÑA");
}

// A customer line of 13 fields with one column replaced.
std::string customer(int column = -1, const std::string& value = {}, const std::string& sep = ",") {
    std::vector<std::string> f = {"COMERCIAL DEL NORTE", "CDN010101AAA", "JUAREZ", "10", "N/A",
                                  "CENTRO", "64000", "MONTERREY", "MONTERREY", "NUEVO LEON",
                                  "MEXICO", "8112345678", "ventas@norte.mx"};
    if (column >= 0) f[column] = value;
    std::string line;
    for (size_t i = 0; i < f.size(); ++i) line += (i ? sep : "") + f[i];
    return line;
}

struct LineCase {
    const char* name;
    bool products;
    std::string sep;
    std::string line;
    bool accepted;
};

std::vector<LineCase> lineCases() {
    return {
        {"ProductPlain", true, ",", "TORNILLO 1/4,3.50", false},  // a slash
        {"ProductPrice", true, ",", "TORNILLO,3.50", true},
        {"ProductHeader", true, ",", "conceptos,precio", false},
        {"ProductSemicolon", true, ",", "TORNILLO;3.50", false},
        {"ProductThousands", true, "\t", "TORNILLO\t1,250.00", false},
        {"ProductLowerCaseTaken", true, ",", "tornillo (caja),12", true},
        {"ProductEnyeLower", true, ",", "piña,12", false},
        {"ProductEnyeUpper", true, ",", "PIÑA,12", true},
        {"ProductPrice13", true, ",", "X,1234567890.12", true},
        {"ProductPrice14", true, ",", "X,12345678901.12", false},
        {"ProductName451", true, ",", std::string(451, 'A') + ",1", false},
        {"ProductEmptyLine", true, ",", "", false},
        {"CustomerPlain", false, ",", customer(), true},
        {"CustomerRfc11", false, ",", customer(1, "CDN010101AA"), false},
        {"CustomerRfc13", false, ",", customer(1, "CDNX010101AAA"), true},
        {"CustomerRfcEmpty", false, ",", customer(1, ""), false},
        {"CustomerRfcNA", false, ",", customer(1, "N/A"), false},
        {"CustomerRazonEmpty", false, ",", customer(0, ""), true},
        {"CustomerCp7", false, ",", customer(6, "6400012"), false},
        {"CustomerCp4", false, ",", customer(6, "6400"), false},
        {"CustomerEdo23", false, ",", customer(9, std::string(23, 'E')), false},
        {"CustomerTel13", false, ",", customer(11, "8112345678901"), false},
        {"CustomerRazon201", false, ",", customer(0, std::string(201, 'R')), false},
        {"CustomerEnyeUpper", false, ",", customer(0, "PIÑA SA"), true},
        {"CustomerEnyeLower", false, ",", customer(0, "piña sa"), false},
        {"CustomerMailEnye", false, ",", customer(12, "ÑU@X.MX"), false},
        {"CustomerPaisNA", false, ",", customer(10, "N/A"), false},
        {"CustomerTwelveFields", false, ",", customer().substr(0, customer().rfind(',')), false},
        {"CustomerTabTelMailEmpty", false, "\t", customer(11, "", "\t").substr(0, customer(11, "", "\t").rfind('\t') + 1), false},
        {"CustomerCommaTelMailEmpty", false, ",", customer(11, "").substr(0, customer(11, "").rfind(',') + 1), true},
        {"CustomerTabTrailingTabs", false, "\t", customer(12, "", "\t") + "\t\t", true},
    };
}

void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

class CatalogueLineTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(CatalogueLineTest, CheckPass) {
    const LineCase& c = GetParam();
    EXPECT_EQ(c.products ? productLineValid(c.line, c.sep) : customerLineValid(c.line, c.sep), c.accepted)
        << c.line;
}

INSTANTIATE_TEST_SUITE_P(Lines, CatalogueLineTest, ::testing::ValuesIn(lineCases()),
                         [](const auto& info) { return std::string(info.param.name); });

class CatalogueFilesTest : public CatalogueEngineTest {
protected:
    std::filesystem::path file(const std::string& name, const std::string& bytes) {
        std::filesystem::path p = home / name;
        writeFileAtomic(p, bytes);
        return p;
    }
};

TEST_F(CatalogueFilesTest, ABadLineAnywhereWritesNothingAndNamesLineAndFile) {
    for (const LineCase& c : lineCases()) {
        if (c.accepted) continue;
        SCOPED_TRACE(c.name);
        const std::string good = c.products ? "TORNILLO" + c.sep + "3.50" : customer(1, "XYZ010101AAA", c.sep);
        auto p = file("bad.csv", good + "\r\n" + c.line + "\r\n");
        const std::string status = c.products ? importProducts(*data, p, c.sep) : importCustomers(*data, p, c.sep);
        EXPECT_EQ(status, "Error al compilar: en linea 2 en el archivo: " + p.string());
    }
    EXPECT_TRUE(rows(data->Conceptos).empty());
    EXPECT_TRUE(rows(data->Clientes).empty());
}

TEST_F(CatalogueFilesTest, CustomersAreStoredAsTheFileSaysAndOnlyOnce) {
    std::vector<std::string> statuses;
    int maximum = -1;
    Progress progress{[&](const std::string& s) { statuses.push_back(s); }, [&](int m) { maximum = m; }, {}};
    addCustomer({"YA EXISTE", "cdn010101aaa", "", "", "", "", "", "", "", "", "MEXICO", "", ""});
    auto commaFile = file("c.csv", customer() + "\r\n" + customer(1, "DDD010101AAA", ",").replace(0, 19, "") + "\r\n");
    EXPECT_EQ(importCustomers(*data, commaFile, ",", progress), "Datos importados completamente...");
    EXPECT_EQ(maximum, 1);
    EXPECT_EQ(statuses, (std::vector<std::string>{"Cargando y procesando...", "Agregando a la base de datos...",
                                                  "Datos importados completamente..."}));
    auto tabFile = file("t.txt", "\tEEE010101AAA\tcalle ñ\t\t\t\t64000\t\t\t\tMEXICO\t 55 \tab@c\r\n");
    EXPECT_EQ(importCustomers(*data, tabFile, "\t"), "Error al compilar: en linea 1 en el archivo: " + tabFile.string());
    tabFile = file("t.txt", "\tEEE010101AAA\tcalle\t\t\t\t64000\t\t\t\tMEXICO\t 55 \tab@c\r\n");
    EXPECT_EQ(importCustomers(*data, tabFile, "\t"), "Datos importados completamente...");

    auto all = rows(data->Clientes);
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0][0], "YA EXISTE");  // its RFC was there already
    EXPECT_EQ(all[1][0], "N/A");
    EXPECT_EQ(all[1][1], "DDD010101AAA");
    EXPECT_EQ(all[2], (std::vector<std::string>{"N/A", "EEE010101AAA", "CALLE", "N/A", "N/A", "N/A", "64000",
                                                "N/A", "N/A", "N/A", "MEXICO", "55", "n/a"}));

    EXPECT_EQ(importCustomers(*data, commaFile, ","), "Datos importados completamente...");
    EXPECT_EQ(rows(data->Clientes).size(), 3u);
}

TEST_F(CatalogueFilesTest, ProductsAreAddedOnceIgnoringCaseAndFromEitherEncoding) {
    auto utf8 = file("p.csv", "\xEF\xBB\xBFPIÑA,12.50\r\ntornillo,3.5\nTORNILLO,4\r");
    EXPECT_EQ(importProducts(*data, utf8, ","), "Datos importados completamente...");
    auto cp1252 = file("q.csv", "PI\xD1" "A,99\r\nTUERCA,1\r\n");
    EXPECT_EQ(importProducts(*data, cp1252, ","), "Datos importados completamente...");
    std::vector<std::vector<std::string>> names;
    for (const auto& r : rows(data->Conceptos)) names.push_back({r[3], r[4]});
    EXPECT_EQ(names, (std::vector<std::vector<std::string>>{{"PIÑA", "12.50"}, {"TORNILLO", "3.5"}, {"TUERCA", "1"}}));
}

TEST_F(CatalogueFilesTest, AFailingInsertKeepsTheRowsBeforeIt) {
    db().exec("CREATE TRIGGER third BEFORE INSERT ON dbconcept WHEN (SELECT count(*) FROM dbconcept) >= 2 "
              "BEGIN SELECT RAISE(ABORT, 'lleno'); END");
    auto p = file("p.csv", "UNO,1\r\nDOS,2\r\nTRES,3\r\nCUATRO,4\r\n");
    EXPECT_EQ(importProducts(*data, p, ","), "Los campos son muy grandes");
    EXPECT_EQ(rows(data->Conceptos).size(), 2u);
}

TEST_F(CatalogueFilesTest, ExportBytesAndRoundTrip) {
    auto out = home / "vacio.csv";
    EXPECT_EQ(exportProducts(*data, out, ","), "Datos exportados completamente...");
    EXPECT_EQ(readFile(out), "");

    addCustomer({"PIÑA SA", "PIN010101AAA", "N/A", "5", "N/A", "CENTRO", "64000", "N/A", "MTY", "NL",
                 "MEXICO", "N/A", "N/A"});
    addCustomer({"DOS SA", "DOS010101AAA", "CALLE", "N/A", "1", "COL", "", "LOC", "MTY", "NL", "MEXICO",
                 "8112345678", "n/a"});
    out = home / "clientes.csv";
    EXPECT_EQ(exportCustomers(*data, out, ","), "Datos exportados completamente...");
    EXPECT_EQ(readFile(out), "PI\xD1" "A SA,PIN010101AAA,N/A,5, ,CENTRO,64000, ,MTY,NL,MEXICO, , \r\n"
                             "DOS SA,DOS010101AAA,CALLE,N/A,1,COL,,LOC,MTY,NL,MEXICO,8112345678,n/a\r\n");
    EXPECT_EQ(importCustomers(*data, out, ","), "Datos importados completamente...");
    EXPECT_EQ(rows(data->Clientes).size(), 2u);

    addCustomer({"COMA, SA", "COM010101AAA", "", "", "", "", "", "", "", "", "MEXICO", "", ""});
    auto refused = home / "coma.csv";
    EXPECT_EQ(exportCustomers(*data, refused, ","),
              "Error al exportar: el registro 3 contiene el separador en razon");
    EXPECT_FALSE(std::filesystem::exists(refused));
    EXPECT_EQ(exportCustomers(*data, refused, "\t"), "Datos exportados completamente...");
}

TEST_F(CatalogueFilesTest, RunsAskTheSeparatorFirstAndStopOnACancelledDialog) {
    std::vector<std::string> statuses;
    Progress progress{[&](const std::string& s) { statuses.push_back(s); }, {}, {}};
    run(Sentido::Importar, Catalogo::Clientes, false, "", *data, prompter, progress);
    EXPECT_EQ(statuses, std::vector<std::string>{"Indique un separador"});
    EXPECT_TRUE(prompter.shown.empty());
    statuses.clear();
    run(Sentido::Exportar, Catalogo::Articulos, false, ";", *data, prompter, progress);  // cancelled
    EXPECT_EQ(statuses, std::vector<std::string>{""});
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].caption, "Exportar Travesa");
    prompter.files.push_back((home / "sin_extension").string());
    run(Sentido::Exportar, Catalogo::Articulos, true, "", *data, prompter, progress);
    EXPECT_TRUE(std::filesystem::exists(home / "sin_extension.csv"));
    prompter.files.push_back((home / "no_existe.csv").string());
    run(Sentido::Importar, Catalogo::Articulos, true, "", *data, prompter, progress);
    EXPECT_EQ(prompter.messages().size(), 1u);  // the missing file is reported
}

}  // namespace
