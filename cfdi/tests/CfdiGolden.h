/*
 * Assembles one fully populated invoice model and serializes it on demand. makeGoldenInvoice fills
 * the Comprobante's header, issuer, concepts, federal taxes and local taxes, then sets the
 * receiver and its address on the GoldenInvoice beside it. write() hands all three to
 * TXMLFile::writeDocument. Every address comes from makeDomicilio and differs only by its tag, so
 * an address read back from the wrong place shows the wrong tag. xmllintAccepts lets a test run
 * written output past an outside parser.
 */
#pragma once
// A complete invoice for the CFDI writer, reader and sealing tests: issuer
// with both addresses, receiver with address, concepts with customs and
// property data, retained and transferred taxes, local taxes and (through the
// retained VAT) the fiscal legend. Values carry accents, "&", "<" and quotes
// so that escaping is exercised on the way in and undone on the way back.
#include <cstdlib>
#include <filesystem>
#include <string>

#include "cfdi/Comprobante.h"
#include "cfdi/XMLFile.h"

namespace travesa::test {

struct GoldenInvoice {
    TComprobante comprobante;
    TReceptor receptor;
    TDomicilio domicilioReceptor;

    // The receiver and its address are separate arguments because the comprobante does not hold
    // them. A new TXMLFile is built on every call.
    std::string write() const { return TXMLFile().writeDocument(comprobante, receptor, domicilioReceptor); }
};

// The tag lands in calle, noExterior, colonia, localidad and municipio. For tag "fiscal" the
// street is "Calle fiscal & Ñandú" and the exterior number "12-fiscal". The other fields are the
// same for every tag.
inline TDomicilio makeDomicilio(const std::string& tag) {
    TDomicilio d;
    d.setCalle("Calle " + tag + " & Ñandú");
    d.setNoExterior("12-" + tag);
    d.setNoInterior("B");
    d.setColonia("Colonia \"Centro\" " + tag);
    d.setLocalidad("Localidad " + tag);
    d.setReferencia("Frente a la <plaza>");
    d.setMunicipio("Municipio " + tag);
    d.setEstado("Jalisco");
    d.setPais("México");
    d.setCodigoPostal("44100");
    return d;
}

inline GoldenInvoice makeGoldenInvoice() {
    GoldenInvoice g;
    TComprobante& c = g.comprobante;
    c.setVersion("3.2");
    c.setSerie("A");
    c.setFolio("1024");
    c.setFecha("2026-12-17T09:30:00");
    c.setFormaDePago("Pago en una sola exhibición");
    c.setNoCertificado("30001000000300023708");
    c.setCondicionesDePago("Contado");
    c.setSubTotal("1500.00");
    c.setDescuento("50.00");
    c.setMotivoDescuento("Pronto pago");
    c.setTipoCambio("1.000000");
    c.setMoneda("MXN");
    c.setTotal("1620.25");
    c.setTipoDeComprobante("ingreso");
    c.setMetodoDePago("Transferencia electrónica");
    c.setLugarExpedicion("Guadalajara, Jalisco");
    c.setNumCtaPago("1234");
    c.setFolioFiscalOrig("A-900");
    c.setSerieFolioFiscalOrig("A");
    c.setFechaFolioFiscalOrig("2026-11-30T10:00:00");
    c.setMontoFolioFiscalOrig("3000.00");
    // The federal totals equal their lines: retained 50.00 + 60.00 = 110.00, and transferred
    // 232.00 + 0.00 = 232.00. Each local total equals its single line, 7.25 and 5.50.
    c.setTotalImpuestosRetenidos("110.00");
    c.setTotalImpuestosTrasladados("232.00");
    c.setTotalRetencionesLocales("7.25");
    c.setTotalTrasladosLocales("5.50");

    TEmisor& e = c.getEmisor();
    e.setRfc("AAA010101AAA");
    e.setNombre("Comercializadora Pérez & Hijos <Norte>");
    e.setDomicilioFiscal(makeDomicilio("fiscal"));
    e.setExpedidoEn(makeDomicilio("sucursal"));
    e.getRegimenFiscal().setRegimen("Régimen General de Ley Personas Morales");

    TConcepto k1;
    k1.setCantidad("2");
    k1.setUnidad("PIEZA");
    k1.setNoIdentificacion("ART-01");
    k1.setDescripcion("Bomba de agua 1/2\" marca \"Ñu\"");
    k1.setValorUnitario("500.00");
    k1.setImporte("1000.00");
    k1.setIdArticulo("77");
    // The doubled spaces give the cadena builder blanks to collapse.
    k1.setAduanaNumero("10  47  3807  6001234");
    k1.setAduanaFecha("2026-10-01");
    k1.setAduanaNombre("Manzanillo");
    TConcepto k2;
    k2.setCantidad("1");
    k2.setUnidad("SERVICIO");
    k2.setDescripcion("Renta de local <planta baja> & bodega");
    k2.setValorUnitario("500.00");
    k2.setImporte("500.00");
    k2.setPredialNumero("CP-123-456");
    // Only the first concept has customs data and an article id, and only the second has a
    // property number, so readers meet both present and absent values per line.
    c.setConceptos({k1, k2});

    TImpuestos& imp = c.getImpuestos();
    TRetencion isr;
    isr.setImpuesto("ISR");
    isr.setImporte("50.00");
    TRetencion iva;
    iva.setImpuesto("IVA");
    iva.setImporte("60.00");
    imp.getRetenciones() = {isr, iva};
    TTraslado t1;
    t1.setImpuesto("IVA");
    t1.setTasa("16.00");
    t1.setImporte("232.00");
    TTraslado t2;
    t2.setImpuesto("IEPS");
    t2.setTasa("0.00");
    t2.setImporte("0.00");
    imp.getTraslados() = {t1, t2};

    TImpLocal& loc = c.getComplemento().getImpLocal();
    TRetencionesLocales rl;
    rl.setImpLocRetenido("Cinco al millar & obra");
    rl.setTasadeRetencion("0.50");
    rl.setImporte("7.25");
    loc.getRetencionesLocales().push_back(rl);
    TTrasladosLocales tl;
    tl.setImpLocTrasladado("Impuesto sobre hospedaje");
    tl.setTasadeTraslado("3.00");
    tl.setImporte("5.50");
    loc.getTrasladosLocales().push_back(tl);

    g.receptor.setRfc("BBB020202BB2");
    g.receptor.setNombre("Cliente \"Único\" S.A. de C.V.");
    g.domicilioReceptor = makeDomicilio("cliente");
    return g;
}

// True when xmllint finds the file well-formed.
inline bool xmllintAccepts(const std::filesystem::path& file) {
    // --noout and --nonet keep xmllint from printing the tree or fetching anything. Both output
    // streams are discarded, so only the exit status decides.
    std::string cmd = "xmllint --noout --nonet '" + file.string() + "' >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0;
}

}  // namespace travesa::test
