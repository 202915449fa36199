#pragma once
// The amount of an invoice written out in words with its cents as a fraction
// of 100 ("MIL DOSCIENTOS  PESOS 45/100"), in Spanish or Catalan, masculine
// or feminine. Shared by the PDF renderer, the receipt ticket and the PDF
// library, so every document of the suite spells amounts the same way.
#include <stdexcept>
#include <string>
#include <string_view>

#include "core/Format.h"

namespace travesa {

// Raised for an amount below 0 or above 999,999,999,999.99, or a language or
// form other than 1 or 2. what() is the text the asking form shows.
class AmountInWordsError : public std::runtime_error {
public:
    AmountInWordsError();
};

// The text a caller may put where the words would have gone.
inline constexpr std::string_view kAmountInWordsErrorText = "ERROR EN ARGUMENTOS";

inline constexpr int kWordsSpanish = 1, kWordsCatalan = 2;
inline constexpr int kWordsMasculine = 1, kWordsFeminine = 2;

// How the cents are taken from the four decimals of the amount.
enum class CentsRule {
    Truncate,    // the first two decimals; 1,999.999 has 99 cents
    RoundHalfUp  // the receipt ticket: rounded to cents, carrying into the units
};

// language: 1 Spanish, 2 Catalan; form: 1 masculine, 2 feminine. An empty
// currency word leaves it out. Throws AmountInWordsError on bad arguments.
std::string getCantidadConLetra(int language, int form, Money amount, std::string_view currency,
                                CentsRule cents = CentsRule::Truncate);

// The integer part of value as decimal text, left-padded with "0" up to
// `digits` characters (padCeros(2, 5) is "05"). Throws std::out_of_range when
// the value has no 64-bit integer part.
std::string padCeros(int digits, double value);

}  // namespace travesa
