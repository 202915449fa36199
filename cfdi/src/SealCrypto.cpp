#include "cfdi/SealCrypto.h"

#include <openssl/asn1.h>
#include <openssl/bn.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pkcs12.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <ctime>

#include "core/Encoding.h"
#include "core/FileIO.h"

namespace travesa {

namespace {

std::string readSealFile(const std::filesystem::path& path, const char* what) {
    try {
        return readFile(path);
    } catch (const FileError&) {
        throw SignerError(std::string("No se pudo leer ") + what + ": " + path.string());
    }
}

TimePoint toTimePoint(const ASN1_TIME* t) {
    std::tm tm{};
    if (!t || ASN1_TIME_to_tm(t, &tm) != 1) return {};
    return std::chrono::system_clock::from_time_t(timegm(&tm));
}

// Strict Base64 alphabet check, so a verifier never accepts a text that only
// the lenient decoder would read.
bool isStrictBase64(std::string_view text) {
    if (text.empty() || text.size() % 4 != 0) return false;
    size_t pad = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        bool alpha = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                     c == '+' || c == '/';
        if (c == '=') {
            if (i + 2 < text.size()) return false;
            ++pad;
        } else if (!alpha || pad) {
            return false;
        }
    }
    return pad <= 2;
}

EVP_PKEY* decryptPkcs8(std::string_view der, std::string_view password) {
    const auto* p = reinterpret_cast<const unsigned char*>(der.data());
    X509_SIG* p8 = d2i_X509_SIG(nullptr, &p, static_cast<long>(der.size()));
    if (!p8) return nullptr;
    PKCS8_PRIV_KEY_INFO* info =
        PKCS8_decrypt(p8, password.data(), static_cast<int>(password.size()));
    X509_SIG_free(p8);
    if (!info) return nullptr;
    EVP_PKEY* key = EVP_PKCS82PKEY(info);
    PKCS8_PRIV_KEY_INFO_free(info);
    return key;
}

bool isAscii(std::string_view s) {
    for (unsigned char c : s)
        if (c >= 0x80) return false;
    return true;
}

}  // namespace

std::string certificateNumberFromSerial(std::string_view serialHex) {
    std::string out;
    out.reserve(serialHex.size() / 2);
    for (size_t i = 1; i < serialHex.size(); i += 2) out += serialHex[i];
    return out;
}

// ---- SealCertificate -------------------------------------------------------

std::optional<SealCertificate> SealCertificate::fromDer(std::string der) {
    const auto* p = reinterpret_cast<const unsigned char*>(der.data());
    X509* x = d2i_X509(nullptr, &p, static_cast<long>(der.size()));
    // Trailing bytes after the certificate mean the file is something else.
    if (!x || p != reinterpret_cast<const unsigned char*>(der.data()) + der.size()) {
        X509_free(x);
        ERR_clear_error();
        return std::nullopt;
    }
    SealCertificate c;
    c.x509_.reset(x, X509_free);
    c.der_ = std::move(der);
    return c;
}

std::optional<SealCertificate> SealCertificate::load(const std::filesystem::path& path) {
    return fromDer(readSealFile(path, "el certificado"));
}

std::string SealCertificate::serialHex() const {
    BIGNUM* bn = ASN1_INTEGER_to_BN(X509_get0_serialNumber(x509_.get()), nullptr);
    if (!bn) return {};
    char* hex = BN_bn2hex(bn);
    BN_free(bn);
    std::string s = hex ? hex : "";
    OPENSSL_free(hex);
    // BN_bn2hex writes whole bytes; the serial's text has no leading zeros.
    bool negative = !s.empty() && s[0] == '-';
    std::string digits = negative ? s.substr(1) : s;
    size_t first = digits.find_first_not_of('0');
    digits = first == std::string::npos ? "0" : digits.substr(first);
    return negative ? "-" + digits : digits;
}

TimePoint SealCertificate::notBefore() const { return toTimePoint(X509_get0_notBefore(x509_.get())); }
TimePoint SealCertificate::notAfter() const { return toTimePoint(X509_get0_notAfter(x509_.get())); }

