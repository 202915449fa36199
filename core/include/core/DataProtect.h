#pragma once
// Stored secrets that must be read back (seal-key and ERP passwords, the
// stamping account). AES-256-GCM with a per-user 32-byte key kept in
// $XDG_CONFIG_HOME/travesa/datakey (default ~/.config/travesa/datakey, mode
// 0600, made on first use); the stored form is Base64. A stored value that
// does not unprotect is taken as it stands (values written by older tools).
#include <string>
#include <string_view>

namespace travesa {

namespace DataProtect {

std::string protect(std::string_view plain);

// The plain text, or `stored` unchanged when it is not a protected value of
// this user's key.
std::string unprotect(std::string_view stored);

// True when `stored` unprotects with this user's key.
bool isProtected(std::string_view stored);

}  // namespace DataProtect

}  // namespace travesa
