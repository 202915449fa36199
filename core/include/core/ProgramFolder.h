#pragma once
// The program folder ("<exe>"): the folder of the running executable, or the
// folder named by TRAVESA_HOME when that is set (tests, read-only installs).
// Files that the suite opens by a bare name (ostring.xsl, ConfiTest.ini, ...)
// are opened from here, never from the current directory.
#include <filesystem>
#include <string_view>

namespace travesa {

std::filesystem::path programFolder();

// programFolder() / relative
std::filesystem::path programPath(std::string_view relative);

// The folder of the running executable itself, ignoring TRAVESA_HOME.
std::filesystem::path executableFolder();

// A data file the installation supplies beside the executables (ostring.xsl,
// invoiceFormat.xml, templates.xml): the program folder's own copy when it
// has one, else the installed one, so a new program folder (an empty
// TRAVESA_HOME) works at once. The installed files are beside the executable,
// or in the folder TRAVESA_DATA names (packagers, tests). When neither
// exists, the program folder's path, so the message of whoever opens it
// names where it belongs.
std::filesystem::path installedDataPath(std::string_view name);

// True when `name` is one plain path segment: not empty, not "." or "..",
// no "/" and no NUL. Names that come from data are checked with it before
// they become part of a path.
bool isPlainSegment(std::string_view name);

// True when `uuid` has the 8-4-4-4-12 hexadecimal form of a stamp's UUID
// (either letter case); only such a UUID becomes part of a path.
bool isValidUuid(std::string_view uuid);

}  // namespace travesa
