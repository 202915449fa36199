// The company's ERP settings: ODBC.ini written and read back, the password
// never in the clear, the built-in SAE queries, the connection text as
// unixODBC takes it, and the query-test progress.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "core/DataProtect.h"
#include "core/FileIO.h"
#include "core/IniFile.h"
#include "issuing/ErpSettings.h"
#include "support/ErpFixture.h"
#include "support/TempProgramFolder.h"

namespace fs = std::filesystem;
using namespace travesa;

namespace {

const std::string kKey = "AAA010101AAA";


OdbcSettings sqlServerSettings(const std::string& password) {
    OdbcSettings s;
    s.kind = ErpKind::SqlServer;
    s.sqlServerConnection = sqlServerConnectionString("VentasDSN", "sa", password, "Ventas");
    s.origenDatos = "VentasDSN";
    for (const ErpMemoKey& k : erpMemoKeys()) s.memos[k.memo] = std::string("select '") + k.memo + "'";
    return s;
}

}  // namespace

TEST(ErpSettingsFile, SavesAndReadsBackWithThePasswordProtected) {
    test::TempProgramFolder home;
    const std::string password = "S3cr3t;\"pass\"";
    OdbcSettings s = sqlServerSettings(password);
    s.memos["Memo1"] = "select *\r\nfrom Venta\nwhere id = '$IDVENTA$'";
    saveOdbcSettings(kKey, s);

    const std::string raw = readFile(odbcIniPath(kKey));
    EXPECT_EQ(raw.find("S3cr3t"), std::string::npos) << raw;
    EXPECT_NE(raw.find("[OBDC]"), std::string::npos);

    const std::string conn = readConexionODBC(kKey);
    EXPECT_EQ(conn, s.sqlServerConnection);
    EXPECT_EQ(connectionValue(conn, "Password"), password);
    EXPECT_EQ(connectionValue(conn, "Initial Catalog"), "Ventas");

    // A query typed on several lines comes back whole.
    auto queries = readErpQueries(kKey);
    EXPECT_EQ(queries.size(), 17u);
    EXPECT_EQ(queries["Query_Venta"], "select * from Venta where id = '$IDVENTA$'");
    EXPECT_EQ(queries["Query_Adicional_Desglose"], "select 'Memo17'");
    EXPECT_EQ(queries["Query_Registra"], "");  // no form writes it

    IniFile ini(odbcIniPath(kKey));
    EXPECT_EQ(ini.readString("OODBC", "origendatos"), "VentasDSN");
    EXPECT_EQ(ini.readString("SAE3.0", "conn"), "0");
    EXPECT_FALSE(readIsSae(kKey));
}

TEST(ErpSettingsFile, LegacyPlainPasswordAndMissingFile) {
    test::TempProgramFolder home;
    EXPECT_EQ(readConexionODBC(kKey), "");
    EXPECT_TRUE(readErpQueries(kKey).empty());

    fs::create_directories(home / "db");
    const std::string legacy =
        "Provider=MSDASQL.1;Persist Security Info=False;Data Source=X;User Id=sa;Password=viejo;"
        "Initial Catalog=Ventas";
    IniFile(odbcIniPath(kKey)).writeString("OBDC", "conn", legacy);
    EXPECT_EQ(readConexionODBC(kKey), legacy);

    EXPECT_THROW(odbcIniPath("../x"), std::invalid_argument);
}

TEST(ErpSettingsFile, SqlServerSaveWithoutATestKeepsTheStoredConnection) {
    test::TempProgramFolder home;
    saveOdbcSettings(kKey, sqlServerSettings("uno"));
    const std::string stored = IniFile(odbcIniPath(kKey)).readString("OBDC", "conn");

    OdbcSettings again = sqlServerSettings("x");
    again.sqlServerConnection.clear();
    again.currentConnection = "Provider=MSDASQL.1;Persist Security Info=False;Data Source=Otra";
    saveOdbcSettings(kKey, again);
    EXPECT_EQ(IniFile(odbcIniPath(kKey)).readString("OBDC", "conn"), stored);
    EXPECT_EQ(connectionValue(readConexionODBC(kKey), "Password"), "uno");
}

