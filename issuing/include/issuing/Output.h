#pragma once
// The main program's own output of an issued invoice, for the pipeline: the
// PDF drawn by the program's renderer (the SAE road; the SQL Server road
// keeps the PDF library) and the receipt ticket of both roads.
#include <array>
#include <string>

#include "core/Clock.h"
#include "core/Prompter.h"
#include "issuing/Pipeline.h"

namespace travesa {

// "Error de formato…": the company's own layout files could not be used.
inline constexpr const char* kMsgErrorFormato =
    "Error de formato, verifique que el formato de los archivos \"Formato, Template\" esten correctos.";

// The stored CFDI rendered by TCFDViewer with the company logo and the
// stamp's bar code where they exist. With [VIEWCONFIG] uses and both of the
// company's files present, the PDF is drawn with those files; when that
// fails the person is told kMsgErrorFormato and there is no PDF, but the
// issue goes on to the mail or the preview question. Otherwise the
// program's own layout files are used, and a failure stops the output.
class ViewerPdfRenderer : public PdfRenderer {
public:
    explicit ViewerPdfRenderer(const Clock& clock = defaultClock()) : clock_(clock) {}
    PdfResult render(const PdfJob& job, Prompter& prompter) override;

private:
    const Clock& clock_;
};

// The receipt ticket of TCFDPrinting, with its "print again?" question.
class CfdTicketPrinter : public TicketPrinter {
public:
    explicit CfdTicketPrinter(Prompter& prompter = defaultPrompter()) : prompter_(prompter) {}
    void setDatosFactura(const DatosTicket& datos) override;
    std::string print(const std::filesystem::path& stampedFile, int mode, const std::string& port) override;

private:
    Prompter& prompter_;
    std::array<std::string, 6> labels_{}, values_{};
    std::string total_, moneda_;
};

}  // namespace travesa
