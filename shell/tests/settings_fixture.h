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

#include "company/SealFolder.h"
#include "core/DataProtect.h"
#include "support/CompanyFixture.h"
#include "support/SealFiles.h"
#include "table_rows.h"

namespace travesa::test {

class SettingsTest : public OpenCompanyTest {
protected:
    SealFiles stored;  // the head office's files, in certikey

    void SetUp() override {
        OpenCompanyTest::SetUp();
        if (HasFatalFailure()) return;
        stored = makeSealFiles(sealFolder(), {.stem = "matriz"});
        addOffice("MATRIZ", "1", stored);
    }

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
    std::vector<std::vector<std::string>> dump(const TableRef& t) { return tableRows(db(), t.name); }

    // File names and sizes in certikey.
    std::map<std::string, uintmax_t> certikey() {
        std::map<std::string, uintmax_t> out;
        for (const auto& e : std::filesystem::directory_iterator(sealFolder()))
            out[e.path().filename().string()] = e.file_size();
        return out;
    }
};

}  // namespace travesa::test
