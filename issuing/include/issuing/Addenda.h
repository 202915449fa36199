#pragma once
// The suite's own addenda of the SQL Server road: the additional information
// of a sale (fields, legends, labels, signatures, breakdown, images, title,
// amount in words) as one cfdi:Addenda element. It is never sealed: only the
// print copy carries it, for the PDF library's layout.
#include <string>

#include "issuing/VelmarSale.h"

namespace travesa {

// The addenda's namespace; its schema is the same URI with ".xsd".
inline constexpr const char* kAddendaNamespace = "http://www.travesa.mx/cfd/addenda";

// The addenda text, or "" when all six lists are empty. Values are escaped,
// and characters XML 1.0 cannot hold are dropped, so the print copy stays
// well-formed.
std::string buildAddenda(const InformacionAdicional& info);

}  // namespace travesa
