#pragma once
// Rendering tests: a stamped CFDI built to order, layout and background
// files written into a temporary program folder, and the PDF read back as
// the texts, images and rectangles its pages draw.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "PdfReadBack.h"
#include "company/DescripcionAdicional.h"
#include "core/FileIO.h"
#include "core/XmlDocument.h"
#include "rendering/CFDViewer.h"
#include "support/TempProgramFolder.h"

namespace travesa::test {

// A stamped CFDI 3.2 with what the renderer reads; empty texts leave their
// attribute or element out.
struct Invoice {
    struct Concepto {
        std::string descripcion = "Servicio";
        std::string cantidad = "1", unidad = "PZA", noIdentificacion = "", valorUnitario = "1000.00",
                    importe = "1000.00";
        std::string aduana, numero, fecha;  // customs data
        std::string cuentaPredial;
    };
    struct Tax {
        std::string impuesto, tasa, importe;
    };
    struct LocalTax {
        bool traslado = true;
        std::string nombre, tasa, importe;
    };
    std::string serie = "A", folio = "17", fecha = "2026-12-16T10:30:00";
    std::string subTotal = "1000.00", descuento, total = "1160.00", moneda = "MXN", tipoCambio;
    std::string condiciones, tipo = "ingreso", sello = "U2VsbG9EZWxFbWlzb3I=";
    std::string rfcEmisor = "AAA010101AAA", rfcReceptor = "BBB020202BBB";
    std::string totalRetenidos;
    std::vector<Concepto> conceptos{Concepto{}};
    std::vector<Tax> traslados{{"IVA", "16.00", "160.00"}};
    std::vector<Tax> retenciones;
    std::vector<LocalTax> locales;
    std::string uuid = "6F8B2C1A-3D4E-4F50-8A9B-0C1D2E3F4A5B";
    // Addenda of the template road; written when any is set.
    std::string red, green, blue, viewCoins, servicesMonto, texto;
    bool addenda = false;

    std::string xml() const;
};

// A 24-bit BMP of one colour.
std::string bmp24(int width, int height, uint8_t r, uint8_t g, uint8_t b);

// A backgrounds file holding the given bitmaps as Base64 children.
std::string templatesXml(const std::vector<std::string>& bitmaps);

class RenderTest : public ::testing::Test {
public:
    void SetUp() override { descripcionAdicional().clear(); }
    void TearDown() override { descripcionAdicional().clear(); }

    // Writes the invoice under xmlexped and returns its path.
    std::filesystem::path writeInvoice(const Invoice& inv, const std::string& name = "A17-xml.xml");
    // A layout with the given root attributes, cnfg and section bodies.
    static std::string layout(const std::string& header, const std::string& body = "",
                              const std::string& footer = "", const std::string& bodyArren = "",
                              const std::string& cnfg = R"(<cnfg descrip_width="300" total_row="40" fontsize="7"/>)",
                              const std::string& rootAttrs = R"(color="FALSE" blur="FALSE")");

protected:
    // Renders with createPdfConFormato and the given layout text; a plain
    // white background unless one is given.
    pdftest::DrawnPages renderFormato(const Invoice& inv, const std::string& layoutText,
                                      const std::string& templates = "");
    // Renders with createPdf, with the layout and background put into the
    // program folder first (the shipped ones when empty).
    pdftest::DrawnPages renderPdf(const Invoice& inv, const std::string& layoutText = "",
                                  const std::string& templates = "");
    static pdftest::DrawnPages read(const std::filesystem::path& pdf);

    TempProgramFolder folder;
    XmlDocument document;
    std::filesystem::path lastPdf, lastXml;
    std::filesystem::path logo, kodrix;  // set on the viewer when not empty
};

// Where the first text equal to `text` lies; -1 when none is drawn.
inline double xOf(const pdftest::DrawnPages& d, std::string_view text, int page = 0) {
    auto f = d.find(text, page);
    return f.empty() ? -1 : f.front().x;
}
inline double yOf(const pdftest::DrawnPages& d, std::string_view text, int page = 0) {
    auto f = d.find(text, page);
    return f.empty() ? -1 : f.front().y;
}

// Texts of a page in drawing order, for messages.
std::string dump(const pdftest::DrawnPages& d, int page = 0);

}  // namespace travesa::test
