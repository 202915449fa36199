/*
 * Loads printer and exchange-rate settings from two INI files in the program folder. Each value
 * starts at the default its struct holds and keeps it when the file or key is absent, so a missing
 * file gives all defaults.
 */
#include "company/ProgramSettings.h"

#include "core/IniFile.h"
#include "core/ProgramFolder.h"

namespace travesa {

std::filesystem::path printersFilePath() { return programPath(kPrintersFile); }

PrinterSettings readPrinters() {
    const IniFile ini(printersFilePath());
    PrinterSettings s;
    s.always = ini.readBool("Printer", "always", s.always);
    s.driver = ini.readInteger("Miniprinter", "driver", s.driver);
    s.port = ini.readString("Miniprinter", "port", s.port);
    s.interlineado = ini.readInteger("Miniprinter", "interlineado", s.interlineado);
    s.ancho = ini.readInteger("Miniprinter", "ancho", s.ancho);
    s.alto = ini.readInteger("Miniprinter", "alto", s.alto);
    return s;
}

std::filesystem::path divisasFilePath() { return programPath(kDivisasFile); }

TiposDeCambio readTiposDeCambio() {
    const IniFile ini(divisasFilePath());
    TiposDeCambio t;
    // Sale and purchase rates sit in separate sections, both keyed by currency code.
    t.ventaUSD = ini.readFloat("DivisasVenta", "USD", t.ventaUSD);
    t.ventaEUR = ini.readFloat("DivisasVenta", "EUR", t.ventaEUR);
    t.compraUSD = ini.readFloat("DivisasCompra", "USD", t.compraUSD);
    t.compraEUR = ini.readFloat("DivisasCompra", "EUR", t.compraEUR);
    return t;
}

}  // namespace travesa
