#pragma once
// An open company for the rendering forms: its tables in a temporary program
// folder, the data module set, a scripted prompter as the default one and a
// fixed clock.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "company/CompanySchema.h"
#include "company/Data.h"
#include "core/Prompter.h"
#include "support/FixedClock.h"
#include "support/QtApp.h"
#include "support/ScriptedPrompter.h"
#include "support/TempProgramFolder.h"

namespace travesa::test {

class CompanyFormsTest : public ::testing::Test {
protected:
    static constexpr const char* kRfc = "AAA010101AAA";
    TempProgramFolder home;
    ScriptedPrompter prompter;
    FixedClock clock{DateTime{2026, 3, 15, 10, 30, 0}};
    std::unique_ptr<TData> data;

    void SetUp() override {
        qtApp();
        std::filesystem::copy_file(TRAVESA_KESTROM, home / "Lib/libKestrom.so");
        std::filesystem::create_directories(home / "db");
        {
            Database db(companyDatabasePath());
            registerCompany(db, kRfc, "Mi Empresa");
            ensureCompanyTables(db, kRfc, 3, 2026);
        }
        data = std::make_unique<TData>(prompter, clock);
        ASSERT_TRUE(data->openEmpresa(kRfc));
        Data = data.get();
        setDefaultPrompter(&prompter);
    }
    void TearDown() override {
        setDefaultPrompter(nullptr);
        Data = nullptr;
    }

    Database& db() { return data->KORVIDB(); }
};

}  // namespace travesa::test
