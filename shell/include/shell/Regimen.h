#pragma once
// The company's fiscal regime, kept for every company of the installation in
// "RegimenFiscal.ini" of the program folder: section "RegimenFiscal", one key
// per company key, the regime text as value (empty: no regime yet).
#include <filesystem>
#include <string>
#include <vector>

namespace travesa {
class TData;
}

namespace travesa::shell {

inline constexpr const char* kRegimenFile = "RegimenFiscal.ini";
inline constexpr const char* kRegimenSection = "RegimenFiscal";

// The 15 regimes, in the order the person is offered them.
const std::vector<std::string>& regimenesFiscales();

std::filesystem::path regimenFilePath();

// The regime stored for a company; empty when the file, the key or the value
// is missing.
std::string readRegimen(const std::string& claveEmpresa);

// Creates the file with an empty value for the company when it does not
// exist; an existing file is left alone.
void ensureRegimenFile(const std::string& claveEmpresa);

// Stores the regime of a company (creating the file when missing). Throws
// FileError when the file cannot be written.
void saveRegimen(const std::string& claveEmpresa, const std::string& regimen);

// Changes the open company's regime: stores it and gives it to the data
// module, so the next invoice carries it. An empty regime changes nothing
// (it would go into every invoice); false then.
bool changeRegimen(TData& data, const std::string& regimen);

}  // namespace travesa::shell
