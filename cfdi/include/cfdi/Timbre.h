#pragma once
// The TimbreFiscalDigital of a stamped CFDI text: its attributes and its
// cadena original, read from the text as stamped, whatever the prefix.
#include <string>
#include <string_view>

namespace travesa {

// "||version|UUID|FechaTimbrado|selloCFD|noCertificadoSAT||" of the first
// TimbreFiscalDigital of a stamped text, in any attribute order.
std::string buildCadenaTimbre(std::string_view stampedText);

// The value of one attribute of the first TimbreFiscalDigital; empty if absent.
std::string stampAttribute(std::string_view stampedText, std::string_view name);

}  // namespace travesa
