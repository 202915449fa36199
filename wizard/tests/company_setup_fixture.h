// The company a person types into the wizard in the tests: complete and
// valid, with the given seal files.
#pragma once

#include "support/SealFiles.h"
#include "wizard/Setup.h"

namespace travesa::test {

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
