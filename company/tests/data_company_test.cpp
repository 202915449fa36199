// Opening a company: its tables in db/Travesa.db, month tables, seed rows,
// the issuer identity, the company key and the store library calls.
#include <algorithm>
#include <fstream>

#include "core/Constants.h"
#include "core/FileIO.h"
#include "core/ProgramFolder.h"
#include "data_fixture.h"

namespace fs = std::filesystem;
using namespace travesa;
using namespace travesa::test;

namespace {

// Table name suffixes each company gets after its key.
const std::vector<std::string> kPerCompany = {
    "dbProductos", "dbdirsuc", "dbsucursales", "dbseries", "dbnotac",     "dbdivisas",
    "Aduanas",     "LD",       "cxc",          "CFD_Reports", "ctr_folios", "sae_ctr",
    "IVAComprobante",
    "ctr_pendientes"};
// Tables every company shares, named without a key.
const std::vector<std::string> kShared = {"dbconcept", "dbclientes", "dbpass", "dbMail",
                                          "dbempresas"};

// Builds the list a freshly opened company should have: shared tables, the key-prefixed company
// tables, and a cfd, movtos and LM table for each month suffix, sorted before it is compared with
// tablesOf.
std::vector<std::string> expectedTables(const std::string& key,
                                        const std::vector<std::string>& months) {
    std::vector<std::string> out = kShared;
    for (const auto& s : kPerCompany) out.push_back(key + s);
    for (const auto& m : months)
        for (const char* s : {"cfd", "movtos", "LM"}) out.push_back(key + s + m);
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<std::string> readLines(const fs::path& p) {
    std::ifstream in(p);
    std::vector<std::string> out;
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

}  // namespace

// The first opening makes the company tables and the clock month's tables and seeds the ledger;
// reopening in the same session adds nothing, and opening in the next month adds that month's
// three tables while the earlier month's rows and edits stay.
TEST_F(DataTest, FirstOpeningThenNextMonthAddsMonthTablesAndKeepsRows) {
    registerCo("AAA010101AAA", "Mi Empresa");
    {
        TData data(prompter, clock);
        ASSERT_TRUE(data.openEmpresa("AAA010101AAA"));
        EXPECT_EQ(data.claveEmpresa, "AAA010101AAA");
        EXPECT_EQ(data.mes, 3);
        EXPECT_EQ(data.anio, 2014);
        // Month table names join the key, the table's suffix, the month number without padding and
        // the four-digit year.
        EXPECT_EQ(data.CFD.name, "AAA010101AAAcfd32014");
        EXPECT_EQ(data.LM.name, "AAA010101AAALM32014");
        Database& db = data.KORVIDB();
        EXPECT_EQ(tablesOf(db), expectedTables("AAA010101AAA", {"32014"}));
        // 11 is the ledger seed count, checked row by row in LedgerSeedRowsInOrder.
        EXPECT_EQ(count(db, "AAA010101AAALM32014"), 11);
        insertRow(db, *data.CFD.def, data.CFD.name,
                  {{"sucname", "MATRIZ"}, {"idfact", "A1"}, {"folio", int64_t{1}},
                   {"fecha", "15/3/2014"}, {"rfc_fac", "XAXX010101000"}, {"total", "116.00"},
                   {"imp", "16.00"}, {"state", int64_t{1}}, {"ivaex", int64_t{1}},
                   {"tipo", int64_t{1}}, {"dia", int64_t{15}}, {"pagada", int64_t{0}},
                   {"credito", int64_t{0}}});
        // A changed balance shows below that later openings do not reseed the month's ledger.
        db.exec("UPDATE \"AAA010101AAALM32014\" SET debe = 116 WHERE cuentas = '1000000001'");
        // A second opening in the same session creates nothing and keeps rows.
        ASSERT_TRUE(data.openEmpresa("AAA010101AAA"));
        EXPECT_EQ(tablesOf(db), expectedTables("AAA010101AAA", {"32014"}));
        EXPECT_EQ(count(db, "AAA010101AAALM32014"), 11);
        EXPECT_EQ(count(db, "AAA010101AAAcfd32014"), 1);
    }
    // Moving the clock into the next month makes the next opening create that month's tables.
    clock.set(DateTime{2014, 4, 1, 0, 0, 5});
    TData data(prompter, clock);
    ASSERT_TRUE(data.openEmpresa("AAA010101AAA"));
    Database& db = data.KORVIDB();
    EXPECT_EQ(tablesOf(db), expectedTables("AAA010101AAA", {"32014", "42014"}));
    EXPECT_EQ(data.CFD.name, "AAA010101AAAcfd42014");
    EXPECT_EQ(count(db, "AAA010101AAAcfd32014"), 1);
    EXPECT_EQ(count(db, "AAA010101AAAcfd42014"), 0);
    EXPECT_EQ(count(db, "AAA010101AAALM42014"), 11);
    Statement st = db.prepare(
        "SELECT debe FROM \"AAA010101AAALM32014\" WHERE cuentas = '1000000001'");
    ASSERT_TRUE(st.step());
    EXPECT_EQ(st.real(0), 116.0);
    // No message was shown through all three openings.
    EXPECT_TRUE(prompter.shown.empty());
}

// The ledger seed is four parent accounts with an empty parent column, each followed by its
// children, all balances zero.
TEST_F(DataTest, LedgerSeedRowsInOrder) {
    TData data(prompter, clock);
    ASSERT_TRUE(data.openEmpresa("AAA010101AAA"));
    Statement st = data.KORVIDB().prepare("SELECT cuentas, ctap, descrip, debe, haber, saldos FROM " +
                                          data.LM.quoted() + " ORDER BY rowid");
    const std::vector<std::vector<std::string>> expected = {
        {"1000000000", "", "Flujo de Efectivo"},
        {"1000000001", "1000000000", "Caja/Banco"},
        {"2000000000", "", "Ventas"},
        {"2000000001", "2000000000", "Ventas Contado"},
        {"2000000002", "2000000000", "Ventas Credito"},
        {"3000000000", "", "Compras"},
        {"3000000001", "3000000000", "Compras Contado"},
        {"3000000002", "3000000000", "Compras Credito"},
        {"4000000000", "", "Cuentas Pendientes"},
        {"4000000001", "4000000000", "Cuentas por Cobrar"},
        {"4000000002", "4000000000", "Cuentas por Pagar"},
    };
    // Rows are read by rowid, so insertion order is checked too; the last step must find no
    // twelfth row.
    for (const auto& row : expected) {
        ASSERT_TRUE(st.step());
        EXPECT_EQ(st.text(0), row[0]);
        EXPECT_EQ(st.text(1), row[1]);
        EXPECT_EQ(st.text(2), row[2]);
        EXPECT_EQ(st.real(3), 0.0);
        EXPECT_EQ(st.real(4), 0.0);
        EXPECT_EQ(st.real(5), 0.0);
    }
    EXPECT_FALSE(st.step());
}

// Tables for a month other than the open one can be made on demand, here the first month of the
// following year; a second call creates nothing new.
TEST_F(DataTest, AnyMonthCanBeMadeReadyAcrossTheYearEnd) {
    clock.set(DateTime{2014, 12, 31, 23, 59, 50});
    TData data(prompter, clock);
    ASSERT_TRUE(data.openEmpresa("AAA010101AAA"));
    data.ensureMonthTables(1, 2015);
    data.ensureMonthTables(1, 2015);  // idempotent
    Database& db = data.KORVIDB();
    EXPECT_EQ(data.monthTable("CFD", 1, 2015).name, "AAA010101AAAcfd12015");
    EXPECT_TRUE(db.tableExists("AAA010101AAAcfd12015"));
    EXPECT_TRUE(db.tableExists("AAA010101AAAmovtos12015"));
    EXPECT_EQ(count(db, "AAA010101AAALM12015"), 11);
    // ensureMonthTables leaves the open month's table references as they were.
    EXPECT_EQ(data.CFD.name, "AAA010101AAAcfd122014");  // still the month opened
    // Month 13 and a name that is not a month table both throw.
    EXPECT_THROW(data.monthTable("CFD", 13, 2015), std::invalid_argument);
    EXPECT_THROW(data.monthTable("Series", 1, 2015), std::invalid_argument);
}

// Dashes in the given RFC become underscores in the key used for table names and for the xmlexped,
// pdfexped and db folders, while the issuer RFC is given back with dashes.
TEST_F(DataTest, RfcWithDashesGivesKeyFoldersAndTableNames) {
    registerCo("AAA_010101_AA", "Con Guiones");
    TData data(prompter, clock);
    ASSERT_TRUE(data.openEmpresa("AAA-010101-AA"));
    EXPECT_EQ(data.claveEmpresa, "AAA_010101_AA");
    EXPECT_EQ(data.Series.name, "AAA_010101_AAdbseries");
    EXPECT_TRUE(data.KORVIDB().tableExists("AAA_010101_AAdbseries"));
    EXPECT_TRUE(fs::is_directory(prog / "xmlexped/AAA_010101_AA"));
    EXPECT_TRUE(fs::is_directory(prog / "pdfexped/AAA_010101_AA"));
    // The company folder under db is created on opening and named by the key.
    EXPECT_EQ(data.carpetaEmpresa, (prog / "db/AAA_010101_AA").string());
    EXPECT_TRUE(fs::is_directory(data.carpetaEmpresa));
    EXPECT_EQ(data.emisor.rfc, "AAA-010101-AA");
    EXPECT_EQ(data.emisor.nombre, "Con Guiones");
}

// An '&' also maps to '_' in the key, so the real RFC is stored beside it and comes back as the
// issuer RFC; registering the same key again in other letter case is refused.
TEST_F(DataTest, RfcWithAmpersandKeepsTheRealRfcBesideTheKey) {
    registerCo("A&A010101AAA", "Ampersand SA");
    Database db(companyDatabasePath());
    auto list = listCompanies(db);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].key, "A_A010101AAA");
    EXPECT_EQ(list[0].rfc, "A&A010101AAA");
    EXPECT_FALSE(registerCompany(db, "a&a010101aaa", "Otra vez"));  // same key, any case

