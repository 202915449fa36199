// The declarative schema: widths and required fields enforced, never a
// silent cut; the user-table conversion; the wizard's looser definitions.
#include "core/DataProtect.h"
#include "data_fixture.h"

namespace fs = std::filesystem;
using namespace travesa;
using namespace travesa::test;

// insertRow accepts a row only if each value fits its field: text within its width, required
// fields present and non-empty, integers only and in range, and no unknown column. Each bad case
// copies the eight-column good row, then replaces one value or appends an unknown column. It must
// throw FieldError, and the count stays at the one good row.
TEST_F(DataTest, ValuesAreCheckedAgainstTheirFields) {
    TData data(prompter, clock);
    ASSERT_TRUE(data.openEmpresa("AAA010101AAA"));
    Database& db = data.KORVIDB();
    const TableDef& series = *data.Series.def;
    const Row good = {{"sucname", "MATRIZ"}, {"serie", "A"},      {"fini", int64_t{1}},
                      {"fdin", int64_t{100}}, {"folio", int64_t{1}}, {"cant", int64_t{99}},
                      {"exped", int64_t{0}},  {"tipo", int64_t{1}}};
    insertRow(db, series, data.Series.name, good);

    struct Case {
        const char* what;
        std::string column;
        DbValue value;
    };
    // 1 << 40 fits in int64 but is still refused for folio, so the field's range is narrower than
    // the value type.
    const Case bad[] = {
        {"serie too long", "serie", std::string("ABCDEFGHIJK")},
        {"required text empty", "sucname", std::string("")},
        {"required missing", "sucname", std::monostate{}},
        {"text in integer", "folio", std::string("1; DROP TABLE x")},
        {"integer out of range", "folio", int64_t{1} << 40},
        {"unknown column", "nope", int64_t{1}},
    };
    for (const auto& c : bad) {
        SCOPED_TRACE(c.what);
        Row row = good;
        bool replaced = false;
        for (auto& [col, v] : row)
            if (col == c.column) v = c.value, replaced = true;
        if (!replaced) row.push_back({c.column, c.value});
        EXPECT_THROW(insertRow(db, series, data.Series.name, row), FieldError);
    }
    EXPECT_EQ(count(db, data.Series.name), 1);

    // Width counts characters: ten accented letters fit a 10-wide field.
    Row accented = good;
    // Element 1 is serie; ten Ñ take 20 bytes in UTF-8 yet fit the 10-wide field.
    accented[1].second = std::string("ÑÑÑÑÑÑÑÑÑÑ");
    EXPECT_NO_THROW(insertRow(db, series, data.Series.name, accented));

    // Storage itself refuses what does not fit; nothing is cut.
    EXPECT_THROW(db.exec("INSERT INTO " + data.Series.quoted() +
                             " (sucname, serie, fini, fdin, folio, cant, exped, tipo)"
                             " VALUES ('MATRIZ', 'ABCDEFGHIJK', 1, 2, 1, 1, 0, 1)"),
                 DbError);
    // This MovTos row is also written directly, without insertRow, and the table itself refuses it
    // too.
    EXPECT_THROW(db.exec("INSERT INTO " + data.MovTos.quoted() +
                         " (sucname, fecha, concep, monto, cancel)"
                         " VALUES ('MATRIZ', '15/03/2014', 'x', 1, 0)"),
                 DbError);
    // Two rows remain, the good one and the accented one; neither direct INSERT left a row.
    EXPECT_EQ(count(db, data.Series.name), 2);
}

// protect lengthens its input, so the pass column must hold more than the 75-character plain
// maximum. The stored text reads back byte for byte and unprotects to the original.
TEST_F(DataTest, ProtectedSealPasswordIsStoredWhole) {
    TData data(prompter, clock);
    ASSERT_TRUE(data.openEmpresa("AAA010101AAA"));
    // The longest password the office settings take, protected, is longer
    // than the 75 characters the plain password has.
    const std::string plain(75, 'p');
    const std::string stored = DataProtect::protect(plain);
    ASSERT_GT(stored.size(), 75u);
    insertRow(data.KORVIDB(), *data.Sucursales.def, data.Sucursales.name,
              {{"sucname", "MATRIZ"}, {"sucalias", "MATRIZ"}, {"tipo", "1"}, {"muni", "M"},
               {"edo", "E"}, {"pais", "P"}, {"cadu", "2016-01-01"}, {"seriecer", "1"},
               {"sello", "a.key"}, {"certi", "a.cer"}, {"pass", stored}});
    Statement st = data.KORVIDB().prepare("SELECT pass FROM " + data.Sucursales.quoted());
    ASSERT_TRUE(st.step());
    EXPECT_EQ(st.text(0), stored);
    EXPECT_EQ(DataProtect::unprotect(st.text(0)), plain);
}

