#include "shell/Regimen.h"

#include "company/Data.h"
#include "core/FileIO.h"
#include "core/IniFile.h"
#include "core/ProgramFolder.h"

namespace travesa::shell {

const std::vector<std::string>& regimenesFiscales() {
    static const std::vector<std::string> list = {
        "SUELDOS Y SALARIOS",
        "ACTIVIDAD EMPRESARIAL Y PROFESIONAL",
        "REGIMEN INTERMEDIARIO",
        "PEQUEÑO CONTRIBUYENTE",
        "ARRENDAMIENTO",
        "ENAJENACION DE BIENES",
        "ADQUISICION DE BIENES",
        "INTERESES",
        "OBTENCION DE PREMIOS",
        "DIVIDENDOS",
        "DEMAS INGRESOS P. F.",
        "GENERAL DE LEY P. M.",
        "CONSOLIDACION FISCAL",
        "REGIMEN SIMPLIFICADO",
        "P.M. FIN NO LUCRATIVO",
    };
    return list;
}

std::filesystem::path regimenFilePath() { return programPath(kRegimenFile); }

namespace {
// Writes one company's regime; a file that cannot take it (a folder, a pipe
// or a damaged file in its place) is told in words the person can act on.
void writeRegimen(IniFile& ini, const std::string& claveEmpresa, const std::string& regimen) {
    try {
        ini.writeString(kRegimenSection, claveEmpresa, regimen);
    } catch (const FileError& e) {
        throw FileError("No se pudo guardar el régimen fiscal de la empresa. " + std::string(e.what()));
    }
}
}  // namespace

std::string readRegimen(const std::string& claveEmpresa) {
    return IniFile(regimenFilePath()).readString(kRegimenSection, claveEmpresa);
}

void ensureRegimenFile(const std::string& claveEmpresa) {
    IniFile ini(regimenFilePath());
    if (!ini.fileExists()) writeRegimen(ini, claveEmpresa, "");
}

void saveRegimen(const std::string& claveEmpresa, const std::string& regimen) {
    IniFile ini(regimenFilePath());
    writeRegimen(ini, claveEmpresa, regimen);
}

bool changeRegimen(TData& data, const std::string& regimen) {
    if (regimen.empty()) return false;
    saveRegimen(data.claveEmpresa, regimen);
    data.regimenFiscal = regimen;
    return true;
}

}  // namespace travesa::shell
