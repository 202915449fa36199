// The real program started over program folders that a damaged disk, a
// careless copy or another program could leave behind: each gets its
// message on the standard error and the program keeps running (or ends
// cleanly), never hangs or aborts.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

#include "company/CompanySchema.h"
#include "core/Database.h"
#include "core/FileIO.h"
#include "support/RunProgram.h"
#include "support/TempProgramFolder.h"

namespace fs = std::filesystem;
using namespace travesa;
using namespace travesa::test;

namespace {

// A company list with enough rows that a cut file loses pages of it.
void writeDatabase(const fs::path& home) {
    fs::create_directories(home / "db");
    Database db(home / "db/Travesa.db");
    ensureCompanyList(db);
    db.exec("CREATE TABLE relleno (x TEXT)");
    for (int i = 0; i < 200; ++i) db.exec("INSERT INTO relleno VALUES (?)", {std::string(1000, 'r')});
}

struct HostileCase {
    const char* name;
    std::function<void(const fs::path& home)> lay;
    const char* said;  // a fragment of the message the program must show
};

TEST(HostileProgramFolder, EachGetsItsMessageAndNeitherHangsNorAborts) {
    const HostileCase cases[] = {
        {"pipe in place of Travesa.ini", [](const fs::path& h) { ASSERT_EQ(::mkfifo((h / "Travesa.ini").c_str(), 0600), 0); },
         "Travesa.ini\" no es un archivo normal"},
        {"link to /dev/zero as Travesa.ini", [](const fs::path& h) { fs::create_symlink("/dev/zero", h / "Travesa.ini"); },
         "Travesa.ini\" es un enlace"},
        {"folder in place of RegimenFiscal.ini", [](const fs::path& h) { fs::create_directory(h / "RegimenFiscal.ini"); },
         "RegimenFiscal.ini\" no es un archivo normal"},
        {"oversize Timbrado.ini",
         [](const fs::path& h) {
             writeFileAtomic(h / "Timbrado.ini", "[Cuenta]\r\nUsuario=AAA010101AAA\r\n");
             fs::resize_file(h / "Timbrado.ini", size_t{64} << 20);  // sparse: cheap to make
         },
         "Timbrado.ini\" es demasiado grande"},
        {"truncated Travesa.db",
         [](const fs::path& h) {
             writeDatabase(h);
             fs::resize_file(h / "db/Travesa.db", 4096);
         },
         "está dañada"},
        {"Travesa.db that is no database",
         [](const fs::path& h) {
             fs::create_directories(h / "db");
             writeFileAtomic(h / "db/Travesa.db", std::string(8192, 'x'));
         },
         "está dañada"},
    };
    for (const HostileCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempProgramFolder home;  // TRAVESA_HOME for the program too
        c.lay(home.path());
        // The limit only catches a hang; an answering program returns at once.
        const WatchedRun run = runProgramWatched({TRAVESA_PROGRAM}, c.said, std::chrono::seconds(60));
        EXPECT_TRUE(run.seen) << run.err;
        if (run.ended) EXPECT_EQ(run.exitCode, 0) << run.err;
    }
}

}  // namespace
