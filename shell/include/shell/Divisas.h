#pragma once
// The exchange rates in pesos of the two foreign currencies invoices may
// carry, kept for the whole installation in "divisas.ini" of the program
// folder: sections DivisasVenta and DivisasCompra, keys USD and EUR. Their
// reader, for the issuing roads too, is readTiposDeCambio().
#include <array>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

#include "company/ProgramSettings.h"

namespace travesa::shell {

inline constexpr int kRateFieldWidth = 10;  // characters a rate field takes when typed

// The four rates in the order of the form's fields: US dollar sale and
// purchase, euro sale and purchase.
enum RateField { VentaUSD, CompraUSD, VentaEUR, CompraEUR };
using RateTexts = std::array<std::string, 4>;

// A rate field that holds no number when the rates are saved.
class RateConversionError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

bool divisasFileExists();

// The stored rates shown with six decimals ("########0.000000"); a missing
// file or key, or a value that is no number, reads as 1.
RateTexts readDivisas();

// Whether typed text may stand in a rate field: digits and at most one ".",
// no more than kRateFieldWidth characters.
bool isRateText(std::string_view text);

// The text a rate field shows once left: its value with six decimals; an
// empty field or a lone "." shows 0.
std::string rateFieldOnExit(std::string_view text);

// Converts every field to a fixed-point value of four decimals, then writes
// them (sale USD, sale EUR, purchase USD, purchase EUR) in their shortest
// decimal form ("13.1235", "1"). A field that holds no number throws
// RateConversionError before anything is written.
void saveDivisas(const RateTexts& fields);

}  // namespace travesa::shell