    TData data(prompter, clock);
    // The chooser passes the key as it shows it ("_" as "-").
    ASSERT_TRUE(data.openEmpresa(rfcFromKey(list[0].key)));
    EXPECT_EQ(data.claveEmpresa, "A_A010101AAA");
    EXPECT_EQ(data.emisor.rfc, "A&A010101AAA");
    EXPECT_EQ(companyRfc(data.KORVIDB(), "A_A010101AAA"), "A&A010101AAA");
    // A company without a kept RFC shows its key with "-".
    EXPECT_EQ(companyRfc(data.KORVIDB(), "AAA_010101_AA"), "AAA-010101-AA");
}

// Table-driven: each RFC's key and whether that key is valid; a valid key prefixes table names,
// and an invalid one makes tableName throw CompanyKeyError. Invalid keys include empty ones, ones
// with quotes, spaces, dots or slashes, and one of 21 characters; '-' still becomes '_' inside an
// invalid key.
TEST_F(DataTest, CompanyKeysAndNames) {
    struct Case {
        const char* rfc;
        const char* key;
        bool valid;
    };
    const Case cases[] = {
        {"AAA010101AAA", "AAA010101AAA", true},
        {"AAA-010101-AAA", "AAA_010101_AAA", true},
        {"A&A010101AAA", "A_A010101AAA", true},
        {"\xC3\x91" "AA010101AAA", "\xC3\x91" "AA010101AAA", true},  // Ñ
        {"", "", false},
        {"AAA010101AAA\"; DROP TABLE dbpass; --", "AAA010101AAA\"; DROP TABLE dbpass; __", false},
        {"../../etc", "../../etc", false},
        {"AAA 010101", "AAA 010101", false},
        {"AAA010101AAA/x", "AAA010101AAA/x", false},
        {"ABCDEFGHIJKLMNOPQRSTU", "ABCDEFGHIJKLMNOPQRSTU", false},  // 21 characters
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rfc);
        EXPECT_EQ(companyKey(c.rfc), c.key);
        EXPECT_EQ(isValidCompanyKey(c.key), c.valid);
        if (c.valid)
            EXPECT_EQ(tableName(*findTable("Series"), c.key), std::string(c.key) + "dbseries");
        else
            EXPECT_THROW(tableName(*findTable("Series"), c.key), CompanyKeyError);
    }
}

