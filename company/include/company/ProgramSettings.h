#pragma once
// Program-wide settings files of the program folder that the settings
// windows write and the issuing roads read: the ticket printer
// ("printers.ini") and the exchange rates ("divisas.ini"). A missing file or
// key, or a value that is no number, gives the default.
#include <filesystem>
#include <string>

namespace travesa {

inline constexpr const char* kPrintersFile = "printers.ini";
inline constexpr const char* kDivisasFile = "divisas.ini";

struct PrinterSettings {
    int driver = 1;            // 1: ESC/POS text straight to the port; other: the system's printer driver
    std::string port = "LPT1";
    int interlineado = 12;     // line spacing
    int ancho = 210, alto = 210;  // bar code size of the driver ticket, in pixels
    bool always = false;       // print every stamped invoice as a ticket instead of a PDF
    bool escPos() const { return driver == 1; }
};

std::filesystem::path printersFilePath();
PrinterSettings readPrinters();

// Pesos per unit of each foreign currency (sections DivisasVenta and
// DivisasCompra, keys USD and EUR); 1 where nothing is stored.
struct TiposDeCambio {
    double ventaUSD = 1, ventaEUR = 1, compraUSD = 1, compraEUR = 1;
};

std::filesystem::path divisasFilePath();
TiposDeCambio readTiposDeCambio();

}  // namespace travesa
