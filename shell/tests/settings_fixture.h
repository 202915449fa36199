#pragma once
// An open company for the settings engine: its tables in a temporary program
// folder, the head office as the wizard leaves it (seal files in certikey),
// a scripted prompter and a fixed clock.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "company/CompanySchema.h"
#include "company/Data.h"
#include "company/SealFolder.h"
#include "core/DataProtect.h"
#include "support/FixedClock.h"
#include "support/ScriptedPrompter.h"
#include "support/SealFiles.h"
#include "support/TempProgramFolder.h"
#include "table_rows.h"

namespace travesa::test {

class SettingsTest : public ::testing::Test {
protected:
    static constexpr const char* kRfc = "AAA010101AAA";
    TempProgramFolder home;
    ScriptedPrompter prompter;
    FixedClock clock{DateTime{2026, 3, 15, 10, 30, 0}};
    std::unique_ptr<TData> data;
    SealFiles stored;  // the head office's files, in certikey

    void SetUp() override {
        std::filesystem::copy_file(TRAVESA_KESTROM, home / "Lib/libKestrom.so");
        std::filesystem::create_directories(home / "db");
        {
            Database db(companyDatabasePath());
            registerCompany(db, kRfc, "Mi Empresa");
            ensureCompanyTables(db, kRfc, 3, 2026);
        }
        stored = makeSealFiles(sealFolder(), {.stem = "matriz"});
        data = std::make_unique<TData>(prompter, clock);
        ASSERT_TRUE(data->openEmpresa(kRfc));
        addOffice("MATRIZ", "1", stored);
    }

    Database& db() { return data->KORVIDB(); }

    void addOffice(const std::string& name, const std::string& tipo, const SealFiles& files) {
        insertRow(db(), *data->Sucursales.def, data->Sucursales.name,
                  {{"sucname", name}, {"sucalias", name}, {"tipo", tipo}, {"local", "CENTRO"},
                   {"muni", "MONTERREY"}, {"edo", "NUEVO LEON"}, {"pais", "MEXICO"},
                   {"cadu", "2031-06-15"}, {"seriecer", files.number},
                   {"sello", files.key.filename().string()},
                   {"certi", files.cer.filename().string()},
                   {"pass", DataProtect::protect(files.password)}});
        insertRow(db(), *data->DirSuc.def, data->DirSuc.name,
                  {{"sucname", name}, {"direccion", "JUAREZ"}, {"noe", "10"}, {"noi", ""},
                   {"colonia", "CENTRO"}, {"cp", "64000"}});
    }

    void addSerie(const std::string& office, const std::string& serie, int64_t fini,
                  int64_t fdin) {
        insertRow(db(), *data->Series.def, data->Series.name,
                  {{"sucname", office}, {"serie", serie}, {"fini", fini}, {"fdin", fdin},
                   {"folio", fini}, {"cant", fdin - fini + 1}, {"exped", int64_t{0}},
                   {"tipo", int64_t{1}}});
    }

    // Every row of a table as text, in table order.
    std::vector<std::vector<std::string>> dump(const TableRef& t) { return tableRows(db(), t.quoted()); }

    // File names and sizes in certikey.
    std::map<std::string, uintmax_t> certikey() {
        std::map<std::string, uintmax_t> out;
        for (const auto& e : std::filesystem::directory_iterator(sealFolder()))
            out[e.path().filename().string()] = e.file_size();
        return out;
    }
};

}  // namespace travesa::test
