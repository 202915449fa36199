// What the main program tells at start about its program folder.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "shell/Chooser.h"
#include "support/TempProgramFolder.h"

namespace fs = std::filesystem;
using namespace travesa;
using namespace travesa::shell;

namespace {

// The message as an ordinary user sees it: root writes into read-only
// folders, so under root it runs in a child that drops to "nobody".
std::optional<std::string> messageAsOrdinaryUser(const fs::path& home) {
    if (::geteuid() != 0) return readOnlyFolderMessage();
    for (const fs::path& p : {home.parent_path(), home})
        fs::permissions(p, fs::perms::others_exec, fs::perm_options::add);
    int pipefd[2];
    if (::pipe(pipefd) != 0) return "pipe";
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipefd[0]);
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
        const std::optional<std::string> m = readOnlyFolderMessage();
        const std::string out = m ? "1" + *m : "0";
        const bool written = ::write(pipefd[1], out.data(), out.size()) == static_cast<ssize_t>(out.size());
        ::_exit(written ? 0 : 3);
    }
    ::close(pipefd[1]);
    std::string got;
    char buffer[512];
    for (ssize_t n; (n = ::read(pipefd[0], buffer, sizeof buffer)) > 0;) got.append(buffer, static_cast<size_t>(n));
    ::close(pipefd[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || got.empty()) return "child failed";
    if (got[0] == '0') return std::nullopt;
    return got.substr(1);
}

}  // namespace

TEST(ProgramFolderAtStart, AFolderThatTakesNoFileIsToldInSpanish) {
    test::TempProgramFolder prog;
    fs::create_directories(prog / "db");
    const auto writable = fs::perms::all;
    const auto readOnly = fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                          fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec;

    // Both writable (for the user who runs it): nothing to tell.
    fs::permissions(prog.path(), writable);
    fs::permissions(prog / "db", writable);
    EXPECT_EQ(messageAsOrdinaryUser(prog.path()), std::nullopt);

    fs::permissions(prog / "db", readOnly);
    EXPECT_EQ(messageAsOrdinaryUser(prog.path()),
              "La carpeta del programa no admite escritura: " + (prog / "db").string());

    fs::permissions(prog.path(), readOnly);
    EXPECT_EQ(messageAsOrdinaryUser(prog.path()),
              "La carpeta del programa no admite escritura: " + prog.path().string());

    fs::permissions(prog.path(), fs::perms::owner_all);
    fs::permissions(prog / "db", fs::perms::owner_all);
    // The probe leaves nothing behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(prog / "db"), fs::directory_iterator{}), 0);
}
