/*
 * Maps permissions to their table columns, splits access keys, upper-cases Latin text, and makes
 * and checks password verifiers. A verifier is text of four '$'-separated parts: the scheme name,
 * the PBKDF2-SHA256 iteration count, a hex salt and a 32-byte hex hash; make() writes that form,
 * and check() parses it back, derives the hash again from the given password with the stored salt
 * and count, and compares in constant time.
 */
#include "company/Users.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cctype>
#include <stdexcept>
#include <vector>

#include "core/Encoding.h"

namespace travesa {

namespace {
// One column per Permiso value, in enum order; permisoColumn indexes it directly and
// permisoByColumn searches it ignoring case.
constexpr const char* kColumns[kPermisoCount] = {
    "cancel",  "printers", "divisas",  "folios",       "Matriz",     "facturar",
    "recibo",  "exportar", "importar", "foliosagregar", "visor",     "buzon",
    "contabilidad", "coi", "cxc",      "clientes",     "reportesat", "reporteerp",
    "graficos", "micolor", "usuarios", "avanzadas",    "velmar",     "factvelmar",
};

constexpr std::string_view kScheme = "pbkdf2-sha256";
constexpr size_t kSaltBytes = 16;
constexpr size_t kHashBytes = 32;

// Only lowercase hex is accepted, matching what hexText writes; an odd length or any other
// character gives nullopt, and empty input gives an empty vector.
std::optional<std::vector<unsigned char>> fromHex(std::string_view hex) {
    if (hex.size() % 2) return std::nullopt;
    auto nibble = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    std::vector<unsigned char> out;
    for (size_t i = 0; i < hex.size(); i += 2) {
        int hi = nibble(hex[i]), lo = nibble(hex[i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out.push_back(static_cast<unsigned char>(hi * 16 + lo));
    }
    return out;
}

struct Parsed {
    int iterations;
    std::vector<unsigned char> salt, hash;
};

std::optional<Parsed> parse(std::string_view stored) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    // Splitting on every '$' keeps empty parts, so "a$$b$c" gives four parts with an empty second
    // one.
    for (size_t i = 0; i <= stored.size(); ++i)
        if (i == stored.size() || stored[i] == '$') {
            parts.push_back(stored.substr(start, i - start));
            start = i + 1;
        }
    if (parts.size() != 4 || parts[0] != kScheme) return std::nullopt;
    // At most nine digits keeps the count within int; a count of 0 is rejected below.
    if (parts[1].empty() || parts[1].size() > 9) return std::nullopt;
    int iterations = 0;
    for (char c : parts[1]) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
        iterations = iterations * 10 + (c - '0');
    }
    auto salt = fromHex(parts[2]);
    auto hash = fromHex(parts[3]);
    // The salt must be non-empty and the hash exactly kHashBytes long; the salt length is not
    // fixed, so verifiers with other salt sizes still parse.
    if (iterations < 1 || !salt || salt->empty() || !hash || hash->size() != kHashBytes)
        return std::nullopt;
    return Parsed{iterations, std::move(*salt), std::move(*hash)};
}

std::vector<unsigned char> derive(std::string_view password, const std::vector<unsigned char>& salt,
                                  int iterations) {
    std::vector<unsigned char> out(kHashBytes);
    if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt.data(),
                          static_cast<int>(salt.size()), iterations, EVP_sha256(),
                          static_cast<int>(out.size()), out.data()) != 1)
        throw std::runtime_error("No se pudo calcular el verificador de la contraseña");
    return out;
}
}  // namespace

const char* permisoColumn(Permiso p) { return kColumns[static_cast<int>(p)]; }

std::optional<Permiso> permisoByColumn(std::string_view column) {
    for (int i = 0; i < kPermisoCount; ++i)
        if (iequals(kColumns[i], column)) return static_cast<Permiso>(i);
    return std::nullopt;
}

AccessKey splitAccessKey(std::string_view key) {
    size_t pos = key.find('#');
    // With no '#' the whole key is the second part and the first is empty; only the first '#'
    // splits, so "a#b#c" gives "a" and "b#c".
    if (pos == std::string_view::npos) return {"", std::string(key)};
    return {std::string(key.substr(0, pos)), std::string(key.substr(pos + 1))};
}

std::string upperLatin(std::string_view text) {
    std::string out(text);
    // Only ASCII letters and two-byte sequences led by 0xC3 change; the byte after 0xC3 is
    // consumed either way, so it is never taken as a lead byte.
    for (size_t i = 0; i < out.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(out[i]);
        if (c >= 'a' && c <= 'z') {
            out[i] = static_cast<char>(c - 32);
        } else if (c == 0xC3 && i + 1 < out.size()) {
            // U+00E0..U+00FE (but not U+00F7 "÷") have their capital 0x20 below.
            unsigned char n = static_cast<unsigned char>(out[i + 1]);
            if (n >= 0xA0 && n <= 0xBE && n != 0xB7) out[i + 1] = static_cast<char>(n - 0x20);
            ++i;
        }
    }
    return out;
}

std::string hexText(const unsigned char* data, size_t n) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    out.reserve(n * 2);
    for (size_t i = 0; i < n; ++i) {
        // Each byte becomes two lowercase digits, high nibble first: 0x3F gives "3f".
        out += digits[data[i] >> 4];
        out += digits[data[i] & 15];
    }
    return out;
}

bool constantTimeEquals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    // The sizes are compared openly; only the contents are compared in constant time.
    return a.empty() || CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

namespace PasswordVerifier {

std::string make(std::string_view password, int iterations) {
    if (iterations < 1) throw std::invalid_argument("iterations");
    // A new random salt per call makes two verifiers of one password differ.
    std::vector<unsigned char> salt(kSaltBytes);
    if (RAND_bytes(salt.data(), static_cast<int>(salt.size())) != 1)
        throw std::runtime_error("No se pudo generar la sal de la contraseña");
    auto hash = derive(password, salt, iterations);
    return std::string(kScheme) + "$" + std::to_string(iterations) + "$" +
           hexText(salt.data(), salt.size()) + "$" + hexText(hash.data(), hash.size());
}

Check check(std::string_view stored, std::string_view password) {
    auto parsed = parse(stored);
    if (!parsed) return Check::NotAVerifier;
    auto hash = derive(password, parsed->salt, parsed->iterations);
    // parse() already required a 32-byte stored hash, so comparing kHashBytes stays within both
    // buffers.
    return CRYPTO_memcmp(hash.data(), parsed->hash.data(), kHashBytes) == 0 ? Check::Match
                                                                             : Check::NoMatch;
}

bool isVerifier(std::string_view stored) { return parse(stored).has_value(); }

}  // namespace PasswordVerifier

}  // namespace travesa
