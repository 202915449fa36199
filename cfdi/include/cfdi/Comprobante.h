#pragma once
// In-memory form of one CFDI 3.2 invoice: one plain value class per node,
// each owning its children. Every value is UTF-8 text in the form it takes in
// the XML (amounts already formatted, the date already in ISO form); the
// model checks, converts and computes nothing. TXMLFile turns it into text.
#include <string>
#include <utility>
#include <vector>

// A text field with its getter and setter ("get"/"set" + the name with a
// capital first letter), e.g. getSerie/setSerie.
#define TRAVESA_CFDI_TEXT(Name, field)                              \
public:                                                             \
    const std::string& get##Name() const { return field; }         \
    void set##Name(std::string value) { field = std::move(value); } \
                                                                    \
private:                                                            \
    std::string field;

namespace travesa {

// An address: cfdi:DomicilioFiscal, cfdi:ExpedidoEn or cfdi:Domicilio.
class TDomicilio {
    TRAVESA_CFDI_TEXT(Calle, calle_)
    TRAVESA_CFDI_TEXT(NoExterior, noExterior_)
    TRAVESA_CFDI_TEXT(NoInterior, noInterior_)
    TRAVESA_CFDI_TEXT(Colonia, colonia_)
    TRAVESA_CFDI_TEXT(Localidad, localidad_)
    TRAVESA_CFDI_TEXT(Referencia, referencia_)
    TRAVESA_CFDI_TEXT(Municipio, municipio_)
    TRAVESA_CFDI_TEXT(Estado, estado_)
    TRAVESA_CFDI_TEXT(Pais, pais_)
    TRAVESA_CFDI_TEXT(CodigoPostal, codigoPostal_)
public:
    bool operator==(const TDomicilio&) const = default;
};

class TRegimenFiscal {
    TRAVESA_CFDI_TEXT(Regimen, regimen_)
public:
    bool operator==(const TRegimenFiscal&) const = default;
};

// cfdi:Emisor with its two addresses and its one fiscal regime.
class TEmisor {
    TRAVESA_CFDI_TEXT(Rfc, rfc_)
    TRAVESA_CFDI_TEXT(Nombre, nombre_)
public:
    TDomicilio& getDomicilioFiscal() { return domicilioFiscal_; }
    const TDomicilio& getDomicilioFiscal() const { return domicilioFiscal_; }
    void setDomicilioFiscal(TDomicilio value) { domicilioFiscal_ = std::move(value); }
    TDomicilio& getExpedidoEn() { return expedidoEn_; }
    const TDomicilio& getExpedidoEn() const { return expedidoEn_; }
    void setExpedidoEn(TDomicilio value) { expedidoEn_ = std::move(value); }
    TRegimenFiscal& getRegimenFiscal() { return regimenFiscal_; }
    const TRegimenFiscal& getRegimenFiscal() const { return regimenFiscal_; }
    void setRegimenFiscal(TRegimenFiscal value) { regimenFiscal_ = std::move(value); }
    bool operator==(const TEmisor&) const = default;

private:
    TDomicilio domicilioFiscal_;
    TDomicilio expedidoEn_;
    TRegimenFiscal regimenFiscal_;
};

// cfdi:Receptor; its address is a separate TDomicilio kept beside it.
class TReceptor {
    TRAVESA_CFDI_TEXT(Rfc, rfc_)
    TRAVESA_CFDI_TEXT(Nombre, nombre_)
public:
    bool operator==(const TReceptor&) const = default;
};

class TInformacionAduanera {
    TRAVESA_CFDI_TEXT(Numero, numero_)
    TRAVESA_CFDI_TEXT(Fecha, fecha_)
    TRAVESA_CFDI_TEXT(Aduana, aduana_)
public:
    bool operator==(const TInformacionAduanera&) const = default;
};

class TCuentaPredial {
    TRAVESA_CFDI_TEXT(Numero, numero_)
public:
    bool operator==(const TCuentaPredial&) const = default;
};

// One cfdi:Concepto with its (at most one) customs entry and property account
// flattened into it. id_articulo is the ERP's key of the line and is never
// written to the XML.
class TConcepto {
    TRAVESA_CFDI_TEXT(Cantidad, cantidad_)
    TRAVESA_CFDI_TEXT(Unidad, unidad_)
    TRAVESA_CFDI_TEXT(NoIdentificacion, noIdentificacion_)
    TRAVESA_CFDI_TEXT(Descripcion, descripcion_)
    TRAVESA_CFDI_TEXT(ValorUnitario, valorUnitario_)
    TRAVESA_CFDI_TEXT(Importe, importe_)
    TRAVESA_CFDI_TEXT(IdArticulo, idArticulo_)
    TRAVESA_CFDI_TEXT(AduanaNumero, aduanaNumero_)
    TRAVESA_CFDI_TEXT(AduanaFecha, aduanaFecha_)
    TRAVESA_CFDI_TEXT(AduanaNombre, aduanaNombre_)
    TRAVESA_CFDI_TEXT(PredialNumero, predialNumero_)
public:
    bool operator==(const TConcepto&) const = default;
};

class TRetencion {
    TRAVESA_CFDI_TEXT(Impuesto, impuesto_)
    TRAVESA_CFDI_TEXT(Importe, importe_)
public:
    bool operator==(const TRetencion&) const = default;
};

class TTraslado {
    TRAVESA_CFDI_TEXT(Impuesto, impuesto_)
    TRAVESA_CFDI_TEXT(Tasa, tasa_)
    TRAVESA_CFDI_TEXT(Importe, importe_)
public:
    bool operator==(const TTraslado&) const = default;
};

// cfdi:Impuestos. Its two totals are kept for the loader only; the writer
// takes the comprobante's copies.
class TImpuestos {
    TRAVESA_CFDI_TEXT(TotalImpuestosRetenidos, totalImpuestosRetenidos_)
    TRAVESA_CFDI_TEXT(TotalImpuestosTrasladados, totalImpuestosTrasladados_)
public:
    std::vector<TRetencion>& getRetenciones() { return retenciones_; }
    const std::vector<TRetencion>& getRetenciones() const { return retenciones_; }
    std::vector<TTraslado>& getTraslados() { return traslados_; }
    const std::vector<TTraslado>& getTraslados() const { return traslados_; }
    bool operator==(const TImpuestos&) const = default;

private:
    std::vector<TRetencion> retenciones_;
    std::vector<TTraslado> traslados_;
};

class TRetencionesLocales {
    TRAVESA_CFDI_TEXT(ImpLocRetenido, impLocRetenido_)
    TRAVESA_CFDI_TEXT(TasadeRetencion, tasadeRetencion_)
    TRAVESA_CFDI_TEXT(Importe, importe_)
public:
    bool operator==(const TRetencionesLocales&) const = default;
};

class TTrasladosLocales {
    TRAVESA_CFDI_TEXT(ImpLocTrasladado, impLocTrasladado_)
    TRAVESA_CFDI_TEXT(TasadeTraslado, tasadeTraslado_)
    TRAVESA_CFDI_TEXT(Importe, importe_)
public:
    bool operator==(const TTrasladosLocales&) const = default;
};

// implocal:ImpuestosLocales. Like TImpuestos, its totals are not what the
// writer reads.
class TImpLocal {
    TRAVESA_CFDI_TEXT(TotaldeRetenciones, totaldeRetenciones_)
    TRAVESA_CFDI_TEXT(TotaldeTraslados, totaldeTraslados_)
public:
    std::vector<TRetencionesLocales>& getRetencionesLocales() { return retencionesLocales_; }
    const std::vector<TRetencionesLocales>& getRetencionesLocales() const { return retencionesLocales_; }
    std::vector<TTrasladosLocales>& getTrasladosLocales() { return trasladosLocales_; }
    const std::vector<TTrasladosLocales>& getTrasladosLocales() const { return trasladosLocales_; }
    bool operator==(const TImpLocal&) const = default;

private:
    std::vector<TRetencionesLocales> retencionesLocales_;
    std::vector<TTrasladosLocales> trasladosLocales_;
};

class TComplemento {
public:
    TImpLocal& getImpLocal() { return impLocal_; }
    const TImpLocal& getImpLocal() const { return impLocal_; }
    void setImpLocal(TImpLocal value) { impLocal_ = std::move(value); }
    bool operator==(const TComplemento&) const = default;

private:
    TImpLocal impLocal_;
};

// cfdi:Comprobante. The receiver is not held here: the issuing form keeps its
// TReceptor and address beside the comprobante and hands both to the writer.
class TComprobante {
    TRAVESA_CFDI_TEXT(Version, version_)
    TRAVESA_CFDI_TEXT(Serie, serie_)
    TRAVESA_CFDI_TEXT(Folio, folio_)
    TRAVESA_CFDI_TEXT(Fecha, fecha_)
    TRAVESA_CFDI_TEXT(FormaDePago, formaDePago_)
    TRAVESA_CFDI_TEXT(NoCertificado, noCertificado_)
    // The loader keeps the office's certificate number here; the certificado
    // attribute itself is filled by the sealing.
    TRAVESA_CFDI_TEXT(Certificado, certificado_)
    TRAVESA_CFDI_TEXT(CondicionesDePago, condicionesDePago_)
    TRAVESA_CFDI_TEXT(SubTotal, subTotal_)
    TRAVESA_CFDI_TEXT(Descuento, descuento_)
    TRAVESA_CFDI_TEXT(MotivoDescuento, motivoDescuento_)
    TRAVESA_CFDI_TEXT(TipoCambio, tipoCambio_)
    TRAVESA_CFDI_TEXT(Moneda, moneda_)
    TRAVESA_CFDI_TEXT(Total, total_)
    TRAVESA_CFDI_TEXT(TipoDeComprobante, tipoDeComprobante_)
    TRAVESA_CFDI_TEXT(MetodoDePago, metodoDePago_)
    TRAVESA_CFDI_TEXT(LugarExpedicion, lugarExpedicion_)
    TRAVESA_CFDI_TEXT(NumCtaPago, numCtaPago_)
    TRAVESA_CFDI_TEXT(FolioFiscalOrig, folioFiscalOrig_)
    TRAVESA_CFDI_TEXT(SerieFolioFiscalOrig, serieFolioFiscalOrig_)
    TRAVESA_CFDI_TEXT(FechaFolioFiscalOrig, fechaFolioFiscalOrig_)
    TRAVESA_CFDI_TEXT(MontoFolioFiscalOrig, montoFolioFiscalOrig_)
    // Totals of cfdi:Impuestos and of implocal:ImpuestosLocales as written.
    TRAVESA_CFDI_TEXT(TotalImpuestosRetenidos, totalImpuestosRetenidos_)
    TRAVESA_CFDI_TEXT(TotalImpuestosTrasladados, totalImpuestosTrasladados_)
    TRAVESA_CFDI_TEXT(TotalRetencionesLocales, totalRetencionesLocales_)
    TRAVESA_CFDI_TEXT(TotalTrasladosLocales, totalTrasladosLocales_)
public:
    TEmisor& getEmisor() { return emisor_; }
    const TEmisor& getEmisor() const { return emisor_; }
    void setEmisor(TEmisor value) { emisor_ = std::move(value); }
    std::vector<TConcepto>& getConceptos() { return conceptos_; }
    const std::vector<TConcepto>& getConceptos() const { return conceptos_; }
    void setConceptos(std::vector<TConcepto> value) { conceptos_ = std::move(value); }
    TImpuestos& getImpuestos() { return impuestos_; }
    const TImpuestos& getImpuestos() const { return impuestos_; }
    void setImpuestos(TImpuestos value) { impuestos_ = std::move(value); }
    TComplemento& getComplemento() { return complemento_; }
    const TComplemento& getComplemento() const { return complemento_; }
    void setComplemento(TComplemento value) { complemento_ = std::move(value); }
    bool operator==(const TComprobante&) const = default;

private:
    TEmisor emisor_;
    std::vector<TConcepto> conceptos_;
    TImpuestos impuestos_;
    TComplemento complemento_;
};

// One item of the suite's own addenda; no CFDI node and no part of the tree.
class TInformacionAdicional {
    TRAVESA_CFDI_TEXT(Id, id_)
    TRAVESA_CFDI_TEXT(Valor, valor_)
    TRAVESA_CFDI_TEXT(Titulo, titulo_)
    TRAVESA_CFDI_TEXT(Cargo, cargo_)
    TRAVESA_CFDI_TEXT(Area, area_)
public:
    bool operator==(const TInformacionAdicional&) const = default;
};

}  // namespace travesa

#undef TRAVESA_CFDI_TEXT
