#include "issuing/Output.h"

#include "company/ViewConfig.h"
#include "core/Constants.h"
#include "core/ProgramFolder.h"
#include "core/XmlDocument.h"
#include "rendering/CFDPrinting.h"
#include "rendering/CFDViewer.h"
#include "rendering/PdfPath.h"

namespace fs = std::filesystem;

namespace travesa {

namespace {

bool isFile(const std::string& path) {
    std::error_code ec;
    return !path.empty() && fs::is_regular_file(path, ec);
}

}  // namespace

PdfResult ViewerPdfRenderer::render(const PdfJob& job, Prompter& prompter) {
    const ViewConfig config = readViewConfig(job.claveEmpresa);
    XmlDocument document;
    TCFDViewer viewer(job.stored, document, clock_);
    std::error_code ec;
    if (!job.barcode.empty() && fs::is_regular_file(job.barcode, ec)) viewer.setRutaKodrix(job.barcode);
    const fs::path logo = programFolder() / "db" / (job.claveEmpresa + "dimage.bmp");
    if (fs::is_regular_file(logo, ec)) viewer.setRutaLogo(logo);

    if (config.uses && isFile(config.templateFile) && isFile(config.invoiceFormat)) {
        try {
            viewer.createPdfConFormato(job.pdf, config.templateFile, config.invoiceFormat);
        } catch (const std::exception&) {
            prompter.message(std::string(TituloSistema) + " Facturas", kMsgErrorFormato, MsgIcon::Warning);
            return PdfResult::toldGoOn();
        }
        return PdfResult::written();
    }
    // The renderer's own entry point writes beside the stored CFDI; the
    // pipeline's name for the PDF is the same, both built from their parts.
    if (pdfPathForXml(job.stored) != job.pdf)
        return PdfResult::stop("el PDF no puede ir a " + job.pdf.string() + ".");
    viewer.createPdf();
    return PdfResult::written();
}

void CfdTicketPrinter::setDatosFactura(const DatosTicket& datos) {
    labels_ = {};
    values_ = {};
    for (size_t k = 0; k < datos.datos.size() && k < labels_.size(); ++k) {
        labels_[k] = datos.datos[k].first;
        values_[k] = datos.datos[k].second;
    }
    total_ = datos.total;
    moneda_ = datos.moneda;
}

std::string CfdTicketPrinter::print(const fs::path& stampedFile, int mode, const std::string& port) {
    try {
        XmlDocument document;
        TCFDPrinting ticket(mode == 0 ? 0 : 1, port, document, stampedFile, prompter_);
        ticket.setDatosFactura(labels_, values_, total_, moneda_);
        ticket.printTicket();
        return {};
    } catch (const std::exception& e) {
        return std::string("no se pudo imprimir el ticket: ") + e.what();
    }
}

}  // namespace travesa
