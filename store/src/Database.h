#pragma once
// The store's files over the suite's SQLite layer: one connection per
// operation, bound values only, and failures raised as exceptions carrying
// SQLite's own reason.
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "core/Database.h"

namespace kestrom {

using travesa::Database;
using travesa::OpenMode;
using travesa::Statement;
using travesa::Transaction;

class StoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The text of a C argument; NULL reads as empty (and is bound as an empty
// text, never as SQL NULL).
inline std::string_view arg(const char* s) { return s ? std::string_view(s) : std::string_view("", 0); }

// The database file `name` inside `appPath`, made absolute so no path is
// ever read as an SQLite URI. Every call refuses alike a folder that is not
// given (NULL or empty) or that no system call could take (too long): a
// StoreError that says why.
std::filesystem::path storeFile(std::string_view appPath, const char* name);

// Whether the file exists; a file that cannot be looked at (no access)
// raises a StoreError with the reason rather than passing for missing.
bool storeFileExists(const std::filesystem::path& file);

// Opens a store file with the FOLD collation (letter case folded for
// ASCII and the Latin-1 letters of Spanish names) that its lookups use.
void addFoldCollation(Database& db);

// Whether the file holds the table, its name compared without letter case.
bool hasTable(Database& db, const char* table);

}  // namespace kestrom
