#include "support/PrintCopyCfdi.h"
#include "support/XmlAttr.h"
#include "core/StringCopyWarnings.h"

#include <cstdio>

namespace travesa::test {

namespace {

std::string money(double v) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.2f", v);
    return buffer;
}

}  // namespace

PrintCopyCfdi PrintCopyCfdi::withConcepts(int n) {
    PrintCopyCfdi c;
    c.conceptos.clear();
    for (int i = 1; i <= n; ++i) {
        Concepto k;
        k.descripcion = "Concepto " + std::to_string(i);
        k.valorUnitario = k.importe = "10.00";
        c.conceptos.push_back(k);
    }
    c.subTotal = money(10.0 * n);
    c.traslados = {{"IVA", "16.00", money(1.6 * n)}};
    c.total = money(11.6 * n);
    return c;
}

std::string PrintCopyCfdi::toXml() const {
    const bool locales = !trasladosLocales.empty() || !retencionesLocales.empty();
    std::string x = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                    "<cfdi:Comprobante xmlns:cfdi=\"http://www.sat.gob.mx/cfd/3\""
                    " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\""
                    " xmlns:tfd=\"http://www.sat.gob.mx/TimbreFiscalDigital\"";
    if (locales) x += " xmlns:implocal=\"http://www.sat.gob.mx/implocal\"";
    x += " version=\"3.2\"" + xmlAttr("serie", serie) + xmlAttr("folio", folio) +
         " fecha=\"2026-12-16T10:30:00\" formaDePago=\"PAGO EN UNA SOLA EXHIBICION\""
         " noCertificado=\"20001000000200001428\"" +
         xmlAttr("condicionesDePago", condicionesDePago) + xmlAttr("subTotal", subTotal) + xmlAttr("descuento", descuento) +
         xmlAttr("motivoDescuento", motivoDescuento) + xmlAttr("TipoCambio", tipoCambio) + xmlAttr("Moneda", moneda) +
         xmlAttr("total", total) + xmlAttr("tipoDeComprobante", tipoDeComprobante) +
         " metodoDePago=\"01\" LugarExpedicion=\"Monterrey, N.L.\"" + extraRootAttributes + ">\n";
    x += "  <cfdi:Emisor" + xmlAttr("rfc", rfcEmisor) + xmlAttr("nombre", nombreEmisor) + ">\n"
         "    <cfdi:DomicilioFiscal calle=\"Av. Constitución\" noExterior=\"100\" colonia=\"Centro\""
         " municipio=\"Monterrey\" estado=\"Nuevo León\" pais=\"México\" codigoPostal=\"64000\"/>\n"
         "    <cfdi:RegimenFiscal" + xmlAttr("Regimen", regimen) + "/>\n"
         "  </cfdi:Emisor>\n";
    x += "  <cfdi:Receptor" + xmlAttr("rfc", rfcReceptor) + xmlAttr("nombre", nombreReceptor) + ">\n"
         "    <cfdi:Domicilio calle=\"Calle 5\" noExterior=\"20\" colonia=\"Industrial\" municipio=\"Saltillo\""
         " estado=\"Coahuila\" pais=\"México\" codigoPostal=\"25000\"/>\n"
         "  </cfdi:Receptor>\n  <cfdi:Conceptos>\n";
    for (const Concepto& c : conceptos) {
        x += "    <cfdi:Concepto" + xmlAttr("cantidad", c.cantidad) + xmlAttr("unidad", c.unidad) +
             xmlAttr("noIdentificacion", c.noIdentificacion) + xmlAttr("descripcion", c.descripcion) +
             xmlAttr("valorUnitario", c.valorUnitario) + xmlAttr("importe", c.importe);
        if (c.pedimento.empty() && c.cuentaPredial.empty()) {
            x += "/>\n";
            continue;
        }
        x += ">\n";
        if (!c.pedimento.empty())
            x += "      <cfdi:InformacionAduanera" + xmlAttr("numero", c.pedimento) + xmlAttr("fecha", c.fechaPedimento) +
                 xmlAttr("aduana", c.aduana) + "/>\n";
        if (!c.cuentaPredial.empty()) x += "      <cfdi:CuentaPredial" + xmlAttr("numero", c.cuentaPredial) + "/>\n";
        x += "    </cfdi:Concepto>\n";
    }
    x += "  </cfdi:Conceptos>\n  <cfdi:Impuestos>\n";
    if (!retenciones.empty()) {
        x += "    <cfdi:Retenciones>\n";
        for (const Tax& t : retenciones)
            x += "      <cfdi:Retencion" + xmlAttr("impuesto", t.impuesto) + xmlAttr("importe", t.importe) + "/>\n";
        x += "    </cfdi:Retenciones>\n";
    }
    if (!traslados.empty()) {
        x += "    <cfdi:Traslados>\n";
        for (const Tax& t : traslados)
            x += "      <cfdi:Traslado" + xmlAttr("impuesto", t.impuesto) + xmlAttr("tasa", t.tasa) +
                 xmlAttr("importe", t.importe) + "/>\n";
        x += "    </cfdi:Traslados>\n";
    }
    x += "  </cfdi:Impuestos>\n  <cfdi:Complemento>\n";
    if (stamped)
        x += "    <tfd:TimbreFiscalDigital version=\"1.0\"" + xmlAttr("UUID", uuid) +
             " FechaTimbrado=\"2026-12-16T10:31:02\" selloCFD=\"c2VsbG9DRkQ=\""
             " noCertificadoSAT=\"20001000000100005761\" selloSAT=\"c2VsbG9TQVQ=\"/>\n";
    if (locales) {
        x += "    <implocal:ImpuestosLocales version=\"1.0\" TotaldeRetenciones=\"0\" TotaldeTraslados=\"0\">\n";
        for (const LocalTax& t : retencionesLocales)
            x += "      <implocal:RetencionesLocales" + xmlAttr("ImpLocRetenido", t.nombre) +
                 xmlAttr("TasadeRetencion", t.tasa) + xmlAttr("Importe", t.importe) + "/>\n";
        for (const LocalTax& t : trasladosLocales)
            x += "      <implocal:TrasladosLocales" + xmlAttr("ImpLocTrasladado", t.nombre) +
                 xmlAttr("TasadeTraslado", t.tasa) + xmlAttr("Importe", t.importe) + "/>\n";
        x += "    </implocal:ImpuestosLocales>\n";
    }
    x += extraComplemento;
    x += "  </cfdi:Complemento>\n";
    if (addenda) {
        x += "  <cfdi:Addenda xmlns:addenda=\"http://www.travesa.mx/addenda\">\n"
             "    <addenda:Addenda" + xmlAttr("tituloComprobante", tituloComprobante) +
             xmlAttr("cantidadLetra", cantidadLetra) + ">\n";
        auto section = [&](const char* name, const char* item, const std::vector<AddendaItem>& items, auto write) {
            if (items.empty()) return;
            TRAVESA_STRING_COPY_WARNINGS_OFF
            x += std::string("      <addenda:") + name + ">\n";
            for (const AddendaItem& i : items) x += std::string("        <addenda:") + item + write(i) + "/>\n";
            x += std::string("      </addenda:") + name + ">\n";
            TRAVESA_STRING_COPY_WARNINGS_ON
        };
        section("CamposAdicionales", "CampoAdicional", camposAdicionales, [](const AddendaItem& i) {
            return xmlAttr("titulo", i.titulo) + xmlAttr("valor", i.valor) + xmlAttr("id", i.id);
        });
        section("Leyendas", "Leyenda", leyendas,
                [](const AddendaItem& i) { return xmlAttr("valor", i.valor) + xmlAttr("id", i.id); });
        section("Etiquetas", "Etiqueta", etiquetas,
                [](const AddendaItem& i) { return xmlAttr("valor", i.valor) + xmlAttr("id", i.id); });
        section("Firmas", "Firma", firmas, [](const AddendaItem& i) {
            return xmlAttr("nombre", i.valor) + xmlAttr("id", i.id) + xmlAttr("titulo", i.titulo) + xmlAttr("cargo", i.cargo) +
                   xmlAttr("area", i.area);
        });
        section("Desglose", "ElementoDesglose", desglose, [](const AddendaItem& i) {
            return xmlAttr("titulo", i.titulo) + xmlAttr("cantidad", i.valor) + xmlAttr("orden", i.id);
        });
        section("Imagenes", "Imagen", imagenes,
                [](const AddendaItem& i) { return xmlAttr("path", i.valor) + xmlAttr("id", i.id); });
        x += "    </addenda:Addenda>\n  </cfdi:Addenda>\n";
    }
    x += "</cfdi:Comprobante>\n";
    return x;
}

}  // namespace travesa::test
