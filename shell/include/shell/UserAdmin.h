#pragma once
// User administration over the shared user table dbpass: the list of users,
// a user's permission flags, the type presets, adding a user (the password
// kept only as its verifier) and deleting one.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "company/Data.h"
#include "company/Users.h"
#include "core/Prompter.h"

namespace travesa::shell::usuarios {

inline constexpr int kUserWidth = 30;
inline constexpr int kPasswordWidth = 13;
enum Tipo : int { Administrador = 0, UsuarioNormal = 1 };

// Key filter of the user and password edits: lower case; a-z, 0-9 and "&".
std::optional<char32_t> claveKey(char32_t c);

// "Administrador" ticks every flag, "Usuario Normal" none.
Permisos preset(int tipo);

// The stored user names, upper-cased, in table order.
std::vector<std::string> listUsers(TData& data);
// The flags of the user shown as `entry` in the list.
std::optional<Permisos> loadFlags(TData& data, std::string_view entry);

enum class Added { NoPermission, Incomplete, Exists, Added };
// Adds the user unless one of that name exists in any case; shows the
// warnings and the access key (password masked) through the prompter.
Added addUser(TData& data, Prompter& prompter, std::string_view usuario, std::string_view password,
              int tipo, const Permisos& flags,
              int iterations = PasswordVerifier::kDefaultIterations);

// Deletes the first user of the list entry's name; false when none matches.
bool removeUser(TData& data, std::string_view entry);

}  // namespace travesa::shell::usuarios
