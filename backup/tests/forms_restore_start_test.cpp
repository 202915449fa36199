// The main program started while a restore is under way: it must end at its
// start, telling the person, without reading or writing the program folder.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <thread>

#include "BackupFixtures.h"
#include "backup/ProgramLock.h"
#include "backup/Respaldo.h"
#include "core/FileIO.h"
#include "support/FixedClock.h"
#include "support/RunProgram.h"
#include "support/ScriptedPrompter.h"
#include "support/TempProgramFolder.h"
#include "support/TestNames.h"

using namespace travesa::backup;

namespace {

// Every file and folder under `root` with its size and time of change.
std::map<std::string, std::pair<uintmax_t, fs::file_time_type>> snapshot(const fs::path& root) {
    std::map<std::string, std::pair<uintmax_t, fs::file_time_type>> out;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        if (e.path().filename() == ".Travesa.lock") continue;
        out[fs::relative(e.path(), root).string()] = {e.is_regular_file() ? e.file_size() : 0, e.last_write_time()};
    }
    return out;
}

}  // namespace

TEST(RestoreAndMainProgram, TravesaStartedDuringARestoreEndsAtItsStartAndWritesNothing) {
    TempProgramFolder home;
    TempDir out;
    ScriptedPrompter prompter;
    FixedClock clock{DateTime{2015, 1, 1, 10, 0, 0}};
    fs::create_directories(home / "db");
    fs::create_directories(home / "xmlexped");
    writeFileAtomic(home / "db/Travesa.db", "base anterior");
    writeFileAtomic(home / "xmlexped/A-1.xml", "<cfdi/>");
    Respaldo engine(prompter, clock, home.path());
    prompter.files.push_back(out.path().string());
    ASSERT_EQ(engine.crear(), Outcome::Done);

    WatchedRun run;
    std::map<std::string, std::pair<uintmax_t, fs::file_time_type>> before, after;
    engine.setLog([&](const std::string& line) {
        if (line != "Recuperando directorio de respaldo....") return;
        // The restore holds the folder from here on. The main program runs on
        // it (TRAVESA_HOME); its message box waits for the person, so the
        // test ends it once the folder has been looked at again.
        before = snapshot(home.path());
        run = runProgramWatched({TRAVESA_PROGRAM}, "Travesa ya se está ejecutando en esta carpeta",
                                std::chrono::seconds(30), [&] {
                                    // A second or two more: a program that went on would write now.
                                    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
                                    after = snapshot(home.path());
                                });
    });
    prompter.files.push_back((out / "RESPALDO_1_1_2015").string());
    EXPECT_EQ(engine.restaurar(), Outcome::Done);
    EXPECT_TRUE(run.seen) << run.err;
    EXPECT_FALSE(run.ended && run.exitCode == 0) << "the program ran as if alone";
    EXPECT_EQ(before, after) << "the program wrote in the folder during the restore";
    EXPECT_FALSE(fs::exists(home / "db/Travesa.db") && readFile(home / "db/Travesa.db") != "base anterior");
}
