#include "core/DataProtect.h"

#include "core/Encoding.h"
#include "core/StringCopyWarnings.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace travesa::DataProtect {

namespace {

constexpr std::string_view kMagic = "TVP1";
constexpr size_t kKeySize = 32, kNonceSize = 12, kTagSize = 16;

using Key = std::array<unsigned char, kKeySize>;

// Wipes the key when it goes out of scope.
struct KeyHolder {
    Key key{};
    ~KeyHolder() { OPENSSL_cleanse(key.data(), key.size()); }
};

struct CtxFree {
    void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};
using Ctx = std::unique_ptr<EVP_CIPHER_CTX, CtxFree>;

std::string describe(const char* what, const fs::path& path, int err) {
    return std::string(what) + " \"" + path.string() + "\": " + std::strerror(err);
}

// The key as stored, nullopt when there is no key file yet.
std::optional<bool> readKey(const fs::path& file, Key& key) {
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return std::nullopt;
        throw Error(describe("Cannot read the data key", file, errno));
    }
    unsigned char buf[kKeySize + 1];
    size_t got = 0;
    while (got < sizeof buf) {
        ssize_t n = ::read(fd, buf + got, sizeof buf - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    ::close(fd);
    bool ok = got == kKeySize;
    if (ok) std::memcpy(key.data(), buf, kKeySize);
    OPENSSL_cleanse(buf, sizeof buf);
    return ok;
}

void makeFolder(const fs::path& folder) {
    std::error_code ec;
    if (fs::is_directory(folder, ec)) return;
    fs::create_directories(folder.parent_path(), ec);
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        throw Error(describe("Cannot create the folder", folder, errno));
}

// Makes a new key file without ever showing a half-written one: the key is
// written to a private temporary file and linked into place, which fails
// when another process got there first; then that process's key is used.
void createKey(const fs::path& file) {
    makeFolder(file.parent_path());
    KeyHolder fresh;
    if (RAND_bytes(fresh.key.data(), static_cast<int>(fresh.key.size())) != 1)
        throw Error("Cannot make a data key: no random bytes");
    std::string tmp = (file.parent_path() / ".datakey.XXXXXX").string();
    int fd = ::mkostemp(tmp.data(), O_CLOEXEC);
    if (fd < 0) throw Error(describe("Cannot create the data key", file, errno));
    bool ok = ::fchmod(fd, 0600) == 0;
    size_t done = 0;
    while (ok && done < fresh.key.size()) {
        ssize_t n = ::write(fd, fresh.key.data() + done, fresh.key.size() - done);
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) done += static_cast<size_t>(n);
    }
    ok = ok && ::fsync(fd) == 0;
    int err = errno;
    ok = ::close(fd) == 0 && ok;
    if (ok && ::link(tmp.c_str(), file.c_str()) != 0 && errno != EEXIST) {
        ok = false;
        err = errno;
    }
    ::unlink(tmp.c_str());
    if (!ok) throw Error(describe("Cannot create the data key", file, err));
}

// This user's key; made when `create` and there is none yet.
bool loadKey(Key& key, bool create) {
    const fs::path file = keyFilePath();
    std::optional<bool> got = readKey(file, key);
    if (!got && create) {
        createKey(file);
        got = readKey(file, key);
    }
    if (!got) return false;
    if (!*got) throw Error("The data key \"" + file.string() + "\" is damaged");
    return true;
}

bool strictBase64(std::string_view text) {
    if (text.empty() || text.size() % 4 != 0) return false;
    size_t pad = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        bool alpha = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
                     c == '/';
        if (c == '=') {
            ++pad;
            if (i + 2 < text.size()) return false;
        } else if (!alpha || pad) {
            return false;
        }
    }
    return pad <= 2;
}

// Our envelope: Base64 of the header, nonce, ciphertext and tag. A password
// kept in the clear practically never has this shape.
bool envelope(std::string_view stored, std::string* blobOut = nullptr) {
    if (!strictBase64(stored)) return false;
    std::string blob = Base64Decode(stored);
    if (blob.size() < kMagic.size() + kNonceSize + kTagSize || !blob.starts_with(kMagic)) return false;
    TRAVESA_STRING_COPY_WARNINGS_OFF
    if (blobOut) *blobOut = std::move(blob);
    TRAVESA_STRING_COPY_WARNINGS_ON
    return true;
}

