#pragma once
// The stored-invoice viewer's work: the invoices of a month as "serie->folio"
// items, the stored CFDI file an item names, and rendering a stored CFDI to
// PDF again (with the program's layout or with a chosen pair of files).
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/XmlDocument.h"

namespace travesa {

class Database;

// An item or a stored value that may not become part of a path.
class StoredInvoiceError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

inline constexpr const char* kItemNoValido =
    "El CFD seleccionado no se puede abrir: su serie, folio o UUID no son válidos.";

// The company whose invoices are shown.
struct ViewerCompany {
    Database* db = nullptr;
    std::string key;  // table prefix K
    std::string rfc;  // R, the folder under xmlexped
};

// Whether the month's invoice register exists.
bool existeRegistroMes(Database& db, const std::string& key, int month, int year);

// serie + "->" + folio of every invoice of the month, branch by branch in the
// order of the branch table, each branch ordered by serie and folio; empty
// when the month has no register.
std::vector<std::string> listaCfdMes(Database& db, const std::string& key, int month, int year);

struct ItemCfd {
    std::string serie, folio;
};
// The serie (before "->") and folio (after the first ">") of an item.
// Throws StoredInvoiceError when they could not be part of a file name: a
// serie that is not empty or one plain segment, a folio that is not digits.
ItemCfd parseItemCfd(const std::string& item);

// The stored CFDI of an item: by its uuid in the report table, uuid first or
// serie and folio first, else the name without a uuid. Throws
// StoredInvoiceError for a uuid that is not of the 8-4-4-4-12 form or an RFC
// that is not a plain segment. Touches no file beyond looking.
std::filesystem::path archivoDeItem(const ViewerCompany& company, const std::string& item);

// The stamp's cadena original of a stamped text.
using CadenaTimbreFn = std::function<std::string(std::string_view stampedText)>;

// A rendering with the caller's files instead of the program's layout.
struct FormatoPdf {
    std::filesystem::path pdf, templatesFile, formatFile;
};

// Renders a stored CFDI: keeps its stamp's cadena original in
// `cadenaTimbre`, writes its bar code bitmap (certikey/CFD<rfc>.bmp), then the
// PDF with the company logo and the bar code where they exist: beside the
// CFDI under pdfexped, or where `formato` says.
void renderizaCfd(const ViewerCompany& company, const std::filesystem::path& xml, XmlDocument& doc,
                  const CadenaTimbreFn& cadena, std::string& cadenaTimbre,
                  const std::optional<FormatoPdf>& formato = std::nullopt);

}  // namespace travesa
