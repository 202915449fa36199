#include "shell/Regimen.h"

#include "company/Data.h"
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

std::string readRegimen(const std::string& claveEmpresa) {
    return IniFile(regimenFilePath()).readString(kRegimenSection, claveEmpresa);
}

void ensureRegimenFile(const std::string& claveEmpresa) {
    IniFile ini(regimenFilePath());
    if (!ini.fileExists()) ini.writeString(kRegimenSection, claveEmpresa, "");
}

void saveRegimen(const std::string& claveEmpresa, const std::string& regimen) {
    IniFile(regimenFilePath()).writeString(kRegimenSection, claveEmpresa, regimen);
}

bool changeRegimen(TData& data, const std::string& regimen) {
    if (regimen.empty()) return false;
    saveRegimen(data.claveEmpresa, regimen);
    data.regimenFiscal = regimen;
    return true;
}

}  // namespace travesa::shell
