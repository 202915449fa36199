// Loading an SAE document over the stand-in: lines, header and taxes with
// the built-in queries, the invoiced-before and instalment-parent checks, the
// receiver look-up, and what a hostile id, a failing query, a wrong folder
// or a writing stored query do.
#include <gtest/gtest.h>

#include <fstream>

#include "core/FileIO.h"
#include "core/IniFile.h"
#include "core/ProgramFolder.h"
#include "issuing/FacturacionSae.h"
#include "issuing/VelmarSale.h"
#include "sae_fixture.h"

namespace fs = std::filesystem;
using namespace travesa;
using namespace travesa::test;

namespace {

// Builds a FacturacionSae on the company data, prompter and clock, and requires it to open. Tests
// call abrir again after rewriting settings.
class SaeSale : public SaeCompany {
protected:
    std::unique_ptr<FacturacionSae> sae;
    // Passed by reference into every load, which either resets it or fills it with the original
    // invoice of an instalment.
    DatosParcialidades dialogo;

    void SetUp() override {
        SaeCompany::SetUp();
        sae = std::make_unique<FacturacionSae>(*data, prompter, clock);
        ASSERT_TRUE(sae->abrir());
    }

    // Keeps only the load state, defaulting to an ordinary invoice.
    FacturacionSae::Carga carga(const std::string& id, CategoriaSae c = CategoriaSae::FacturaNormal) {
        return sae->cargaVenta(c, id, dialogo).estado;
    }

    std::vector<std::vector<std::string>> impuestos() const {
        std::vector<std::vector<std::string>> out;
        for (size_t i = 0; i < data->ODBC_IMP.rowCount(); ++i) out.push_back(data->ODBC_IMP.row(i));
        return out;
    }

    // Overwrites one stored query in the "salesquery" section of the company ini, then reopens so
    // the next load uses it.
    void setQuery(const std::string& key, const std::string& sql) {
        IniFile(odbcIniPath(kVelmarKey)).writeString("salesquery", key, sql);
        ASSERT_TRUE(sae->abrir());
    }
};

using Rows = std::vector<std::vector<std::string>>;

}  // namespace

TEST_F(SaeSale, OneLineGivesIepsAndIvaAtTheirRates) {
    ASSERT_EQ(carga("1"), FacturacionSae::Carga::Cargada);
    // IEPS is 8% of 90 (100 less the 10 discount) = 7.2. IVA is 16% of 90 + 7.2 = 97.2, giving
    // 15.552, so IEPS is part of the IVA base.
    EXPECT_EQ(impuestos(), (Rows{{"IEPS", "8", "7.2"}, {"IVA", "16", "15.552"}}));
    const MemDataset& d = data->ODBC_DETALLE;
    ASSERT_EQ(d.rowCount(), 1u);
    // ID CANTIDAD PRECIO DESCRIP IMPORTE IVA TIVA TIEPS UNIDAD
    EXPECT_EQ(d.row(0), (std::vector<std::string>{"A1", "1", "100", "TORNILLO & TUERCA", "100", "T",
                                                  "16", "8", "PZA"}));
    EXPECT_EQ(sae->subtotal, 100);
    EXPECT_EQ(sae->descuento, 10);
    EXPECT_DOUBLE_EQ(sae->totalIeps, 7.2);
    // The tax table keeps 15.552, while totalIva takes the header's 15.55, so the total is 100 −
    // 10 + 7.2 + 15.55.
    EXPECT_DOUBLE_EQ(sae->totalIva, 15.55);  // the header's, not the lines'
    EXPECT_DOUBLE_EQ(sae->total, 100 - 10 + 7.2 + 15.55);
    EXPECT_EQ(sae->fechaDoc, "1/3/2013");
    EXPECT_EQ(sae->fechaVen, "31/3/2013");
    EXPECT_EQ(sae->tipDoc, "F");
    // CVE_DOC keeps the leading blanks of the stored key.
    EXPECT_EQ(sae->encabezado.get("CVE_DOC"), "  1");
    // An ordinary sale resets the dialog's original invoice.
    EXPECT_EQ(dialogo.folioFiscalOrig, "");
    EXPECT_EQ(dialogo.montoOriginal, "0");
    EXPECT_EQ(dialogo.fechaOriginal, "2012-01-01T12:00:00");
    EXPECT_TRUE(prompter.shown.empty());
}

