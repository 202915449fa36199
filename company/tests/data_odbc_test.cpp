// The ERP link: placeholders bound as text, a real ODBC driver over SQLite,
// and the in-memory sale tables.
#include <gtest/gtest.h>

#include <filesystem>

#include "company/Data.h"
#include "core/Odbc.h"
#include "support/TempProgramFolder.h"

namespace fs = std::filesystem;
using namespace travesa;

// Each $NAME$ outside a literal becomes "?", and its value is appended in order of appearance.
// Names match the parameters whatever their case, so "idmes" serves $IDMES$. A literal that is
// exactly one placeholder, quotes included, becomes a bare "?". A $ with no name after it stays as
// written, and an unknown name throws invalid_argument.
TEST(ErpPlaceholders, BecomeBoundParameters) {
    const ErpParams params = {{"IDVENTA", "42"}, {"IDCLIENTE", "C'1"}, {"idmes", "3"}};
    struct Case {
        const char* sql;
        const char* bound;
        std::vector<std::string> values;
    };
    const Case cases[] = {
        {"select * from v where id=$IDVENTA$", "select * from v where id=?", {"42"}},
        {"select * from v where id='$IDVENTA$'", "select * from v where id=?", {"42"}},
        {"select * from v where c=$IDCLIENTE$ and id=$IDVENTA$ and m=$IDMES$",
         "select * from v where c=? and id=? and m=?", {"C'1", "42", "3"}},
        // Other literals and quoted names are left as written, never spliced.
        {"select '$IDVENTA$x', \"$IDVENTA$\" from v", "select '$IDVENTA$x', \"$IDVENTA$\" from v", {}},
        {"select 'it''s $5' from v where id=$IDVENTA$", "select 'it''s $5' from v where id=?", {"42"}},
        {"select 2$ from v", "select 2$ from v", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        ErpSql out = bindErpPlaceholders(c.sql, params);
        EXPECT_EQ(out.sql, c.bound);
        EXPECT_EQ(out.values, c.values);
    }
    EXPECT_THROW(bindErpPlaceholders("select $IDDOC$", params), std::invalid_argument);
}

namespace {
// The driver path is fixed; where it is absent the test is skipped, not failed.
const char* kDriver = "/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so";
}

TEST(ErpOdbc, QueriesAnSqliteErpWithBoundValues) {
    if (!fs::exists(kDriver)) GTEST_SKIP() << "sqliteodbc driver missing";
    test::TempDir dir;
    const std::string conn = std::string("Driver=") + kDriver + ";Database=" + (dir / "erp.db").string();
    OdbcConnection erp;
    erp.connectionString = conn;
    erp.open();
    ASSERT_TRUE(erp.isOpen());
    erp.execute("CREATE TABLE ventas (id TEXT, cliente TEXT, total REAL, nota TEXT)");
    erp.execute("INSERT INTO ventas VALUES (?, ?, ?, NULL)", {"1", "Ñandú S.A.", "116.5"});
    erp.execute("INSERT INTO ventas VALUES ('2', 'Otro', 10, 'x')");

    // The quoted placeholder is bound, not spliced. Value lookup ignores column case, numbers come
    // back as text for stod, and NULL is an empty optional.
    OdbcResult r = erp.query("SELECT id, cliente, total, nota FROM ventas WHERE id = '$IDVENTA$'",
                             {{"IDVENTA", "1"}});
    ASSERT_EQ(r.rows.size(), 1u);
    EXPECT_EQ(r.columns, (std::vector<std::string>{"id", "cliente", "total", "nota"}));
    EXPECT_EQ(r.value(0, "CLIENTE"), "Ñandú S.A.");
    EXPECT_EQ(std::stod(r.value(0, "total")), 116.5);
    EXPECT_FALSE(r.rows[0][3].has_value());

    // A hostile value is only ever a value.
    for (const char* hostile : {"1' OR '1'='1", "1; DROP TABLE ventas", "1 OR 1=1"}) {
        SCOPED_TRACE(hostile);
        EXPECT_TRUE(erp.query("SELECT id FROM ventas WHERE id = $IDVENTA$", {{"IDVENTA", hostile}})
                        .empty());
    }
    EXPECT_EQ(erp.execute("SELECT count(*) FROM ventas").rows[0][0], "2");

    // A long value comes back whole.
    const std::string longText(10000, 'a');
    erp.execute("UPDATE ventas SET nota = ? WHERE id = '2'", {longText});
    EXPECT_EQ(erp.query("SELECT nota FROM ventas WHERE id = $IDVENTA$", {{"IDVENTA", "2"}})
                  .value(0, "nota"),
              longText);

    // Driver errors, a closed connection and a missing driver library all raise OdbcError.
    EXPECT_THROW(erp.execute("SELECT * FROM no_such_table"), OdbcError);
    erp.close();
    EXPECT_FALSE(erp.isOpen());
    EXPECT_THROW(erp.execute("SELECT 1"), OdbcError);

    // ErpQuery keeps a connection string and SQL; open connects and returns the result in one
    // call.
    ErpQuery q;
    q.database = conn;
    q.sql = "SELECT cliente FROM ventas WHERE id = $IDVENTA$";
    EXPECT_EQ(q.open({{"IDVENTA", "2"}}).value(0, "cliente"), "Otro");

    OdbcConnection bad;
    bad.connectionString = std::string("Driver=") + dir.path().string() + "/missing.so";
    EXPECT_THROW(bad.open(), OdbcError);
}

// ODBC_DETALLE has nine fields, looked up case-insensitively, and unlike the stored schema it cuts
// silently. unidad keeps 20 characters, so 21 Ñ become 20 whole characters (40 bytes), never half
// a two-byte sequence. Other fields take any length, an unknown name throws out_of_range, and
// MONTO is ODBC_IMP's third field.
TEST(ErpOdbc, SaleTablesOfTheDataModule) {
    test::TempProgramFolder prog;
    TData data;
    auto& det = data.ODBC_DETALLE;
    EXPECT_EQ(det.fields().size(), 9u);
    size_t r = det.append();
    det.set(r, "unidad", "PIEZA CON UN NOMBRE MUY LARGO");  // the unit field keeps 20
    EXPECT_EQ(det.get(r, "UNIDAD"), "PIEZA CON UN NOMBRE ");
    det.set(r, "Descrip", std::string(300, 'x'));             // any length elsewhere
    det.set(r, "UNIDAD", "ÑÑÑÑÑÑÑÑÑÑÑÑÑÑÑÑÑÑÑÑÑ");          // 21 characters, cut at a character
    EXPECT_EQ(det.get(r, "UNIDAD"), "ÑÑÑÑÑÑÑÑÑÑÑÑÑÑÑÑÑÑÑÑ");
    EXPECT_EQ(det.get(r, "DESCRIP").size(), 300u);
    EXPECT_THROW(det.set(r, "DESCUENTO", "1"), std::out_of_range);
    det.clear();
    EXPECT_EQ(det.rowCount(), 0u);
    EXPECT_EQ(data.ODBC_IMP.fieldIndex("MONTO"), 2);
}