std::optional<std::string> openValue(std::string_view stored) {
    std::string blob;
    if (!envelope(stored, &blob)) return std::nullopt;
    KeyHolder k;
    try {
        if (!loadKey(k.key, false)) return std::nullopt;
    } catch (const Error&) {
        return std::nullopt;
    }
    const auto* bytes = reinterpret_cast<const unsigned char*>(blob.data());
    const unsigned char* nonce = bytes + kMagic.size();
    const unsigned char* cipher = nonce + kNonceSize;
    const size_t cipherLen = blob.size() - kMagic.size() - kNonceSize - kTagSize;
    const unsigned char* tag = cipher + cipherLen;

    Ctx ctx(EVP_CIPHER_CTX_new());
    std::string plain(cipherLen, '\0');
    int len = 0, fin = 0;
    bool ok = ctx && EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
              EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceSize, nullptr) == 1 &&
              EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, k.key.data(), nonce) == 1 &&
              EVP_DecryptUpdate(ctx.get(), nullptr, &len, reinterpret_cast<const unsigned char*>(kMagic.data()),
                                static_cast<int>(kMagic.size())) == 1 &&
              EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()), &len, cipher,
                                static_cast<int>(cipherLen)) == 1 &&
              EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagSize, const_cast<unsigned char*>(tag)) == 1 &&
              EVP_DecryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()) + len, &fin) == 1;
    if (!ok) {
        OPENSSL_cleanse(plain.data(), plain.size());
        return std::nullopt;
    }
    return plain;
}

}  // namespace

fs::path keyFilePath() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    fs::path base;
    if (xdg && *xdg == '/') {
        base = xdg;
    } else {
        const char* home = std::getenv("HOME");
        if (!home || !*home) {
            if (const passwd* pw = ::getpwuid(::getuid())) home = pw->pw_dir;
        }
        if (!home || !*home) throw Error("Cannot find the home folder for the data key");
        base = fs::path(home) / ".config";
    }
    return base / "travesa" / "datakey";
}

std::string protect(std::string_view plain) {
    KeyHolder k;
    loadKey(k.key, true);
    unsigned char nonce[kNonceSize];
    if (RAND_bytes(nonce, sizeof nonce) != 1) throw Error("Cannot protect a value: no random bytes");

    std::string blob(kMagic);
    blob.append(reinterpret_cast<const char*>(nonce), kNonceSize);
    const size_t head = blob.size();
    blob.resize(head + plain.size() + kTagSize);
    auto* out = reinterpret_cast<unsigned char*>(blob.data());

    Ctx ctx(EVP_CIPHER_CTX_new());
    int len = 0, fin = 0;
    bool ok = ctx && EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
              EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceSize, nullptr) == 1 &&
              EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, k.key.data(), nonce) == 1 &&
              EVP_EncryptUpdate(ctx.get(), nullptr, &len, reinterpret_cast<const unsigned char*>(kMagic.data()),
                                static_cast<int>(kMagic.size())) == 1 &&
              EVP_EncryptUpdate(ctx.get(), out + head, &len, reinterpret_cast<const unsigned char*>(plain.data()),
                                static_cast<int>(plain.size())) == 1 &&
              EVP_EncryptFinal_ex(ctx.get(), out + head + len, &fin) == 1 &&
              EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagSize, out + head + plain.size()) == 1;
    if (!ok) throw Error("Cannot protect a value: the cipher failed");
    return Base64Encode(blob);
}

std::string unprotect(std::string_view stored, std::string_view what) {
    if (auto plain = openValue(stored)) return std::move(*plain);
    if (!envelope(stored)) return std::string(stored);
    std::string key;
    try {
        key = " (" + keyFilePath().string() + ")";
    } catch (const Error&) {
    }
    throw NotOpened("No se pudo descifrar " + std::string(what) +
                    ": se guardó con la llave de datos de otro usuario u otra computadora, o está dañada, y "
                    "no se usa. La llave de datos de este usuario" + key +
                    " no la abre; vuelva a escribir la contraseña, o copie aquí la llave de datos con la que "
                    "se guardó.");
}

bool looksProtected(std::string_view stored) { return envelope(stored); }

bool isProtected(std::string_view stored) {
    auto plain = openValue(stored);
    if (!plain) return false;
    OPENSSL_cleanse(plain->data(), plain->size());
    return true;
}

}  // namespace travesa::DataProtect
