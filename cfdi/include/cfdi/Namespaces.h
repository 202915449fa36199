#pragma once
// Namespaces and schema locations of CFDI 3.2 and its local-taxes
// complement, shared by both writing roads.
#include <string_view>

namespace travesa {

inline constexpr std::string_view kCfdiNs = "http://www.sat.gob.mx/cfd/3";
inline constexpr std::string_view kCfdiSchema =
    "http://www.sat.gob.mx/sitio_internet/cfd/3/cfdv32.xsd";
inline constexpr std::string_view kImpLocalNs = "http://www.sat.gob.mx/implocal";
inline constexpr std::string_view kImpLocalSchema =
    "http://www.sat.gob.mx/sitio_internet/cfd/implocal/implocal.xsd";
inline constexpr std::string_view kXsiNs = "http://www.w3.org/2001/XMLSchema-instance";

}  // namespace travesa