// Two lines at the same rates merge into one row per tax, IEPS first: 14.4 = 2 × 7.2 and 31.104 =
// 2 × 15.552. Loading sale 3 then replaces those rows, and its untaxed IEPS is still listed at 0.
TEST_F(SaeSale, LinesAtTheSameRatesAddUpIepsFirst) {
    ASSERT_EQ(carga("2"), FacturacionSae::Carga::Cargada);
    EXPECT_EQ(impuestos(), (Rows{{"IEPS", "8", "14.4"}, {"IVA", "16", "31.104"}}));
    ASSERT_EQ(carga("3"), FacturacionSae::Carga::Cargada);
    EXPECT_EQ(impuestos(), (Rows{{"IEPS", "0", "0"}, {"IVA", "16", "8"}}));
}

TEST_F(SaeSale, UnitCutTo20AndWindows1252TextRead) {
    ASSERT_EQ(carga("3"), FacturacionSae::Carga::Cargada);
    ASSERT_EQ(data->ODBC_DETALLE.rowCount(), 1u);
    // The unit is cut to its first 20 characters.
    EXPECT_EQ(data->ODBC_DETALLE.get(0, "UNIDAD"), "UNIDAD DE MEDIDA MUY");
    // The Windows-1252 byte reads as a lowercase é within otherwise capital text, so the
    // description is converted but not uppercased.
    EXPECT_EQ(data->ODBC_DETALLE.get(0, "DESCRIP"), "CAFé MOLIDO");
    EXPECT_EQ(data->ODBC_DETALLE.get(0, "CANTIDAD"), "2");
}

// Document 4 loaded as an ordinary invoice still reports Cargada but brings no lines or header
// rows; it is only read under the credit-note kind, as D.
TEST_F(SaeSale, CreditNoteLoadsUnderItsKind) {
    EXPECT_EQ(carga("4"), FacturacionSae::Carga::Cargada);
    EXPECT_EQ(data->ODBC_DETALLE.rowCount(), 0u);  // not an F document
    EXPECT_EQ(sae->filasEncabezado, 0u);
    ASSERT_EQ(carga("4", CategoriaSae::NotaCredito), FacturacionSae::Carga::Cargada);
    EXPECT_EQ(data->ODBC_DETALLE.rowCount(), 1u);
    EXPECT_EQ(sae->tipDoc, "D");
    EXPECT_EQ(sae->tipoDocumento, "D");
}

TEST_F(SaeSale, CompanyTwelveQueriesRunUnchanged) {
    // Company number 12 gives the same lines and taxes for sale 2 as company 1.
    saveSaeSettings(kVelmarKey, saeFolder.string(), 12, "");
    ASSERT_TRUE(sae->abrir());
    ASSERT_EQ(carga("2"), FacturacionSae::Carga::Cargada);
    EXPECT_EQ(data->ODBC_DETALLE.rowCount(), 2u);
    EXPECT_EQ(impuestos(), (Rows{{"IEPS", "8", "14.4"}, {"IVA", "16", "31.104"}}));
}

// Each id carrying quotes and statement text reports Cargada but finds no lines, taxes or
// subtotal, and the SAE database file is byte-for-byte unchanged afterwards.
TEST_F(SaeSale, HostileIdLoadsNothingAndLeavesTheErpFileUnchanged) {
    const std::string before = readFile(saeFile());
    for (const char* id : {"1' OR '1'='1", "1'; DROP TABLE FACT01; --", "x') or ('1'='1"}) {
        ASSERT_EQ(carga(id), FacturacionSae::Carga::Cargada) << id;
        EXPECT_EQ(data->ODBC_DETALLE.rowCount(), 0u) << id;
        EXPECT_EQ(data->ODBC_IMP.rowCount(), 0u) << id;
        EXPECT_EQ(sae->subtotal, 0) << id;
    }
    EXPECT_EQ(readFile(saeFile()), before);
}

