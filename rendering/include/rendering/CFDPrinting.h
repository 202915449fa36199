#pragma once
// Receipt tickets of a stamped invoice, printed over the counter: either raw
// ESC/POS text (windows-1252, 40 columns) written to a port, device or file,
// ending with a paper cut and a cash-drawer pulse; or drawn on a printer page
// through a TicketCanvas, with the invoice's bar code at the end. After each
// pass the person is asked whether to print it again.
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "core/Prompter.h"
#include "core/XmlDocument.h"

namespace travesa {

class TCFDReader;

// A ticket that could not be printed: the port, the printer, the bar code.
class TicketError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The page of a receipt printer with its own driver. Positions and sizes are
// in the printer's units (y grows downwards); text is UTF-8.
class TicketCanvas {
public:
    virtual ~TicketCanvas() = default;
    virtual void beginDoc() = 0;
    virtual void textOut(int x, int y, const std::string& text) = 0;
    virtual int textWidth(const std::string& text) = 0;
    virtual int pageWidth() = 0;
    virtual int pageHeight() = 0;
    // Draws the bitmap file with its top-left corner at (x, y); throws
    // TicketError when it cannot be read.
    virtual void drawBitmap(int x, int y, const std::filesystem::path& bitmap) = 0;
    virtual void newPage() = 0;
    virtual void endDoc() = 0;
    // Drops a begun document after an error.
    virtual void abortDoc() = 0;
};

// The device an ESC/POS port name stands for: a name starting with "/" is a
// path; other names are looked up without letter case in printers.ini
// [Ports] and then among LPT1-LPT3 (/dev/lp0-2) and COM1-COM4 (/dev/ttyS0-3).
// Throws TicketError for a name that maps to nothing.
std::filesystem::path ticketPortDevice(const std::string& port);

// Why a ticket port could not be opened or written, in the person's words,
// for a system error number; rare numbers keep the system's own text.
std::string ticketPortReason(int err);

class TCFDPrinting {
public:
    // mode 0: the driver ticket; any other: ESC/POS to `port`. Reads the
    // line advance and the bar code size from printers.ini.
    TCFDPrinting(uint8_t mode, std::string port, XmlDocument& doc, std::filesystem::path xmlPath,
                 Prompter& prompter = defaultPrompter());
    ~TCFDPrinting();

    void setDatosFactura(const std::array<std::string, 6>& labels,
                         const std::array<std::string, 6>& values, std::string totalShown,
                         std::string currencyChoice);

    // Prints, then asks whether to print again, for as long as the answer is
    // Yes. Errors are thrown (TicketError, the reader's) and nothing is asked.
    void printTicket();

    // The driver ticket's page; the main program sets the printer's.
    using CanvasFactory = std::function<std::unique_ptr<TicketCanvas>()>;
    static inline CanvasFactory canvasFactory;
    // libKodrix.so's GeneraKodrix; tests may replace it.
    using BarcodeMaker = std::function<int32_t(const char* xmlPath, int32_t width, int32_t height)>;
    static BarcodeMaker generaKodrix;

    int lineAdvance() const { return lineAdvance_; }

    // ---- ESC/POS lines (windows-1252 text, without the line feed) ----
    // A concept row: quantity from column 1, description from column 7,
    // price ending at column 30 and amount at column 40. A description that
    // would reach the price goes on, from column 7, on lines of its own.
    static std::string writeLineaConcepto(std::string_view quantity, std::string_view description,
                                          std::string_view price, std::string_view amount);
    // A total row: label ending at column 20, value at column 40.
    static std::string writeLineaTotal(std::string_view label, std::string_view value);
    // The percentage text of a retention ("10.6667", "100", "10.00"); empty
    // when the subtotal is zero (no percentage can be given).
    static std::string porcentajeRetencion(std::string_view impuesto, std::string_view importe,
                                           std::string_view subTotal, std::string_view ivaTrasladado);

private:
    struct Output;
    void printTicketEscPos();
    void printTicketDriver();
    void printTextoAjustado(TicketCanvas& canvas, int& y, const std::string& text);
    void printLineaConcepto(TicketCanvas& canvas, int& y, const std::string& quantity,
                            const std::string& description, const std::string& price,
                            const std::string& amount);
    void printLineaTotal(TicketCanvas& canvas, int& y, const std::string& label,
                         const std::string& value);
    void pageBreak(TicketCanvas& canvas, int& y, int height);

    uint8_t mode_;
    std::string port_;
    XmlDocument& doc_;
    std::filesystem::path xmlPath_;
    Prompter& prompter_;
    int lineAdvance_ = 12;
    int barcodeWidth_ = 210;
    int barcodeHeight_ = 210;
    std::array<std::string, 6> labels_{}, values_{};
    std::string totalShown_, currencyChoice_;
};

}  // namespace travesa
