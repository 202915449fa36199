/*
 * Puts a ticket on a Qt printer, either a PDF file or a system queue, in units of 203-dpi dots.
 * beginDoc scales the painter from dots to the printer's real resolution, so text positions, text
 * widths and page sizes all reach the ticket layout in dots. Drawing calls need an active painter,
 * so the order is beginDoc, then drawing and newPage, then endDoc or abortDoc. The destructor ends
 * a painter that is still active.
 */
#include "QtTicketCanvas.h"

#include <QFontMetrics>
#include <QImage>
#include <QPrinterInfo>

#include <cmath>

#include "company/ProgramSettings.h"
#include "core/IniFile.h"

namespace travesa::rendering {

QtTicketCanvas::QtTicketCanvas(std::optional<QString> pdfFile)
    : printer_(std::make_unique<QPrinter>(QPrinter::HighResolution)) {
    if (pdfFile) {
        printer_->setOutputFormat(QPrinter::PdfFormat);
        printer_->setOutputFileName(*pdfFile);
    } else {
        // An empty or absent setting gives an empty name, and the ticket then goes to the system's
        // default printer.
        const std::string queue = IniFile(printersFilePath()).readString("Miniprinter", "impresora");
        QPrinterInfo info = queue.empty() ? QPrinterInfo::defaultPrinter()
                                          : QPrinterInfo::printerInfo(QString::fromStdString(queue));
        if (info.isNull()) {
            throw TicketError(queue.empty()
                                  ? "No hay una impresora predeterminada para imprimir el ticket."
                                  : "No se encontró la impresora de tickets \"" + queue + "\".");
        }
        printer_->setPrinterName(info.printerName());
    }
    printer_->setFullPage(true);
    printer_->setDocName("Ticket");
    font_ = QFont("Times New Roman");
    // 10 points in printer dots.
    font_.setPixelSize(static_cast<int>(std::lround(10.0 * kDotsPerInch / 72.0)));
}

QtTicketCanvas::~QtTicketCanvas() {
    if (painter_.isActive()) painter_.end();
}

// Device pixels per dot. For example, a printer reporting 600 dpi gives 600 / 203 ≈ 2.96.
double QtTicketCanvas::scale() const { return printer_->resolution() / kDotsPerInch; }

void QtTicketCanvas::beginDoc() {
    if (!painter_.begin(printer_.get())) throw TicketError("No se pudo iniciar la impresión del ticket.");
    // From here on, every coordinate the layout passes is in dots, whatever the printer's
    // resolution.
    painter_.scale(scale(), scale());
    painter_.setFont(font_);
    painter_.setPen(Qt::black);
}

void QtTicketCanvas::textOut(int x, int y, const std::string& text) {
    // y is the top of the line, as on the printer canvas.
    painter_.drawText(QPointF(x, y + QFontMetrics(font_).ascent()), QString::fromStdString(text));
}

int QtTicketCanvas::textWidth(const std::string& text) {
    // The metrics come from font_, whose pixel size is in dots, so the width is in the same units
    // the layout draws in.
    return QFontMetrics(font_).horizontalAdvance(QString::fromStdString(text));
}

int QtTicketCanvas::pageWidth() {
    // The page is measured in device pixels and divided by scale() to give dots, matching the
    // units of textOut.
    return static_cast<int>(printer_->pageRect(QPrinter::DevicePixel).width() / scale());
}

int QtTicketCanvas::pageHeight() {
    return static_cast<int>(printer_->pageRect(QPrinter::DevicePixel).height() / scale());
}

void QtTicketCanvas::drawBitmap(int x, int y, const std::filesystem::path& bitmap) {
    QImage image;
    if (!image.load(QString::fromStdString(bitmap.string())))
        throw TicketError("No se pudo leer el código de barras " + bitmap.string());
    // The image is drawn at its own pixel size in dots, so one pixel of the bitmap covers one
    // printer dot.
    painter_.drawImage(QRect(x, y, image.width(), image.height()), image);
}

void QtTicketCanvas::newPage() {
    if (!printer_->newPage()) throw TicketError("La impresora no pudo empezar otra página del ticket.");
}

void QtTicketCanvas::endDoc() {
    if (!painter_.end()) throw TicketError("No se pudo terminar la impresión del ticket.");
}

void QtTicketCanvas::abortDoc() {
    // The printer is aborted only after beginDoc has started a job; otherwise there is nothing to
    // cancel.
    if (painter_.isActive()) {
        printer_->abort();
        painter_.end();
    }
}

}  // namespace travesa::rendering
