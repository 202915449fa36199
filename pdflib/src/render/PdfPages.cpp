#include "render/PdfPages.h"

#include <mutex>
#include <optional>

#include "render/Pictures.h"
#include "render/RenderError.h"
#include "render/TextMeasure.h"
#include "render/Utils.h"

namespace vistrel {

namespace fs = std::filesystem;

namespace {

std::string trim(std::string_view s) {
    const size_t b = s.find_first_not_of(' ');
    if (b == std::string_view::npos) return {};
    return std::string(s.substr(b, s.find_last_not_of(' ') - b + 1));
}

TPdfAlignment alignmentOf(const std::string& a) {
    if (a == "R") return TPdfAlignment::paRightJustify;
    if (a == "C") return TPdfAlignment::paCenter;
    return TPdfAlignment::paLeftJustify;
}

}  // namespace

std::shared_ptr<const Picture> builtInBackgroundPicture() {
    static std::once_flag once;
    static std::shared_ptr<const Picture> picture;
    std::call_once(once, [] { picture = pngAsJpegPicture(builtInBackground()); });
    return picture;
}

TPDF::TPDF(fs::path pathPdfFinal, TextMeasure& measure) : FPathPdfFinal(std::move(pathPdfFinal)), FMeasure(measure) {}

void TPDF::CrearPagina() { FPaginas.emplace_back(); }

TLayoutPanel& TPDF::current() {
    if (FPaginas.empty()) throw RenderError("No hay página donde imprimir");
    return FPaginas.back();
}

std::shared_ptr<const Picture> TPDF::picture(const fs::path& path) {
    auto it = FPictures.find(path);
    if (it != FPictures.end()) return it->second;
    return FPictures.emplace(path, loadPicture(path)).first->second;
}

void TPDF::CargaFondo(const fs::path& imgPath) {
    std::shared_ptr<const Picture> background;
    if (!imgPath.empty()) {
        auto it = FPictures.find(imgPath);
        if (it == FPictures.end()) {
            // Gone since it was chosen: the built-in one, as for no picture.
            const std::optional<std::string> bytes = readPictureFile(imgPath);
            it = FPictures.emplace(imgPath, bytes ? pngAsJpegPicture(*bytes) : nullptr).first;
        }
        background = it->second;
    }
    const bool builtIn = !background;
    if (builtIn) background = builtInBackgroundPicture();
    PictureItem item{background, builtIn ? std::string("FACT") : imgPath.string(), 0, 7, kPageWidth, kPageHeight};
    current().items.emplace_back(std::move(item));
}

void TPDF::text(const TextBox& box, std::string_view value, float top, bool centred100) {
    TextItem item;
    item.text = trim(value);
    item.left = static_cast<float>(box.x);
    item.top = top;
    item.width = centred100 ? 100.0f : static_cast<float>(box.width);
    item.height = static_cast<float>(box.size);
    item.fontSize = static_cast<float>(box.size);
    item.color = hexToColor(box.color);
    item.alignment = centred100 ? TPdfAlignment::paCenter : alignmentOf(box.alineacion);
    current().items.emplace_back(std::move(item));
}

void TPDF::wrapped(const TextBox& box, std::string_view value, int y) {
    const auto lines = FMeasure.wrap(value, box.size, box.width, TextMeasure::Breaks::None);
    for (size_t k = 0; k < lines.size(); ++k)
        text(box, lines[k], static_cast<float>(kPageHeight - y + static_cast<int>(k) * box.size));
}

void TPDF::ImprimeField(const TField& f, const std::string& valor) {
    const std::string value = f.labelField.empty() ? valor : f.labelField + " " + valor;
    text({f.x, f.width, f.size, f.color, f.alineacion}, value, static_cast<float>(kPageHeight - f.y));
}

void TPDF::ImprimePagina(const TField& f, int pagActual, int pagTotal) {
    text({f.x, f.width, f.size, f.color, f.alineacion},
         "Página " + std::to_string(pagActual) + " de " + std::to_string(pagTotal),
         static_cast<float>(kPageHeight - f.y));
}

void TPDF::ImprimeMemo(const TMemo& m, const std::string& valor) {
    wrapped({m.x, m.width, m.size, m.color, m.alineacion}, valor, m.y);
}

void TPDF::ImprimeLeyenda(const TLeyenda& l, const TInformacionAdicional& info) {
    wrapped({l.x, l.width, l.size, l.color, l.alineacion}, info.Valor, l.y);
}

void TPDF::printLineaMemo(const TMemo& m, const std::string& line, int n) {
    text({m.x, m.width, m.size, m.color, m.alineacion}, line, static_cast<float>(kPageHeight - m.y + m.size * n));
}

void TPDF::ImprimeLineaConcepto(TColumnasConceptos& columnas, int nLinea) {
    for (const char* key : {"unidad", "cantidad", "descripcion", "valorUnitario", "importe"}) {
        const TMemo* const* memo = columnas.memoConceptos.Find(key);
        TLineas* lines = columnas.columnas.Find(key);
        if (!memo || !lines || lines->empty())
            throw RenderError(std::string("La plantilla no tiene la columna ") + key + " en body");
        std::string line = std::move(lines->front());
        lines->pop_front();
        const std::string_view k = key;
        if ((k == "valorUnitario" || k == "importe") && !line.empty()) line = formatImporte(line);
        printLineaMemo(**memo, line, nLinea);
    }
}

void TPDF::ImprimeDesglose(const TStringList<TXMLElementoDesglose>& desglose, const TMemo* texto,
                           const TMemo* cant) {
    if (!texto && !cant) return;
    const int step = cant ? cant->size : texto->size;
    int offset = 0;
    for (const auto& [key, line] : desglose) {
        if (texto)
            text({texto->x, texto->width, texto->size, texto->color, texto->alineacion}, line->titulo,
                 static_cast<float>(kPageHeight - texto->y + offset));
        if (cant) {
            std::string amount;
            try {
                amount = formatImporte(line->valor);
            } catch (const RenderError&) {
                amount = line->valor;  // "N/A" and the like print as written
            }
            text({cant->x, cant->width, cant->size, cant->color, cant->alineacion}, amount,
                 static_cast<float>(kPageHeight - cant->y + offset));
        }
        offset += step;
    }
}

void TPDF::ImprimeImagen(const TImagen& imagen) {
    if (imagen.id.empty()) return;
    // A missing file prints nothing; one that is there must be a picture.
    if (auto loaded = picture(imagen.id)) place(std::move(loaded), imagen.id, imagen, 0);
}

void TPDF::ImprimeKodrix(const TImagen& imagen) {
    if (FKodrix) place(FKodrix, "Kodrix", imagen, 5);
}

void TPDF::place(std::shared_ptr<const Picture> picture, std::string source, const TImagen& imagen, int lower) {
    PictureItem item;
    item.picture = std::move(picture);
    item.source = std::move(source);
    item.left = static_cast<float>(imagen.x);
    item.top = static_cast<float>(kPageHeight - imagen.y + lower);
    item.width = static_cast<float>(imagen.width);
    item.height = static_cast<float>(imagen.height);
    current().items.emplace_back(std::move(item));
}

void TPDF::ImprimeCampoAdicional(const TCampoAdicional& c, const TInformacionAdicional& info) {
    text({c.x, c.width, c.size, c.color, c.alineacion}, info.Titulo.empty() ? info.Valor : info.Titulo + ": " + info.Valor,
         static_cast<float>(kPageHeight - c.y));
}

void TPDF::ImprimeEtiqueta(const TEtiqueta& e, const TInformacionAdicional& info) {
    text({e.x, e.width, e.size, e.color, e.alineacion}, info.Valor, static_cast<float>(kPageHeight - e.y));
}

void TPDF::ImprimeFirma(const TFirma& f, const TInformacionAdicional& info) {
    const TextBox box{f.x, 100, f.size, f.color, f.alineacion};
    const int top = kPageHeight - f.y;
    auto at = [&](double factor) { return static_cast<float>(top + static_cast<int>(f.height * factor)); };
    text(box, info.Titulo, static_cast<float>(top), true);
    text(box, info.Valor, at(0.625), true);
    text(box, info.Cargo, at(0.75), true);
    text(box, info.Area, at(0.875), true);
    current().items.emplace_back(RectItem{static_cast<float>(f.x), at(0.59375), static_cast<float>(f.width), 1});
}

void TPDF::PrintPDF(LayoutRecorder* recorder) {
    if (recorder) recorder->record(FPaginas);
    TPReport::Print(FPaginas, FPathPdfFinal);
}

}  // namespace vistrel
