#include "issuing/VelmarIssue.h"

#include "cfdi/XMLFile.h"
#include "core/Encoding.h"
#include "issuing/Addenda.h"

namespace travesa {

IssueRequest velmarIssueRequest(const VelmarSale& sale, const std::string& personalizacion) {
    IssueRequest r;
    r.road = StampRoad::SqlServer;
    r.office = trim(sale.oficinaText());
    r.serie = seriesFromItem(sale.serie >= 0 && sale.serie < static_cast<int>(sale.series.size())
                                 ? sale.series[sale.serie]
                                 : std::string());
    r.tipoDeComprobante = sale.comprobante.getTipoDeComprobante();
    r.personalizacion = personalizacion;
    r.addenda = buildAddenda(sale.adicional);
    r.ticket = readTicketSettings();
    // The ticket's total row as the form shows the total, in the sale's currency.
    r.ticketDatos.total = sale.comprobante.getTotal();
    r.ticketDatos.moneda = sale.comprobante.getMoneda();
    r.buildCfdi = [&sale](const IssueHeader& h, const OfficeData& office) {
        TComprobante c = sale.comprobante;
        c.setSerie(h.serie);
        c.setFolio(std::to_string(h.folio));
        c.setFecha(h.fecha());
        c.setNoCertificado(office.seriecer);
        const TDomicilio& expedido = c.getEmisor().getExpedidoEn();
        c.setLugarExpedicion(expedido.getMunicipio() + " " + expedido.getEstado());
        return TXMLFile().writeDocument(c, sale.receptor, sale.domicilioReceptor);
    };
    r.registration = [&sale](const IssueHeader& h, const std::string& uuid) {
        return buildRegistration(sale, h, uuid);
    };
    return r;
}

}  // namespace travesa
