#pragma once
// How invoices are printed as receipt tickets, kept for the whole
// installation in "printers.ini" of the program folder: section Miniprinter
// (driver, port, interlineado, alto, ancho) and section Printer (always).
// Its reader, for the issuing roads too, is readPrinters().
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

#include "company/ProgramSettings.h"

namespace travesa::shell {

inline constexpr int kPrinterPortWidth = 4;  // characters of the port as typed

// The line-spacing field holds no whole number from 0 to 255.
class LineSpacingError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

bool printersFileExists();

// Whether typed text may stand in the line-spacing field: up to three digits.
bool isInterlineadoText(std::string_view text);

// The line spacing typed: digits only, 0 to 255; throws LineSpacingError.
int parseInterlineado(std::string_view text);

// "Guardar": checks the line spacing first, then writes driver (1 for
// ESC/POS, else 2), port, interlineado, alto 210, ancho 210 and always.
// Nothing is written when the line spacing is refused.
void savePrinters(bool escPos, const std::string& port, std::string_view interlineado, bool always);

// "Acpetar": writes driver, port and always only.
void savePrinterChoice(bool escPos, const std::string& port, bool always);

}  // namespace travesa::shell
