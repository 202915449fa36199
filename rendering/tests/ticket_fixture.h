#pragma once
// A stamped invoice for the ticket tests: two concepts (one with customs data,
// one with a long description), IVA and IEPS transfers, an IVA retention,
// local taxes, services and a USD addenda with the exchange rate.
#include <string>

namespace travesa::test {

inline constexpr const char* kTicketUuid = "6F8B2C1A-3D4E-4F50-8A9B-0C1D2E3F4A5B";

inline std::string ticketCfdi() {
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<cfdi:Comprobante xmlns:cfdi="http://www.sat.gob.mx/cfd/3" xmlns:tfd="http://www.sat.gob.mx/TimbreFiscalDigital" xmlns:implocal="http://www.sat.gob.mx/implocal" xmlns:korvi2010="http://www.korvi.com.mx/addenda" version="3.2" serie="A" folio="15" fecha="2026-03-15T10:30:00" sello="SELLO" formaDePago="PAGO EN UNA SOLA EXHIBICION" noCertificado="20001000000200000192" certificado="CERT" subTotal="1000.00" descuento="50.00" TipoCambio="17.50" Moneda="USD" total="1111.00" tipoDeComprobante="ingreso" metodoDePago="01" LugarExpedicion="Monterrey">
 <cfdi:Emisor rfc="AAA010101AAA" nombre="Ñandú Comercial">
  <cfdi:DomicilioFiscal calle="JUAREZ" noExterior="10" colonia="CENTRO" localidad="MONTERREY" municipio="MONTERREY" estado="NUEVO LEON" pais="MEXICO" codigoPostal="64000"/>
  <cfdi:ExpedidoEn calle="HIDALGO" noExterior="5" pais="MEXICO"/>
  <cfdi:RegimenFiscal Regimen="General de Ley"/>
 </cfdi:Emisor>
 <cfdi:Receptor rfc="XAXX010101000" nombre="Cliente Güero">
  <cfdi:Domicilio calle="MORELOS" pais="MEXICO"/>
 </cfdi:Receptor>
 <cfdi:Conceptos>
  <cfdi:Concepto cantidad="2" unidad="PZA" descripcion="Mesa" valorUnitario="250.00" importe="500.00">
   <cfdi:InformacionAduanera numero="10 47 3807 8003832" fecha="2026-01-10" aduana="NUEVO LAREDO"/>
  </cfdi:Concepto>
  <cfdi:Concepto cantidad="1.5" unidad="SERV" descripcion="Instalacion de muebles de oficina con garantia" valorUnitario="333.3333" importe="500.00"/>
 </cfdi:Conceptos>
 <cfdi:Impuestos totalImpuestosRetenidos="106.67" totalImpuestosTrasladados="190.00">
  <cfdi:Retenciones><cfdi:Retencion impuesto="IVA" importe="106.67"/></cfdi:Retenciones>
  <cfdi:Traslados>
   <cfdi:Traslado impuesto="IVA" tasa="16.00" importe="152.00"/>
   <cfdi:Traslado impuesto="IEPS" tasa="8.00" importe="38.00"/>
  </cfdi:Traslados>
 </cfdi:Impuestos>
 <cfdi:Complemento>
  <implocal:ImpuestosLocales version="1.0" TotaldeRetenciones="5.00" TotaldeTraslados="20.00">
   <implocal:RetencionesLocales ImpLocRetenido="ISN" TasadeRetencion="0.50" Importe="5.00"/>
   <implocal:TrasladosLocales ImpLocTrasladado="ISH" TasadeTraslado="2.00" Importe="20.00"/>
  </implocal:ImpuestosLocales>
  <tfd:TimbreFiscalDigital version="1.0" UUID="6F8B2C1A-3D4E-4F50-8A9B-0C1D2E3F4A5B" FechaTimbrado="2026-03-15T10:31:00" selloCFD="SELLOCFD" noCertificadoSAT="20001000000100003992" selloSAT="SELLOSAT"/>
 </cfdi:Complemento>
 <cfdi:Addenda>
  <korvi2010:InfoAddons><korvi2010:facturaKorvi><korvi2010:moneda>USD</korvi2010:moneda><korvi2010:tCambio>17.50</korvi2010:tCambio><korvi2010:viewCoins>TRUE</korvi2010:viewCoins><korvi2010:services monto="12.5"/></korvi2010:facturaKorvi></korvi2010:InfoAddons>
 </cfdi:Addenda>
</cfdi:Comprobante>
)";
}

}  // namespace travesa::test
