#pragma once
// Stored secrets that must be read back (seal-key and ERP passwords, the
// stamping account). AES-256-GCM with a per-user 32-byte key kept in
// $XDG_CONFIG_HOME/travesa/datakey (default ~/.config/travesa/datakey, mode
// 0600, made on first use); the stored form is Base64. A stored value that is
// not ours is taken as it stands (values written by older tools); one of ours
// that does not open is refused (NotOpened).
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

// A stored value that is plainly one of ours (our header, the right shape)
// but does not open with this user's key: it was protected under another
// user's or machine's key (a restored backup) or was damaged. It is never
// used as it stands; the message says which password to enter again.
class NotOpened : public Error {
public:
    using Error::Error;
};

// Throws Error when this user's key cannot be read or made.
std::string protect(std::string_view plain);

// The plain text. A value that is not one of ours at all (kept in the clear
// by older settings) comes back unchanged. Throws NotOpened for one of ours
// that this user's key does not open; `what` names the password for the
// message ("la contraseña de ...").
std::string unprotect(std::string_view stored, std::string_view what = "una contraseña guardada");

// True when `stored` has the shape of a protected value (whatever key).
bool looksProtected(std::string_view stored);

// True when `stored` unprotects with this user's key.
bool isProtected(std::string_view stored);

// Where this user's key is kept.
std::filesystem::path keyFilePath();

}  // namespace DataProtect

}  // namespace travesa
