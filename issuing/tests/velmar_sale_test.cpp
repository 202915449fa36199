// Loading a sale of the SQL Server road over the ERP fixture: offices and
// series, the header, customer, concepts, taxes and additional information,
// the failure messages, and hostile ids.
#include <gtest/gtest.h>

#include "core/IniFile.h"
#include "issuing/ErpSettings.h"
#include "issuing/VelmarSale.h"
#include "velmar_fixture.h"

using namespace travesa;
using namespace travesa::test;

namespace {

class VelmarSaleTest : public VelmarCompany {
protected:
    std::unique_ptr<VelmarSale> sale;
    void SetUp() override {
        VelmarCompany::SetUp();
        sale = std::make_unique<VelmarSale>(*data, prompter);
        sale->readSettings();
        sale->loadSeriesTimbres();
    }
    void chooseSerie(const std::string& name) {
        for (size_t i = 0; i < sale->series.size(); ++i)
            if (sale->series[i].rfind(name + "->", 0) == 0) sale->selectSerie(static_cast<int>(i));
    }
};

}  // namespace

TEST_F(VelmarSaleTest, OfficesAndSeries) {
    EXPECT_EQ(sale->oficinas, (std::vector<std::string>{"SUCURSAL NORTE", "MATRIZ"}));
    EXPECT_EQ(sale->oficinaText(), "MATRIZ");  // chosen though not first
    EXPECT_EQ(sale->series, (std::vector<std::string>{"A->1", "NC->1", "T->1"}));
    EXPECT_EQ(sale->serieText(), "A");
    EXPECT_EQ(sale->tipoSerie, "ingreso");

    ASSERT_TRUE(sale->loadSale("1"));
    // A series change keeps the sale; an office change drops it.
    chooseSerie("NC");
    EXPECT_EQ(sale->tipoSerie, "egreso");
    EXPECT_TRUE(sale->complete());
    sale->selectOficina(0);
    EXPECT_FALSE(sale->loaded());
    EXPECT_TRUE(sale->series.empty());  // an office without series
    EXPECT_EQ(sale->serieText(), "");
    EXPECT_EQ(sale->tipoSerie, "");
}

TEST_F(VelmarSaleTest, LoadsAWholeSale) {
    ASSERT_TRUE(sale->loadSale("1"));
    EXPECT_TRUE(prompter.messages().empty());
    const TComprobante& c = sale->comprobante;
    EXPECT_EQ(c.getVersion(), "3.2");
    EXPECT_EQ(c.getSubTotal(), "1000");  // sqliteodbc's "1000.0"
    EXPECT_EQ(c.getTotal(), "1160");
    EXPECT_EQ(c.getMoneda(), "MXN");
    EXPECT_EQ(c.getTipoCambio(), "");
    EXPECT_EQ(c.getNumCtaPago(), "1234");
    EXPECT_EQ(c.getTotalImpuestosTrasladados(), "160.00");
    EXPECT_EQ(c.getEmisor().getRfc(), "AAA010101AAA");
    EXPECT_EQ(c.getEmisor().getExpedidoEn().getCalle(), "Av. Juárez");
    EXPECT_EQ(c.getEmisor().getExpedidoEn().getMunicipio(), "Monterrey");
    EXPECT_EQ(c.getEmisor().getRegimenFiscal().getRegimen(), data->regimenFiscal);

    EXPECT_EQ(sale->receptor.getRfc(), "AAA010101AAA");
    EXPECT_EQ(sale->receptor.getNombre(), "Ñandú & Hijos \"El Güero\" S.A. de C.V.");
    EXPECT_EQ(sale->emailReceptor, "compras@nandu.example");
    EXPECT_EQ(sale->domicilioReceptor.getReferencia(), "Esquina Nuñez");  // windows-1252 in the ERP
    EXPECT_EQ(sale->domicilioReceptor.getNoInterior(), "");               // NULL

    ASSERT_EQ(c.getConceptos().size(), 2u);
    const TConcepto& a1 = c.getConceptos()[0];
    EXPECT_EQ(a1.getCantidad(), "2");
    EXPECT_EQ(a1.getDescripcion(), "Tornillo \"3/8\" & tuerca");
    EXPECT_EQ(a1.getAduanaFecha(), "2013-03-01");  // bound through "$idarticulo$"
    EXPECT_EQ(a1.getAduanaNombre(), "Nuevo Laredo");
    EXPECT_EQ(c.getConceptos()[1].getPredialNumero(), "0123-456");
    EXPECT_EQ(sale->taxLines(), std::vector<std::string>{"IVA (16) = 160"});

    const InformacionAdicional& ad = sale->adicional;
    ASSERT_EQ(ad.campos.size(), 2u);
    EXPECT_EQ(ad.campos[0].getValor(), "PO-77 & <urgente>");
    EXPECT_EQ(ad.campos[1].getValor(), "");
    EXPECT_EQ(ad.firmas.at(0).getValor(), "Peña & Sáenz");
    EXPECT_EQ(ad.firmas.at(0).getCargo(), "Gerente");
    EXPECT_EQ(ad.desglose.at(0).getId(), "2");
    EXPECT_EQ(ad.imagenes.at(0).getValor(), "logos/sello.png");
    EXPECT_EQ(ad.cantidadLetra, "MIL CIENTO SESENTA PESOS 00/100 M.N.");
    EXPECT_EQ(ad.tituloComprobante, "Factura");
}

