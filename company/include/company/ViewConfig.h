#pragma once
// How the company's invoices are shown: section VIEWCONFIG of the company's
// "<key>CONFIGADVANCE.ini" in db (the section TXT of the same file belongs to
// the TXT drop folder). No window writes it; the issuing and rendering code
// read it, and a missing file or key gives the default.
#include <filesystem>
#include <string>

namespace travesa {

inline constexpr const char* kViewConfigSection = "VIEWCONFIG";

struct ViewConfig {
    bool uses = false;          // render with the user's own layout files below
    std::string templateFile;   // key `template`: full path of the page-background file
    std::string invoiceFormat;  // full path of the invoice layout file
    bool precision = false;     // amounts with six decimals instead of two
    std::string sufijo = "MXN"; // how the currency is written: "MXN" or "MN"
};

// db/<key>CONFIGADVANCE.ini of the program folder. Throws
// std::invalid_argument for a company key that is not one plain name.
std::filesystem::path configAdvancePath(const std::string& claveEmpresa);

// The company's view settings; every value missing or unreadable is its
// default, and a `sufijo` other than "MN" reads as "MXN". A company key that
// is not one plain name reads as all defaults.
ViewConfig readViewConfig(const std::string& claveEmpresa);

}  // namespace travesa
