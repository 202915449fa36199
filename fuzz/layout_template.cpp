// The PDF library's layout template (a customisation's XML file): any text
// reads or throws RenderError, and a template read wraps concepts into rows.
#include "FuzzSupport.h"
#include "render/RenderError.h"
#include "render/TextMeasure.h"
#include "render/XmlFormato.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vistrel::TXmlFormato formato;
    try {
        formato.readXmlFormatoText(fuzz::bytes(data, size), "fuzz.xml");
    } catch (const vistrel::RenderError&) {
        return 0;
    }
    static vistrel::TextMeasure measure;
    vistrel::TConcepto concepto;
    concepto.cantidad = "2.00";
    concepto.unidad = "PIEZA";
    concepto.descripcion = "Tornillo de acero inoxidable|con tuerca y rondana, caja de cien piezas";
    concepto.valorUnitario = "10.50";
    concepto.importe = "21.00";
    (void)formato.getLineasConceptos({concepto, concepto}, measure);
    return 0;
}
