// Prepares a program folder with the demo company "QXV010101000" so the main
// program can be tried at once: the company is set up through the
// configuration wizard's own setup, with the seal files given, the stamping
// account is written and the company gets its fiscal regime. Running it
// again on a folder that has the company changes nothing.
//
//   TRAVESA_HOME=<folder> travesa-demo-setup <cer> <key> <seal password file>
//                                            <account password file>
#include <cstdio>
#include <exception>
#include <string>

#include "core/Clock.h"
#include "company/CompanySchema.h"
#include "core/Database.h"
#include "core/FileIO.h"
#include "core/ProgramFolder.h"
#include "core/Prompter.h"
#include "issuing/Stamping.h"
#include "shell/Regimen.h"
#include "wizard/Setup.h"

using namespace travesa;

namespace {

// The first line of a file holding a secret (never passed on the command line).
std::string firstLine(const char* path) {
    std::string text = readFile(path);
    size_t end = text.find_first_of("\r\n");
    return end == std::string::npos ? text : text.substr(0, end);
}

bool hasCompany(const std::string& key) {
    Database db(companyDatabasePath());
    for (const CompanyEntry& c : listCompanies(db))
        if (c.key == key) return true;
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr,
                     "uso: TRAVESA_HOME=<carpeta> %s <certificado.cer> <llave.key> "
                     "<archivo con la contraseña de la llave> <archivo con la contraseña de la cuenta>\n",
                     argv[0]);
        return 2;
    }
    try {
        StderrPrompter prompter;
        SystemClock clock;
        wizard::prepareProgramFolder();

        if (!hasCompany(kDemoRfc)) {
            wizard::CompanySetup d;
            d.rfc = kDemoRfc;
            d.razonSocial = "Empresa de Demostración SA de CV";
            d.calle = "Avenida Reforma";
            d.noExterior = "100";
            d.noInterior = "N/A";
            d.colonia = "Centro";
            d.codigoPostal = "06000";
            d.localidad = "Ciudad de México";
            d.municipio = "Cuauhtémoc";
            d.estado = "Ciudad de México";
            d.pais = "México";
            d.zona = wizard::ZonaIva::RestoDelPais;
            d.archivoCer = argv[1];
            d.archivoKey = argv[2];
            d.password = firstLine(argv[3]);
            d.serie = "A";
            d.folioInicial = 1;
            d.folioFinal = 1000;
            if (!wizard::setupCompany(d, clock, prompter)) return 1;
            std::printf("Empresa de demostración %s creada en %s\n", kDemoRfc,
                        programFolder().c_str());
        }
        if (!std::filesystem::exists(programFolder() / "Timbrado.ini") || readStampingAccount().user.empty())
            writeStampingAccount({kDemoRfc, firstLine(argv[4])});
        if (shell::readRegimen(kDemoRfc).empty())
            shell::saveRegimen(kDemoRfc, "GENERAL DE LEY P. M.");
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
