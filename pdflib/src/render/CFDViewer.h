#pragma once
// One rendering of the PDF library: a stamped CFDI and a layout template (the
// built-in one or a customisation) become a PDF written whole at pdfPath.
#include <filesystem>
#include <string>
#include <string_view>

#include "core/Bitmap.h"
#include "render/PdfPages.h"
#include "render/Pictures.h"
#include "render/StringList.h"
#include "render/XMLComprobante.h"
#include "render/XmlFormato.h"

namespace vistrel {

// The host folder of the last call, kept for the life of the library.
class TVars {
public:
    static void setExePath(std::string path);
    static std::string getExePath();
};

// Template keys that read another data key.
struct TExcepcionElement {
    std::string valorFormato;
};

class TExcepcionComprobante {
public:
    TExcepcionComprobante();
    // The data key for that template key; empty when there is none.
    const std::string& getValor(std::string_view elemento) const;

private:
    // The same for every rendering: made once for the process.
    const TStringList<TExcepcionElement>* lista;
};

// The bar code bitmap (119 x 119) of the invoice, made in memory. Throws
// RenderError when the text or the bitmap cannot be made.
travesa::Bitmap kodrixBitmap(const std::string& uuid, const std::string& rfcEmisor, const std::string& rfcReceptor,
                             const std::string& total);

class TCFDViewer {
public:
    std::string exePath, xmlPath, pdfPath, nombrePersonalizacion, rfcEmpresa;
    // Sees the pages before they are written.
    LayoutRecorder* recorder = nullptr;

    // "1" and nothing done when xmlPath or pdfPath is empty; otherwise renders
    // and returns "0". Throws RenderError (or a writer error) on failure.
    std::string PDF();

    // "Comprobante|" and the other prefixes a memo's field key drops.
    static std::string stripPrefijos(std::string key);

private:
    void buildPdf();
    void printAllPages(int pagina, int paginas);
    void printLastPage();
    std::string getValorField(const TField& field, const std::string& key);
    std::string topLevelField(const TField& field, bool lastPage);
    std::string memoText(const TMemo& memo, bool lastPage);
    std::shared_ptr<const Picture> createKodrix();
    void printImage(TImagen imagen, bool allPages);
    std::string resolveImage(const std::string& id, bool allPages) const;
    template <class Slot, class Print>
    void printSlots(const std::vector<Slot>& slots, std::string Slot::*id, const TListaInformacion& list, Print print);
    void printAddendaSlots(const TElementos& section);

    std::filesystem::path FExe;
    TXmlFormato FFormato;
    TXMLComprobante FReader;
    TExcepcionComprobante FAlias;
    TPDF* FPdf = nullptr;
    std::filesystem::path FBackground;
};

}  // namespace vistrel