TEST(ErpSettingsFile, NoKindChosenWritesNothing) {
    test::TempProgramFolder home;
    saveSaeSettings(kKey, "/srv/sae", 7, "dsn");
    const std::string before = readFile(odbcIniPath(kKey));
    OdbcSettings s = sqlServerSettings("x");
    s.kind = ErpKind::None;
    EXPECT_THROW(saveOdbcSettings(kKey, s), std::runtime_error);
    EXPECT_EQ(readFile(odbcIniPath(kKey)), before);
}

TEST(ErpSettingsFile, OdbcSaveAfterSaeSaveAndBack) {
    test::TempProgramFolder home;
    saveSaeSettings(kKey, "/srv/sae", 12, "dsn");
    IniFile ini(odbcIniPath(kKey));
    EXPECT_EQ(ini.readString("OBDC", "conn"), "/srv/sae\\");
    EXPECT_TRUE(readIsSae(kKey));
    EXPECT_EQ(ini.readString("salesquery", "regis", "?"), "");
    EXPECT_TRUE(ini.valueExists("salesglobalquery", "update"));

    OdbcSettings s;
    s.kind = ErpKind::Access;
    s.currentConnection = accessConnectionString("Ventas");
    s.memos["Memo1"] = "select 1";
    saveOdbcSettings(kKey, s);
    ini.reload();
    EXPECT_EQ(ini.readString("SAE3.0", "conn"), "0");
    EXPECT_EQ(ini.readString("salesquery", "venta"), saeBuiltInQueries(12).venta);  // left in place
    EXPECT_EQ(readConexionODBC(kKey), "Provider=MSDASQL.1;Persist Security Info=False;Data Source=Ventas");

    // The SAE save leaves the ODBC road's queries in place.
    saveSaeSettings(kKey, "/srv/sae", 3, "dsn");
    ini.reload();
    EXPECT_EQ(ini.readString("Venta", "General"), "select 1");
    EXPECT_EQ(ini.readString("SAE3.0", "conn"), "1");
}

TEST(SaeBuiltInQueries, GoldenTextsForSevenAndTwelve) {
    const SaeQueries q7 = saeBuiltInQueries(7);
    EXPECT_EQ(q7.venta,
              "select cve_doc,(can_tot) as subtotal,(des_tot) as descuento,(can_tot-des_tot+imp_tot1+"
              "imp_tot4)as total,(imp_tot1)as TIEPS,(imp_tot4)as TIVA, FECHA_DOC, FECHA_VEN, TIP_DOC "
              "from FACT07 where ((TRIM(cve_doc) = '$IDVENTA$')and(tip_doc='$IDDOC$'))");
    EXPECT_EQ(q7.imp,
              "select (prec*cant)as PRECIO,(desc1)as DESCUENTO,(impu1)as IEPS,(impu4)as IVA from FA0TY7 "
              "where ((TRIM(cve_doc) ='$IDVENTA$')and(tip_doc='$IDDOC$')) ");
    EXPECT_EQ(q7.detalle,
              "select (FA0TY7.cve_art)as ID, (INVE07.uni_med)as UNIDAD, (INVE07.descr)as DESCRIP,"
              "(FA0TY7.cant)as CANTIDAD,(FA0TY7.prec)as PRECIO,(FA0TY7.prec*FA0TY7.cant)as IMPORTE,"
              "('T')as IVA,(FA0TY7.impu4)as TIVA,(IMPU1)as TIEPS from FA0TY7,INVE07  where "
              "((FA0TY7.cve_art=INVE07.clv_art)and(TRIM(FA0TY7.cve_doc) = '$IDVENTA$')and"
              "(FA0TY7.tip_doc='$IDDOC$')) ");
    EXPECT_EQ(q7.cliente, "select rfc,razon,mail from dbclientes where rfc ='$IDCLIENTE$'");
    EXPECT_EQ(q7.dfiscal,
              "select (direccion)as calle,(noe)as next,(noi)as nint,(colonia)as COL,cp,(loc)as "
              "LOCALIDAD,(mun)as muni,edo,pais from dbclientes where rfc = '$IDCLIENTE$'");

    const SaeQueries q12 = saeBuiltInQueries(12);
    EXPECT_NE(q12.venta.find("from FACT12 where"), std::string::npos);
    EXPECT_EQ(q12.imp,
              "select (prec*cant)as PRECIO,(desc1)as DESCUENTO,(impu1)as IEPS,(impu4)as IVA from FAYT12 "
              "where ((TRIM(cve_doc) ='$IDVENTA$')and(tip_doc='$IDDOC$')) ");
    EXPECT_EQ(q12.detalle,
              "select (FAYT12.cve_art)as ID,(INVE12.uni_med)as UNIDAD, (INVE12.descr)as DESCRIP,"
              "(FAYT12.cant)as CANTIDAD,(FAYT12.prec)as PRECIO,(FAYT12.prec*FAYT12.cant)as IMPORTE,"
              "('T')as IVA,(FAYT12.impu4)as TIVA,(IMPU1)as TIEPS from FAYT12,INVE12  where "
              "((FAYT12.cve_art=INVE12.clv_art)and(TRIM(FAYT12.cve_doc) = '$IDVENTA$')and"
              "(FAYT12.tip_doc='$IDDOC$')) ");
    EXPECT_THROW(saeBuiltInQueries(0), std::invalid_argument);
    EXPECT_THROW(saeBuiltInQueries(31), std::invalid_argument);
}