// The table name is the RFC followed by the definition's name. ensureTable returns true when it
// created the table and false when the table already existed, in which case the table is used
// unchanged.
TEST_F(DataTest, WizardCreatesTheOfficeTablesWithFewerRequiredFields) {
    fs::create_directories(prog / "db");
    Database db(companyDatabasePath());
    const TableDef& suc = *findTable("dbsucursales");
    ASSERT_TRUE(ensureTable(db, suc, "AAA010101AAA", 0, 0, Creator::Wizard));
    EXPECT_FALSE(ensureTable(db, suc, "AAA010101AAA", 0, 0));  // exists: used as it is
    // muni and edo may be empty in the wizard's table.
    EXPECT_NO_THROW(db.exec(
        "INSERT INTO \"AAA010101AAAdbsucursales\" (sucname, sucalias, tipo, pais, cadu, seriecer,"
        " sello, certi, pass) VALUES ('MATRIZ', 'MATRIZ', '1', 'México', '2016-01-01', '1',"
        " 'a.key', 'a.cer', 'p')"));
    // Created by the default creator in another database, the same definition requires muni and
    // edo, so the same row fails with DbError.
    Database other(prog / "db/other.db");
    ensureTable(other, suc, "AAA010101AAA", 0, 0);
    EXPECT_THROW(other.exec(
        "INSERT INTO \"AAA010101AAAdbsucursales\" (sucname, sucalias, tipo, pais, cadu, seriecer,"
        " sello, certi, pass) VALUES ('MATRIZ', 'MATRIZ', '1', 'México', '2016-01-01', '1',"
        " 'a.key', 'a.cer', 'p')"),
                 DbError);
}

// A seven-column dbpass is the old layout. Opening the company rebuilds it with 27 columns,
// usuario first and factvelmar last, and leaves no dbpass_anterior copy behind.
TEST_F(DataTest, SevenFieldUserTableIsConverted) {
    fs::create_directories(prog / "db");
    {
        Database db(companyDatabasePath());
        db.exec("CREATE TABLE \"dbpass\" (usuario TEXT, pass TEXT, tipo INTEGER, cancel TEXT,"
                " Matriz INTEGER, usuarios TEXT, viejo TEXT)");
        db.exec("INSERT INTO dbpass VALUES ('ana', 'clave1', 2, 'T', 1, 'F', 'x')");
        db.exec("INSERT INTO dbpass VALUES ('luis', 'clave2', 1, NULL, 0, 'T', 'y')");
        // A 40-character name is longer than the new usuario field, so this row is not carried
        // over.
        db.exec("INSERT INTO dbpass VALUES ('" + std::string(40, 'z') + "', 'c', 1, 'T', 1, 'T', '')");
    }
    TData data(prompter, clock);
    ASSERT_TRUE(data.openEmpresa("AAA010101AAA"));
    Database& db = data.KORVIDB();
    auto cols = db.columns("dbpass");
    ASSERT_EQ(cols.size(), 27u);
    EXPECT_EQ(cols[0], "usuario");
    EXPECT_EQ(cols[26], "factvelmar");
    EXPECT_FALSE(db.tableExists("dbpass_anterior"));
    Statement st = db.prepare(
        "SELECT usuario, pass, tipo, cancel, Matriz, usuarios, folios FROM dbpass ORDER BY rowid");
    // For ana, text flags become integers, 'T' to 1 and 'F' to 0, and Matriz keeps 1. folios, a
    // permission column the old table lacked, is NULL.
    ASSERT_TRUE(st.step());
    EXPECT_EQ(st.text(0), "ana");
    EXPECT_EQ(st.text(1), "clave1");
    EXPECT_EQ(st.integer(2), 2);
    EXPECT_EQ(st.integer(3), 1);
    EXPECT_EQ(st.integer(4), 1);
    EXPECT_EQ(st.integer(5), 0);
    EXPECT_TRUE(st.isNull(6));
    // For luis, a NULL cancel stays NULL and a usuarios of 'T' becomes 1.
    ASSERT_TRUE(st.step());
    EXPECT_EQ(st.text(0), "luis");
    EXPECT_TRUE(st.isNull(3));
    EXPECT_EQ(st.integer(5), 1);
    EXPECT_FALSE(st.step());  // the 40-character name could not be carried
}

// Conversion happens only for seven columns: a table already at 27 and an unrelated five-column
// table keep their width and their one row. Removing the file gives each pass a fresh database.
TEST_F(DataTest, UserTableOfAnotherLayoutIsLeftAsItIs) {
    fs::create_directories(prog / "db");
    for (int fields : {27, 5}) {
        SCOPED_TRACE(fields);
        fs::remove(companyDatabasePath());
        {
            Database db(companyDatabasePath());
            if (fields == 27) ensureTable(db, *findTable("dbpass"), {}, 0, 0);
            else db.exec("CREATE TABLE dbpass (usuario TEXT, pass TEXT, a, b, c)");
            db.exec("INSERT INTO dbpass (usuario, pass) VALUES ('ana', 'x')");
        }
        TData data(prompter, clock);
        ASSERT_TRUE(data.openEmpresa("AAA010101AAA"));
        EXPECT_EQ(data.KORVIDB().columns("dbpass").size(), static_cast<size_t>(fields));
        EXPECT_EQ(count(data.KORVIDB(), "dbpass"), 1);
    }
}

// The name is bound as a value, so the quotes and the DROP come back verbatim. The RFC prefixes
// table names, so a key with quotes or semicolons throws CompanyKeyError. A 51-character name
// exceeds the name field's width. Neither call adds a row.
TEST_F(DataTest, HostileTextIsStoredAsText) {
    fs::create_directories(prog / "db");
    Database db(companyDatabasePath());
    const std::string name = "X'); DROP TABLE \"dbempresas\"; --";
    ASSERT_TRUE(registerCompany(db, "AAA010101AAA", name));
    auto list = listCompanies(db);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].nombre, name);
    EXPECT_THROW(registerCompany(db, "AAA\"; DROP TABLE x; --", "n"), CompanyKeyError);
    EXPECT_THROW(registerCompany(db, "AAA010101AAB", std::string(51, 'n')), FieldError);
    EXPECT_EQ(listCompanies(db).size(), 1u);
}