// Each rejected RFC makes openEmpresa return false after exactly one error message, and afterwards
// the tables, the one dbpass row and the folders outside the program tree are as before.
TEST_F(DataTest, HostileCompanyKeyNeverReachesSql) {
    TData first(prompter, clock);
    ASSERT_TRUE(first.openEmpresa("AAA010101AAA"));
    Database& db = first.KORVIDB();
    db.exec("INSERT INTO \"dbpass\" (usuario, pass) VALUES ('ana', 'x')");
    const auto before = tablesOf(db);

    // Quotes followed by SQL, a path leading out of the program folder, an empty RFC and an
    // embedded newline.
    for (const char* rfc : {"AAA\"; DROP TABLE \"dbpass\"; --", "X'||'", "../../tmp/x", "",
                            "AAA010101AAA\ncfd"}) {
        SCOPED_TRACE(rfc);
        ScriptedPrompter p;
        TData data(p, clock);
        EXPECT_FALSE(data.openEmpresa(rfc));
        ASSERT_EQ(p.messages().size(), 1u);
        EXPECT_EQ(p.shown[0].caption, std::string(TituloSistema) + " Error grave");
        EXPECT_EQ(p.shown[0].text, "Problemas con las base de datos, reinicie su computador");
    }
    // Nothing was created or dropped and the dbpass row survives, so none of these keys reached a
    // statement or a path.
    EXPECT_EQ(tablesOf(db), before);
    EXPECT_EQ(count(db, "dbpass"), 1);
    EXPECT_FALSE(fs::exists(prog.path().parent_path() / "tmp"));
}