// Lines drop from two rows to one while the taxes of sale 2 remain. So the lines of "1" were
// loaded before the failing header query, and it stopped the tax load. A line query returning a
// foreign column then fails at the first step, leaving cargasHechas at 0 with the same message.
TEST_F(SaeSale, FailingQuerySkipsTheLaterLoads) {
    ASSERT_EQ(carga("2"), FacturacionSae::Carga::Cargada);
    setQuery("venta", "select nada from NOEXISTE where cve_doc = '$IDVENTA$'");
    EXPECT_EQ(carga("1"), FacturacionSae::Carga::Error);
    EXPECT_EQ(prompter.messages(), std::vector<std::string>{kMsgVentaNoEncontrada});
    EXPECT_EQ(sae->cargasHechas, 1);
    EXPECT_EQ(data->ODBC_DETALLE.rowCount(), 1u);  // the lines of "1" stay
    // The taxes were not loaded again: those of "2" are still there.
    EXPECT_EQ(impuestos(), (Rows{{"IEPS", "8", "14.4"}, {"IVA", "16", "31.104"}}));

    prompter.shown.clear();
    setQuery("venta", saeBuiltInQueries(1).venta);
    setQuery("detalle", "select 'x' as COLUMNA_AJENA");  // a column the lines lack
    EXPECT_EQ(carga("1"), FacturacionSae::Carga::Error);
    EXPECT_EQ(sae->cargasHechas, 0);
    EXPECT_EQ(prompter.messages(), std::vector<std::string>{kMsgVentaNoEncontrada});
}

TEST_F(SaeSale, WrongFolderFailsToConnectAndCreatesNothing) {
    const fs::path missing = prog / "no-existe";
    const fs::path empty = prog / "vacia";
    fs::create_directories(empty);
    for (const fs::path& folder : {missing, empty}) {
        prompter.shown.clear();
        saveSaeSettings(kVelmarKey, folder.string(), 1, "");
        ASSERT_TRUE(sae->abrir());
        EXPECT_EQ(carga("1"), FacturacionSae::Carga::Error) << folder;
        // One message: the connection failed, with the driver's reason.
        ASSERT_EQ(prompter.messages().size(), 1u);
        EXPECT_EQ(prompter.messages()[0].rfind(std::string(kMsgConexionErpFalla) + ": ", 0), 0u)
            << prompter.messages()[0];
        EXPECT_EQ(sae->cargasHechas, 0);
        EXPECT_FALSE(fs::exists(folder / "sae.db")) << folder;
    }
    EXPECT_FALSE(fs::exists(missing));

    // No SAE folder set up at all: one message says so, nothing is queried.
    prompter.shown.clear();
    // A blank "conn" value under "OBDC" counts as no SAE setup at all.
    IniFile(odbcIniPath(kVelmarKey)).writeString("OBDC", "conn", "");
    ASSERT_TRUE(sae->abrir());
    EXPECT_EQ(carga("1"), FacturacionSae::Carga::Error);
    EXPECT_EQ(prompter.messages(), std::vector<std::string>{kMsgSinConexionErp});
    EXPECT_EQ(sae->cargasHechas, 0);
}

// A folder loses its trailing slash or backslash and gets sae.db with NoCreat=1, while a
// connection string is returned as given. An empty value, or a folder holding ';' or braces,
// throws OdbcError.
TEST(SaeConnection, FolderOrConnectionString) {
    EXPECT_EQ(saeConnectionString("/datos/sae\\"), "Driver=SQLite3;Database=/datos/sae/sae.db;NoCreat=1");
    EXPECT_EQ(saeConnectionString("/datos/sae/"), "Driver=SQLite3;Database=/datos/sae/sae.db;NoCreat=1");
    EXPECT_EQ(saeConnectionString("DSN=sae;UID=x"), "DSN=sae;UID=x");
    EXPECT_THROW(saeConnectionString(""), OdbcError);
    EXPECT_THROW(saeConnectionString("/datos/a;b"), OdbcError);
    EXPECT_THROW(saeConnectionString("/datos/{a}"), OdbcError);
}

