#include "cfdi/Signer.h"

#include "core/Constants.h"

#include <openssl/crypto.h>

#include "core/FileStamp.h"
#include "core/Encoding.h"
#include "core/FileIO.h"
#include "core/Format.h"

namespace fs = std::filesystem;

namespace travesa {

namespace {

// The engine's message boxes carry the application's title.
const std::string kCaption = TituloSistema;
const std::string kCertificateError = "Error: en Certificado";
const std::string kKeyError = "Error: en la llave verifique el password";
// A sello shorter than this is no RSA signature the tax authority accepts.
constexpr size_t kMinSelloLength = 159;

void wipe(std::string& secret) {
    if (!secret.empty()) OPENSSL_cleanse(secret.data(), secret.size());
    secret.clear();
}

std::optional<SealCertificate> loadCertificateOrNothing(const std::string& path) {
    if (path.empty()) return std::nullopt;
    try {
        return SealCertificate::load(fs::path(path));
    } catch (const SignerError&) {
        return std::nullopt;
    }
}

}  // namespace

// The seal files of one sealing series, opened once and reused while their
// files, paths and password stay the same.
class detail::SealSeries {
public:
    std::string keyPath, password;
    detail::FileStamp keyStamp;
    std::optional<SealKey> key;

    std::string cerPath;
    detail::FileStamp cerStamp;
    std::optional<SealCertificate> cert;
    std::string certificado;  // Base64 of the certificate file

    ~SealSeries() { wipe(password); }

    // Null when the password does not open the key. Throws SignerError when
    // the file is missing or unreadable.
    const SealKey* keyFor(const std::string& path, const std::string& pass) {
        auto stamp = detail::stampOf(fs::path(path));
        if (path.empty() || !stamp) throw SignerError("No se encontró el archivo de la llave: " + path);
        if (key && keyPath == path && password == pass && keyStamp == *stamp) return &*key;
        key.reset();
        wipe(password);
        auto opened = SealKey::load(fs::path(path), pass);
        if (!opened) return nullptr;
        key = std::move(opened);
        keyPath = path;
        password = pass;
        keyStamp = *stamp;
        return &*key;
    }

    // Null when the certificate does not load: a missing, unreadable or
    // garbage file.
    const SealCertificate* certificateFor(const std::string& path) {
        auto stamp = detail::stampOf(fs::path(path));
        if (path.empty() || !stamp) return nullptr;
        if (cert && cerPath == path && cerStamp == *stamp) return &*cert;
        cert.reset();
        auto loaded = loadCertificateOrNothing(path);
        if (!loaded) return nullptr;
        cert = std::move(loaded);
        certificado = Base64Encode(cert->der());
        cerPath = path;
        cerStamp = *stamp;
        return &*cert;
    }
};

namespace {

std::optional<SealResult> seal(detail::SealSeries& cache, std::string_view document,
                               const std::string& outputPath, const std::string& keyPath,
                               const std::string& certPath, const std::string& password,
                               Prompter& prompter) {
    std::string cadena = cadenaOriginal(document);

    const SealKey* key = cache.keyFor(keyPath, password);
    if (!key) {
        prompter.message(kCaption, kKeyError, MsgIcon::None);
        return std::nullopt;
    }
    const SealCertificate* cert = cache.certificateFor(certPath);
    if (!cert) {
        prompter.message(kCaption, kCertificateError, MsgIcon::None);
        return std::nullopt;
    }

    std::string sello = key->signSha1(cadena);
    if (sello.size() < kMinSelloLength) return std::nullopt;

    // The sealed text goes through the same windows-1252 narrowing as the
    // cadena, so the cadena of the written file is the one that was signed.
    std::string text = Utf8ToWin1252(document, '?');
    text = ReplaceFirst(text, "sello=\"\"", "sello=\"" + sello + "\"");
    text = ReplaceFirst(text, "certificado=\"\"", "certificado=\"" + cache.certificado + "\"");
    std::string sealed = Win1252ToUtf8(text);
    // No output path: the caller keeps the sealed text itself (the issuing
    // pipeline stores it with its pending record instead of a file).
    if (!outputPath.empty()) {
        try {
            writeFileAtomic(fs::path(outputPath), sealed);
        } catch (const FileError& e) {
            throw SignerError(std::string("No se pudo escribir el archivo sellado: ") + e.what());
        }
    }
    return SealResult{std::move(sello), std::move(cadena), std::move(sealed)};
}

}  // namespace

std::optional<SealResult> SealCfdi(std::string_view document, const std::string& outputPath,
                                   const std::string& keyPath, const std::string& certPath,
                                   const std::string& password, Prompter& prompter) {
    detail::SealSeries fresh;
    return seal(fresh, document, outputPath, keyPath, certPath, password, prompter);
}

std::string GetCertificateNumber(const std::string& certPath, Prompter& prompter) {
    auto cert = loadCertificateOrNothing(certPath);
    if (!cert) {
        prompter.message(kCaption, kCertificateError, MsgIcon::None);
        return {};
    }
    return cert->number();
}

std::string GetCertificateExpiry(const std::string& certPath, Prompter& prompter) {
    auto cert = loadCertificateOrNothing(certPath);
    if (!cert) {
        prompter.message(kCaption, kCertificateError, MsgIcon::None);
        return {};
    }
    return formatDateTime(toLocal(cert->notAfter()));
}

bool CheckKeyPassword(const std::string& keyPath, const std::string& password) {
    if (keyPath.empty()) return false;
    try {
        return SealKey::load(fs::path(keyPath), password).has_value();
    } catch (const SignerError&) {
        return false;
    }
}

// ---- TSigner ---------------------------------------------------------------

TSigner::TSigner(Prompter* prompter)
    : prompter_(prompter ? *prompter : defaultPrompter()), series_(std::make_unique<detail::SealSeries>()) {}

TSigner::~TSigner() { wipe(password_); }

void TSigner::setArchivoCer(const std::string& path) { cer_ = path; }
void TSigner::setArchivoKey(const std::string& path) { key_ = path; }
void TSigner::setPassword(const std::string& password) {
    wipe(password_);
    password_ = password;
}
void TSigner::setArchivoSalida(const std::string& path) { salida_ = path; }
void TSigner::setXml(const std::string& documentUtf8) { xml_ = documentUtf8; }

bool TSigner::sign() {
    auto result = seal(*series_, xml_, salida_, key_, cer_, password_, prompter_);
    if (!result) return false;
    sello_ = std::move(result->sello);
    cadena_ = std::move(result->cadena);
    sellado_ = std::move(result->sellado);
    return true;
}

std::string TSigner::getNoCertificado() { return GetCertificateNumber(cer_, prompter_); }
std::string TSigner::getCaducidad() { return GetCertificateExpiry(cer_, prompter_); }
std::string TSigner::checkPassword() { return CheckKeyPassword(key_, password_) ? "TRUE" : "FALSE"; }

}  // namespace travesa
