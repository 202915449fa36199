#pragma once
// A temporary program folder holding companies, a scripted Prompter and a
// scripted stamping service, with the main program's windows released
// after every test.
#include <gtest/gtest.h>

#include <QApplication>

#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "FormRegistry.h"
#include "MainForms.h"
#include "TForm1.h"
#include "TForm18.h"
#include "TRegimenFiscalFrm.h"
#include "company/CompanySchema.h"
#include "company/Data.h"
#include "company/Users.h"
#include "issuing/Stamping.h"
#include "shell/Session.h"
#include "support/ScriptedPrompter.h"
#include "support/QtApp.h"
#include "support/TempProgramFolder.h"

namespace travesa::test {


// Answers balance questions per series; a series without a reply cannot be
// reached (the call throws).
class ScriptedStamping : public StampingService {
public:
    std::map<std::string, std::string> replies;
    struct Call {
        std::string user, password, rfc, serie;
    };
    std::vector<Call> calls;

    std::string obtieneTimbre(const std::string& user, const std::string& password,
                              const std::string& rfc, const std::string& serie) override {
        calls.push_back({user, password, rfc, serie});
        auto it = replies.find(serie);
        if (it == replies.end()) throw std::runtime_error("No se pudo conectar con el servicio de timbrado");
        return it->second;
    }
    std::string consumeTimbres(const std::string&, const std::string&, const std::string&,
                               const std::string&, const std::string&) override {
        return "";
    }
    std::string pruebaCFDIs(const std::string&, const std::string&, const std::string&,
                            const std::string&, const std::string&) override {
        return "";
    }
};

// Records, beside each message, whether the main bar existed and whether the
// fiscal-regime dialog was on screen when it was shown.
class WatchingPrompter : public ScriptedPrompter {
public:
    std::vector<bool> barExisted, regimeShown;
    void message(const std::string& caption, const std::string& text, MsgIcon icon) override {
        barExisted.push_back(shell::GlobalForm<shell::TForm1>::instance() != nullptr);
        auto* regime = shell::GlobalForm<shell::TRegimenFiscalFrm>::instance();
        regimeShown.push_back(regime && regime->isVisible());
        ScriptedPrompter::message(caption, text, icon);
    }
};

class ShellTest : public ::testing::Test {
protected:
    TempProgramFolder home;
    WatchingPrompter prompter;
    ScriptedStamping stamping;
    int ended = 0;
    std::vector<std::string> opened;  // forms opened through the registry

    void SetUp() override {
        qtApp();
        std::filesystem::copy_file(TRAVESA_KESTROM, home / "Lib/libKestrom.so");
        setDefaultPrompter(&prompter);
        shell::TForm18::useStampingService(&stamping);
        shell::setEndApplication([this] { ++ended; });
        writeStampingAccount({"QXV010101000", "clave-de-prueba"});
    }

    void TearDown() override {
        shell::stopTravesa();
        for (const std::string& f : fakeForms_) shell::unregisterFormOpener(f);
        shell::setEndApplication(nullptr);
        shell::TForm18::useStampingService(nullptr);
        setDefaultPrompter(nullptr);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // A company as the wizard leaves it: its list row, its tables and its series.
    void addCompany(const std::string& rfc, const std::string& nombre,
                    const std::vector<std::string>& series) {
        std::filesystem::create_directories(home / "db");
        Database db(companyDatabasePath());
        registerCompany(db, rfc, nombre);
        const std::string key = companyKey(rfc);
        const DateTime today = defaultClock().localNow();
        ensureCompanyTables(db, key, today.month, today.year);
        const TableDef& def = *findTable("Series");
        int64_t folio = 1;
        for (const std::string& s : series)
            insertRow(db, def, tableName(def, key),
                      {{"sucname", std::string("MATRIZ")}, {"serie", s}, {"fini", folio},
                       {"fdin", folio + 999}, {"folio", folio}, {"cant", int64_t{1000}},
                       {"exped", int64_t{0}}, {"tipo", int64_t{1}}});
    }

    void addUser(const std::string& name, const std::string& password,
                 const std::vector<Permiso>& flags) {
        Database db(companyDatabasePath());
        const TableDef& def = *findTable("pass");
        Row row{{"usuario", name}, {"tipo", int64_t{1}},
                {"pass", PasswordVerifier::make(password, 1000)}};
        for (int i = 0; i < kPermisoCount; ++i) {
            bool on = false;
            for (Permiso p : flags) on = on || static_cast<int>(p) == i;
            row.push_back({permisoColumn(static_cast<Permiso>(i)), int64_t{on ? 1 : 0}});
        }
        insertRow(db, def, "dbpass", row);
    }

    // Forms of later parts of the program, standing in through the registry.
    void fakeForm(const std::string& formClass) {
        fakeForms_.push_back(formClass);
        shell::registerFormOpener(formClass, [this, formClass] { opened.push_back(formClass); });
    }

    // The data module with the company open and the main bar over it.
    shell::TForm1* openBar(const std::string& rfc) {
        TData& data = shell::createDataModule();
        EXPECT_TRUE(data.openEmpresa(rfc));
        return shell::GlobalForm<shell::TForm1>::createKept();
    }

    std::vector<std::string> fakeForms_;
};

}  // namespace travesa::test