TEST_F(SaeSale, InvoicedBeforeIsReportedWithItsSeriesAndFolio) {
    // Records document F "1" as already invoiced under series A, folio 7. The id " 1 " with blanks
    // still matches it.
    saeCtr("F", "1", 0, "A", 7, "");
    FacturacionSae::ResultadoCarga r = sae->cargaVenta(CategoriaSae::FacturaNormal, " 1 ", dialogo);
    EXPECT_EQ(r.estado, FacturacionSae::Carga::YaFacturada);
    EXPECT_EQ(r.serieFolio, "A->7");
    EXPECT_EQ(data->ODBC_DETALLE.rowCount(), 0u);  // not loaded
    // Another kind is another document.
    EXPECT_EQ(sae->findFacturaSAE("D", "1"), "");
}

// Without any file the expected name is "A7-<uuid>.pdf" under pdfexped/<key>. Once "<uuid>-A7.pdf"
// exists, that path is returned. "B->3" has no ERPVentas row and maps to "CFD<key>B3.pdf" directly
// under pdfexped, and "/x->1" gives an empty result.
TEST_F(SaeSale, StoredPdfOfAnEarlierInvoice) {
    const std::string uuid = "6F1E2C3D-0000-4000-8000-000000000001";
    insertRow(data->KORVIDB(), *data->ERPVentas.def, data->ERPVentas.name,
              {{"sucname", "MATRIZ"}, {"idfact", "X"}, {"serie", "A"}, {"folio", "7"},
               {"fecha", "1/3/2013"}, {"rfc_fac", "BBB010101BB1"}, {"total", 1.0}, {"imp", 0.0},
               {"state", int64_t{1}}, {"ivaex", int64_t{0}}, {"tipo", int64_t{1}},
               {"femision", "2013-03-01"}, {"nc", int64_t{0}}, {"tcambio", 1.0}, {"moneda", "MXN"},
               {"dia", int64_t{1}}, {"mes", int64_t{3}}, {"ano", int64_t{2013}}, {"cxc", int64_t{1}},
               {"pagada", int64_t{0}}, {"fpago", "2013-03-01"}, {"uuid", uuid}});
    const fs::path dir = programFolder() / "pdfexped" / kVelmarKey;
    EXPECT_EQ(sae->pdfFacturaAnterior("A->7"), (dir / ("A7-" + uuid + ".pdf")).string());
    fs::create_directories(dir);
    writeFileAtomic(dir / (uuid + "-A7.pdf"), "%PDF");
    EXPECT_EQ(sae->pdfFacturaAnterior("A->7"), (dir / (uuid + "-A7.pdf")).string());
    EXPECT_EQ(sae->pdfFacturaAnterior("B->3"),
              (programFolder() / "pdfexped" / ("CFD" + kVelmarKey + "B3.pdf")).string());
    EXPECT_EQ(sae->pdfFacturaAnterior("/x->1"), "");
}

// A control row with noParc −1 marks the document as the parent of instalments. The load reports
// PadreParcialidad, copies its UUID, amount and ISO date into the dialog, and still loads the
// lines.
TEST_F(SaeSale, InstalmentParentFillsTheDialogInItsDateForm) {
    const std::string uuid = "6F1E2C3D-0000-4000-8000-000000000002";
    saeCtr("F", "1", -1, "", 0, uuid, "1500.50", "2013-02-01T10:20:30");
    FacturacionSae::ResultadoCarga r = sae->cargaVenta(CategoriaSae::FacturaNormal, "1", dialogo);
    ASSERT_EQ(r.estado, FacturacionSae::Carga::PadreParcialidad);
    EXPECT_EQ(dialogo.folioFiscalOrig, uuid);
    EXPECT_EQ(dialogo.montoOriginal, "1500.50");
    EXPECT_EQ(dialogo.fechaOriginal, "2013-02-01T10:20:30");
    EXPECT_TRUE(fechaParcialidadValida(dialogo.fechaOriginal));
    EXPECT_EQ(data->ODBC_DETALLE.rowCount(), 1u);
}

