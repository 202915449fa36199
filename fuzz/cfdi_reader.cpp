// The CFDI reader over a file of any content: its cadena, its lists and
// values by path, and the attribute search the issuing forms use.
#include <stdexcept>

#include "FuzzSupport.h"
#include "cfdi/CFDReader.h"
#include "cfdi/CadenaOriginal.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto file = fuzz::inputFile(data, size, "cfdi.xml");
    try {
        travesa::searchXmlAttribute("TimbreFiscalDigital", "UUID", file);
    } catch (const travesa::XmlError&) {
    }
    try {
        travesa::TCFDReader reader(file);
        for (int i = 1; i <= reader.ConceptCount() && i <= 8; ++i) {
            reader.ConceptAttr(i, "importe");
            reader.AduanaAttr(i, "numero");
            reader.CuentaPredialAttr(i, "numero");
        }
        for (int i = 1; i <= reader.TrasladoCount() && i <= 8; ++i) reader.TrasladoAttr(i, "importe");
        for (int i = 1; i <= reader.RetencionCount() && i <= 8; ++i) reader.RetencionAttr(i, "importe");
        for (int i = 1; i <= reader.ImpLocalCount() && i <= 8; ++i) {
            reader.TrasladoLocalAttr(i, "Importe");
            reader.RetencionLocalAttr(i, "Importe");
        }
        reader.ValueByPath("Emisor|DomicilioFiscal|calle");
        reader.ValueByPath("total");
        reader.AttrByNsPath("Complemento|tfd:TimbreFiscalDigital|UUID");
        try {
            reader.ValueByNsPath("Addenda|otro:InformacionAdicional");
        } catch (const travesa::XmlError&) {
            // an element that holds child elements
        }
    } catch (const travesa::XmlError&) {
    } catch (const travesa::SignerError&) {
    }
    return 0;
}
