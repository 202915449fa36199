#pragma once
// The demo program folder: two demo companies set up through the
// configuration wizard's own setup, one per invoicing road, each with an ERP
// of its own written here, their customers in the catalogue, the stamping
// account, and a drop folder for the TXT cycle with a sample record beside
// it. Preparing a folder again keeps what it holds.
#include <filesystem>
#include <string>

#include "core/Clock.h"
#include "core/Prompter.h"

namespace travesa::demo {

struct DemoSeal {
    std::filesystem::path cer, key;
    std::string password;
};

struct DemoInput {
    DemoSeal ventas;  // the seal files of kDemoRfc (SQL Server road)
    DemoSeal sae;     // the seal files of kDemoRfcSae (SAE road)
    std::string accountPassword;
};

// The folders and files the demo holds, under the program folder.
std::filesystem::path demoErpFolder();         // erp/
std::filesystem::path demoSalesErpFile();      // erp/ventas.db
std::filesystem::path demoSaeFolder();         // erp/sae/ (holds sae.db)
std::filesystem::path demoTxtFolder();         // entrada/
std::filesystem::path demoTxtSample();         // GENERAR-ejemplo.txt, beside entrada/

// Prepares the current program folder. False (with the reason told) when a
// company cannot be set up.
bool prepareDemo(const DemoInput& input, const Clock& clock, Prompter& prompter);

}  // namespace travesa::demo
