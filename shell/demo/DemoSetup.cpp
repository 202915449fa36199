// Prepares a program folder with the demo companies so the main program can
// be tried at once (see Demo.h): "QXV010101000" invoices on the SQL Server
// road and "QXW010101000" on the SAE road, each from an ERP of its own.
// Running it again on a prepared folder changes nothing.
//
//   TRAVESA_HOME=<folder> travesa-demo-setup <seal folder>
//
// The seal folder holds <RFC>.cer and <RFC>.key for both companies, the key
// password in llave.pass and the stamping account's in cuenta.pass (secrets
// are never passed on the command line).
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>

#include "Demo.h"
#include "core/Clock.h"
#include "core/FileIO.h"
#include "core/ProgramFolder.h"
#include "core/Prompter.h"
#include "issuing/Stamping.h"

using namespace travesa;

namespace {

// The first line of a file holding a secret.
std::string firstLine(const std::filesystem::path& path) {
    std::string text = readFile(path);
    size_t end = text.find_first_of("\r\n");
    return end == std::string::npos ? text : text.substr(0, end);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "uso: TRAVESA_HOME=<carpeta> %s <carpeta de sellos>\n", argv[0]);
        return 2;
    }
    try {
        const std::filesystem::path seals = argv[1];
        const std::string password = firstLine(seals / "llave.pass");
        demo::DemoInput in;
        in.ventas = {seals / (std::string(kDemoRfc) + ".cer"), seals / (std::string(kDemoRfc) + ".key"), password};
        in.sae = {seals / (std::string(kDemoRfcSae) + ".cer"), seals / (std::string(kDemoRfcSae) + ".key"),
                  password};
        in.accountPassword = firstLine(seals / "cuenta.pass");
        StderrPrompter prompter;
        SystemClock clock;
        if (!demo::prepareDemo(in, clock, prompter)) return 1;
        std::printf("Empresas de demostración %s y %s listas en %s\n", kDemoRfc, kDemoRfcSae,
                    programFolder().c_str());
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
