#pragma once
// Setting up one issuing company so that the main program can open it: the
// company tables with their first rows, the company list row, the VAT rate
// file and the seal files in certikey. Plain C++ without Qt: the wizard's
// pages gather the values and call it; the main program's demo company and
// the tests call it directly.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/Clock.h"
#include "core/Prompter.h"

namespace travesa::wizard {

// The wizard's name: its application title and the caption of its message
// boxes and file dialogs.
inline constexpr const char* Dedovaz_Idovude = "QXV WIZARD";

enum class ZonaIva { RestoDelPais, Frontera };

// What the person enters on the wizard's pages; texts as typed.
struct CompanySetup {
    // Identity and fiscal address.
    std::string rfc, razonSocial;
    std::string calle, noExterior, noInterior, colonia, codigoPostal;
    std::string localidad, municipio, estado, pais;
    ZonaIva zona = ZonaIva::RestoDelPais;
    // Seal files.
    std::string archivoKey, password, archivoCer;
    // Series and folio range of the head office.
    std::string serie;
    int64_t folioInicial = 0, folioFinal = 0;
};

// Messages in the wizard's own words.
inline constexpr const char* kMsgPasswordIncorrecto = "Error: El password que coloco es incorrecto";
inline constexpr const char* kMsgFolios = "¡El folio final debe ser mayor que el inicial!";
inline constexpr const char* kMsgNoEsSello =
    "Su certificado no corresponde a un certificado de tipo sello, ¡Use uno válido!";
inline constexpr const char* kMsgCaducado = "Su certificado ya ha caducado, ¡Use uno válido!";
inline constexpr const char* kMsgUnaSucursal =
    "Solo puede agregar una sucursal y una matriz por computadora";
inline constexpr const char* kMsgCertificado = "Error: en Certificado";
inline constexpr const char* kMsgFaltaLlave = "Elija el archivo de la llave del sello (.key) con el botón \"...\".";
inline constexpr const char* kMsgFaltaCertificado =
    "Elija el archivo del certificado (.cer) con el botón \"...\".";
inline constexpr const char* kMsgLlaveAjena =
    "La llave (.key) no corresponde al certificado (.cer): los comprobantes sellados con ella no "
    "se podrían timbrar. Elija la llave y el certificado del mismo sello.";
// The certificate belongs to another RFC than the company's.
std::string otherRfcMessage(const std::string& certificateRfc, const std::string& companyRfc);
// The warning of page 1 for an RFC that is not one.
std::string rfcMessage();
// "Problemas al copiar los sellos de facturación a " + product name.
std::string copyErrorMessage();
// Product name + " fue configurado. Abra " + product name.
std::string doneMessage();

// ---- checks of the pages (each nullopt/true when fine) ----

// The RFC upper-cased ("ñ" as "Ñ") and trimmed, when it has the RFC form:
// 3 or 4 letters (A-Z, Ñ, &), six digits, three letters or digits; so it is
// 12 or 13 characters long. nullopt otherwise.
std::optional<std::string> normalizeRfc(std::string_view typed);

// The first fault of the identity and address (page 1), as the message to
// show; nullopt when they can be stored.
std::optional<std::string> checkCompanyData(const CompanySetup& data);

// The series key filter: the character a typed character becomes, or nullopt
// when it is dropped. ASCII letters become upper case, "ñ" becomes "Ñ";
// only A-Z, "Ñ" and backspace (U+0008) pass.
std::optional<char32_t> seriesKey(char32_t typed);

// The series trimmed and upper-cased, when it is at most ten letters
// (A-Z, Ñ); may be empty. nullopt otherwise.
std::optional<std::string> normalizeSerie(std::string_view typed);

// The first fault of the series and folio range (page 3), as the message to
// show; nullopt when they can be stored.
std::optional<std::string> checkSeries(std::string_view serie, int64_t folioInicial,
                                       int64_t folioFinal);

// The VAT rate for the zone on the given day: "16"/"11" (rest of the country
// / border) from 2010 on, "15"/"10" before.
std::string tasaIva(ZonaIva zona, const DateTime& today);

// The page-1 summary: razón social, RFC as typed, and the address in two
// lines (CRLF between them).
std::string companySummary(const CompanySetup& data);

// ---- seal files ----

struct CertificateReading {
    std::string number;                // empty when the file holds no certificate
    std::optional<DateTime> caducidad; // validity end (local), when it is a seal certificate
};

// What choosing the certificate file reads: its number and, when its key
// usage is that of a seal certificate, its validity end. Shows "Error: en
// Certificado", the not-a-seal message or the expired message; none of them
// stops the person.
CertificateReading readCertificate(const std::string& cerPath, Prompter& prompter,
                                   const Clock& clock);

// Leaving the seal page: true when a key was chosen and the password opens
// it, the certificate can be read, the key belongs to it, and the RFC it
// names (when it names one) is the company's `rfc` as typed on page 1.
// Shows the first fault.
bool checkSealPage(const std::string& keyPath, const std::string& password,
                   const std::string& cerPath, const std::string& rfc, Prompter& prompter);

// ---- the setup ----

// The data folders of the program folder (db, certikey, pdfexped, xmlexped,
// netdir, privatedir) and the company list; a folder that exists or cannot be
// made is passed over. Throws std::exception when the database cannot be
// opened.
void prepareProgramFolder();

// "Terminar": checks every value first (nothing is written when one is
// wrong, and the fault is shown), then copies the seal files into certikey
// (a file of the same name and bytes there is reused; one with other bytes
// is never overwritten: the copy-error message is shown and nothing else is
// written), creates the company's office, address and series tables, adds
// the company list row, the head office with its address and the first
// series where they are missing, in one transaction, and writes the VAT rate.
// True when the company is set up. Never throws: failures are shown through
// the prompter.
bool setupCompany(const CompanySetup& data, const Clock& clock, Prompter& prompter);

}  // namespace travesa::wizard
