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
#include <utility>
#include <vector>

#include "core/Clock.h"
#include "core/Prompter.h"
#include "issuing/Registration.h"
#include "issuing/Stamping.h"

namespace travesa {

class TData;

// What the pipeline hands a road's PDF renderer once the files carry their
// final names.
struct PdfJob {
    std::filesystem::path source;   // the file rendered: the print copy, else the stored CFDI
    std::filesystem::path stored;   // the stored CFDI
    std::filesystem::path pdf;      // where the PDF goes, built from its parts
    std::filesystem::path barcode;  // the stamp's bar-code bitmap; "" when none was written
    std::string personalizacion;    // layout customisation, "" for the built-in one
    std::string claveEmpresa;
};

// How a rendering ended.
struct PdfResult {
    enum class Kind {
        Written,    // the PDF is at the job's path
        ToldGoOn,   // no PDF; the renderer told the person, the mail or preview step follows
        Stop,       // no PDF; the pipeline tells `error` with serie, folio and UUID and stops
    };
    Kind kind = Kind::Written;
    std::string error;
    static PdfResult written() { return {}; }
    static PdfResult toldGoOn() { return {Kind::ToldGoOn, {}}; }
    static PdfResult stop(std::string why) { return {Kind::Stop, std::move(why)}; }
};

// The PDF of an issued invoice: each road brings its own.
class PdfRenderer {
public:
    virtual ~PdfRenderer() = default;
    virtual PdfResult render(const PdfJob& job, Prompter& prompter) = 0;
};

// What a road hands the ticket beside the stamped file: its optional
// label/value pairs, the total as the form shows it and the currency text
// (code, a blank, a description).
struct DatosTicket {
    std::vector<std::pair<std::string, std::string>> datos;
    std::string total;
    std::string moneda;
};

// The receipt-ticket printer. Returns "" when printed, else why not.
class TicketPrinter {
public:
    virtual ~TicketPrinter() = default;
    // Called before print with the road's values for the ticket.
    virtual void setDatosFactura(const DatosTicket&) {}
    // mode 1: raw ESC/POS to `port`; 0: the system printer.
    virtual std::string print(const std::filesystem::path& stampedFile, int mode, const std::string& port) = 0;
};

// The PDF library's generaPDF (Lib/libVistrel.so) over the print copy with
// the layout customisation; its result is checked and its reason given back
// when it fails.
class VistrelPdfRenderer : public PdfRenderer {
public:
    PdfResult render(const PdfJob& job, Prompter& prompter) override;
};

// [Printer] always, [Miniprinter] driver and port of printers.ini.
struct TicketSettings {
    bool always = false;
    int driver = 1;
    std::string port = "LPT1";
};
TicketSettings readTicketSettings();

// The points of a run a watcher is told of, in order (the kill tests end the
// process at each). The recovery steps belong to finishing a run that died.
enum class IssueStep {
    Reserved,             // the folio and its pending record are stored
    Sealed,               // the document is sealed (in memory; nothing is sent yet)
    Stamping,             // the record says a stamp may exist; the service is called next
    Stamped,              // the stamped file (and the print copy) are written
    Registering,          // inside the registration transaction, before its commit
    Registered,
    Named,                // the files carry their final names
    Output,               // the PDF or the ticket is made next
    OutputDone,           // the PDF or the ticket is made; the pending record goes next
    RecoveryStamped,      // a stamp asked for again is written
    RecoveryRegistering,  // inside a recovered registration, before its commit
    RecoveryRegistered,
    RecoveryOutput,       // the PDF a dead run owed is made next
};

struct IssueServices {
    StampingService& stamping;
    BarcodeWriter barcode;
    PdfRenderer& renderer;
    TicketPrinter& printer;
    Prompter& prompter;
    const Clock& clock;
    std::function<void(const std::filesystem::path& pdf)> showPdf;  // the preview; may be empty
    // The mail form for the stored CFDI, instead of the print question when
    // the request asks for it; may be empty.
    std::function<void(const std::filesystem::path& stored)> sendMail;
    // Told of each step; empty in the program.
    std::function<void(IssueStep)> watch = {};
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
    DatosTicket ticketDatos;
    bool enviarCorreo = false;  // the mail form instead of the print question
    // The road's one message when the seal cannot be made (the signer's own
    // messages are then not shown); "" keeps the signer's messages and the
    // pipeline's own text.
    std::string sealFailure;
    // The road's text for a seal too short to be sent; "" for the pipeline's.
    std::string selloCorto;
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
// through the prompter and reported in the result. Issues an earlier run
// left half-way are finished first (finishPendingIssues).
IssueResult issueInvoice(TData& data, const IssueRequest& request, IssueServices& services);

// Told after each invoice is registered under its final name, on any road
// (the issued-invoice browser lists it then). Called on the issuing thread;
// a listener must not throw. The id removes it again. notifyIssued tells
// every listener; the pipeline calls it.
int addIssuedListener(std::function<void()> listener);
void removeIssuedListener(int id);
void notifyIssued();

// Finishes or undoes every issue a run left half-way (the program ended in
// the middle): a stamped file is registered and named and its missing PDF
// made (a ticket is never printed again: the person is told it was not), a stamp that may have been
// given is asked for again with the same sealed document (the service gives
// the same stamp back), a reservation no stamp can exist for is released.
// What cannot be finished keeps its folio and is told with serie, folio and
// UUID. Returns how many issues were finished or released.
struct RecoveryServices {
    StampingService& stamping;
    BarcodeWriter barcode;
    Prompter& prompter;
    std::function<void(IssueStep)> watch = {};
    // The PDF renderer of each road for an issue that died before its PDF;
    // null takes the road's own (the PDF library, the viewer).
    PdfRenderer* sqlServerPdf = nullptr;
    PdfRenderer* saePdf = nullptr;
};
int finishPendingIssues(TData& data, RecoveryServices& services);

// The index the folio look-up of a series runs on (made once, kept).
void ensureFolioIndex(TData& data);

// True while a run is going on anywhere in the program.
bool issuingInProgress();

// The refusal of a folio whose stamped file is already on disk: the serie,
// the folio, the file, and how to go on.
std::string yaTimbradoText(const std::string& serie, int64_t folio, const std::filesystem::path& file);

// Paths of a run: the first name (under the issuer's folder), the final
// names. `folder` is the issuer RFC (SQL Server road) or the company key.
std::filesystem::path firstStampedPath(const std::string& folder, const std::string& rfc,
                                       const std::string& serie, int64_t folio);
std::filesystem::path finalPath(const char* area, const std::string& folder, const std::string& serie,
                                int64_t folio, const std::string& uuid, const char* extension);

}  // namespace travesa