std::string SealCertificate::rfc() const {
    const X509_NAME* subject = X509_get_subject_name(x509_.get());
    const int index = X509_NAME_get_index_by_NID(subject, NID_x500UniqueIdentifier, -1);
    if (index < 0) return {};
    const ASN1_STRING* data = X509_NAME_ENTRY_get_data(X509_NAME_get_entry(subject, index));
    unsigned char* utf8 = nullptr;
    const int len = ASN1_STRING_to_UTF8(&utf8, data);
    if (len < 0) return {};
    std::string text(reinterpret_cast<const char*>(utf8), static_cast<size_t>(len));
    OPENSSL_free(utf8);
    return trim(text.substr(0, text.find('/')));
}

bool SealCertificate::verifySha1(std::string_view data, std::string_view selloBase64) const {
    if (!isStrictBase64(selloBase64)) return false;
    std::string sig = Base64Decode(selloBase64);
    EVP_PKEY* pub = X509_get0_pubkey(x509_.get());
    if (!pub || EVP_PKEY_get_base_id(pub) != EVP_PKEY_RSA) return false;
    EVP_MD_CTX* md = EVP_MD_CTX_new();
    bool ok = md && EVP_DigestVerifyInit(md, nullptr, EVP_sha1(), nullptr, pub) == 1 &&
              EVP_DigestVerify(md, reinterpret_cast<const unsigned char*>(sig.data()), sig.size(),
                               reinterpret_cast<const unsigned char*>(data.data()),
                               data.size()) == 1;
    EVP_MD_CTX_free(md);
    ERR_clear_error();
    return ok;
}

// ---- SealKey ---------------------------------------------------------------

std::optional<SealKey> SealKey::fromDer(std::string_view der, std::string_view password) {
    EVP_PKEY* key = decryptPkcs8(der, password);
    // Keys whose password was set on a Windows machine may carry it as
    // windows-1252 bytes rather than UTF-8.
    if (!key && !isAscii(password)) {
        std::string narrow = Utf8ToWin1252(password, '?');
        key = decryptPkcs8(der, narrow);
        OPENSSL_cleanse(narrow.data(), narrow.size());
    }
    ERR_clear_error();
    if (!key) return std::nullopt;
    if (EVP_PKEY_get_base_id(key) != EVP_PKEY_RSA) {
        EVP_PKEY_free(key);
        return std::nullopt;
    }
    SealKey k;
    k.key_.reset(key, EVP_PKEY_free);
    return k;
}

std::optional<SealKey> SealKey::load(const std::filesystem::path& path, std::string_view password) {
    std::string der = readSealFile(path, "la llave");
    auto key = fromDer(der, password);
    OPENSSL_cleanse(der.data(), der.size());
    return key;
}

std::string SealKey::signSha1(std::string_view data) const {
    EVP_MD_CTX* md = EVP_MD_CTX_new();
    if (!md) throw SignerError("Sin memoria para firmar");
    std::string sig(static_cast<size_t>(EVP_PKEY_get_size(key_.get())), '\0');
    size_t len = sig.size();
    EVP_PKEY_CTX* pctx = nullptr;
    bool ok = EVP_DigestSignInit(md, &pctx, EVP_sha1(), nullptr, key_.get()) == 1 &&
              EVP_PKEY_CTX_set_rsa_padding(pctx, RSA_PKCS1_PADDING) == 1 &&
              EVP_DigestSign(md, reinterpret_cast<unsigned char*>(sig.data()), &len,
                             reinterpret_cast<const unsigned char*>(data.data()), data.size()) == 1;
    EVP_MD_CTX_free(md);
    if (!ok) {
        ERR_clear_error();
        throw SignerError("No se pudo firmar la cadena original");
    }
    sig.resize(len);
    return Base64Encode(sig);
}

bool SealKey::matches(const SealCertificate& cert) const {
    const auto* p = reinterpret_cast<const unsigned char*>(cert.der().data());
    X509* x = d2i_X509(nullptr, &p, static_cast<long>(cert.der().size()));
    bool same = x && EVP_PKEY_eq(X509_get0_pubkey(x), key_.get()) == 1;
    X509_free(x);
    ERR_clear_error();
    return same;
}

int SealKey::bits() const { return EVP_PKEY_get_bits(key_.get()); }

}  // namespace travesa
