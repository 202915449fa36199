#pragma once
// A seal key opened straight with OpenSSL, as the benchmarks' floors do it.
#include <openssl/evp.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>

#include <string>

#include "core/FileIO.h"
#include "support/SealFiles.h"

namespace travesa::bench {

inline EVP_PKEY* openSealKey(const test::SealFiles& files) {
    std::string der = readFile(files.key);
    const auto* p = reinterpret_cast<const unsigned char*>(der.data());
    X509_SIG* p8 = d2i_X509_SIG(nullptr, &p, static_cast<long>(der.size()));
    PKCS8_PRIV_KEY_INFO* info = PKCS8_decrypt(p8, files.password.data(), static_cast<int>(files.password.size()));
    EVP_PKEY* key = info ? EVP_PKCS82PKEY(info) : nullptr;
    PKCS8_PRIV_KEY_INFO_free(info);
    X509_SIG_free(p8);
    return key;
}

}  // namespace travesa::bench
