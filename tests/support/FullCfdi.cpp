#include "support/FullCfdi.h"

namespace travesa::test {

std::string fullCfdiXml() {
    // Attributes are deliberately out of the cadena's order: the stylesheet,
    // not the document, decides the order.
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<cfdi:Comprobante xmlns:cfdi="http://www.sat.gob.mx/cfd/3"
  xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance"
  xmlns:implocal="http://www.sat.gob.mx/implocal"
  xmlns:leyendasFisc="http://www.sat.gob.mx/leyendasFiscales"
  xmlns:tfd="http://www.sat.gob.mx/TimbreFiscalDigital"
  xmlns:otro="http://example.com/otro-complemento"
  xsi:schemaLocation="http://www.sat.gob.mx/cfd/3 http://www.sat.gob.mx/sitio_internet/cfd/3/cfdv32.xsd"
  total="1632.50" version="3.2" serie="A" folio="123" fecha="2026-12-16T10:30:00" sello=""
  formaDePago="PAGO EN UNA SOLA EXHIBICION" noCertificado="30001000000300023708" certificado=""
  condicionesDePago="Contado   30    días" subTotal="1500.00" descuento="50.00" motivoDescuento="Promoción"
  TipoCambio="1.000000" Moneda="MXN" tipoDeComprobante="ingreso" metodoDePago="01"
  LugarExpedicion="Monterrey, Nuevo León" NumCtaPago="1234"
  FolioFiscalOrig="0A1B2C3D-0000-4000-8000-00000000ABCD" SerieFolioFiscalOrig="B"
  FechaFolioFiscalOrig="2026-01-02T03:04:05" MontoFolioFiscalOrig="100.00">
  <cfdi:Emisor nombre="Comercial &amp; Ñandú &quot;SA&quot;" rfc="AAA010101AAA">
    <cfdi:DomicilioFiscal calle="Av. Constitución" noExterior="100" noInterior="B" colonia="Centro"
      localidad="Monterrey" referencia="Frente a la plaza" municipio="Monterrey" estado="Nuevo León"
      pais="México" codigoPostal="64000"/>
    <cfdi:ExpedidoEn codigoPostal="64060" pais="México" calle="Calle Hidalgo" noExterior="5" noInterior=""
      colonia="Obispado" localidad="Monterrey" referencia="Esquina" municipio="Monterrey"
      estado="Nuevo León"/>
    <cfdi:RegimenFiscal Regimen="Régimen General de Ley Personas Morales"/>
    <cfdi:RegimenFiscal Regimen="  Actividad   empresarial "/>
  </cfdi:Emisor>
  <cfdi:Receptor rfc="XAXX010101000" nombre="  Cliente   con   espacios  ">
    <cfdi:Domicilio calle="Av. Ejército" noExterior="10" noInterior="2" colonia="Del Valle"
      localidad="   " referencia="Torre &lt;Norte&gt;" municipio="San Pedro Garza García"
      estado="Nuevo León" pais="México" codigoPostal="66220"/>
  </cfdi:Receptor>
  <cfdi:Conceptos>
    <cfdi:Concepto importe="1000.00" cantidad="2" unidad="PZA" noIdentificacion="SKU-1"
      descripcion="Tornillo €&#10;  de acero" valorUnitario="500.00">
      <cfdi:InformacionAduanera numero="10  47  3807  0001234" fecha="2026-01-15" aduana="Nuevo Laredo"/>
      <cfdi:InformacionAduanera numero="10 47 3807 0005678" fecha="2026-02-01"/>
    </cfdi:Concepto>
    <cfdi:Concepto cantidad="1" unidad="SERVICIO" descripcion="Arrendamiento" valorUnitario="400.00"
      importe="400.00">
      <cfdi:CuentaPredial numero="123456789"/>
    </cfdi:Concepto>
    <cfdi:Concepto cantidad="1" unidad="KIT" noIdentificacion="" descripcion="Kit" valorUnitario="100.00"
      importe="100.00">
      <cfdi:Parte cantidad="1" unidad="PZA" descripcion="Pieza del kit" valorUnitario="100.00" importe="100.00">
        <cfdi:InformacionAduanera numero="P1" fecha="2026-03-03" aduana="Veracruz"/>
      </cfdi:Parte>
    </cfdi:Concepto>
  </cfdi:Conceptos>
  <cfdi:Impuestos totalImpuestosTrasladados="232.00" totalImpuestosRetenidos="80.00">
    <cfdi:Retenciones>
      <cfdi:Retencion importe="40.00" impuesto="ISR"/>
      <cfdi:Retencion impuesto="IVA" importe="40.00"/>
    </cfdi:Retenciones>
    <cfdi:Traslados>
      <cfdi:Traslado importe="232.00" tasa="16.00" impuesto="IVA"/>
      <cfdi:Traslado impuesto="IEPS" tasa="0.00" importe="0.00"/>
    </cfdi:Traslados>
  </cfdi:Impuestos>
  <cfdi:Complemento>
    <implocal:ImpuestosLocales TotaldeTraslados="25.50" TotaldeRetenciones="15.00" version="1.0">
      <implocal:RetencionesLocales Importe="15.00" TasadeRetencion="1.00" ImpLocRetenido="Cedular"/>
      <implocal:TrasladosLocales ImpLocTrasladado="ISH" TasadeTraslado="2.00" Importe="20.00"/>
      <implocal:TrasladosLocales ImpLocTrasladado="Hospedaje" TasadeTraslado="0.50" Importe="5.50"/>
    </implocal:ImpuestosLocales>
    <tfd:TimbreFiscalDigital version="1.0" UUID="6F8B2C1A-3D4E-4F50-8A9B-0C1D2E3F4A5B"
      FechaTimbrado="2026-12-16T10:31:02" selloCFD="c2VsbG8=" noCertificadoSAT="20001000000100005761"
      selloSAT="c2VsbG8="/>
    <otro:Desconocido version="9.9" dato="no cuenta">texto que tampoco cuenta</otro:Desconocido>
    <leyendasFisc:LeyendasFiscales version="1.0">
      <leyendasFisc:Leyenda textoLeyenda="Texto de la leyenda" norma="Artículo 1, fracción II"
        disposicionFiscal="RIF"/>
      <leyendasFisc:Leyenda textoLeyenda="Solo   texto"/>
    </leyendasFisc:LeyendasFiscales>
  </cfdi:Complemento>
  <cfdi:Addenda>
    <otro:InformacionAdicional version="1.0" campo="no cuenta">Tampoco la addenda</otro:InformacionAdicional>
  </cfdi:Addenda>
</cfdi:Comprobante>
)";
}

