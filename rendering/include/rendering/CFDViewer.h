#pragma once
// The main program's invoice renderer: one stamped CFDI 3.2 file becomes a
// PDF of Letter pages, drawn from a layout template and a backgrounds file
// (invoiceFormat.xml and templates.xml of the program folder, or a company's
// own pair). Every page starts with the header section over the page
// background; an ordinary invoice then gets the body with its concept rows,
// the additional description, the footer and, when it needs more than one
// page, the cadena original pages; a lease invoice (one concept, two
// retentions) gets the bodyArren section and its description pages instead.
//
// The renderer shows nothing and catches nothing: a bad layout, background,
// CFDI or value ends the rendering with an error and no PDF is written.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/Bitmap.h"
#include "core/Clock.h"
#include "core/XmlDocument.h"
#include "rendering/Layout.h"

namespace travesa {

class TCFDReader;
class TPrintPDF;

// A CFDI value the renderer must read as a number and cannot, and the like.
class RenderError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Wraps the additional description as its box on the issuing form holds it
// (425 pixels wide, Helvetica-Bold 8): one entry per printed line.
std::vector<std::string> descripcionLineas(const std::string& texto);

class TCFDViewer {
public:
    // `document` is the caller's: the reader opens the CFDI in it and the
    // renderer leaves it empty at the end.
    TCFDViewer(std::filesystem::path xmlFile, XmlDocument& document, const Clock& clock = defaultClock());
    ~TCFDViewer();
    TCFDViewer(const TCFDViewer&) = delete;
    TCFDViewer& operator=(const TCFDViewer&) = delete;

    void setRutaLogo(const std::filesystem::path& path) { logoPath_ = path; }
    void setRutaKodrix(const std::filesystem::path& path) { kodrixPath_ = path; }

    // With the program folder's (or the installed) invoiceFormat.xml and templates.xml, into
    // pdfPathForXml(xmlFile) (its folder is made when missing).
    void createPdf();
    // With the caller's files, into `pdf`.
    void createPdfConFormato(const std::filesystem::path& pdf, const std::filesystem::path& templatesFile,
                             const std::filesystem::path& formatFile);

    // Page estimate: the lines of every concept description wrapped at
    // `descripWidth` pixels in Helvetica-Bold `fontSize`, plus one per
    // concept, s; 1 when s < totalRow, else s div totalRow + 2 (the closing
    // page included).
    static int countPaginas(const TCFDReader& reader, int fontSize, int descripWidth, int totalRow);

    // The sections on the current page, for the entry points and for a
    // caller that builds its own document. The first pipeline's files come
    // from the program folder.
    void printEncabezado(const TCFDReader& reader, TPrintPDF& pdf);
    void printEncabezadoFormato(const TCFDReader& reader, TPrintPDF& pdf,
                                const std::filesystem::path& templatesFile,
                                const std::filesystem::path& formatFile);
    void printPie(const TCFDReader& reader, TPrintPDF& pdf);
    void printPieFormato(const TCFDReader& reader, TPrintPDF& pdf, const std::filesystem::path& templatesFile,
                         const std::filesystem::path& formatFile);

    // The invoice's document colour as the last header found it.
    struct DocumentColor {
        bool present = false;
        uint8_t red = 0, green = 0, blue = 0;
    };
    const DocumentColor& documentColor() const { return documentColor_; }
    // Pages the additional description of the last rendering took (26 lines a page).
    int paginasExtra() const { return paginasExtra_; }

    struct Pipeline;  // what sets the two entry points apart
    struct Page;      // one rendering's prepared state

private:
    void render(const Pipeline& pipe, const std::filesystem::path& pdfPath,
                const std::filesystem::path& templatesFile, const std::filesystem::path& formatFile);
    void header(Page& page);
    void footer(Page& page);
    void body(Page& page);
    void leaseBody(Page& page);
    void closing(Page& page);
    void cadenaPages(Page& page);
    std::unique_ptr<Page> makePage(const Pipeline& pipe, const TCFDReader& reader, TPrintPDF& pdf,
                                   const std::filesystem::path& templatesFile,
                                   const std::filesystem::path& formatFile, bool takeDescription);

    std::filesystem::path xmlFile_;
    XmlDocument& document_;
    const Clock& clock_;
    std::filesystem::path logoPath_, kodrixPath_;
    DocumentColor documentColor_;
    int paginasExtra_ = 0;
};

}  // namespace travesa
