// The library's CFDI reader: the flat key list, derived keys, public values,
// concepts, tax breakdown and addenda of a printing copy.
#include <gtest/gtest.h>

#include "core/FileIO.h"
#include "render/RenderError.h"
#include "render/XMLComprobante.h"
#include "support/PrintCopyCfdi.h"
#include "support/TempProgramFolder.h"

using namespace vistrel;
using travesa::test::PrintCopyCfdi;
using travesa::test::TempDir;

namespace {

struct Read {
    TempDir dir;
    TXMLComprobante reader;
    explicit Read(const std::string& xml) {
        travesa::writeFileAtomic(dir / "cfdi.xml", xml);
        reader.procesaComprobante(dir / "cfdi.xml");
    }
    explicit Read(const PrintCopyCfdi& cfdi) : Read(cfdi.toXml()) {}
};

std::vector<std::pair<std::string, std::string>> lines(const TStringList<TXMLElementoDesglose>& list) {
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& [key, line] : list) out.emplace_back(line->titulo, line->valor);
    return out;
}

using Lines = std::vector<std::pair<std::string, std::string>>;

}  // namespace

TEST(XMLComprobante, FlatKeysDropTheKnownPrefixesAndKeepOthers) {
    PrintCopyCfdi cfdi;
    cfdi.trasladosLocales = {{"ISH", "2.00", "20.00"}};
    Read r(cfdi);
    const struct {
        const char* key;
        const char* value;
    } cases[] = {
        {"Comprobante|Emisor|rfc", "AAA010101AAA"},
        {"comprobante|EMISOR|RFC", "AAA010101AAA"},
        {"Comprobante|Emisor|RegimenFiscal|Regimen", "General de Ley Personas Morales"},
        {"Comprobante|Complemento|TimbreFiscalDigital|UUID", "6F8B2C1A-3D4E-4F50-8A9B-0C1D2E3F4A5B"},
        {"Comprobante|xmlns:cfdi", "http://www.sat.gob.mx/cfd/3"},
        {"Comprobante|xsi:schemaLocation", ""},
        {"Comprobante|Complemento|implocal:ImpuestosLocales|implocal:TrasladosLocales|Importe", "20.00"},
        {"Comprobante|Addenda|addenda:Addenda|tituloComprobante", ""},
        {"Comprobante|Conceptos|Concepto|importe", "1000.00"},
        {"Comprobante|seriefolio", "A 17"},
        {"Comprobante|Total|CantidadConLetra", "MIL CIENTO SESENTA  PESOS 00/100 MXN"},
        {"Comprobante|Complemento|TimbreFiscalDigital|CadenaOriginal",
         "||1.0|6F8B2C1A-3D4E-4F50-8A9B-0C1D2E3F4A5B|2026-12-16T10:31:02|c2VsbG9DRkQ=|20001000000100005761||"},
        {"Comprobante|nada", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(r.reader.getElemento(c.key), c.value) << c.key;
    // The declarations come first, as attributes of the root.
    const auto all = r.reader.getElementosXml();
    ASSERT_GE(all.size(), 2u);
    EXPECT_EQ(all[0], "Comprobante|xmlns:cfdi = http://www.sat.gob.mx/cfd/3");
}

TEST(XMLComprobante, RepeatedAndDerivedKeys) {
    PrintCopyCfdi cfdi = PrintCopyCfdi::withConcepts(2);
    cfdi.conceptos[0].importe = "10.00";
    cfdi.conceptos[1].importe = "99.00";
    cfdi.serie.clear();
    cfdi.folio.clear();
    Read r(cfdi);
    EXPECT_EQ(r.reader.getElemento("Comprobante|Conceptos|Concepto|importe"), "10.00") << "the first one wins";
    ASSERT_EQ(r.reader.listaConceptos.size(), 2u);
    EXPECT_EQ(r.reader.listaConceptos[1].importe, "99.00");
    EXPECT_EQ(r.reader.getElemento("Comprobante|seriefolio"), " ");

    // A document value of a derived key's name is found before the derived one.
    std::string xml = PrintCopyCfdi().toXml();
    xml.replace(xml.find(" version=\"3.2\""), 0, " seriefolio=\"propio\"");
    Read own(xml);
    EXPECT_EQ(own.reader.getElemento("Comprobante|seriefolio"), "propio");
}

TEST(XMLComprobante, PaymentTermsSplitAtTheFirstColon) {
    const struct {
        const char* terms;
        const char* limit;
        const char* legend;
    } cases[] = {
        {"15/01/2027: Pago a 30 días", "Fecha Límite de Pago: 15/01/2027", " Pago a 30 días"},
        {"Contado", "", "Contado"},
        {"a:b:c", "Fecha Límite de Pago: a", "b:c"},
    };
    for (const auto& c : cases) {
        PrintCopyCfdi cfdi;
        cfdi.condicionesDePago = c.terms;
        Read r(cfdi);
        EXPECT_EQ(r.reader.getElemento("Comprobante|tiempoLimite"), c.limit) << c.terms;
        EXPECT_EQ(r.reader.getElemento("Comprobante|condicionesDePago"), c.legend) << c.terms;
        EXPECT_EQ(r.reader.getElemento("Comprobante|condicionesDePago|condicionesDePagoLeyenda"), c.legend) << c.terms;
    }
}

TEST(XMLComprobante, CurrencyAndExchangeRate) {
    const struct {
        const char* moneda;
        const char* tipoCambio;
        const char* total;
        const char* wantMoneda;
        const char* wantTipoCambio;
        const char* words;
    } cases[] = {
        {"", "13.25", "1160.00", "MXN", "", "MIL CIENTO SESENTA  PESOS 00/100 MXN"},
        {"usd", "13.250000", "1160.50", "USD", "13.250000", "MIL CIENTO SESENTA 50/100 USD"},
        {"MN", "1", "0.999", "MN", "", "UN  PESOS 00/100 MN"},
    };
    for (const auto& c : cases) {
        PrintCopyCfdi cfdi;
        cfdi.moneda = c.moneda;
        cfdi.tipoCambio = c.tipoCambio;
        cfdi.total = c.total;
        Read r(cfdi);
        EXPECT_EQ(r.reader.moneda, c.wantMoneda);
        EXPECT_EQ(r.reader.tipoCambio, c.wantTipoCambio);
        EXPECT_EQ(r.reader.getElemento("Comprobante|Total|CantidadConLetra"), c.words) << c.moneda;
    }
}

TEST(XMLComprobante, PublicValuesAreUpperCased) {
    PrintCopyCfdi cfdi;
    cfdi.rfcEmisor = "aaa010101aaa";
    cfdi.regimen = "Actividad Empresarial y Profesional";
    cfdi.descuento = "10.5";
    cfdi.motivoDescuento = "Pronto pago";
    Read r(cfdi);
    EXPECT_EQ(r.reader.rfcEmisor, "AAA010101AAA");
    EXPECT_EQ(r.reader.rfcReceptor, "BBB020202BB1");
    EXPECT_EQ(r.reader.totalComprobante, "1160.00");
    EXPECT_EQ(r.reader.regimen, "ACTIVIDAD EMPRESARIAL Y PROFESIONAL");
    EXPECT_EQ(r.reader.motivoDescuento, "Pronto pago");
    EXPECT_EQ(r.reader.uuid, "6F8B2C1A-3D4E-4F50-8A9B-0C1D2E3F4A5B");
}

TEST(XMLComprobante, CustomsAndPropertyAccountOfAConcept) {
    PrintCopyCfdi cfdi;
    cfdi.conceptos[0].pedimento = "10 47 3807 8003832";
    cfdi.conceptos[0].fechaPedimento = "2026-11-02";
    cfdi.conceptos[0].aduana = "Nuevo Laredo";
    cfdi.conceptos[0].cuentaPredial = "CP-778";
    cfdi.conceptos[0].noIdentificacion = "SKU-1";
    Read r(cfdi);
    const TConcepto& c = r.reader.listaConceptos.at(0);
    EXPECT_EQ(c.numeroPedimento, "10 47 3807 8003832");
    EXPECT_EQ(c.fechaPedimento, "2026-11-02");
    EXPECT_EQ(c.aduana, "Nuevo Laredo");
    EXPECT_EQ(c.numeroCuentaPredial, "CP-778");
    EXPECT_EQ(c.noIdentificacion, "SKU-1");
}

TEST(XMLComprobante, TaxBreakdown) {
    const struct {
        const char* name;
        PrintCopyCfdi cfdi;
        Lines want;
    } cases[] = {
        {"IVA only", PrintCopyCfdi(), {{"SubTotal", "1000.00"}, {"IVA (16.00%)", "160.00"}}},
        {"discount with decimals", [] { PrintCopyCfdi c; c.descuento = "100.5"; return c; }(),
         {{"Importe", "1000.00"}, {"Descuento", "100.5"}, {"Subtotal", "899.50"}, {"IVA (16.00%)", "160.00"}}},
        {"discount on whole numbers", [] { PrintCopyCfdi c; c.subTotal = "100"; c.descuento = "10"; c.traslados.clear(); return c; }(),
         {{"Importe", "100"}, {"Descuento", "10"}, {"Subtotal", "90"}}},
        {"discount with more decimals", [] { PrintCopyCfdi c; c.subTotal = "100.00"; c.descuento = "0.125"; c.traslados.clear(); return c; }(),
         {{"Importe", "100.00"}, {"Descuento", "0.125"}, {"Subtotal", "99.875"}}},
        {"IEPS before IVA", [] {
             PrintCopyCfdi c;
             c.subTotal = "900.00";
             c.traslados = {{"IVA", "16.00", "155.52"}, {"IEPS", "8.00", "$ 62.00"}, {"IEPS", "1.00", "10"}, {"ISH", "3", "1"}};
             return c; }(),
         {{"SubTotal", "900.00"}, {"IEPS 8.00%", "$ 62.00"}, {"IEPS 1.00%", "10"}, {"SubTotal IEPS", "972"},
          {"IVA (16.00%)", "155.52"}}},
        {"local taxes and withholdings", [] {
             PrintCopyCfdi c;
             c.traslados = {{"IVA", "16.00", "80.00"}, {"IVA", "16.00", "80.00"}};
             c.retenciones = {{"ISR", "", "100.00"}};
             c.trasladosLocales = {{"ISH", "2.00", "20.00"}};
             c.retencionesLocales = {{"Obra", "0.50", "5.00"}};
             return c; }(),
         {{"SubTotal", "1000.00"}, {"IVA (16.00%)", "80.00"}, {"IVA (16.00%)", "80.00"}, {"ISH 2.00%", "20.00"},
          {"ISR Retenido", "100.00"}, {"Obra 0.50%", "5.00"}}},
        {"no taxes", [] { PrintCopyCfdi c; c.traslados.clear(); return c; }(), {{"SubTotal", "1000.00"}}},
    };
    for (const auto& c : cases) {
        Read r(c.cfdi);
        EXPECT_EQ(lines(r.reader.listaDesglose), c.want) << c.name;
    }
}

TEST(XMLComprobante, Addenda) {
    PrintCopyCfdi cfdi;
    cfdi.tituloComprobante = "Recibo";
    cfdi.cantidadLetra = "MIL PESOS";
    cfdi.camposAdicionales = {{"Campo Adicional 1", "Ruta 5", "Ruta"}, {"campo adicional 1", "otra", ""}};
    cfdi.leyendas = {{"idLeyenda1", "Gracias por su compra"}};
    cfdi.firmas = {{"Firma 1", "Ana Pérez", "Autorizó", "Gerente", "Ventas"}};
    cfdi.imagenes = {{"x", "a.png"}, {"y", "b.png"}};
    Read r(cfdi);
    EXPECT_EQ(r.reader.tituloComprobante(), "Recibo");
    EXPECT_EQ(r.reader.cantidadLetraComprobante(), "MIL PESOS");
    ASSERT_EQ(r.reader.listaInformacionAdicional().Count(), 2u);
    const TInformacionAdicional* campo = r.reader.listaInformacionAdicional().Find("CAMPO ADICIONAL 1");
    ASSERT_TRUE(campo);
    EXPECT_EQ(campo->Valor, "Ruta 5");
    EXPECT_EQ(campo->Titulo, "Ruta");
    const TInformacionAdicional* firma = r.reader.listaFirmas().Find("Firma 1");
    ASSERT_TRUE(firma);
    EXPECT_EQ(firma->Valor, "Ana Pérez") << "nombre lands in Valor";
    EXPECT_EQ(firma->Cargo, "Gerente");
    EXPECT_EQ(firma->Area, "Ventas");
    EXPECT_EQ(r.reader.listaImagenes().Key(1), "1") << "keyed by position";
    EXPECT_EQ(r.reader.listaImagenes().Object(1).Valor, "b.png");

    // A foreign addenda or none leaves every list and text empty.
    std::string foreign = PrintCopyCfdi().toXml();
    foreign.replace(foreign.find("<addenda:Addenda>"), 17, "<addenda:Otra>");
    foreign.replace(foreign.find("</addenda:Addenda>"), 18, "</addenda:Otra>");
    Read f(foreign);
    EXPECT_TRUE(f.reader.listaInformacionAdicional().Empty());
    EXPECT_EQ(f.reader.tituloComprobante(), "");
    EXPECT_EQ(lines(f.reader.listaDesglose).size(), 2u);
}

TEST(XMLComprobante, AddendaBreakdownReplacesTheComputedOneInDocumentOrder) {
    PrintCopyCfdi cfdi;
    for (int i = 0; i < 12; ++i)
        cfdi.desglose.push_back({std::to_string(i), i == 11 ? "N/A" : std::to_string(i * 10), "Línea " + std::to_string(i)});
    Read r(cfdi);
    const Lines got = lines(r.reader.listaDesglose);
    ASSERT_EQ(got.size(), 12u);
    for (int i = 0; i < 12; ++i) EXPECT_EQ(got[i].first, "Línea " + std::to_string(i));
    EXPECT_EQ(got[11].second, "N/A");
    const TInformacionAdicional* item = r.reader.listaDesglosePersonalizado().Find("10");
    ASSERT_TRUE(item);
    EXPECT_EQ(item->id, "10") << "orden lands in id";
}

TEST(XMLComprobante, RefusedDocuments) {
    TempDir dir;
    {
        TXMLComprobante reader;
        reader.procesaComprobante(dir / "no-existe.xml");
        EXPECT_TRUE(reader.listaElementos().Empty());
        EXPECT_TRUE(reader.listaConceptos.empty());
    }
    auto failure = [&](const std::string& xml) {
        travesa::writeFileAtomic(dir / "x.xml", xml);
        TXMLComprobante reader;
        try {
            reader.procesaComprobante(dir / "x.xml");
        } catch (const RenderError& e) {
            return std::string(e.what());
        }
        return std::string("(sin error)");
    };
    PrintCopyCfdi unstamped;
    unstamped.stamped = false;
    EXPECT_NE(failure(unstamped.toXml()).find("timbre fiscal"), std::string::npos);
    EXPECT_NE(failure("<cfdi:Comprobante><roto>").find("no es un XML válido"), std::string::npos);
    PrintCopyCfdi noTotal;
    noTotal.total.clear();
    EXPECT_NE(failure(noTotal.toXml()).find("total"), std::string::npos);
    PrintCopyCfdi badTotal;
    badTotal.total = "mil";
    EXPECT_NE(failure(badTotal.toXml()).find("no es un número válido"), std::string::npos);
    PrintCopyCfdi negative;
    negative.total = "-5.00";
    EXPECT_NE(failure(negative.toXml()).find("ERROR EN ARGUMENTOS"), std::string::npos);
    PrintCopyCfdi badDiscount;
    badDiscount.descuento = "diez";
    EXPECT_NE(failure(badDiscount.toXml()).find("descuento"), std::string::npos);
}

TEST(XMLComprobante, DecimalHelpers) {
    EXPECT_EQ(TXMLComprobante::getDecimales("12.345"), 3);
    EXPECT_EQ(TXMLComprobante::getDecimales("12"), 0);
    EXPECT_EQ(TXMLComprobante::padDecimales("900", 2), "900.00");
    EXPECT_EQ(TXMLComprobante::padDecimales("12.5", 2), "12.50");
    EXPECT_EQ(TXMLComprobante::padDecimales("12.555", 2), "12.555");
    EXPECT_EQ(TXMLComprobante::padDecimales("7", 0), "7");
}
