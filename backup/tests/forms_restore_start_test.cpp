// The main program started while a restore is under way: it must end at its
// start, telling the person, without reading or writing the program folder.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <thread>

#include "BackupFixtures.h"
#include "backup/ProgramLock.h"
#include "backup/Respaldo.h"
#include "core/FileIO.h"
#include "support/FixedClock.h"
#include "support/ScriptedPrompter.h"
#include "support/TempProgramFolder.h"

namespace fs = std::filesystem;
using namespace travesa;
using namespace travesa::backup;
using travesa::test::FixedClock;
using travesa::test::ScriptedPrompter;
using travesa::test::TempDir;
using travesa::test::TempProgramFolder;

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

// The main program, started on `home`; what it writes on its error output
// goes to `err`.
pid_t startMainProgram(const fs::path& home, const fs::path& err) {
    const pid_t pid = fork();
    if (pid == 0) {
        setenv("TRAVESA_HOME", home.c_str(), 1);
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        if (!freopen(err.c_str(), "w", stderr)) _exit(126);
        execl(TRAVESA_PROGRAM, TRAVESA_PROGRAM, static_cast<char*>(nullptr));
        _exit(127);
    }
    return pid;
}

}  // namespace

TEST(RestoreAndMainProgram, TravesaStartedDuringARestoreEndsAtItsStartAndWritesNothing) {
    TempProgramFolder home;
    TempDir out, logs;
    ScriptedPrompter prompter;
    FixedClock clock{DateTime{2015, 1, 1, 10, 0, 0}};
    fs::create_directories(home / "db");
    fs::create_directories(home / "xmlexped");
    writeFileAtomic(home / "db/Travesa.db", "base anterior");
    writeFileAtomic(home / "xmlexped/A-1.xml", "<cfdi/>");
    Respaldo engine(prompter, clock, home.path());
    prompter.files.push_back(out.path().string());
    ASSERT_EQ(engine.crear(), Outcome::Done);

    std::string err;
    bool ended = false;
    int status = 0;
    std::map<std::string, std::pair<uintmax_t, fs::file_time_type>> before, after;
    engine.setLog([&](const std::string& line) {
        if (line != "Recuperando directorio de respaldo....") return;
        // The restore holds the folder from here on.
        before = snapshot(home.path());
        const fs::path errFile = logs / "travesa.err";
        const pid_t pid = startMainProgram(home.path(), errFile);
        const std::string told = "Travesa ya se está ejecutando en esta carpeta";
        for (int i = 0; i < 600 && !ended; ++i) {
            err = tryReadFile(errFile).value_or("");
            if (err.find(told) != std::string::npos) break;
            ended = waitpid(pid, &status, WNOHANG) == pid;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        // A second or two more: a program that went on would write now.
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        after = snapshot(home.path());
        // The message box waits for the person; the test ends the program.
        if (!ended) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
        }
    });
    prompter.files.push_back((out / "RESPALDO_1_1_2015").string());
    EXPECT_EQ(engine.restaurar(), Outcome::Done);
    EXPECT_NE(err.find("Travesa ya se está ejecutando en esta carpeta"), std::string::npos) << err;
    EXPECT_FALSE(ended && WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the program ran as if alone";
    EXPECT_EQ(before, after) << "the program wrote in the folder during the restore";
    EXPECT_FALSE(fs::exists(home / "db/Travesa.db") && readFile(home / "db/Travesa.db") != "base anterior");
}