TEST(ErpConnectionText, MapsToUnixOdbc) {
    struct Case {
        const char* ado;
        const char* odbc;  // nullptr: refused
    };
    const Case cases[] = {
        {"Provider=MSDASQL.1;Persist Security Info=False;Data Source=Ventas", "DSN=Ventas;"},
        {"Provider=MSDASQL.1;Persist Security Info=False;Data Source=Ventas;User Id=sa;Password=p w;"
         "Initial Catalog=Erp 2013",
         "DSN=Ventas;UID=sa;PWD={p w};DATABASE=Erp 2013;"},
        {"data source=Ventas;user id=;password=", "DSN=Ventas;UID=;PWD={};"},
        // A password between quotes may hold ";".
        {"Data Source=V;Password=\"a;b\"\"c\"", "DSN=V;PWD={a;b\"c};"},
        // Everything else is dropped: no driver or file can be named.
        {"Driver=/tmp/evil.so;Data Source=V;Dbq=/etc/passwd;FILEDSN=x", "DSN=V;"},
        {"Provider=SQLOLEDB;Data Source=Ñandú", "DSN=Ñandú;"},
        // Refused: no data source, or a name that could add items of its own.
        {"Provider=MSDASQL.1", nullptr},
        {"Data Source=\"V;Driver=/tmp/evil.so\"", nullptr},
        {"Data Source=V}", nullptr},
        {"Data Source=V;User Id={sa}", nullptr},
        {"Data Source=V;Initial Catalog=\"a;DRIVER=x\"", nullptr},
        {"Data Source=V;Password=\"x};DRIVER={y\"", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ado);
        if (c.odbc) EXPECT_EQ(toOdbcConnectionString(c.ado), c.odbc);
        else EXPECT_THROW(toOdbcConnectionString(c.ado), ErpConnectionError);
    }
    EXPECT_THROW(accessConnectionString("V;Driver=x"), ErpConnectionError);
    EXPECT_THROW(sqlServerConnectionString("V", "sa{", "p", "db"), ErpConnectionError);
    EXPECT_THROW(sqlServerConnectionString("V", "sa", "p", "db;x=1"), ErpConnectionError);
    EXPECT_EQ(std::string(ErpConnectionError().what()), "Error a conectar, verifique su orgien de datos ODBC");
}

