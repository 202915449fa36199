#pragma once
// Stored secrets that must be read back (seal-key and ERP passwords, the
// stamping account). AES-256-GCM with a per-user 32-byte key kept in
// $XDG_CONFIG_HOME/travesa/datakey (default ~/.config/travesa/datakey, mode
// 0600, made on first use); the stored form is Base64. A stored value that
// does not unprotect is taken as it stands (values written by older tools).
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

namespace travesa {

namespace DataProtect {

// The key file cannot be made or read, or is damaged. The message names the
// file and never holds a secret.
class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Throws Error when this user's key cannot be read or made.
std::string protect(std::string_view plain);

// The plain text, or `stored` unchanged when it is not a protected value of
// this user's key.
std::string unprotect(std::string_view stored);

// True when `stored` unprotects with this user's key.
bool isProtected(std::string_view stored);

// Where this user's key is kept.
std::filesystem::path keyFilePath();

}  // namespace DataProtect

}  // namespace travesa
