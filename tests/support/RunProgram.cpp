#include "support/RunProgram.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "support/TempProgramFolder.h"

extern char** environ;

namespace travesa::test {

namespace {
std::string slurp(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}
}  // namespace

namespace {

// Starts argv with standard input from /dev/null and its output in files;
// the error text when it cannot start.
std::optional<std::string> spawn(const std::vector<std::string>& argv, const std::vector<std::string>& unsetEnv,
                                 const std::string& outPath, const std::string& errPath, pid_t& pid) {
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    std::vector<char*> env;
    for (char** e = environ; *e; ++e) {
        bool drop = false;
        for (const auto& name : unsetEnv)
            if (std::strncmp(*e, name.c_str(), name.size()) == 0 && (*e)[name.size()] == '=')
                drop = true;
        if (!drop) env.push_back(*e);
    }
    env.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return std::string("cannot start ") + argv[0] + ": " + std::strerror(rc);
    return std::nullopt;
}

}  // namespace

ProgramRun runProgram(const std::vector<std::string>& argv,
                      const std::vector<std::string>& unsetEnv) {
    ProgramRun run;
    if (argv.empty()) return run;
    TempDir io;
    const std::string outPath = (io / "out").string();
    const std::string errPath = (io / "err").string();
    pid_t pid = 0;
    if (auto failed = spawn(argv, unsetEnv, outPath, errPath, pid)) {
        run.err = *failed;
        return run;
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
    run.out = slurp(outPath);
    run.err = slurp(errPath);
    return run;
}

WatchedRun runProgramWatched(const std::vector<std::string>& argv, const std::string& until,
                             std::chrono::milliseconds limit) {
    WatchedRun run;
    if (argv.empty()) return run;
    TempDir io;
    const std::string outPath = (io / "out").string();
    const std::string errPath = (io / "err").string();
    pid_t pid = 0;
    if (auto failed = spawn(argv, {}, outPath, errPath, pid)) {
        run.err = *failed;
        return run;
    }
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    for (;;) {
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            run.ended = true;
            if (WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
            break;
        }
        if (!until.empty() && slurp(errPath).find(until) != std::string::npos) break;
        if (std::chrono::steady_clock::now() >= deadline) break;
        ::usleep(50 * 1000);
    }
    if (!run.ended) {
        ::kill(pid, SIGKILL);
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    run.out = slurp(outPath);
    run.err = slurp(errPath);
    run.seen = !until.empty() && run.err.find(until) != std::string::npos;
    return run;
}

std::optional<std::string> decodeQrImage(const std::filesystem::path& image) {
    ProgramRun run = runProgram({"zbarimg", "-q", "--raw", "-Sbinary", image.string()});
    if (run.exitCode != 0) return std::nullopt;
    return run.out;
}

}  // namespace travesa::test
