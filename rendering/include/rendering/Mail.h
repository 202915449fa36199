#pragma once
// Mailing an issued invoice: the address checks of the mail form and one
// message sent over SMTP with libcurl. The connection is always encrypted
// (implicit TLS on port 465, STARTTLS required on every other port) and the
// server's certificate and host name are checked before the login, against
// the system's trust store or Travesa.ini [Correo] CAFile. The password is
// used for the login only: never logged, shown or stored.
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/Clock.h"

namespace travesa {

// True when every character is "-", ".", "_", an ASCII digit or letter; the
// empty text passes.
bool checkCaracteresCorreo(std::string_view text);

// The sender check of the mail form: one "@" split, a domain of at least four
// characters holding a dot that neither starts it nor is its last or
// second-last character, no "..", and only the characters above on both
// sides (an empty local part passes).
bool validaCorreo(std::string_view address);

// A recipient the mail goes to as typed: refused when empty or holding
// control characters, blanks or any of "<>,;" (which would add recipients or
// headers).
bool recipientAcceptable(std::string_view address);

// The port text of the mail account as a number from 1 to 65535; 0 when it
// is anything else.
int parsePuerto(std::string_view puerto);

struct MailMessage {
    std::string sender;
    std::string recipient;
    std::string subject;  // UTF-8
    std::string body;     // UTF-8
    std::vector<std::filesystem::path> attachments;
};

// The message as it goes on the wire: headers (From, To, an RFC 2047 subject,
// Date, Message-ID, MIME), a UTF-8 text part and one Base64 part per
// attachment, lines ending CRLF. Throws FileError when an attachment cannot
// be read.
std::string buildMimeMessage(const MailMessage& message, TimePoint now,
                             std::string_view messageIdSeed);

struct SmtpAccount {
    std::string host;
    int port = 0;
    std::string usuario;
    std::string password;
    // A file of trusted certificates (PEM); empty: the system's store.
    std::filesystem::path caFile;
    // The port that speaks TLS from the first byte; every other one must
    // offer STARTTLS.
    int implicitTlsPort = 465;
};

struct SendResult {
    bool sent = false;
    std::string error;   // why not, in the person's words; may be empty; never holds the password
    std::string detail;  // the mail library's own (English) reason, for Travesa.log only
};

// The CA file set in Travesa.ini [Correo] CAFile of the program folder; empty
// when none is set.
std::filesystem::path mailCaFile();

// Sends one message. Every attachment is read first: a missing one sends
// nothing. Never throws.
SendResult EnviarCorreo(const SmtpAccount& account, const MailMessage& message,
                     const Clock& clock = defaultClock());

// ---- the mail form ("Enviar por e-mail") ----

class Database;
class Prompter;
struct TableRef;

// Subject and body of the invoice mail, and the captions of the form.
inline constexpr const char* kAsuntoFactura = "Dunelo - Envío de Factura";
inline constexpr const char* kCuerpoFactura =
    "Ha recibido este correo debido a que solicito que le enviaran su factura via Mail.";
inline constexpr const char* kCaptionCorreo = "Dunelo - EMail";
inline constexpr const char* kSinCorreo = "No ha configurado su correo.";
inline constexpr const char* kCorreoNoEnviado =
    "No se ha podido enviar el correo, revise la información proporcionada y vuelva a intentarlo";
inline constexpr const char* kCorreoEnviado = "¡Correo enviado con éxito!";
inline constexpr const char* kCorreoNoValido =
    "e-mail no válido, indique un mail correcto ej: facturas@miempresa.com.mx";
inline constexpr const char* kIndiqueDocumento = "Indique el documento a enviar";
inline constexpr const char* kSinPdf = "El CFD que intena ver no tiene un archivo en formato PDF";
// NombreProducto + " BUZÓN CFD" and + " CFD Viewer".
std::string captionBuzon();
std::string captionVisor();

// What the person filled in on the mail form.
struct CorreoFactura {
    std::string destino;   // Edit1
    std::string origen;    // Edit2
    std::string password;  // Edit5
    std::string cfdPath;   // Edit3
    bool pdf = true;       // CheckBox1
    bool xml = true;       // CheckBox2
};

// The PDF of a CFDI as the renderer places it; empty when there is none to
// name (the path would be the CFDI itself).
std::filesystem::path pdfDeCfd(const std::string& cfdPath);

// The files "Enviar" attaches: the PDF and the XML as checked, none without a
// CFDI path.
std::vector<std::filesystem::path> adjuntosDe(const CorreoFactura& form);

using MailSender = std::function<SendResult(const SmtpAccount&, const MailMessage&)>;

// "Enviar": checks the sender, the document and the password, takes the
// account of the last row of the mail table, sends once and shows exactly one
// outcome. Returns true when the message went out.
bool enviarFactura(const CorreoFactura& form, Database& db, const TableRef& mailTable,
                   Prompter& prompter, const MailSender& send);

// The sender of the program: EnviarCorreo with Travesa.ini's CA file.
MailSender smtpSender();

}  // namespace travesa
