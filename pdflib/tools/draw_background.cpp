// Draws the built-in page background, resources/Fact.png: light frames and
// Spanish captions around the places where the built-in template prints its
// items, as a 1251 x 1678 PNG whose white is transparent.
//
// The page is drawn with the library's own PDF writer, rasterised with
// pdftoppm (poppler-utils) and turned into RGBA: each pixel's darkness
// becomes its opacity and its colour is chosen so that, laid on white, it
// gives back the drawn pixel.
//   cmake --build build --target vistrel_draw_background
//   build/pdflib/vistrel_draw_background pdflib/resources/Fact.png
//
// The renderer places the background 7 points lower than the page, so
// everything here is drawn 7 points higher than where it should appear.
#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "pdflib/PdfCanvas.h"
#include "pdflib/PdfDoc.h"

using namespace vistrel;
namespace fs = std::filesystem;

namespace {

constexpr int kWidth = 1251, kHeight = 1678;
constexpr float kShift = 7;  // the background's offset on the page

const TPdfColor kFrame = PdfRGB(150, 165, 190);
const TPdfColor kCaption = PdfRGB(90, 105, 135);
const TPdfColor kBand = PdfRGB(228, 233, 242);

struct Painter {
    TPdfCanvas& c;

    // A frame from (x, top) of width w and height h, in page points.
    void frame(float x, float top, float w, float h) {
        c.SetRGBStrokeColor(kFrame);
        c.SetLineWidth(0.7f);
        c.Rectangle(x, top - h + kShift, w, h);
        c.Stroke();
    }
    void band(float x, float top, float w, float h) {
        c.SetRGBFillColor(kBand);
        c.Rectangle(x, top - h + kShift, w, h);
        c.Fill();
    }
    void line(float x1, float y1, float x2, float y2) {
        c.SetRGBStrokeColor(kFrame);
        c.SetLineWidth(0.7f);
        c.MoveTo(x1, y1 + kShift);
        c.LineTo(x2, y2 + kShift);
        c.Stroke();
    }
    // A caption whose text top is at `top`.
    void caption(float x, float top, const std::string& text, float size = 6, float width = 0,
                 TPdfAlignment align = TPdfAlignment::paLeftJustify) {
        c.SetFont("Arial-Bold", size);
        c.SetRGBFillColor(kCaption);
        const float right = width > 0 ? x + width : x + c.TextWidth(text);
        c.TextRect(BuildRect(x, top + kShift, right, top + kShift - size), text, align, false);
    }
    // A framed box with its caption inside along the top edge.
    void box(float x, float top, float w, float h, const std::string& text) {
        frame(x, top, w, h);
        caption(x + 3, top - 1.5f, text);
    }
};

void drawPage(TPdfCanvas& canvas) {
    Painter p{canvas};
    // Issuer, document kind, fiscal folio.
    p.caption(189, 780, "EMISOR");
    p.frame(378, 774, 114, 14);
    p.caption(381, 740, "FOLIO FISCAL (UUID)");
    p.frame(378, 733, 221, 22);
    // Certificates, place and date of issue.
    p.box(22, 701, 144, 26, "No. DE SERIE DEL CERTIFICADO DEL SAT");
    p.box(206, 701, 144, 26, "No. DE SERIE DEL CERTIFICADO DEL EMISOR");
    p.box(370, 701, 146, 26, "LUGAR DE EXPEDICIÓN");
    p.box(516, 701, 83, 26, "FECHA");
    // Folio, payment form, fiscal regime.
    p.box(22, 666, 96, 40, "SERIE Y FOLIO");
    p.box(152, 666, 260, 40, "FORMA DE PAGO");
    p.box(414, 666, 185, 40, "RÉGIMEN FISCAL");
    // Receiver and place of issue.
    p.box(8, 612, 340, 56, "RECEPTOR");
    p.box(350, 612, 249, 56, "EXPEDIDO EN");
    // Certification date and payment method.
    p.frame(8, 554, 591, 26);
    p.caption(8, 550, "FECHA Y HORA DE CERTIFICACIÓN:", 6, 152, TPdfAlignment::paRightJustify);
    p.caption(8, 537, "MÉTODO DE PAGO:", 6, 152, TPdfAlignment::paRightJustify);
    // The five columns of the concepts.
    p.band(6, 518, 595, 12);
    p.frame(6, 518, 595, 296);
    p.line(6, 506, 601, 506);
    const struct {
        float x, w;
        const char* text;
    } heads[] = {{6, 50, "CANTIDAD"}, {56, 85, "UNIDAD"}, {141, 293, "DESCRIPCIÓN"},
                 {434, 77, "VALOR UNITARIO"}, {511, 90, "IMPORTE"}};
    for (const auto& h : heads) {
        p.caption(h.x, 515, h.text, 6.5f, h.w, TPdfAlignment::paCenter);
        if (h.x > 6) p.line(h.x, 518, h.x, 222);
    }
    // Additional information, the amount in words, totals.
    p.box(8, 203, 418, 52, "INFORMACIÓN ADICIONAL");
    p.box(8, 150, 418, 26, "IMPORTE CON LETRA");
    p.frame(428, 203, 171, 62);
    p.box(428, 138, 171, 34, "TOTAL");
    // Bar code and seals. The seal box holds three labels and 3 + 3 + 4
    // lines at 6 points (the seals of 2048-bit keys and the stamp's cadena)
    // and stays under the donation legend's second line.
    p.frame(8, 110, 114, 109);
    p.frame(124, 83.5f, 475, 82.5f);
}

bool writeRgba(const fs::path& out, const std::vector<uint8_t>& rgb) {
    std::vector<uint8_t> rgba(static_cast<size_t>(kWidth) * kHeight * 4);
    for (size_t i = 0, n = static_cast<size_t>(kWidth) * kHeight; i < n; ++i) {
        const uint8_t* s = &rgb[i * 3];
        uint8_t* d = &rgba[i * 4];
        const int darkest = std::min({s[0], s[1], s[2]});
        const int alpha = 255 - darkest;
        for (int k = 0; k < 3; ++k)
            d[k] = alpha == 0 ? 255 : static_cast<uint8_t>(std::clamp(255 - (255 - s[k]) * 255 / alpha, 0, 255));
        d[3] = static_cast<uint8_t>(alpha);
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = kWidth;
    image.height = kHeight;
    image.format = PNG_FORMAT_RGBA;
    return png_image_write_to_file(&image, out.c_str(), 0, rgba.data(), 0, nullptr) != 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "uso: %s <salida.png>\n", argv[0]);
        return 2;
    }
    const fs::path work = fs::temp_directory_path() / ("vistrel-fondo-" + std::to_string(getpid()));
    fs::create_directories(work);
    TPdfDoc doc;
    doc.SetDefaultPageWidth(612);
    doc.SetDefaultPageHeight(792);
    doc.NewDoc();
    doc.AddPage();
    drawPage(doc.Canvas());
    doc.SaveToFile(work / "fondo.pdf");

    const std::string command = "pdftoppm -png -singlefile -scale-to-x " + std::to_string(kWidth) +
                                " -scale-to-y " + std::to_string(kHeight) + " '" + (work / "fondo.pdf").string() +
                                "' '" + (work / "fondo").string() + "'";
    if (std::system(command.c_str()) != 0) {
        std::fprintf(stderr, "pdftoppm falló\n");
        return 1;
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, (work / "fondo.png").c_str())) return 1;
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    if (image.width != kWidth || image.height != kHeight ||
        !png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) {
        std::fprintf(stderr, "imagen intermedia inesperada\n");
        return 1;
    }
    fs::remove_all(work);
    return writeRgba(argv[1], rgb) ? 0 : 1;
}
