#pragma once
// Everything the two invoicing roads need to have a sealed CFDI stamped: the
// account, the test switch, the call, the reply and its messages, the stamp's
// cadena original, the print copy and the bar code.
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "cfdi/Timbre.h"  // buildCadenaTimbre, stampAttribute
#include "core/ProgramFolder.h"
#include "core/Prompter.h"

namespace travesa {

// The demo companies (the SQL Server road's and the SAE road's): they always
// stamp through the test operation.
inline constexpr const char* kDemoRfc = "QXV010101000";
inline constexpr const char* kDemoRfcSae = "QXW010101000";
inline bool isDemoCompany(std::string_view claveEmpresa) {
    return claveEmpresa == kDemoRfc || claveEmpresa == kDemoRfcSae;
}

// The account at the stamping service, the same for every company. Kept in
// "Timbrado.ini" of the program folder, the password protected.
struct StampingAccount {
    std::string user;
    std::string password;
};
// Throws StampingError when the file is missing or cannot be read, and
// DataProtect::NotOpened when the password was protected under another key.
StampingAccount readStampingAccount();
void writeStampingAccount(const StampingAccount& account);

// True when stamping must go to the test operation: a demo company, or a
// "ConfiTest.ini" beside the program. Looked at on every call.
bool isTestStamping(const std::string& claveEmpresa);

// The RFC the stamping service receives when only the company key is known:
// the key with "_" as "-". A company whose RFC holds "&" passes its real RFC
// (TData.emisor.rfc) instead, since the key cannot give it back.
std::string rfcForStamping(const std::string& claveEmpresa);

// The series of a series-list item "A->105": the text before "->".
std::string seriesFromItem(const std::string& item);

// A reply: "101" then three characters then the payload, or an error text.
struct StampReply {
    bool ok = false;
    std::string payload;  // on success
    std::string error;    // on failure: the whole reply
};
StampReply parseStampReply(std::string_view reply);

// Stamps left of a balance reply "101 - N / M".
struct StampBalance {
    long long left = 0;
    long long total = 0;
};
std::optional<StampBalance> parseStampBalance(std::string_view reply);

enum class StampRoad { SqlServer, Sae };

struct StampMessage {
    std::string text;
    std::string caption;
    MsgIcon icon = MsgIcon::Warning;
};
// What the person is told after a stamping call.
StampMessage stampReplyMessage(const StampReply& reply, StampRoad road);

// A stamp with all six attributes and a UUID of the 8-4-4-4-12 form
// (isValidUuid, core/ProgramFolder.h).
bool hasCompleteStamp(std::string_view stampedText);

// The stamping library's three operations.
class StampingService {
public:
    virtual ~StampingService() = default;
    virtual std::string obtieneTimbre(const std::string& user, const std::string& password,
                                      const std::string& rfc, const std::string& serie) = 0;
    virtual std::string consumeTimbres(const std::string& user, const std::string& password,
                                       const std::string& rfc, const std::string& serie,
                                       const std::string& cfdi) = 0;
    virtual std::string pruebaCFDIs(const std::string& user, const std::string& password,
                                    const std::string& rfc, const std::string& serie,
                                    const std::string& cfdi) = 0;
};

// The service of Lib/libNavolt.so.
StampingService& navoltService();

// Asks the service how many stamps a company's series has left.
// `rfc` empty: rebuilt from the key.
std::string askStampBalance(StampingService& service, const StampingAccount& account,
                            const std::string& claveEmpresa, const std::string& serie,
                            const std::string& rfc = {});

// Writes the bar code bitmap of a stamped file; false when it could not.
using BarcodeWriter =
    std::function<bool(const std::filesystem::path& stampedXml, const std::filesystem::path& bitmap)>;

// The main program's bar code: the stamped file's QR bitmap, 119 pixels.
BarcodeWriter kodrixBarcodeWriter();

// The sealed file is missing or not well-formed: the issuing action ends.
class StampingError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct StampRequest {
    std::filesystem::path sealedPath;  // the sealed file under xmlexped
    std::string sealedText;            // SQL Server road: the sealed text held in memory
    // No sealed file: sealedText is what is checked and sent (both roads),
    // and sealedPath only names where the stamped text goes.
    bool sealedInMemory = false;
    // The caller renames the files written here within their folders and
    // makes those names durable then (until that, it can write them again).
    bool namesSyncedLater = false;
    std::string claveEmpresa;
    std::string rfc;                   // the RFC sent; empty: rebuilt from the key
    std::string serie;                 // already taken from the series item
    std::string emisorRfc;             // SQL Server road: names the bar code bitmap
    std::string addenda;               // SQL Server road: addenda for the print copy
    std::string closingText;           // SAE road: appended after the stamped text
};

struct StampOutcome {
    bool stamped = false;
    bool calledService = false;
    std::string error;          // the error reply, or why it was refused
    std::string stampedText;    // as written to the sealed file
    std::string cadenaTimbre;
    std::string uuid;
    std::filesystem::path printCopy;  // SQL Server road only
    std::filesystem::path bitmap;
    bool barcodeWritten = false;
};

// Both roads keep the stamp's cadena original in TData.cadenaTimbre when a
// data module is open.

// The SQL Server road: stamps the sealed text, writes it over the sealed
// file, then the bar code bitmap and the print copy with the addenda.
StampOutcome stampComprobanteVelmar(StampingService& service, const StampingAccount& account,
                                    const StampRequest& request, const BarcodeWriter& barcode);

// The SAE road: stamps the sealed file's text, writes it back with the
// closing text appended, then the bar code bitmap.
StampOutcome stampComprobanteKorvi(StampingService& service, const StampingAccount& account,
                                   const StampRequest& request, const BarcodeWriter& barcode);

// The SQL Server road's print copy of a stamped text: the addenda before
// the closing tag.
std::string printCopyText(const std::string& stampedText, const std::string& addenda);

// The sello attribute of a sealed document's root; empty if absent.
std::string documentSello(std::string_view sealedText);

// A sello shorter than this was not made in this run and is never sent.
inline constexpr size_t kMinSelloLength = 150;

}  // namespace travesa
