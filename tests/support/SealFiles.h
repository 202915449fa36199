#pragma once
// Seal files made at test time with OpenSSL, as the tax authority issues
// them: a DER certificate whose serial is the hexadecimal of the 20 ASCII
// digits of its number, key usage digitalSignature + nonRepudiation, and the
// RSA key as encrypted PKCS #8 DER. The RSA keys are generated once per test
// process (generation is the slow part), so every test can make its own files.
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

#include "core/Clock.h"

namespace travesa::test {

enum class SealVariant {
    Good,
    Expired,             // validity ended a year before notAfter's default
    WrongPassword,       // the key opens with another password than `password`
    GarbageCertificate,  // the .cer holds bytes that are no certificate
    GarbageKey,          // the .key holds bytes that are no encrypted key
    OtherKey,            // the key does not belong to the certificate
};

struct SealOptions {
    std::string number = "30001000000300023708";  // 20 digits
    // Raw serial as hexadecimal; when set it replaces the one made of `number`.
    std::optional<std::string> serialHex;
    std::string password = "12345678a";
    // The subject's x500UniqueIdentifier, as the tax authority writes it:
    // "RFC" or "RFC / representative's RFC"; empty: the certificate has none.
    std::string rfc = "AAA010101AAA";
    std::string name = "Comercial de Prueba SA de CV";
    // Validity, UTC. Defaults: from 2 years ago to 2 years ahead.
    std::optional<TimePoint> notBefore;
    std::optional<TimePoint> notAfter;
    int bits = 2048;  // 2048 or 1024 (kept); other sizes are generated anew
    SealVariant variant = SealVariant::Good;
    std::string stem = "csd";  // file names: <stem>.cer, <stem>.key
};

struct SealFiles {
    std::filesystem::path cer, key;
    std::string password;  // the password the test should use
    std::string number;    // the certificate number read back from the serial
    TimePoint notAfter;
};

SealFiles makeSealFiles(const std::filesystem::path& dir, const SealOptions& options = {});

// The outside check of a seal: true when the openssl command line verifies
// `selloBase64` as the RSA-SHA1 signature of `cadena` by the key of the DER
// certificate `cer` (openssl x509 -pubkey, base64 -d, dgst -sha1 -verify).
bool opensslVerifiesSello(const std::filesystem::path& cer, const std::string& cadena,
                          const std::string& selloBase64);

}  // namespace travesa::test
