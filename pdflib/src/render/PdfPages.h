#pragma once
// The page list of one rendering: each template item becomes a text item, a
// picture or a rule on the newest page; at the end every page is written.
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "render/PageLayout.h"
#include "render/XmlFormato.h"

namespace vistrel {

class TPDF {
public:
    TPDF(std::filesystem::path pathPdfFinal, TextMeasure& measure);

    // The invoice's bar code, drawn by ImprimeKodrix.
    void setKodrix(std::shared_ptr<const Picture> kodrix) { FKodrix = std::move(kodrix); }

    void CrearPagina();
    // Empty: the built-in background.
    void CargaFondo(const std::filesystem::path& imgPath);
    void ImprimeField(const TField& field, const std::string& valor);
    void ImprimePagina(const TField& field, int pagActual, int pagTotal);
    void ImprimeMemo(const TMemo& memo, const std::string& valor);
    void ImprimeLineaConcepto(TColumnasConceptos& columnas, int nLinea);
    // A missing memo leaves its column out.
    void ImprimeDesglose(const TStringList<TXMLElementoDesglose>& desglose, const TMemo* desgloseTexto,
                         const TMemo* desgloseCant);
    // The id is the picture's path; a missing file or an unknown extension prints nothing.
    void ImprimeImagen(const TImagen& imagen);
    // The bar code in the image's box, 5 points lower than the box says;
    // nothing when there is no bar code. Its source is "Kodrix".
    void ImprimeKodrix(const TImagen& imagen);
    void ImprimeCampoAdicional(const TCampoAdicional& campo, const TInformacionAdicional& info);
    void ImprimeLeyenda(const TLeyenda& leyenda, const TInformacionAdicional& info);
    void ImprimeEtiqueta(const TEtiqueta& etiqueta, const TInformacionAdicional& info);
    void ImprimeFirma(const TFirma& firma, const TInformacionAdicional& info);

    // Hands the pages to the recorder (when set) and writes the PDF whole.
    void PrintPDF(LayoutRecorder* recorder = nullptr);

    const std::vector<TLayoutPanel>& Paginas() const { return FPaginas; }

private:
    struct TextBox {
        int x, width, size;
        const std::string& color;
        const std::string& alineacion;
    };
    void text(const TextBox& box, std::string_view text, float top, bool centred100 = false);
    void wrapped(const TextBox& box, std::string_view text, int y);
    void printLineaMemo(const TMemo& memo, const std::string& text, int n);
    TLayoutPanel& current();
    std::shared_ptr<const Picture> picture(const std::filesystem::path& path);
    void place(std::shared_ptr<const Picture> picture, std::string source, const TImagen& imagen, int lower);

    std::vector<TLayoutPanel> FPaginas;
    std::filesystem::path FPathPdfFinal;
    std::shared_ptr<const Picture> FKodrix;
    TextMeasure& FMeasure;
    std::map<std::filesystem::path, std::shared_ptr<const Picture>> FPictures;
};

// The built-in background as a JPEG picture, made once per process.
std::shared_ptr<const Picture> builtInBackgroundPicture();

}  // namespace vistrel
