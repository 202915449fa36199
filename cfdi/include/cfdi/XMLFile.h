#pragma once
// The CFDI 3.2 writer: turns the object model into the document text, block by
// block. Each block gathers its values from the model, cleans them (escapeXml,
// then trim) and hands them by position to the fragment builder of its block.
// The head carries empty sello="" and certificado="" attributes ready for
// sealing; the text is UTF-8 and starts with the XML declaration.
#include <string>
#include <string_view>
#include <vector>

#include "cfdi/Comprobante.h"

namespace travesa {

// "&" "<" ">" and the double quote become entities (in that order, so an
// entity already in the text is escaped again); then the capitals "Í" and
// "Á" become "I" and "A". The apostrophe and every other letter stay.
std::string escapeXml(std::string_view text);

class TXMLFile {
public:
    // The XML declaration and the start tag of cfdi:Comprobante, whose schema
    // location list ends with the placeholder that addNameSpaces completes.
    std::string writeHead(const TComprobante& comprobante) const;
    // cfdi:Emisor with DomicilioFiscal, ExpedidoEn and RegimenFiscal.
    std::string writeEmisor(const TComprobante& comprobante) const;
    // cfdi:Receptor with its Domicilio.
    std::string writeReceptor(const TDomicilio& domicilio, const TReceptor& receptor) const;
    // cfdi:Conceptos with one cfdi:Concepto per item, in list order.
    std::string writeConceptos(const std::vector<TConcepto>& conceptos) const;
    // cfdi:Impuestos: the totals come from the comprobante, the lines from `impuestos`.
    std::string writeImpuestos(const TImpuestos& impuestos, const TComprobante& comprobante) const;
    // cfdi:Complemento with the local taxes and the retained-VAT legend, or
    // nothing when neither applies.
    std::string writeComplemento(const TImpLocal& impLocal, const TComprobante& comprobante) const;
    // Completes the head's schema location list with the pairs of the
    // complements the text uses; nothing else in the text is touched.
    std::string addNameSpaces(std::string_view text) const;
    // The closing tag of cfdi:Comprobante.
    std::string writeCierre() const;

    // The whole document in the issuing order: head, issuer, receiver,
    // concepts, taxes, complement, schema locations, closing tag.
    std::string writeDocument(const TComprobante& comprobante, const TReceptor& receptor,
                              const TDomicilio& domicilioReceptor) const;
};

}  // namespace travesa
