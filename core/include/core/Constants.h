#pragma once
// Product constants shared by every program of the suite, and the two web
// addresses that are kept as settings.
#include <string>

namespace travesa {

// Application title and splash caption; author and creator of the PDFs.
inline constexpr const char* NombreProducto = "Travesa";
// Caption of the main bar and first word of every message-box caption.
inline constexpr const char* TituloSistema = "Travesa";
// The product abbreviation sent with the update check.
inline constexpr const char* AbreviaturaProducto = "QXV";

// Program-wide settings file in the program folder; the addresses live in
// its section [Direcciones] under PortalCFDI, Soporte and ServicioTimbres.
inline constexpr const char* kProgramSettingsFile = "Travesa.ini";

// The tax authority's invoice portal (default: the authority's CFDI portal).
std::string URLPortalCFDI();
// The support web page; empty until the installation sets one.
std::string URLSoporte();
// Scheme and host of the stamping provider's stamp-credit web service.
std::string URLServicioTimbres();

}  // namespace travesa
