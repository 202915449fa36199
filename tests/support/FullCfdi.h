#pragma once
// A CFDI 3.2 invoice that carries every field the cadena original reads: all
// optional attributes of the Comprobante, the issuer's fiscal and issuing
// addresses, two fiscal regimes, the receiver's address, concepts with customs
// data (also inside a Parte) and a property account, withheld and transferred
// taxes, the local-taxes and fiscal-legends complements, an unknown
// complement, a stamp and an addenda. Some values carry extra blanks, a line
// break, escaped characters or are present but empty. Its text is
// windows-1252-clean, so its cadena is also the plain transform's output.
#include <string>

namespace travesa::test {

// With empty sello="" and certificado="" placeholders, ready to be sealed.
std::string fullCfdiXml();

// The cadena original of fullCfdiXml(), written out by hand from the
// standard's rules (with its "||" framing).
std::string fullCfdiCadena();

}  // namespace travesa::test
