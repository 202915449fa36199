#pragma once
// Shared set-up of the data-module tests: a temporary program folder with the
// recording store stand-in in Lib/, a fixed clock and a scripted prompter.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "company/CompanySchema.h"
#include "company/Data.h"
#include "support/FixedClock.h"
#include "support/ScriptedPrompter.h"
#include "support/TempProgramFolder.h"

namespace travesa::test {

class DataTest : public ::testing::Test {
protected:
    TempProgramFolder prog;
    ScriptedPrompter prompter;
    FixedClock clock{DateTime{2014, 3, 15, 10, 30, 0}};

    void SetUp() override {
        std::filesystem::copy_file(TRAVESA_FAKE_KESTROM, prog / "Lib/libKestrom.so");
    }

    // The company list row the wizard would have written.
    void registerCo(const std::string& rfc, const std::string& nombre) {
        std::filesystem::create_directories(prog / "db");
        Database db(companyDatabasePath());
        registerCompany(db, rfc, nombre);
    }

    static std::vector<std::string> tablesOf(Database& db) {
        std::vector<std::string> out;
        Statement st = db.prepare(
            "SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite_%' "
            "ORDER BY name");
        while (st.step()) out.push_back(st.text(0));
        return out;
    }

    static int64_t count(Database& db, const std::string& table) {
        Statement st = db.prepare("SELECT count(*) FROM " + quoteIdentifier(table));
        st.step();
        return st.integer(0);
    }
};

}  // namespace travesa::test
