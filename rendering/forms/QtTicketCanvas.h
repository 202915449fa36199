#pragma once
// The driver ticket's page on a system printer (CUPS): the queue named in
// printers.ini [Miniprinter] impresora, else the default printer. One unit is
// one dot of a 203 dpi receipt printer; text is Times New Roman 10.
#include <QFont>
#include <QPainter>
#include <QPrinter>
#include <QString>

#include <memory>
#include <optional>

#include "rendering/CFDPrinting.h"

namespace travesa::rendering {

class QtTicketCanvas : public TicketCanvas {
public:
    // With `pdfFile`, the ticket goes into that PDF file instead of a queue.
    // Throws TicketError when there is no printer to print on.
    explicit QtTicketCanvas(std::optional<QString> pdfFile = std::nullopt);
    ~QtTicketCanvas() override;

    void beginDoc() override;
    void textOut(int x, int y, const std::string& text) override;
    int textWidth(const std::string& text) override;
    int pageWidth() override;
    int pageHeight() override;
    void drawBitmap(int x, int y, const std::filesystem::path& bitmap) override;
    void newPage() override;
    void endDoc() override;
    void abortDoc() override;

    static constexpr double kDotsPerInch = 203.0;

private:
    double scale() const;
    std::unique_ptr<QPrinter> printer_;
    QPainter painter_;
    QFont font_;
};

}  // namespace travesa::rendering
