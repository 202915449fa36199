#pragma once
// An open company for the catalogue and user engines: its tables in a
// temporary program folder, a scripted prompter and a fixed clock.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "company/CompanySchema.h"
#include "company/Data.h"
#include "support/FixedClock.h"
#include "support/ScriptedPrompter.h"
#include "support/TempProgramFolder.h"
#include "table_rows.h"

namespace travesa::test {

class CatalogueEngineTest : public ::testing::Test {
protected:
    static constexpr const char* kRfc = "AAA010101AAA";
    TempProgramFolder home;
    ScriptedPrompter prompter;
    FixedClock clock{DateTime{2026, 3, 15, 10, 30, 0}};
    std::unique_ptr<TData> data;

    void SetUp() override {
        std::filesystem::copy_file(TRAVESA_KESTROM, home / "Lib/libKestrom.so");
        std::filesystem::create_directories(home / "db");
        {
            Database db(companyDatabasePath());
            registerCompany(db, kRfc, "Mi Empresa");
            ensureCompanyTables(db, kRfc, 3, 2026);
        }
        data = std::make_unique<TData>(prompter, clock);
        ASSERT_TRUE(data->openEmpresa(kRfc));
    }

    Database& db() { return data->KORVIDB(); }

    // Every row of a table as text, in table order.
    std::vector<std::vector<std::string>> rows(const TableRef& t) { return tableRows(db(), t.quoted()); }

    void addCustomer(const std::vector<std::string>& v) {
        static const char* const cols[] = {"razon", "rfc", "direccion", "noe", "noi", "colonia", "cp",
                                           "loc", "mun", "edo", "pais", "tel", "mail"};
        Row row;
        for (size_t i = 0; i < v.size(); ++i) row.push_back({cols[i], v[i]});
        insertRow(db(), *data->Clientes.def, data->Clientes.name, row);
    }
};

}  // namespace travesa::test
