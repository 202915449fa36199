#pragma once
// Users and their permission flags: the 24 permission columns of the user
// table, the access key ("user#password"), and the salted password verifier
// kept in the table in place of the password.
#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace travesa {

// The permission columns of the user table, in table order.
enum class Permiso : int {
    cancel, printers, divisas, folios, Matriz, facturar, recibo, exportar, importar,
    foliosagregar, visor, buzon, contabilidad, coi, cxc, clientes, reportesat, reporteerp,
    graficos, micolor, usuarios, avanzadas, velmar, factvelmar,
};
inline constexpr int kPermisoCount = 24;
using Permisos = std::array<bool, kPermisoCount>;

const char* permisoColumn(Permiso p);
// The flag of a column name (compared without letter case).
std::optional<Permiso> permisoByColumn(std::string_view column);

// The access key the user types: the user name, "#" and the password. The
// first "#" separates them; a key without "#" is all password.
struct AccessKey {
    std::string usuario;
    std::string password;
};
AccessKey splitAccessKey(std::string_view key);

// Upper case of the letters of UTF-8 text, accented Latin letters and "ñ"
// included; other characters stay.
std::string upperLatin(std::string_view text);

// Bytes as lower-case hexadecimal text.
std::string hexText(const unsigned char* data, size_t n);

// Equality of two texts in time that depends only on their lengths.
bool constantTimeEquals(std::string_view a, std::string_view b);

// Salted PBKDF2-HMAC-SHA256 verifier, stored as text:
// "pbkdf2-sha256$<iterations>$<salt hex>$<hash hex>".
namespace PasswordVerifier {

inline constexpr int kDefaultIterations = 200000;

std::string make(std::string_view password, int iterations = kDefaultIterations);

enum class Check { Match, NoMatch, NotAVerifier };
// Compares in constant time; NotAVerifier when `stored` has not the form
// above (a row written by an earlier version, holding the password).
Check check(std::string_view stored, std::string_view password);

bool isVerifier(std::string_view stored);

}  // namespace PasswordVerifier

}  // namespace travesa
