#pragma once
// The floors' pieces written straight on libxml2, libxslt and OpenSSL: a seal
// key opened, a document transformed with a compiled stylesheet, a cadena
// signed with RSA-SHA1.
#include <libxml/parser.h>
#include <libxslt/transform.h>
#include <libxslt/xsltInternals.h>
#include <libxslt/xsltutils.h>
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

// The stylesheet's output for a document.
inline std::string floorTransform(xsltStylesheetPtr style, const std::string& xml) {
    xmlDocPtr doc = xmlReadMemory(xml.data(), static_cast<int>(xml.size()), "invoice.xml", "UTF-8", XML_PARSE_NONET);
    xmlDocPtr res = xsltApplyStylesheet(style, doc, nullptr);
    xmlChar* out = nullptr;
    int len = 0;
    xsltSaveResultToString(&out, &len, res, style);
    std::string text(reinterpret_cast<char*>(out), static_cast<size_t>(len));
    xmlFree(out);
    xmlFreeDoc(res);
    xmlFreeDoc(doc);
    return text;
}

// One RSA-SHA1 signature of `cadena` into `sig` (256 bytes for RSA-2048).
inline void floorSign(EVP_PKEY* key, const std::string& cadena, std::string& sig) {
    EVP_MD_CTX* md = EVP_MD_CTX_new();
    size_t sigLen = sig.size();
    EVP_DigestSignInit(md, nullptr, EVP_sha1(), nullptr, key);
    EVP_DigestSign(md, reinterpret_cast<unsigned char*>(sig.data()), &sigLen,
                   reinterpret_cast<const unsigned char*>(cadena.data()), cadena.size());
    EVP_MD_CTX_free(md);
}

}  // namespace travesa::bench