// "ayer" is not a valid date, so the load ends in Error with a single error-icon message. The
// lines stay loaded and cargasHechas shows three steps done.
TEST_F(SaeSale, InstalmentParentWithoutADateShowsAMessageAndKeepsTheLoad) {
    saeCtr("F", "1", -1, "", 0, "6F1E2C3D-0000-4000-8000-000000000002", "10", "ayer");
    EXPECT_EQ(carga("1"), FacturacionSae::Carga::Error);
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].icon, MsgIcon::Error);
    EXPECT_EQ(data->ODBC_DETALLE.rowCount(), 1u);
    EXPECT_EQ(sae->cargasHechas, 3);
}

// razonSocial keeps the catalogue's case, while receptor RAZON is uppercased with Ñ raised but ú
// left small. Fields holding "N/A" become empty.
TEST_F(SaeSale, ReceiverFoundThenNotFound) {
    ASSERT_TRUE(sae->buscaReceptor("BBB010101BB1"));
    EXPECT_EQ(sae->razonSocial, "Cliente Ñandú & Hijos");
    EXPECT_EQ(sae->receptor.get("RAZON"), "CLIENTE ÑANDú & HIJOS");
    EXPECT_EQ(sae->receptor.get("NINT"), "");  // "N/A" becomes empty
    EXPECT_EQ(sae->receptor.get("CP"), "");
    EXPECT_EQ(sae->receptor.get("LOCALIDAD"), "");
    EXPECT_EQ(sae->receptor.get("MUNI"), "Puebla");
    // Each part keeps its place: an empty one leaves its blank.
    EXPECT_EQ(sae->domicilio, "Juárez 5  Centro \nPuebla Puebla México");
    EXPECT_EQ(sae->domicilio.find("N/A"), std::string::npos);
    EXPECT_EQ(CorreoReceptor, "bbb@example.com");

    // The second receiver has no mail: the first one's is not kept.
    ASSERT_TRUE(sae->buscaReceptor("CCC010101CC1"));
    EXPECT_EQ(sae->rfcCatalogo, "CCC010101CC1");
    EXPECT_EQ(sae->domicilio, "Reforma 1 2 Roma 06700\nCDMX Cuauhtémoc CDMX México");
    EXPECT_EQ(CorreoReceptor, "");

    ASSERT_TRUE(sae->buscaReceptor("BBB010101BB1"));
    // A receiver that is not found returns false with the not-found message, and it empties the
    // mail and every receptor field that was filled before.
    EXPECT_FALSE(sae->buscaReceptor("ZZZ010101ZZ1"));
    EXPECT_EQ(prompter.messages().back(), kMsgClienteNoEncontrado);
    EXPECT_EQ(CorreoReceptor, "");
    for (const char* k : {"RFC", "RAZON", "CALLE", "MUNI", "PAIS", "MAIL"})
        EXPECT_EQ(sae->receptor.get(k), "") << k;
}

// Each stored client query that deletes, chains a second statement, or updates with RETURNING is
// refused with the same message. The client table afterwards still holds two rows and the original
// name.
TEST_F(SaeSale, StoredQueryThatWritesIsRefused) {
    for (const char* sql : {"delete from dbclientes where rfc = '$IDCLIENTE$'",
                            "select rfc from dbclientes where rfc = '$IDCLIENTE$'; delete from dbclientes",
                            "update dbclientes set razon = 'X' where rfc = '$IDCLIENTE$' returning rfc"}) {
        prompter.shown.clear();
        setQuery("cliente", sql);
        EXPECT_FALSE(sae->buscaReceptor("BBB010101BB1")) << sql;
        EXPECT_EQ(prompter.messages(), std::vector<std::string>{"Error en la consulta"}) << sql;
    }
    Statement st = data->KORVIDB().prepare("SELECT count(*), min(razon) FROM " + data->Clientes.quoted());
    ASSERT_TRUE(st.step());
    EXPECT_EQ(st.integer(0), 2);
    EXPECT_EQ(st.text(1), "Cliente Ñandú & Hijos");
    // A trailing comment is no second statement.
    setQuery("cliente", "select rfc, razon, mail from dbclientes where rfc = '$IDCLIENTE$' -- nota");
    EXPECT_TRUE(sae->buscaReceptor("BBB010101BB1"));
}

