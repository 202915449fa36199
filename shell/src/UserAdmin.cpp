#include "shell/UserAdmin.h"

#include <algorithm>

#include "company/CompanySchema.h"
#include "core/Constants.h"
#include "core/Encoding.h"
#include "shell/TableLookup.h"
#include "core/StringCopyWarnings.h"

namespace travesa::shell::usuarios {

namespace {
TRAVESA_STRING_COPY_WARNINGS_OFF
std::string seguridad() { return std::string(TituloSistema) + " Seguridad"; }
TRAVESA_STRING_COPY_WARNINGS_ON
}  // namespace

std::optional<char32_t> claveKey(char32_t c) {
    const char32_t l = (c >= U'A' && c <= U'Z') ? c + 32 : c;
    if ((l >= U'a' && l <= U'z') || (l >= U'0' && l <= U'9') || l == U'&') return l;
    return std::nullopt;
}

Permisos preset(int tipo) {
    Permisos p{};
    p.fill(tipo == Administrador);
    return p;
}

std::vector<std::string> listUsers(TData& data) {
    Statement st = data.KORVIDB().prepare("SELECT usuario FROM " + data.pass.quoted() + " ORDER BY rowid");
    std::vector<std::string> out;
    while (st.step()) out.push_back(upperLatin(st.text(0)));
    return out;
}

std::optional<Permisos> loadFlags(TData& data, std::string_view entry) {
    Database& db = data.KORVIDB();
    const auto rowid = findRowIgnoringCase(db, data.pass, "usuario", entry);
    if (!rowid) return std::nullopt;
    Statement st = db.prepare("SELECT * FROM " + data.pass.quoted() + " WHERE rowid = ?");
    st.bind(1, *rowid);
    if (!st.step()) return std::nullopt;
    Permisos p{};
    for (int i = 0; i < kPermisoCount; ++i) {
        const int c = st.columnIndex(permisoColumn(static_cast<Permiso>(i)));
        p[i] = c >= 0 && st.integer(c) != 0;
    }
    return p;
}

Added addUser(TData& data, Prompter& prompter, std::string_view usuario, std::string_view password,
              int tipo, const Permisos& flags, int iterations) {
    if (std::none_of(flags.begin(), flags.end(), [](bool b) { return b; })) {
        prompter.message(seguridad(), "Debe seleccionar por lo menos un permiso.", MsgIcon::Warning);
        return Added::NoPermission;
    }
    // A nameless user could never log in and would lock every guarded action;
    // an empty password would open for anyone who types the name and "#".
    if (usuario.empty() || password.empty()) {
        prompter.message(seguridad(), "Indique el usuario y la contraseña.", MsgIcon::Warning);
        return Added::Incomplete;
    }
    Database& db = data.KORVIDB();
    Transaction tx(db, Transaction::Immediate);
    if (findRowIgnoringCase(db, data.pass, "usuario", usuario)) return Added::Exists;
    Row row{{"usuario", std::string(usuario)},
            {"tipo", int64_t{tipo}},
            {"pass", PasswordVerifier::make(password, iterations)}};
    for (int i = 0; i < kPermisoCount; ++i)
        row.push_back({permisoColumn(static_cast<Permiso>(i)), int64_t{flags[i] ? 1 : 0}});
    insertRow(db, *data.pass.def, data.pass.name, row);
    tx.commit();
    prompter.message(seguridad(),
                     "Su clave de Acceso es:" + std::string(usuario) + "#" +
                         std::string(utf8ToUtf32(password).size(), '*'),
                     MsgIcon::Warning);
    return Added::Added;
}

bool removeUser(TData& data, std::string_view entry) {
    return deleteRowIgnoringCase(data.KORVIDB(), data.pass, "usuario", entry);
}

}  // namespace travesa::shell::usuarios
