#include "support/SampleCfdi.h"
#include "support/XmlAttr.h"

namespace travesa::test {

std::string SampleCfdi::toXml() const {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<cfdi:Comprobante xmlns:cfdi=\"http://www.sat.gob.mx/cfd/3\""
           " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\""
           " xmlns:tfd=\"http://www.sat.gob.mx/TimbreFiscalDigital\""
           " version=\"3.2\" serie=\"A\" folio=\"17\" fecha=\"2026-12-16T10:30:00\""
           " formaDePago=\"PAGO EN UNA SOLA EXHIBICION\" noCertificado=\"20001000000200001428\""
           " subTotal=\"1000.00\"" + xmlAttr("total", total) +
           " tipoDeComprobante=\"ingreso\" metodoDePago=\"01\" LugarExpedicion=\"Monterrey, N.L.\">\n"
           "  <cfdi:Emisor" + xmlAttr("rfc", rfcEmisor) + " nombre=\"Comercial Ñandú SA de CV\">\n"
           "    <cfdi:RegimenFiscal Regimen=\"General de Ley Personas Morales\"/>\n"
           "  </cfdi:Emisor>\n"
           "  <cfdi:Receptor" + xmlAttr("rfc", rfcReceptor) + " nombre=\"Público en general\"/>\n"
           "  <cfdi:Conceptos>\n"
           "    <cfdi:Concepto cantidad=\"1\" unidad=\"PZA\" descripcion=\"Servicio\""
           " valorUnitario=\"1000.00\" importe=\"1000.00\"/>\n"
           "  </cfdi:Conceptos>\n"
           "  <cfdi:Impuestos totalImpuestosTrasladados=\"160.00\">\n"
           "    <cfdi:Traslados><cfdi:Traslado impuesto=\"IVA\" tasa=\"16.00\" importe=\"160.00\"/>"
           "</cfdi:Traslados>\n"
           "  </cfdi:Impuestos>\n"
           "  <cfdi:Complemento>\n"
           "    <tfd:TimbreFiscalDigital version=\"1.0\"" + xmlAttr("UUID", uuid) +
           " FechaTimbrado=\"2026-12-16T10:31:02\" selloCFD=\"c2VsbG8=\""
           " noCertificadoSAT=\"20001000000100005761\" selloSAT=\"c2VsbG8=\"/>\n"
           "  </cfdi:Complemento>\n"
           "</cfdi:Comprobante>\n";
}

}  // namespace travesa::test