// The issuer address comes from the "MATRIZ" rows of the company's branch-address and branch
// tables and is read when the company is opened, so rows added in the first session only show in
// the second.
TEST_F(DataTest, IssuerComesFromTheHeadOfficeRows) {
    registerCo("AAA010101AAA", "Mi Empresa");
    {
        TData data(prompter, clock);
        ASSERT_TRUE(data.openEmpresa("AAA010101AAA"));
        // Without "MATRIZ" rows the address stays empty; name and RFC are set.
        EXPECT_EQ(data.emisor.nombre, "Mi Empresa");
        EXPECT_EQ(data.emisor.rfc, "AAA010101AAA");
        EXPECT_EQ(data.emisor.calle, "");
        EXPECT_EQ(data.emisor.pais, "");
        Database& db = data.KORVIDB();
        insertRow(db, *data.DirSuc.def, data.DirSuc.name,
                  {{"sucname", "MATRIZ"}, {"direccion", "Reforma"}, {"noe", "10"},
                   {"noi", "B"}, {"colonia", "Centro"}, {"cp", "06000"}});
        insertRow(db, *data.Sucursales.def, data.Sucursales.name,
                  {{"sucname", "MATRIZ"}, {"sucalias", "MATRIZ"}, {"tipo", "1"},
                   {"local", "Cuauhtémoc"}, {"muni", "Cuauhtémoc"}, {"edo", "CDMX"},
                   {"pais", "México"}, {"cadu", "2016-01-01"}, {"seriecer", "00001000000100000001"},
                   {"sello", "a.key"}, {"certi", "a.cer"}, {"pass", "secreto"}});
    }
    TData data(prompter, clock);
    ASSERT_TRUE(data.openEmpresa("AAA010101AAA"));
    // Street, numbers, neighbourhood and postal code come from the address row; locality,
    // municipality, state and country come from the branch row.
    EXPECT_EQ(data.emisor.calle, "Reforma");
    EXPECT_EQ(data.emisor.noExterior, "10");
    EXPECT_EQ(data.emisor.noInterior, "B");
    EXPECT_EQ(data.emisor.colonia, "Centro");
    EXPECT_EQ(data.emisor.codigoPostal, "06000");
    EXPECT_EQ(data.emisor.localidad, "Cuauhtémoc");
    EXPECT_EQ(data.emisor.municipio, "Cuauhtémoc");
    EXPECT_EQ(data.emisor.estado, "CDMX");
    EXPECT_EQ(data.emisor.pais, "México");
}

TEST_F(DataTest, StoreLibraryGetsKeyAndCompanyFolder) {
    TData data(prompter, clock);
    ASSERT_TRUE(data.openEmpresa("AAA-010101-AA"));
    const std::string folder = (prog / "db/AAA_010101_AA").string();
    EXPECT_EQ(readLines(fs::path(folder) / "calls.txt"),
              (std::vector<std::string>{"padre|AAA_010101_AA|" + folder,
                                        "parcialidad|AAA_010101_AA|" + folder}));
}

// Both a missing library and a file that is not a library make openEmpresa throw StoreLibraryError
// rather than return false.
TEST_F(DataTest, MissingStoreLibraryIsReportedToTheCaller) {
    fs::remove(prog / "Lib/libKestrom.so");
    TData data(prompter, clock);
    EXPECT_THROW(data.openEmpresa("AAA010101AAA"), StoreLibraryError);
    // The company tables were made before the library was needed.
    EXPECT_TRUE(data.KORVIDB().tableExists("AAA010101AAAdbseries"));

    std::ofstream(prog / "Lib/libKestrom.so") << "not a library";
    EXPECT_THROW(data.openEmpresa("AAA010101AAA"), StoreLibraryError);
}

