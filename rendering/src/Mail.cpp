#include "rendering/Mail.h"

#include <curl/curl.h>

#include <cstdio>
#include <cstring>
#include <mutex>
#include <random>

#include "core/Constants.h"
#include "core/Encoding.h"
#include "core/FileIO.h"
#include "core/IniFile.h"
#include "core/ProgramFolder.h"
#include "core/StringCopyWarnings.h"

namespace travesa {

namespace {

bool mailChar(unsigned char c) {
    return c == '-' || c == '.' || c == '_' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') ||
           (c >= 'a' && c <= 'z');
}

// Base64 folded at 76 characters, as MIME bodies are written.
std::string base64Lines(std::string_view bytes) {
    const std::string all = Base64Encode(bytes);
    std::string out;
    out.reserve(all.size() + all.size() / 38 + 2);
    for (size_t i = 0; i < all.size(); i += 76) {
        out.append(all, i, 76);
        out += "\r\n";
    }
    return out;
}

// An RFC 2047 word for a header text that is not plain ASCII; plain text
// stays as it is.
std::string encodedWord(std::string_view text) {
    bool plain = true;
    for (unsigned char c : text)
        if (c >= 0x7f || c < 0x20) plain = false;
    if (plain) return std::string(text);
    return "=?UTF-8?B?" + Base64Encode(text) + "?=";
}

// A file name for the Content-Type and Content-Disposition parameters.
std::string fileNameParameter(const std::filesystem::path& file) {
    std::string name = file.filename().string();
    std::string quoted;
    for (unsigned char c : name)
        if (c >= 0x20 && c != '"' && c != '\\' && c != 0x7f) quoted += static_cast<char>(c);
    TRAVESA_STRING_COPY_WARNINGS_OFF
    return "\"" + encodedWord(quoted) + "\"";
    TRAVESA_STRING_COPY_WARNINGS_ON
}

std::string contentTypeOf(const std::filesystem::path& file) {
    const std::string ext = asciiLower(file.extension().string());
    if (ext == ".pdf") return "application/pdf";
    if (ext == ".xml") return "text/xml";
    return "application/octet-stream";
}

std::string rfc5322Date(TimePoint now) {
    static const char* days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const DateTime t = toUtc(now);
    const auto dayNumber = std::chrono::floor<std::chrono::days>(now);
    const unsigned weekday = std::chrono::weekday(std::chrono::sys_days(dayNumber)).c_encoding();
    char buf[64];
    std::snprintf(buf, sizeof buf, "%s, %02d %s %04d %02d:%02d:%02d +0000", days[weekday], t.day,
                  months[t.month - 1], t.year, t.hour, t.minute, t.second);
    return buf;
}

// A Message-ID part no other message shares.
std::string randomToken() {
    std::random_device rd;
    char buf[40];
    std::snprintf(buf, sizeof buf, "%08x%08x%08x", rd(), rd(), rd());
    return buf;
}

std::string domainOf(std::string_view address) {
    const auto at = address.rfind('@');
    std::string domain = at == std::string_view::npos ? std::string() : std::string(address.substr(at + 1));
    if (domain.empty() || !checkCaracteresCorreo(domain)) domain = "localhost";
    return domain;
}

struct Upload {
    const std::string* data;
    size_t offset = 0;
};

size_t readUpload(char* buffer, size_t size, size_t count, void* user) {
    auto* up = static_cast<Upload*>(user);
    const size_t room = size * count;
    const size_t left = up->data->size() - up->offset;
    const size_t n = left < room ? left : room;
    std::memcpy(buffer, up->data->data() + up->offset, n);
    up->offset += n;
    return n;
}

void curlGlobalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// What curl's failure means for the person, where we can say it in Spanish,
// and curl's own words with its error buffer for the log (the buffer never
// holds the password).
void describeCurlError(CURLcode code, const char* detail, SendResult& result) {
    switch (code) {
        case CURLE_USE_SSL_FAILED:
            result.error = "El servidor de correo no ofrece una conexión cifrada (STARTTLS).";
            break;
        case CURLE_PEER_FAILED_VERIFICATION:
            result.error = "El certificado del servidor de correo no es de confianza.";
            break;
        case CURLE_LOGIN_DENIED:
            result.error = "El servidor de correo rechazó el usuario o la contraseña.";
            break;
        default:
            break;
    }
    result.detail = curl_easy_strerror(code);
    if (detail && *detail) result.detail += std::string(" (") + detail + ")";
}

}  // namespace

bool checkCaracteresCorreo(std::string_view text) {
    for (unsigned char c : text)
        if (!mailChar(c)) return false;
    return true;
}

bool validaCorreo(std::string_view address) {
    const auto at = address.find('@');
    if (at == std::string_view::npos || address.find("..") != std::string_view::npos) return false;
    const std::string_view local = address.substr(0, at);
    const std::string_view domain = address.substr(at + 1);
    const size_t n = domain.size();
    return n >= 4 && domain.find('.') != std::string_view::npos && domain.front() != '.' &&
           domain[n - 1] != '.' && domain[n - 2] != '.' && checkCaracteresCorreo(local) &&
           checkCaracteresCorreo(domain);
}

bool recipientAcceptable(std::string_view address) {
    if (address.empty()) return false;
    for (unsigned char c : address)
        if (c <= 0x20 || c == 0x7f || c == '<' || c == '>' || c == ',' || c == ';') return false;
    return true;
}

int parsePuerto(std::string_view puerto) {
    const std::string t = trim(puerto);
    if (t.empty() || t.size() > 5) return 0;
    int value = 0;
    for (char c : t) {
        if (c < '0' || c > '9') return 0;
        value = value * 10 + (c - '0');
    }
    return value >= 1 && value <= 65535 ? value : 0;
}

std::string buildMimeMessage(const MailMessage& message, TimePoint now,
                             std::string_view messageIdSeed) {
    // Every attachment is read before anything is built, so a missing one
    // stops the send whole.
    std::vector<std::string> contents;
    for (const auto& file : message.attachments) contents.push_back(readFile(file));

    const std::string boundary = "=_travesa_" + std::string(messageIdSeed);
    std::string m;
    m += "From: <" + message.sender + ">\r\n";
    m += "To: <" + message.recipient + ">\r\n";
    m += "Subject: " + encodedWord(message.subject) + "\r\n";
    m += "Date: " + rfc5322Date(now) + "\r\n";
    m += "Message-ID: <" + std::string(messageIdSeed) + "@" + domainOf(message.sender) + ">\r\n";
    m += "MIME-Version: 1.0\r\n";
    m += "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"\r\n";
    m += "\r\n";
    m += "--" + boundary + "\r\n";
    m += "Content-Type: text/plain; charset=UTF-8\r\n";
    m += "Content-Transfer-Encoding: base64\r\n\r\n";
    m += base64Lines(message.body);
    for (size_t i = 0; i < contents.size(); ++i) {
        const auto& file = message.attachments[i];
        m += "--" + boundary + "\r\n";
        m += "Content-Type: " + contentTypeOf(file) + "; name=" + fileNameParameter(file) + "\r\n";
        m += "Content-Transfer-Encoding: base64\r\n";
        m += "Content-Disposition: attachment; filename=" + fileNameParameter(file) + "\r\n\r\n";
        m += base64Lines(contents[i]);
    }
    m += "--" + boundary + "--\r\n";
    return m;
}

std::filesystem::path mailCaFile() {
    IniFile ini(programPath(kProgramSettingsFile));
    return ini.readString("Correo", "CAFile");
}

SendResult EnviarCorreo(const SmtpAccount& account, const MailMessage& message, const Clock& clock) {
    SendResult result;
    try {
        if (account.host.empty() || account.port < 1 || account.port > 65535) {
            result.error = "No ha configurado su correo.";
            return result;
        }
        if (!recipientAcceptable(message.recipient) || !recipientAcceptable(message.sender)) {
            result.error = "Dirección de correo no válida.";
            return result;
        }
        const std::string data = buildMimeMessage(message, clock.now(), randomToken());

        curlGlobalInit();
        CURL* curl = curl_easy_init();
        if (!curl) {
            result.error = "No se pudo iniciar el envío de correo.";
            return result;
        }
        // The host goes inside the URL: refuse what would change its meaning.
        for (unsigned char c : account.host)
            if (c <= 0x20 || c == '/' || c == '@' || c == '?' || c == '#' || c == 0x7f) {
                curl_easy_cleanup(curl);
                result.error = "No ha configurado su correo.";
                return result;
            }
        const bool implicitTls = account.port == account.implicitTlsPort;
        const std::string url = std::string(implicitTls ? "smtps://" : "smtp://") + account.host +
                                ":" + std::to_string(account.port);
        char errbuf[CURL_ERROR_SIZE] = {0};
        curl_slist* rcpt = curl_slist_append(nullptr, ("<" + message.recipient + ">").c_str());
        Upload up{&data, 0};
        curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
        curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
        // No login, and no message, without an encrypted connection.
        curl_easy_setopt(curl, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
        const std::filesystem::path ca = account.caFile;
        if (!ca.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, ca.c_str());
        curl_easy_setopt(curl, CURLOPT_USERNAME, account.usuario.c_str());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, account.password.c_str());
        curl_easy_setopt(curl, CURLOPT_MAIL_FROM, ("<" + message.sender + ">").c_str());
        curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, rcpt);
        curl_easy_setopt(curl, CURLOPT_READFUNCTION, readUpload);
        curl_easy_setopt(curl, CURLOPT_READDATA, &up);
        curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(data.size()));
        curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errbuf);
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 30L);
        curl_easy_setopt(curl, CURLOPT_TIMEOUT, 300L);
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        const CURLcode code = curl_easy_perform(curl);
        curl_slist_free_all(rcpt);
        curl_easy_cleanup(curl);
        if (code == CURLE_OK)
            result.sent = true;
        else
            describeCurlError(code, errbuf, result);
    } catch (const std::exception& e) {
        result.sent = false;
        result.detail = e.what();
    }
    return result;
}

}  // namespace travesa

