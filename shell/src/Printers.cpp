#include "shell/Printers.h"

#include "core/IniFile.h"

namespace travesa::shell {

namespace {

constexpr const char* kMiniprinter = "Miniprinter";
constexpr const char* kPrinter = "Printer";
constexpr int kTicketSide = 210;

void writeChoice(IniFile& ini, bool escPos, const std::string& port) {
    ini.writeInteger(kMiniprinter, "driver", escPos ? 1 : 2);
    ini.writeString(kMiniprinter, "port", port);
}

}  // namespace

bool printersFileExists() { return IniFile(printersFilePath()).fileExists(); }

bool isInterlineadoText(std::string_view text) {
    return text.size() <= 3 && text.find_first_not_of("0123456789") == std::string_view::npos;
}

int parseInterlineado(std::string_view text) {
    int value = 0;
    const bool ok = !text.empty() && isInterlineadoText(text);
    if (ok)
        for (char c : text) value = value * 10 + (c - '0');
    if (!ok || value > 255)
        throw LineSpacingError("El interlineado debe ser un número entero de 0 a 255");
    return value;
}

void savePrinters(bool escPos, const std::string& port, std::string_view interlineado, bool always) {
    const int spacing = parseInterlineado(interlineado);
    IniFile ini(printersFilePath());
    writeChoice(ini, escPos, port);
    ini.writeInteger(kMiniprinter, "interlineado", spacing);
    ini.writeInteger(kMiniprinter, "alto", kTicketSide);
    ini.writeInteger(kMiniprinter, "ancho", kTicketSide);
    ini.writeBool(kPrinter, "always", always);
}

void savePrinterChoice(bool escPos, const std::string& port, bool always) {
    IniFile ini(printersFilePath());
    writeChoice(ini, escPos, port);
    ini.writeBool(kPrinter, "always", always);
}

}  // namespace travesa::shell
