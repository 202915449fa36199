#pragma once
// Giving the program folder its account at the stamping service from the
// command line, for the local stamping service and a real one alike:
//
//   Orbeta --cuenta-timbrado <usuario>
//
// The password is read from the standard input (typed without echo at a
// terminal, or the first line of a pipe), never from the command line. It is
// kept in "Timbrado.ini" protected, as the main program reads it.
#include <iosfwd>
#include <optional>
#include <string>

namespace travesa::wizard {

inline constexpr const char* kAccountOption = "--cuenta-timbrado";

// Reads the password from `in` (echo off while `in` is a terminal), writes
// the account, and tells the outcome on `out`/`err`. The exit status: 0 when
// stored, 1 when it could not be written, 2 for an empty user or password
// (nothing written then).
int registerStampingAccount(const std::string& user, std::istream& in, std::ostream& out,
                            std::ostream& err);

// What the wizard adds after setting up a company when the program folder
// has no stamping account yet: how to give it one. nullopt when it has one.
std::optional<std::string> missingAccountMessage();

}  // namespace travesa::wizard
