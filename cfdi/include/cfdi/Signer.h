#pragma once
// The sealing engine. TSigner seals a CFDI 3.2 document: it computes the
// cadena original, signs it with the office's private key (RSA-SHA1, Base64),
// fills the document's empty sello and certificado attributes and writes the
// sealed document. It also reads the certificate's number and validity end and
// tells whether a password opens the key (office settings).
//
// Failures:
//  - a certificate that does not load (missing or garbage file), a key that
//    the password does not open: one message through the Prompter
//    ("Error: en Certificado" / "Error: en la llave verifique el password"),
//    sign() returns false, no file is written, nothing retries;
//  - a missing stylesheet or key file, a document that is not well-formed, a
//    sealed file that cannot be written: SignerError to the caller, no file;
//  - a signature shorter than 159 characters: false, no message, no file.
// A failed sign() keeps the sello and cadena of the last successful one.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "cfdi/CadenaOriginal.h"
#include "core/Prompter.h"
#include "cfdi/SealCrypto.h"

namespace travesa {

namespace detail {
class SealSeries;
}

struct SealResult {
    std::string sello;   // Base64 RSA-SHA1 signature of the cadena
    std::string cadena;  // the cadena original, UTF-8
    std::string sellado; // the sealed document as written, UTF-8
};

// The sealing itself with fresh seal files. nullopt after a failure that was
// shown through `prompter` (or a too-short signature); throws SignerError for
// the errors listed above.
std::optional<SealResult> SealCfdi(std::string_view document, const std::string& outputPath,
                                   const std::string& keyPath, const std::string& certPath,
                                   const std::string& password,
                                   Prompter& prompter = defaultPrompter());

// The certificate's 20-digit number; "Error: en Certificado" and empty text
// when the file does not hold a certificate.
std::string GetCertificateNumber(const std::string& certPath, Prompter& prompter = defaultPrompter());
// The end of the certificate's validity, local time, "d/m/yyyy h:nn:ss"
// (time left out at exact midnight); message and empty text as above.
std::string GetCertificateExpiry(const std::string& certPath, Prompter& prompter = defaultPrompter());
// True when `password` opens the encrypted PKCS #8 key file.
bool CheckKeyPassword(const std::string& keyPath, const std::string& password);

class TSigner {
public:
    // `prompter` null means defaultPrompter(); the caller keeps ownership.
    explicit TSigner(Prompter* prompter = nullptr);
    ~TSigner();
    TSigner(const TSigner&) = delete;
    TSigner& operator=(const TSigner&) = delete;

    void setArchivoCer(const std::string& path);
    void setArchivoKey(const std::string& path);
    void setPassword(const std::string& password);
    void setArchivoSalida(const std::string& path);
    void setXml(const std::string& documentUtf8);

    // Seals the stored document with the stored settings; true when the
    // sealed file was written (an empty output path writes none: the
    // sealed text is then only in getSellado()). The decrypted key and the certificate are kept
    // for the next sign() of this object while their files, path and
    // password stay the same.
    bool sign();

    // Results of the last successful sign(); empty before one.
    const std::string& getSello() const { return sello_; }
    const std::string& getCadenaOriginal() const { return cadena_; }
    const std::string& getSellado() const { return sellado_; }

    std::string getNoCertificado();
    std::string getCaducidad();
    // "TRUE" or "FALSE".
    std::string checkPassword();

private:
    Prompter& prompter_;
    std::string cer_, key_, password_, salida_, xml_;
    std::string sello_, cadena_, sellado_;
    std::unique_ptr<detail::SealSeries> series_;
};

}  // namespace travesa