std::string fullCfdiCadena() {
    return
        // Comprobante
        "||3.2|2026-12-16T10:30:00|ingreso|PAGO EN UNA SOLA EXHIBICION|Contado 30 días"
        "|1500.00|50.00|1.000000|MXN|1632.50|01|Monterrey, Nuevo León|1234"
        "|0A1B2C3D-0000-4000-8000-00000000ABCD|B|2026-01-02T03:04:05|100.00"
        // Emisor, DomicilioFiscal, ExpedidoEn (empty noInterior), regimes
        "|AAA010101AAA|Comercial & Ñandú \"SA\""
        "|Av. Constitución|100|B|Centro|Monterrey|Frente a la plaza|Monterrey|Nuevo León|México|64000"
        "|Calle Hidalgo|5||Obispado|Monterrey|Esquina|Monterrey|Nuevo León|México|64060"
        "|Régimen General de Ley Personas Morales|Actividad empresarial"
        // Receptor and Domicilio (blank localidad)
        "|XAXX010101000|Cliente con espacios"
        "|Av. Ejército|10|2|Del Valle||Torre <Norte>|San Pedro Garza García|Nuevo León|México|66220"
        // Conceptos
        "|2|PZA|SKU-1|Tornillo € de acero|500.00|1000.00"
        "|10 47 3807 0001234|2026-01-15|Nuevo Laredo|10 47 3807 0005678|2026-02-01"
        "|1|SERVICIO|Arrendamiento|400.00|400.00|123456789"
        "|1|KIT||Kit|100.00|100.00|P1|2026-03-03|Veracruz"
        // Impuestos
        "|ISR|40.00|IVA|40.00|80.00|IVA|16.00|232.00|IEPS|0.00|0.00|232.00"
        // implocal, leyendasFisc; nothing from the stamp, the unknown complement or the addenda
        "|1.0|15.00|25.50|Cedular|1.00|15.00|ISH|2.00|20.00|Hospedaje|0.50|5.50"
        "|1.0|RIF|Artículo 1, fracción II|Texto de la leyenda|Solo texto"
        "||";
}

}  // namespace travesa::test
