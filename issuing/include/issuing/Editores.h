#pragma once
// The plain logic of the small editors created at start: the additional
// description's key filter and clean-up, and the fuel price file IEPSG.ini.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace travesa {

// The warning shown when the clean-up removed tab alignment.
inline constexpr const char* kAvisoTabulacion =
    "¡Se detecto alineación por TABULACION, se han eliminado estas alineaciones para evitar "
    "posibles errores en la impresión al PDF!";

// Replaces every tab (and every "^", through which the replacement goes) by
// "[TAB]"; true when the text held a tab.
bool muestraTABs(std::string& text);

// A key typed into the description: upper-cased ("ñ" to "Ñ"), or nullopt
// when it is one of the characters the description never holds.
std::optional<char32_t> filtraTeclaDescripcion(char32_t key);

// The whole description cleaned as on every change, repeated until it no
// longer changes. `tabulacion` tells whether tabs were found (the caller
// warns once).
struct DescripcionLimpia {
    std::string texto;
    bool tabulacion = false;
};
DescripcionLimpia limpiaDescripcion(std::string_view text);

// The nine default lines of IEPSG.ini (public price, Pemex price and IEPS
// per litre of each fuel).
const std::vector<std::string>& lineasIEPSGPorOmision();

// Writes the default IEPSG.ini when it is missing, then returns its lines.
// A file that cannot be written or read yields the default lines (the start
// goes on).
std::vector<std::string> preparaIEPSG(const std::filesystem::path& file);

}  // namespace travesa