TEST_F(VelmarSaleTest, HeaderRowsTaxRoutingAndPublicReceiver) {
    ASSERT_TRUE(sale->loadSale("2"));
    EXPECT_EQ(sale->comprobante.getFormaDePago(), "Una sola exhibición");  // the last row wins

    ASSERT_TRUE(sale->loadSale("3"));
    const TImpuestos& imp = sale->comprobante.getImpuestos();
    const TImpLocal& local = sale->comprobante.getComplemento().getImpLocal();
    ASSERT_EQ(imp.getTraslados().size(), 2u);
    EXPECT_EQ(imp.getTraslados()[1].getImpuesto(), "IEPS");
    ASSERT_EQ(imp.getRetenciones().size(), 2u);
    EXPECT_EQ(imp.getRetenciones()[1].getImpuesto(), "ISR");
    ASSERT_EQ(local.getTrasladosLocales().size(), 1u);
    EXPECT_EQ(local.getTrasladosLocales()[0].getImpLocTrasladado(), "ISH");
    ASSERT_EQ(local.getRetencionesLocales().size(), 1u);
    EXPECT_EQ(local.getRetencionesLocales()[0].getImpLocRetenido(), "IEPS");
    EXPECT_EQ(local.getTotaldeTraslados(), "20.00");
    EXPECT_EQ(sale->taxLines(),
              (std::vector<std::string>{"IVA (16) = 160", "IEPS (3) = 30", "IVA Retenido = 100",
                                        "ISR Retenido = 10", "ISH 2 = 20", "IEPS 1 = 10"}));

    ASSERT_TRUE(sale->loadSale("5"));
    EXPECT_EQ(sale->comprobante.getImpuestos().getTraslados().size(), 1u);
    EXPECT_TRUE(sale->taxLines().empty());

    ASSERT_TRUE(sale->loadSale("8"));
    EXPECT_TRUE(sale->parcialidadVisible);
    EXPECT_EQ(sale->comprobante.getSerieFolioFiscalOrig(), "A7");
    EXPECT_EQ(sale->comprobante.getMontoFolioFiscalOrig(), "116");
}

TEST_F(VelmarSaleTest, TypeMismatchUnknownIdAndHostileId) {
    struct Case {
        const char* id;
        const char* serie;
    };
    const std::string before = erp.contents();
    for (const Case& c : {Case{"4", "A"}, Case{"999", "A"}, Case{"1", "NC"}, Case{"1' OR '1'='1", "A"},
                          Case{"1; DELETE FROM Venta", "A"}}) {
        SCOPED_TRACE(c.id);
        prompter.shown.clear();
        chooseSerie(c.serie);
        EXPECT_FALSE(sale->loadSale(c.id));
        EXPECT_EQ(prompter.messages(), std::vector<std::string>{kMsgTipoNoCoincide});
        EXPECT_TRUE(sale->comprobante.getConceptos().empty());
    }
    EXPECT_EQ(erp.contents(), before);
    EXPECT_EQ(erp.scalar("SELECT count(*) FROM Venta"), "9");
    // An empty id loads nothing and says nothing.
    prompter.shown.clear();
    EXPECT_FALSE(sale->loadSale(""));
    EXPECT_TRUE(prompter.shown.empty());
}