// Runs only when the real store library was built; a folder in place of parcialidades.db makes the
// store fail, and the error text must name comprobantePadre and that file.
TEST_F(DataTest, FailedInstalmentTableIsReportedToTheCaller) {
    const std::string real = TRAVESA_REAL_KESTROM;
    if (real.empty() || !fs::exists(real)) GTEST_SKIP() << "the store library is not built";
    fs::copy_file(real, prog / "Lib/libKestrom.so", fs::copy_options::overwrite_existing);
    // A folder where the store's file must go: the store cannot be made.
    fs::create_directories(prog / "db/AAA010101AAA/parcialidades.db");
    TData data(prompter, clock);
    try {
        data.openEmpresa("AAA010101AAA");
        ADD_FAILURE() << "no error";
    } catch (const StoreLibraryError& e) {
        EXPECT_NE(std::string(e.what()).find("comprobantePadre"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("parcialidades.db"), std::string::npos) << e.what();
    }
}

// With the real library, opening creates parcialidades.db in the company folder.
TEST_F(DataTest, RealStoreLibraryMakesTheInstalmentStore) {
    const std::string real = TRAVESA_REAL_KESTROM;
    if (real.empty() || !fs::exists(real)) GTEST_SKIP() << "the store library is not built";
    fs::copy_file(real, prog / "Lib/libKestrom.so", fs::copy_options::overwrite_existing);
    TData data(prompter, clock);
    ASSERT_TRUE(data.openEmpresa("AAA010101AAA"));
    EXPECT_TRUE(fs::exists(fs::path(data.carpetaEmpresa) / "parcialidades.db"));
}

// A client added while one company is open is seen under another company, since dbclientes has no
// key prefix, while the second company still gets its own prefixed tables.
TEST_F(DataTest, SharedTablesAreSeenByEveryCompany) {
    {
        TData data(prompter, clock);
        ASSERT_TRUE(data.openEmpresa("AAA010101AAA"));
        insertRow(data.KORVIDB(), *data.Clientes.def, data.Clientes.name,
                  {{"razon", "Cliente Uno"}, {"rfc", "XAXX010101000"}, {"pais", "México"}});
    }
    TData data(prompter, clock);
    ASSERT_TRUE(data.openEmpresa("BBB010101BBB"));
    EXPECT_EQ(data.Clientes.name, "dbclientes");
    EXPECT_EQ(count(data.KORVIDB(), "dbclientes"), 1);
    EXPECT_TRUE(data.KORVIDB().tableExists("BBB010101BBBdbseries"));
}

// A run that ended mid-write leaves the writers' temporary files; the next
// opening of the company removes them from its own output folders and
// certikey, and nothing else.
TEST_F(DataTest, OpeningSweepsTheTemporariesOfARunThatEnded) {
    registerCo("AAA010101AAA", "Mi Empresa");
    const fs::path root = programFolder();
    // Temporaries as the writers leave them: a leading dot and a suffix of tmp plus six
    // characters, inside this company's xmlexped, pdfexped and xmlImpresion folders and in
    // certikey.
    const std::vector<fs::path> swept = {root / "xmlexped/AAA010101AAA/.A1-x.xml.tmpAb12Z9",
                                         root / "pdfexped/AAA010101AAA/.A1-x.pdf.tmp0a1b2c",
                                         root / "xmlImpresion/AAA010101AAA/.A1-x.xml.tmpZZZZZZ",
                                         root / "certikey/.CFDAAA010101AAA.bmp.tmpq1w2e3"};
    // Kept: a finished output file, a temporary in another company's folder, a certikey file
    // without the tmp suffix, and a temporary in db.
    const std::vector<fs::path> kept = {root / "xmlexped/AAA010101AAA/A1-x.xml",
                                        root / "xmlexped/OTRA/.A1-x.xml.tmpAb12Z9",
                                        root / "certikey/.datakey.Ab12Z9", root / "db/.Travesa.db.tmpAb12Z9"};
    // Every file in both lists exists before the run mark and the opening.
    for (const auto& list : {swept, kept})
        for (const fs::path& p : list) {
            fs::create_directories(p.parent_path());
            std::ofstream(p) << "medio";
        }
    markRunStart();  // the next run of the program starts
    TData data(prompter, clock);
    ASSERT_TRUE(data.openEmpresa("AAA010101AAA"));
    for (const fs::path& p : swept) EXPECT_FALSE(fs::exists(p)) << p;
    for (const fs::path& p : kept) EXPECT_TRUE(fs::exists(p)) << p;
}