// ---- the mail form's send ----

#include "company/Data.h"
#include "company/MailAccount.h"
#include "core/ProgramLog.h"
#include "core/Prompter.h"
#include "rendering/PdfPath.h"

namespace travesa {

TRAVESA_STRING_COPY_WARNINGS_OFF
std::string captionBuzon() { return std::string(NombreProducto) + " BUZÓN CFD"; }
std::string captionVisor() { return std::string(NombreProducto) + " CFD Viewer"; }
TRAVESA_STRING_COPY_WARNINGS_ON

std::filesystem::path pdfDeCfd(const std::string& cfdPath) {
    if (cfdPath.empty()) return {};
    try {
        return pdfPathForXml(cfdPath);
    } catch (const PdfPathError&) {
        return {};
    }
}

std::vector<std::filesystem::path> adjuntosDe(const CorreoFactura& form) {
    std::vector<std::filesystem::path> files;
    if (form.cfdPath.empty()) return files;
    if (form.pdf) files.push_back(pdfDeCfd(form.cfdPath));
    if (form.xml) files.push_back(form.cfdPath);
    return files;
}

bool enviarFactura(const CorreoFactura& form, Database& db, const TableRef& mailTable,
                   Prompter& prompter, const MailSender& send) {
    const bool documento = utf8ToUtf32(form.cfdPath).size() >= 15;
    if (!(validaCorreo(form.origen) && documento && !form.password.empty())) {
        prompter.message(captionBuzon(), documento ? kCorreoNoValido : kIndiqueDocumento,
                         MsgIcon::Warning);
        return false;
    }
    // The recipient goes out as typed, but never one that would add
    // recipients or headers.
    if (!recipientAcceptable(form.destino)) {
        prompter.message(captionBuzon(), kCorreoNoValido, MsgIcon::Warning);
        return false;
    }
    const MailAccount account = readMailAccount(db, mailTable);
    const int port = parsePuerto(account.puerto);
    if (account.host.empty() || account.puerto.empty() || account.usuario.empty() || port == 0) {
        prompter.message(kCaptionCorreo, kSinCorreo, MsgIcon::Warning);
        return false;
    }
    MailMessage message;
    message.sender = form.origen;
    message.recipient = form.destino;
    message.subject = kAsuntoFactura;
    message.body = kCuerpoFactura;
    message.attachments = adjuntosDe(form);
    SmtpAccount smtp;
    smtp.host = account.host;
    smtp.port = port;
    smtp.usuario = account.usuario;
    smtp.password = form.password;
    const SendResult result = send(smtp, message);
    if (!result.sent) {
        // A reason we can put in Spanish follows the usual text, so the
        // person knows what to mend; the library's own words go to the log.
        std::string text = kCorreoNoEnviado;
        if (!result.error.empty()) text += "\n\n" + result.error;
        logPrograma("Correo no enviado a " + form.destino + ": " +
                    (result.error.empty() ? std::string() : result.error + " ") + result.detail);
        prompter.message(NombreProducto, text, MsgIcon::None);
        return false;
    }
    prompter.message(NombreProducto, kCorreoEnviado, MsgIcon::None);
    return true;
}

MailSender smtpSender() {
    return [](const SmtpAccount& account, const MailMessage& message) {
        SmtpAccount withCa = account;
        if (withCa.caFile.empty()) withCa.caFile = mailCaFile();
        return EnviarCorreo(withCa, message);
    };
}

}  // namespace travesa