TEST_F(VelmarSaleTest, FailingQueriesShowTheirMessagesAndLeaveTheSaleIncomplete) {
    IniFile ini(odbcIniPath(kVelmarKey));
    struct Case {
        const char* section;
        const char* key;
        const char* sql;  // replaces the stored query
        std::vector<std::string> messages;
        bool complete;
    };
    const Case cases[] = {
        {"Venta", "General", "SELECT * FROM NoTable WHERE id = '$IDVENTA$'",
         {kMsgVentaFalla}, false},
        // Only as written: a lower-case sale placeholder is not bound.
        {"Venta", "General", "SELECT * FROM Venta WHERE id_venta = '$idventa$'",
         {kMsgVentaFalla}, false},
        {"Receptor", "General", "SELECT nope FROM NoTable WHERE x = '$IDCLIENTE$'", {kMsgClienteFalla}, false},
        {"Venta", "GlobalDetalle", "SELECT broken", {kMsgDireccionFalla}, false},
        {"Venta", "GlobalImpuestos", "", {kMsgDireccionFalla}, false},
        {"Receptor", "DireccionFiscal", "SELECT x FROM NoTable", {kMsgDireccionFalla}, true},
        {"Adicional", "Info", "", {kMsgAdicionalFalla}, true},
        {"Adicional", "Leyenda", "", {kMsgAdicionalFalla}, true},
        {"Adicional", "Firma", "", {kMsgAdicionalFalla}, true},
        {"Adicional", "Etiqueta", "", {}, true},  // silently
        {"Adicional", "Imagen", "", {}, true},    // skipped
        {"Adicional", "Desglose", "", {}, true},
        {"Adicional", "Extra", "", {}, true},
        {"Adicional", "Extra", "SELECT broken '$IDVENTA$'", {kMsgAdicionalFalla}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.section) + "/" + c.key + ": " + c.sql);
        ErpFixture::writeOdbcIni(kVelmarKey);
        ini.writeString(c.section, c.key, c.sql);
        sale->readSettings();
        prompter.shown.clear();
        EXPECT_EQ(sale->loadSale("1"), c.complete);
        EXPECT_EQ(prompter.messages(), c.messages);
    }
}

TEST_F(VelmarSaleTest, NoConnectionOrAFailingOneGivesOneMessageSayingWhich) {
    // No settings file, and a file whose connection text is empty: not set up.
    for (bool file : {false, true}) {
        SCOPED_TRACE(file);
        std::filesystem::remove(odbcIniPath(kVelmarKey));
        if (file) ErpFixture::writeOdbcIni(kVelmarKey, "");
        sale->readSettings();
        prompter.shown.clear();
        EXPECT_FALSE(sale->loadSale("1"));
        EXPECT_EQ(prompter.messages(), std::vector<std::string>{kMsgSinConexionErp});
        EXPECT_TRUE(sale->comprobante.getConceptos().empty());
    }

    // A data source that does not exist, and one whose ERP file is gone: the
    // connection fails, and the one message carries the driver's reason.
    ErpFixture::writeOdbcIni(kVelmarKey, ErpFixture::connectionText("NoSuchDsn"));
    sale->readSettings();
    prompter.shown.clear();
    EXPECT_FALSE(sale->loadSale("1"));
    ASSERT_EQ(prompter.messages().size(), 1u);
    EXPECT_EQ(prompter.messages()[0].rfind(std::string(kMsgConexionErpFalla) + ": ", 0), 0u)
        << prompter.messages()[0];
    EXPECT_GT(prompter.messages()[0].size(), std::string(kMsgConexionErpFalla).size() + 2);

    ErpFixture::writeOdbcIni(kVelmarKey, "Provider=MSDASQL.1;Extended Properties=\"DRIVER=SQLite3;Database=" +
                                             (prog / "no-existe.db").string() + ";NoCreat=1\"");
    sale->readSettings();
    prompter.shown.clear();
    EXPECT_FALSE(sale->loadSale("1"));
    ASSERT_EQ(prompter.messages().size(), 1u);
    EXPECT_EQ(prompter.messages()[0].rfind(std::string(kMsgConexionErpFalla) + ": ", 0), 0u);
    EXPECT_FALSE(std::filesystem::exists(prog / "no-existe.db"));

    // Working again, a sale that is not there keeps its own message.
    ErpFixture::writeOdbcIni(kVelmarKey);
    sale->readSettings();
    prompter.shown.clear();
    EXPECT_FALSE(sale->loadSale("999"));
    ASSERT_FALSE(prompter.messages().empty());
    EXPECT_NE(prompter.messages()[0].rfind(kMsgConexionErpFalla, 0), 0u);
}
