#include "wizard/Signer.h"

#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>
#include <optional>

#include "core/Format.h"
#include "cfdi/SealCrypto.h"
#include "cfdi/Signer.h"
#include "wizard/Setup.h"

namespace travesa::wizard {

namespace {

std::optional<SealCertificate> loadCertificate(const std::string& path) {
    if (path.empty()) return std::nullopt;
    try {
        return SealCertificate::load(path);
    } catch (const SignerError&) {
        return std::nullopt;
    }
}

}  // namespace

unsigned keyUsageValue(const SealCertificate& cert) {
    const std::string& der = cert.der();
    const auto* p = reinterpret_cast<const unsigned char*>(der.data());
    std::unique_ptr<X509, decltype(&X509_free)> x509(
        d2i_X509(nullptr, &p, static_cast<long>(der.size())), X509_free);
    if (!x509) return 0;
    uint32_t usage = X509_get_key_usage(x509.get());
    // UINT32_MAX: the certificate has no key-usage extension at all.
    if (usage == UINT32_MAX) return 0;
    return usage & 0xFFFF;
}

std::string TSigner::getNoCertificado() {
    auto cert = loadCertificate(cer_);
    if (!cert) {
        prompter_.message(Dedovaz_Idovude, kMsgCertificado, MsgIcon::Error);
        return {};
    }
    return cert->number();
}

std::string TSigner::getCaducidad() {
    auto cert = loadCertificate(cer_);
    if (!cert) {
        prompter_.message(Dedovaz_Idovude, kMsgCertificado, MsgIcon::Error);
        return {};
    }
    if (keyUsageValue(*cert) != kSealKeyUsage) return "-1";
    return formatDateTime(toLocal(cert->notAfter()));
}

std::string TSigner::checkPassword() {
    return CheckKeyPassword(key_, password_) ? "TRUE" : "FALSE";
}

}  // namespace travesa::wizard
