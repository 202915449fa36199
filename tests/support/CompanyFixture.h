#pragma once
// An open company for the tests of code above the company tables: its list
// row and its tables in a temporary program folder, the invoice store
// library in Lib, a scripted prompter, a fixed clock (2026-03-15 10:30 unless
// the test sets another before SetUp) and the data module open on it. The
// test binary names the store library it is built with as TRAVESA_KESTROM.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "company/CompanySchema.h"
#include "company/Data.h"
#include "support/FixedClock.h"
#include "support/ScriptedPrompter.h"
#include "support/TempProgramFolder.h"

namespace travesa::test {

class OpenCompanyTest : public ::testing::Test {
protected:
    static constexpr const char* kRfc = "AAA010101AAA";
    TempProgramFolder home;
    ScriptedPrompter prompter;
    FixedClock clock{DateTime{2026, 3, 15, 10, 30, 0}};
    std::unique_ptr<TData> data;

    // The company with the tables of the clock's month, opened.
    void SetUp() override {
        std::filesystem::copy_file(TRAVESA_KESTROM, home / "Lib/libKestrom.so");
        std::filesystem::create_directories(home / "db");
        const DateTime now = clock.localNow();
        {
            Database db(companyDatabasePath());
            registerCompany(db, kRfc, "Mi Empresa");
            ensureCompanyTables(db, kRfc, now.month, now.year);
        }
        data = std::make_unique<TData>(prompter, clock);
        ASSERT_TRUE(data->openEmpresa(kRfc));
    }

    Database& db() { return data->KORVIDB(); }
};

}  // namespace travesa::test
