#include "core/Constants.h"

#include "core/IniFile.h"
#include "core/ProgramFolder.h"

namespace travesa {

namespace {
std::string address(const char* key, const char* def) {
    IniFile ini(programFolder() / kProgramSettingsFile);
    return ini.readString("Direcciones", key, def);
}
}  // namespace

std::string URLPortalCFDI() {
    return address("PortalCFDI", "https://portalcfdi.facturaelectronica.sat.gob.mx/");
}

std::string URLSoporte() { return address("Soporte", ""); }

std::string URLServicioTimbres() { return address("ServicioTimbres", "https://localhost"); }

}  // namespace travesa