TEST(ErpConnectionText, PasswordProtectionKeepsEveryOtherByte) {
    test::TempProgramFolder home;
    const std::string text = "Provider=MSDASQL.1;Data Source=V;User Id=sa;Password=clave;Initial Catalog=db";
    const std::string stored = protectConnectionPassword(text);
    EXPECT_EQ(stored.find("clave"), std::string::npos);
    EXPECT_EQ(stored.substr(0, stored.find("Password=") + 9), text.substr(0, text.find("Password=") + 9));
    EXPECT_NE(stored.find(";Initial Catalog=db"), std::string::npos);
    EXPECT_EQ(restoreConnectionPassword(stored), text);
    // No password item: nothing to protect.
    EXPECT_EQ(protectConnectionPassword("Data Source=V"), "Data Source=V");
}

TEST(ErpText, NormalisesWhatTheDriversReturn) {
    const std::pair<std::string, std::string> cases[] = {
        {"16.0", "16"},          {"-3.0", "-3"},         {"16.00", "16.00"},
        {"16.5", "16.5"},        {"2013-03-01", "2013-03-01"},
        {"2013-03-01 00:00:00.000", "2013-03-01"},       {"2013-03-01 10:00:00", "2013-03-01 10:00:00"},
        {"Ñandú", "Ñandú"},      {"", ""},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(erpText(in), out) << in;
}

TEST(ErpTestProgress, PairsEnableTheirSteps) {
    ErpTestProgress p;
    auto b = [](const char* name) { return *findErpTestButton(name); };
    EXPECT_EQ(p.succeeded(b("BitBtn1")), 0);
    EXPECT_EQ(p.succeeded(b("BitBtn1")), 0);
    EXPECT_EQ(p.succeeded(b("Button2")), 3);
    EXPECT_EQ(p.succeeded(b("BitBtn3")), 0);
    EXPECT_EQ(p.succeeded(b("Button3")), 4);
    EXPECT_EQ(p.succeeded(b("BitBtn5")), 0);
    EXPECT_EQ(p.succeeded(b("BitBtn4")), 5);
    EXPECT_EQ(p.succeeded(b("BitBtn6")), 0);
    EXPECT_EQ(p.flags(), 1 | 2 | 4 | 8 | 16 | 32 | 64);
    EXPECT_EQ(p.succeeded(b("BitBtn2")), 8);
    EXPECT_EQ(p.flags(), 0);  // the last pair clears all
    EXPECT_EQ(p.succeeded(b("Button4")), 9);
    // The additional-fields test sets flag 1; with flag 2 it enables step 9.
    EXPECT_EQ(p.additionalFieldsFinished(), 0);
    EXPECT_EQ(p.succeeded(b("Button2")), 3);
    EXPECT_EQ(p.additionalFieldsFinished(), 9);
    EXPECT_EQ(p.seguir(), 8);

    EXPECT_EQ(erpStepPages(1), std::vector<std::string>{"Conexión"});
    EXPECT_EQ(erpStepPages(5).back(), "Cliente");
    EXPECT_EQ(erpStepPages(9).size(), 9u);
    EXPECT_EQ(erpTestButtons().size(), 15u);
}

TEST(ErpTestQuery, RunsOverTheFixtureDsn) {
    test::ErpFixture erp;
    OdbcConnection c;
    openErpConnection(c, test::ErpFixture::connectionText());
    OdbcResult r = runErpTestQuery(c, test::ErpFixture::queries()[0].sql, "$IDVENTA$", "1");
    ASSERT_EQ(r.rows.size(), 1u);
    EXPECT_EQ(r.value(0, "subTotal"), "1000");
    r = runErpTestQuery(c, test::ErpFixture::queries()[7].sql, "$IDCLIENTE$", "AAA010101AAA");
    EXPECT_EQ(r.value(0, "referencia"), "Esquina Nuñez");
    EXPECT_TRUE(runErpTestQuery(c, test::ErpFixture::queries()[0].sql, "$IDVENTA$", "1' OR '1'='1").empty());

    OdbcConnection bad;
    EXPECT_THROW(openErpConnection(bad, test::ErpFixture::connectionText("NoSuchDsn")), OdbcError);
}
