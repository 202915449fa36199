#include "shell/ReportFrame.h"

#include <cmath>
#include <exception>
#include <system_error>

#include "core/Bitmap.h"
#include "core/ProgramFolder.h"
#include "core/StringCopyWarnings.h"

namespace travesa::shell {

namespace {

constexpr uint8_t kHelvetica = 0, kHelveticaBold = 1;

// The band stood at (3, 59) as a 96 dpi picture: pixels to points.
int bandX(int px) { return 3 + static_cast<int>(std::lround(px * 612.0 / 768.0)); }
int bandY(int py) { return 59 + static_cast<int>(std::lround(py * 792.0 / 1020.0)); }

void replaceAll(std::string& s, std::string_view from, std::string_view to) {
    TRAVESA_STRING_COPY_WARNINGS_OFF
    for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
    TRAVESA_STRING_COPY_WARNINGS_ON
}

void centred(TPrintPDF& pdf, int y, const std::string& text) {
    pdf.TextOut((pdf.PageWidth - pdf.TextWidth(text)) / 2, y, text, 0, 0, 0);
}

std::string joined(std::initializer_list<const std::string*> parts) {
    std::string out;
    for (const std::string* p : parts) {
        if (!out.empty()) out += ' ';
        out += *p;
    }
    return out;
}

}  // namespace

std::filesystem::path logoPath(const TData& data) {
    return programFolder() / "db" / (data.claveEmpresa + "dimage.bmp");
}

void textRight(TPrintPDF& pdf, int x, int y, const std::string& text) {
    pdf.TextOut(x - pdf.TextWidth(text), y, text, 0, 0, 0);
}

void textAt(TPrintPDF& pdf, int x, int y, const std::string& text) { pdf.TextOut(x, y, text, 0, 0, 0); }

void drawReportFrame(TPrintPDF& pdf, const TData& data, const ReportFrame& frame) {
    const TPDFFont saved = pdf.Font;
    // Header band.
    pdf.DrawRectangle(bandX(9), bandY(1), bandX(750) - bandX(9), bandY(25) - bandY(1), 0, 0, 0);
    pdf.Font.Index = kHelvetica;
    pdf.Font.Size = 8;
    for (const BandCaption& c : frame.captions) pdf.TextOut(bandX(c.x), bandY(7) + 7, c.text, 255, 255, 255);

    // Issuer block.
    const DatosEmisor& e = data.emisor;
    pdf.Font.Index = kHelveticaBold;
    pdf.Font.Size = 9;
    centred(pdf, 12, e.nombre);
    pdf.Font.Size = 6;
    centred(pdf, 18, e.rfc);
    centred(pdf, 23, joined({&e.calle, &e.noExterior, &e.noInterior, &e.colonia}));
    centred(pdf, 28, e.codigoPostal);
    centred(pdf, 33, joined({&e.localidad, &e.municipio, &e.estado, &e.pais}));

    // Logo: a small one only; one that cannot be read is left out.
    std::error_code ec;
    const std::filesystem::path logo = logoPath(data);
    if (std::filesystem::is_regular_file(logo, ec)) {
        try {
            const Bitmap bmp = loadBmp(logo);
            if (bmp.width <= 150 && bmp.height <= 50) pdf.DrawImage(9, frame.logoY, bmp);
        } catch (const std::exception&) {
        }
    }

    pdf.Font.Size = 8;
    pdf.TextOut(400, 55, frame.title, 0, 0, 0);
    if (frame.note) {
        pdf.Font.Size = 7;
        pdf.TextOut(15, 780,
                    "Únicamente los totales de este reporte se representan en Moneda Nacional (Pesos), "
                    "utilizando el tipo de cambio que se indicó en el momento de generar el comprobante",
                    0, 0, 0);
    }
    pdf.Font = saved;
}

void repairIssuer(DatosEmisor& e) {
    // C3 91 is already a UTF-8 "Ñ".
    for (const char* bad : {"\xC3\x3F", "\xEF\xBF\xBD"}) replaceAll(e.nombre, bad, "Ñ");
    replaceAll(e.nombre, "\xC3\x82\xC2\xB4", "'");
    replaceAll(e.nombre, "\xC2\xB4", "'");
    replaceAll(e.calle, "\xC3\x3F", "Ñ");
    replaceAll(e.colonia, "\xC3\xAF\xC2\xBF\xC2\xBD", "Ñ");
    replaceAll(e.colonia, "\xEF\xBF\xBD", "Ñ");
}

}  // namespace travesa::shell
