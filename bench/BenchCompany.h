#pragma once
// An open company in a fresh program folder, for the benchmarks.
#include <filesystem>
#include <memory>
#include <string>

#include "company/CompanySchema.h"
#include "company/Data.h"
#include "support/ScriptedPrompter.h"
#include "support/TempProgramFolder.h"

namespace travesa::bench {

// A company opened in a fresh program folder that has the invoice store library.
struct BenchCompany {
    test::TempProgramFolder prog;
    test::ScriptedPrompter prompter;
    std::unique_ptr<TData> data;

    explicit BenchCompany(const std::string& rfc, const Clock& clock = defaultClock()) {
        namespace fs = std::filesystem;
        fs::copy_file(fs::path(TRAVESA_PROGRAM_DIR) / "Lib/libKestrom.so", prog / "Lib/libKestrom.so");
        fs::create_directories(prog / "db");
        {
            Database db(companyDatabasePath());
            registerCompany(db, rfc, "Empresa de medición");
        }
        data = std::make_unique<TData>(prompter, clock);
        data->openEmpresa(rfc);
    }
};

}  // namespace travesa::bench
