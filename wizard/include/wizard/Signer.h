#pragma once
// The wizard's certificate and key operations. They are those of the core's
// sealing class with one difference: the validity end is only given for a
// seal certificate, whose key usage is exactly digital signature plus
// non-repudiation; any other certificate answers "-1".
#include <string>

#include "core/Prompter.h"

namespace travesa {
class SealCertificate;
}

namespace travesa::wizard {

// The key-usage value of a seal certificate (digitalSignature 0x80 +
// nonRepudiation 0x40).
inline constexpr unsigned kSealKeyUsage = 192;

// The certificate's key-usage bits as the value 192 above is written;
// 0 when it has no key-usage extension.
unsigned keyUsageValue(const SealCertificate& cert);

class TSigner {
public:
    explicit TSigner(Prompter& prompter) : prompter_(prompter) {}

    void setArchivoCer(const std::string& path) { cer_ = path; }
    void setArchivoKey(const std::string& path) { key_ = path; }
    void setPassword(const std::string& password) { password_ = password; }

    // The certificate number; "Error: en Certificado" and empty text when
    // the file holds no certificate.
    std::string getNoCertificado();
    // "-1" unless the key usage is that of a seal certificate; otherwise the
    // validity end, local time, "d/m/yyyy h:nn:ss". Message and empty text as
    // above.
    std::string getCaducidad();
    // "TRUE" when the key opens with the password, "FALSE" otherwise.
    std::string checkPassword();

private:
    Prompter& prompter_;
    std::string cer_, key_, password_;
};

}  // namespace travesa::wizard
