#pragma once
// Import and export of the shared product (dbconcept) and customer
// (dbclientes) catalogues as delimited text: one record a line, no header, no
// quoting. Files are read as UTF-8 when they are valid UTF-8 (a leading BOM
// dropped), else as windows-1252; they are written in windows-1252 with CR LF.
// An import only adds rows whose key is not in the table yet.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "company/Data.h"
#include "core/Prompter.h"

namespace travesa::shell::archivos {

// ---- file text ----

// Lines split at CR LF, a lone CR or a lone LF; a final line break ends the
// last line rather than starting an empty one.
std::vector<std::string> splitLines(std::string_view text);
// The bytes of an import file as UTF-8.
std::string decodeImportText(std::string_view bytes);
// Field k is the text between the (k-1)-th and the k-th separator.
std::vector<std::string> splitFields(std::string_view line, std::string_view sep);
// Separators plus one; 0 for an empty line.
int plainFieldCount(std::string_view line, std::string_view sep);
// The customer file's own count: blank trailing fields stop it, so with TAB
// a line whose last two or more fields are empty counts short.
int customerFieldCount(std::string_view line, std::string_view sep);

// ---- line checks ----

bool productLineValid(std::string_view line, std::string_view sep);
bool customerLineValid(std::string_view line, std::string_view sep);

// The separator of a run: TAB when the box is ticked, else the first
// character of the edit; nullopt when there is none.
std::optional<std::string> separatorOf(bool tab, std::string_view edit1);

// ---- runs ----

// What a run shows while it works; each may be empty.
struct Progress {
    std::function<void(const std::string&)> status;
    std::function<void(int)> maximum;
    std::function<void(int)> position;
};

inline constexpr const char* kSinSeparador = "Indique un separador";

// Imports a file into the table and returns the last status shown. A bad
// line stops the run before anything is written; the rows go in in one
// transaction, and a row the table refuses ends the run keeping the rows
// before it.
std::string importProducts(TData& data, const std::filesystem::path& path, std::string_view sep,
                           const Progress& progress = {});
std::string importCustomers(TData& data, const std::filesystem::path& path, std::string_view sep,
                            const Progress& progress = {});

// Writes the whole table to the file and returns the last status shown. A
// value holding the separator stops the export before anything is written.
std::string exportProducts(TData& data, const std::filesystem::path& path, std::string_view sep,
                           const Progress& progress = {});
std::string exportCustomers(TData& data, const std::filesystem::path& path, std::string_view sep,
                            const Progress& progress = {});

// A run from the forms: the separator, the file dialog, the run.
enum class Catalogo { Articulos, Clientes };
enum class Sentido { Importar, Exportar };
void run(Sentido sentido, Catalogo what, bool tab, std::string_view edit1, TData& data, Prompter& prompter,
         const Progress& progress);

}  // namespace travesa::shell::archivos
