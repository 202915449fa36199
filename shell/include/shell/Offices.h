#pragma once
// The issuing offices of the open company: the head office "MATRIZ" and at
// most one branch, each with its address and seal files (certificate, key,
// key password, certificate number and expiry). What the office settings
// form shows and saves; it talks to the person through the Prompter.
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/Clock.h"
#include "core/Prompter.h"

namespace travesa {
class TData;
}

namespace travesa::shell {

inline constexpr const char* kMatriz = "MATRIZ";

enum class OfficeKind { Matriz, Sucursal };
// The stored `tipo`: "1" head office, "2" branch.
const char* officeTipo(OfficeKind kind);

// The form's fields, as texts.
struct OfficeFields {
    std::string alias;  // sucname and sucalias
    std::string localidad, municipio, estado, pais;
    std::optional<DateTime> caducidad;  // date only
    std::string serieCer, sello, certi, password, telefono, email;
    std::string calle, noExt, noInt, colonia, cp;
};

// The fields whose labels a refused save turns red.
enum class OfficeLabel { Alias, Pais, SerieCer, Sello, Certi, Password };

enum class SaveResult {
    Saved,    // written; the window hides
    Refused,  // nothing written; the stored office is shown again
    Failed,   // the database refused the rows: rolled back, fields stay editable
};

struct OfficeSave {
    SaveResult result = SaveResult::Refused;
    std::set<OfficeLabel> red;
};

// The certificate's number and end of validity.
struct CertificateInfo {
    std::string number;
    DateTime caducidad;  // local date of the end of validity
    bool expired = false;
};

// Messages of the office settings.
inline constexpr const char* kMsgIncompleto = "Error: Verifique que los datos esten completos";
inline constexpr const char* kMsgPassword = "Error: El password que coloco es incorrecto";
inline constexpr const char* kMsgLlaveAjena = "Error: La llave no corresponde al certificado";
inline constexpr const char* kMsgCopiaFallida =
    "Aviso: Seleccione la direccion de un sello y un cretificado valido";
inline constexpr const char* kMsgCopiados =
    "Se han copiado los archivos de certificado y sello a la ruta predeterminada";
inline constexpr const char* kMsgReiniciar =
    "Es necesario reiniciar el sistema para que los cambios sean aplicados.";
inline constexpr const char* kMsgAgregado =
    "El registro fue agregado. Es necesario reiniciar el sistema para que los cambios sean "
    "aplicados.";
inline constexpr const char* kMsgCaducado = "Su certificado ya ha caducado, ¡Use alguno válido!";
inline constexpr const char* kMsgNombreRepetido = "Error: Ya existe una sucursal con ese nombre";
inline constexpr const char* kMsgEliminar = "Esta apunto de borrar el registro, ¿Desea eliminarlo?";
inline constexpr const char* kCaptionReinicio = "Sucursal/Matriz";

class Offices {
public:
    Offices(TData& data, Prompter& prompter, const Clock& clock = defaultClock());

    // The `sucalias` of every office of the kind, in table order.
    std::vector<std::string> list(OfficeKind kind);
    // Fills the fields from the office named `name` (compared without letter
    // case). Without its office row the nine address fields are cleared and
    // the rest kept; without its address row the street fields are kept.
    void load(const std::string& name, OfficeFields& f);
    // The issuer's fiscal address the data module loaded, into the address
    // fields.
    void fillEmisorAddress(OfficeFields& f) const;

    // Reads a chosen certificate; a file that holds none shows
    // "Error: en Certificado" and gives nullopt. An expired one (today on or
    // after its last day) shows the expiry message and is still returned.
    std::optional<CertificateInfo> readCertificate(const std::string& path);

    // "Guardar". `shown` is the office the list shows (the one a save
    // updates when its kind already has one).
    OfficeSave save(OfficeKind kind, const std::string& shown, const OfficeFields& f);

    // "Eliminar": asks, then deletes the office's rows (its office row, its
    // address row and its first series row) in one transaction; the restart
    // message follows whatever the answer. Saved when deleted, Refused when
    // answered No, Failed (nothing deleted) when the database refused.
    SaveResult remove(const std::string& shown);

    const std::string& caption() const { return caption_; }

private:
    bool copyChosenFiles(const std::string& sello, const std::string& certi);
    void warn(const std::string& text);
    void info(const std::string& text, const std::string& caption);

    TData& data_;
    Prompter& prompter_;
    const Clock& clock_;
    std::string caption_;
};

// Where a seal file named in the form lies: a path with a folder part (just
// chosen) as it stands, a bare stored name inside certikey. nullopt when the
// name cannot be a file name there.
std::optional<std::string> sealFilePath(const std::string& field);

// The key filters of the office fields: each maps one typed character to the
// character it enters as (upper or lower case), or nullopt when refused.
// Backspace and the other editing keys never reach them.
namespace keyfilter {
std::optional<char32_t> alias(char32_t c);     // branch alias: A-Z, Ñ, space
std::optional<char32_t> calle(char32_t c);     // Calle, Colonia
std::optional<char32_t> numero(char32_t c);    // No. Ext, No. Int
std::optional<char32_t> lugar(char32_t c);     // Localidad, Municipio, Estado, País
std::optional<char32_t> digitos(char32_t c);   // CP., Teléfono
std::optional<char32_t> email(char32_t c);     // Email
std::optional<char32_t> serie(char32_t c);     // series letters: letters and digits
// The common rule: a-z and "ñ" turned to upper case; A-Z, Ñ and space pass,
// digits when `digits`, and the characters of `extra`.
std::optional<char32_t> upperFrom(char32_t c, bool digits, std::u32string_view extra);
// A whole text through a filter (pasted text): refused characters dropped.
using Filter = std::optional<char32_t> (*)(char32_t);
std::string apply(Filter filter, std::string_view text);
}  // namespace keyfilter

}  // namespace travesa::shell
