#pragma once
// The office's seal files on OpenSSL: the certificate (.cer, DER X.509) and
// the private key (.key, encrypted PKCS #8 DER), and the RSA-SHA1 signature
// (PKCS #1 v1.5, big-endian, Base64) that CFDI 3.2 seals carry. Shared by the
// sealing engine, the office settings and the stamping stand-in.
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "core/Clock.h"

struct x509_st;
struct evp_pkey_st;

namespace travesa {

// An error the sealing engine hands to its caller: missing stylesheet or key
// file, a document that is not well-formed, a sealed file that cannot be
// written. Nothing has been written when it is raised.
class SignerError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The certificate number from a serial's hexadecimal text: every second
// character, starting with the second. Serials of the tax authority are the
// ASCII codes of the number's digits, so "3330303031" gives "30001"; a last
// unpaired character is dropped.
std::string certificateNumberFromSerial(std::string_view serialHex);

class SealCertificate {
public:
    // nullopt when the bytes are not one DER certificate.
    static std::optional<SealCertificate> fromDer(std::string der);
    // Throws SignerError when the file cannot be read; nullopt when it does
    // not hold a certificate.
    static std::optional<SealCertificate> load(const std::filesystem::path& path);

    // The file's bytes, exactly as read.
    const std::string& der() const { return der_; }
    // Upper-case hexadecimal without leading zeros ("0" for zero).
    std::string serialHex() const;
    // The 20-digit certificate number.
    std::string number() const { return certificateNumberFromSerial(serialHex()); }
    TimePoint notBefore() const;
    TimePoint notAfter() const;
    // The holder's RFC as the tax authority writes it in the subject's
    // x500UniqueIdentifier (2.5.4.45): "RFC" or "RFC / representative's RFC",
    // of which this is the first, trimmed. Empty when the certificate
    // carries none.
    std::string rfc() const;
    // True when `selloBase64` is an RSA-SHA1 signature of `data` made with
    // this certificate's key.
    bool verifySha1(std::string_view data, std::string_view selloBase64) const;

private:
    std::shared_ptr<x509_st> x509_;
    std::string der_;
};

class SealKey {
public:
    // nullopt when the password does not open the key or it is no RSA key.
    static std::optional<SealKey> fromDer(std::string_view der, std::string_view password);
    // Throws SignerError when the file cannot be read.
    static std::optional<SealKey> load(const std::filesystem::path& path,
                                       std::string_view password);

    // Base64 of the RSA PKCS #1 v1.5 signature of SHA-1(data), big-endian.
    std::string signSha1(std::string_view data) const;
    // True when `cert` carries this key's public half.
    bool matches(const SealCertificate& cert) const;
    int bits() const;

private:
    std::shared_ptr<evp_pkey_st> key_;
};

}  // namespace travesa
