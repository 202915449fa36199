#pragma once
// The one issuing pipeline every road runs (SQL Server form, SAE form, TXT
// drop folder): checks, folio reserved, seal once, stamp, register in one
// transaction, final names, output. Each road brings its CFDI text and its
// registration rows; the folio reservation, the transaction, the month, the
// naming and the failure handling are the pipeline's. One run at a time in
// the whole program.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "core/Clock.h"
#include "core/Prompter.h"
#include "issuing/Registration.h"
#include "issuing/Stamping.h"

namespace travesa {

class TData;

// The PDF renderer, with generaPDF's arguments. Returns "" when the PDF was
// written, else what went wrong (shown to the person).
class PdfRenderer {
public:
    virtual ~PdfRenderer() = default;
    virtual std::string generaPDF(const std::string& programFolder, const std::string& printCopy,
                                  const std::string& pdfPath, const std::string& personalizacion,
                                  const std::string& claveEmpresa) = 0;
};

// The receipt-ticket printer. Returns "" when printed, else why not.
class TicketPrinter {
public:
    virtual ~TicketPrinter() = default;
    // mode 1: raw ESC/POS to `port`; 0: the system printer.
    virtual std::string print(const std::filesystem::path& stampedFile, int mode, const std::string& port) = 0;
};

// The PDF library's generaPDF (Lib/libVistrel.so); its result is checked and
// its reason given back when it fails.
class VistrelPdfRenderer : public PdfRenderer {
public:
    std::string generaPDF(const std::string& programFolder, const std::string& printCopy,
                          const std::string& pdfPath, const std::string& personalizacion,
                          const std::string& claveEmpresa) override;
};

// Stand-ins while the renderer and the ticket printer are not part of the
// program: they say so, and the invoice is issued all the same.
class UnavailablePdfRenderer : public PdfRenderer {
public:
    std::string generaPDF(const std::string&, const std::string&, const std::string&, const std::string&,
                          const std::string&) override;
};
class UnavailableTicketPrinter : public TicketPrinter {
public:
    std::string print(const std::filesystem::path&, int, const std::string&) override;
};

// [Printer] always, [Miniprinter] driver and port of printers.ini.
struct TicketSettings {
    bool always = false;
    int driver = 1;
    std::string port = "LPT1";
};
TicketSettings readTicketSettings();

struct IssueServices {
    StampingService& stamping;
    BarcodeWriter barcode;
    PdfRenderer& renderer;
    TicketPrinter& printer;
    Prompter& prompter;
    const Clock& clock;
    std::function<void(const std::filesystem::path& pdf)> showPdf;  // the preview; may be empty
};

// The issuing office's row: seal files and place.
struct OfficeData {
    std::string sucname, seriecer, certi, sello, pass, municipio, estado;
};

struct IssueRequest {
    StampRoad road = StampRoad::SqlServer;
    std::string office;      // sucname of the issuing office
    std::string serie;       // as chosen; the series row's spelling wins
    std::string tipoDeComprobante;
    std::string personalizacion;  // layout customisation, "" for the built-in one
    std::string addenda;          // SQL Server road: for the print copy
    std::string closingText = "</cfdi:Comprobante>";  // SAE road
    TicketSettings ticket;
    // The unsealed CFDI text (UTF-8) for the run's header.
    std::function<std::string(const IssueHeader&, const OfficeData&)> buildCfdi;
    // The road's rows for a UUID (called first with a placeholder to check them).
    std::function<Registration(const IssueHeader&, const std::string& uuid)> registration;
};

struct IssueResult {
    bool started = false;   // the checks passed and a folio was reserved
    bool stamped = false;   // a stamp came back: the sale is spent
    bool registered = false;
    bool named = false;     // the files carry their final names
    std::string serie;
    int64_t folio = 0;
    std::string uuid;
    std::filesystem::path stampedPath, printCopyPath, pdfPath;
    std::string failure;    // the message of the step that stopped the run
};

inline constexpr const char* kPlaceholderUuid = "00000000-0000-0000-0000-000000000000";

// Runs one issue. Never throws for an outside fault: every stop is told
// through the prompter and reported in the result.
IssueResult issueInvoice(TData& data, const IssueRequest& request, IssueServices& services);

// The index the folio look-up of a series runs on (made once, kept).
void ensureFolioIndex(TData& data);

// True while a run is going on anywhere in the program.
bool issuingInProgress();

// Paths of a run: the first name (under the issuer's folder), the final
// names. `folder` is the issuer RFC (SQL Server road) or the company key.
std::filesystem::path firstStampedPath(const std::string& folder, const std::string& rfc,
                                       const std::string& serie, int64_t folio);
std::filesystem::path finalPath(const char* area, const std::string& folder, const std::string& serie,
                                int64_t folio, const std::string& uuid, const char* extension);

}  // namespace travesa
