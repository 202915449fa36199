// What the wizard's tests start from: a program folder, seal files made for
// the test, the wizard's fixed date and a scripted prompter; and the company
// a person types into the wizard, complete and valid, with given seal files.
#pragma once

#include <gtest/gtest.h>

#include "support/FixedClock.h"
#include "support/ScriptedPrompter.h"
#include "support/SealFiles.h"
#include "support/TempProgramFolder.h"
#include "wizard/Setup.h"

namespace travesa::test {

class WizardTest : public ::testing::Test {
protected:
    TempProgramFolder program;
    TempDir sealDir;
    SealFiles seal = makeSealFiles(sealDir.path());
    FixedClock clock{DateTime{2014, 3, 15, 10, 0, 0}};
    ScriptedPrompter prompter;
};

inline wizard::CompanySetup sampleCompanySetup(const SealFiles& seal) {
    wizard::CompanySetup d;
    d.rfc = "AAA010101AAA";
    d.razonSocial = "Comercial de Prueba SA de CV";
    d.calle = "Av. Juárez";
    d.noExterior = "100";
    d.noInterior = "N/A";
    d.colonia = "Centro";
    d.codigoPostal = "06000";
    d.localidad = "Cuauhtémoc";
    d.municipio = "Cuauhtémoc";
    d.estado = "Ciudad de México";
    d.pais = "México";
    d.archivoKey = seal.key.string();
    d.password = seal.password;
    d.archivoCer = seal.cer.string();
    d.serie = "A";
    d.folioInicial = 1;
    d.folioFinal = 100;
    return d;
}

}  // namespace travesa::test