// Without the company ini, abrir returns false after one message with this caption and text.
TEST_F(SaeSale, MissingSettingsFileStopsTheOpening) {
    fs::remove(odbcIniPath(kVelmarKey));
    prompter.shown.clear();
    EXPECT_FALSE(sae->abrir());
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].caption, "Travesa VELMAR");
    EXPECT_EQ(prompter.shown[0].text,
              "No puede utilizar este modulo sin haber configurado Travesa VELMAR, configurelo en el "
              "menu configuración");
}

// Kind 1 lists series A with its current folio as "A->15" and kind 2 lists "NC->1". An unknown
// kind or office gives an empty list.
TEST_F(SaeSale, SeriesOfAnOfficeAndKind) {
    data->KORVIDB().exec("UPDATE " + data->Series.quoted() + " SET folio = 15 WHERE serie = 'A'");
    EXPECT_EQ(sae->series("MATRIZ", 1), std::vector<std::string>{"A->15"});
    EXPECT_EQ(sae->series("MATRIZ", 2), std::vector<std::string>{"NC->1"});
    EXPECT_TRUE(sae->series("MATRIZ", -1).empty());
    EXPECT_TRUE(sae->series("SUCURSAL NORTE", 1).empty());
}

namespace {

// result is the key that filtraTeclaRfc passes on, or nullopt when it drops the key.
struct KeyCase {
    const char* name;
    char32_t key;
    std::optional<char32_t> result;
};

class RfcKey : public testing::TestWithParam<KeyCase> {};

TEST_P(RfcKey, Filter) { EXPECT_EQ(filtraTeclaRfc(GetParam().key), GetParam().result); }

// Small letters including ñ are raised; capitals, digits, '&' and backspace pass; dash, dot,
// blank, accented letters and Enter are dropped. Each case is named after its name field.
INSTANTIATE_TEST_SUITE_P(
    Cases, RfcKey,
    testing::Values(KeyCase{"SmallLetter", U'a', U'A'}, KeyCase{"Capital", U'Z', U'Z'},
                    KeyCase{"SmallEnye", U'ñ', U'Ñ'}, KeyCase{"Enye", U'Ñ', U'Ñ'},
                    KeyCase{"Digit", U'7', U'7'}, KeyCase{"Ampersand", U'&', U'&'},
                    KeyCase{"Backspace", U'\b', U'\b'}, KeyCase{"Dash", U'-', std::nullopt},
                    KeyCase{"Dot", U'.', std::nullopt}, KeyCase{"Blank", U' ', std::nullopt},
                    KeyCase{"Accented", U'é', std::nullopt}, KeyCase{"Enter", U'\r', std::nullopt}),
    [](const testing::TestParamInfo<KeyCase>& i) { return std::string(i.param.name); });

}  // namespace

TEST_F(SaeSale, ConnectionStringStandsInForTheFolder) {
    // The connection string is saved with surrounding blanks, readConexionODBC returns it trimmed,
    // and it is used in place of a folder without any message.
    saveSaeSettings(kVelmarKey, " DRIVER=SQLite3;Database=" + saeFile().string() + ";NoCreat=1 ", 1, "");
    EXPECT_EQ(readConexionODBC(kVelmarKey), "DRIVER=SQLite3;Database=" + saeFile().string() + ";NoCreat=1");
    ASSERT_TRUE(sae->abrir());
    ASSERT_EQ(carga("2"), FacturacionSae::Carga::Cargada);
    EXPECT_EQ(data->ODBC_DETALLE.rowCount(), 2u);
    EXPECT_TRUE(prompter.shown.empty());
}
