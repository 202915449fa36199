#include "support/SealFiles.h"

#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>

#include "support/RunProgram.h"
#include "support/TempProgramFolder.h"

namespace fs = std::filesystem;

namespace travesa::test {

namespace {

// RSA key generation takes most of a fixture's time; each size is made once
// per process, plus one unrelated key for the mismatch variant.
EVP_PKEY* cachedKey(int bits, bool other) {
    static std::mutex m;
    struct Free {
        void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
    };
    static std::map<std::pair<int, bool>, std::unique_ptr<EVP_PKEY, Free>> keys;
    std::lock_guard lock(m);
    auto& k = keys[{bits, other}];
    if (!k) k.reset(EVP_RSA_gen(static_cast<unsigned>(bits)));
    if (!k) throw std::runtime_error("RSA key generation failed");
    return k.get();
}

void writeBytes(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::string bioBytes(BIO* bio) {
    char* data = nullptr;
    long len = BIO_get_mem_data(bio, &data);
    return std::string(data, static_cast<size_t>(len));
}

std::string serialFromNumber(const std::string& number) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : number) {
        out += hex[c >> 4];
        out += hex[c & 15];
    }
    return out;
}

TimePoint utc(int y, int mo, int d, int h, int mi, int s) {
    return fromUtc(DateTime{y, mo, d, h, mi, s});
}

void addName(X509_NAME* name, int nid, const std::string& value) {
    X509_NAME_add_entry_by_NID(name, nid, MBSTRING_UTF8,
                               reinterpret_cast<const unsigned char*>(value.c_str()), -1, -1, 0);
}

std::string makeCertificateDer(EVP_PKEY* key, const std::string& serialHex, TimePoint notBefore,
                               TimePoint notAfter, const SealOptions& o) {
    X509* x = X509_new();
    X509_set_version(x, 2);
    BIGNUM* bn = nullptr;
    if (!BN_hex2bn(&bn, serialHex.c_str())) throw std::runtime_error("bad serial " + serialHex);
    BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(x));
    BN_free(bn);
    ASN1_TIME_set(X509_getm_notBefore(x), std::chrono::system_clock::to_time_t(notBefore));
    ASN1_TIME_set(X509_getm_notAfter(x), std::chrono::system_clock::to_time_t(notAfter));

    X509_NAME* subject = X509_NAME_new();
    addName(subject, NID_commonName, o.name);
    addName(subject, NID_organizationName, o.name);
    if (!o.rfc.empty()) addName(subject, NID_x500UniqueIdentifier, o.rfc);
    X509_set_subject_name(x, subject);
    X509_NAME_free(subject);
    X509_NAME* issuer = X509_NAME_new();
    addName(issuer, NID_commonName, "A.C. de pruebas");
    X509_set_issuer_name(x, issuer);
    X509_NAME_free(issuer);
    X509_set_pubkey(x, key);

    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, x, x, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, NID_key_usage,
                                              "critical,digitalSignature,nonRepudiation");
    X509_add_ext(x, ext, -1);
    X509_EXTENSION_free(ext);
    X509_sign(x, key, EVP_sha256());

    unsigned char* der = nullptr;
    int len = i2d_X509(x, &der);
    X509_free(x);
    if (len <= 0) throw std::runtime_error("certificate encoding failed");
    std::string out(reinterpret_cast<char*>(der), static_cast<size_t>(len));
    OPENSSL_free(der);
    return out;
}

std::string makeEncryptedKeyDer(EVP_PKEY* key, const std::string& password) {
    BIO* bio = BIO_new(BIO_s_mem());
    // Triple DES in PBES2, as the tax authority's keys come.
    int ok = i2d_PKCS8PrivateKey_bio(bio, key, EVP_des_ede3_cbc(), password.data(),
                                     static_cast<int>(password.size()), nullptr, nullptr);
    std::string out = bioBytes(bio);
    BIO_free(bio);
    if (!ok) throw std::runtime_error("key encoding failed");
    return out;
}

}  // namespace

SealFiles makeSealFiles(const fs::path& dir, const SealOptions& o) {
    fs::create_directories(dir);
    SealFiles f;
    f.cer = dir / (o.stem + ".cer");
    f.key = dir / (o.stem + ".key");
    f.password = o.password;
    f.number = o.serialHex ? std::string() : o.number;

    const bool expired = o.variant == SealVariant::Expired;
    TimePoint notBefore = o.notBefore.value_or(expired ? utc(2019, 1, 1, 0, 0, 0)
                                                       : utc(2023, 1, 1, 0, 0, 0));
    f.notAfter = o.notAfter.value_or(expired ? utc(2021, 1, 1, 0, 0, 0)
                                             : utc(2031, 6, 15, 10, 20, 30));

    EVP_PKEY* key = cachedKey(o.bits, false);
    const std::string serial = o.serialHex.value_or(serialFromNumber(o.number));

    static const char garbageCer[] = "esto no es un certificado\n\x30\x82\x01\x00 basura";
    static const char garbageKey[] = "esto no es una llave\n\x30\x82\x05\x00\x01\x02 basura";
    if (o.variant == SealVariant::GarbageCertificate)
        writeBytes(f.cer, std::string(garbageCer, sizeof garbageCer - 1));
    else
        writeBytes(f.cer, makeCertificateDer(key, serial, notBefore, f.notAfter, o));

    if (o.variant == SealVariant::GarbageKey) {
        writeBytes(f.key, std::string(garbageKey, sizeof garbageKey - 1));
    } else {
        EVP_PKEY* keyInFile = o.variant == SealVariant::OtherKey ? cachedKey(o.bits, true) : key;
        std::string pass = o.variant == SealVariant::WrongPassword ? o.password + "-otra" : o.password;
        writeBytes(f.key, makeEncryptedKeyDer(keyInFile, pass));
    }
    return f;
}

bool opensslVerifiesSello(const fs::path& cer, const std::string& cadena,
                          const std::string& selloBase64) {
    TempDir t;
    auto pub = runProgram({"openssl", "x509", "-inform", "DER", "-in", cer.string(), "-pubkey", "-noout"});
    if (pub.exitCode != 0) return false;
    writeBytes(t / "pub.pem", pub.out);
    writeBytes(t / "sello.txt", selloBase64 + "\n");
    writeBytes(t / "cadena.txt", cadena);
    auto dec = runProgram({"openssl", "base64", "-d", "-A", "-in", (t / "sello.txt").string(),
                           "-out", (t / "sig.bin").string()});
    if (dec.exitCode != 0) return false;
    auto ver = runProgram({"openssl", "dgst", "-sha1", "-verify", (t / "pub.pem").string(),
                           "-signature", (t / "sig.bin").string(), (t / "cadena.txt").string()});
    return ver.exitCode == 0 && ver.out.find("Verified OK") != std::string::npos;
}

}  // namespace travesa::test
