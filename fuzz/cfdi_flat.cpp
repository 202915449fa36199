// The PDF library's CFDI reader (the flat key list, concepts, taxes and the
// suite's addenda): any file reads or throws RenderError.
#include "FuzzSupport.h"
#include "render/RenderError.h"
#include "render/XMLComprobante.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vistrel::TXMLComprobante comprobante;
    try {
        comprobante.procesaComprobante(fuzz::inputFile(data, size, "cfdi.xml"));
    } catch (const vistrel::RenderError&) {
        return 0;
    }
    (void)comprobante.getElementosXml();
    (void)comprobante.getElemento("Comprobante|total");
    return 0;
}
