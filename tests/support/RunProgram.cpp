#include "support/RunProgram.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include "core/FileIO.h"
#include "support/TempProgramFolder.h"

extern char** environ;

namespace travesa::test {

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

std::string contents(const std::string& path) { return tryReadFile(path).value_or(""); }

// The one wait of both: for the program to end, or (when watched) for
// `until` in its standard error or the deadline, checked every 50 ms; then
// `beforeStop`, and a program still running is killed.
WatchedRun watch(const std::vector<std::string>& argv, const std::vector<std::string>& unsetEnv,
                 const std::string& until, std::optional<std::chrono::milliseconds> limit,
                 const std::function<void()>& beforeStop) {
    WatchedRun run;
    if (argv.empty()) return run;
    TempDir io;
    const std::string outPath = (io / "out").string();
    const std::string errPath = (io / "err").string();
    pid_t pid = 0;
    if (auto failed = spawn(argv, unsetEnv, outPath, errPath, pid)) {
        run.err = *failed;
        return run;
    }
    const bool watched = !until.empty() || limit;
    const auto deadline = std::chrono::steady_clock::now() + limit.value_or(std::chrono::milliseconds(0));
    bool reaped = false;
    int status = 0;
    for (;;) {
        const pid_t done = waitpid(pid, &status, watched ? WNOHANG : 0);
        if (done == pid) {
            run.ended = reaped = true;
            if (WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
            break;
        }
        if (done < 0 && errno != EINTR) {
            reaped = true;  // not a child of ours any more: nothing to kill
            break;
        }
        if (!watched) continue;
        if (!until.empty() && contents(errPath).find(until) != std::string::npos) break;
        if (limit && std::chrono::steady_clock::now() >= deadline) break;
        ::usleep(50 * 1000);
    }
    if (beforeStop) beforeStop();
    if (!reaped) {
        ::kill(pid, SIGKILL);
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    run.out = contents(outPath);
    run.err = contents(errPath);
    run.seen = !until.empty() && run.err.find(until) != std::string::npos;
    return run;
}

}  // namespace

ProgramRun runProgram(const std::vector<std::string>& argv,
                      const std::vector<std::string>& unsetEnv) {
    WatchedRun run = watch(argv, unsetEnv, "", std::nullopt, {});
    return {run.exitCode, std::move(run.out), std::move(run.err)};
}

WatchedRun runProgramWatched(const std::vector<std::string>& argv, const std::string& until,
                             std::chrono::milliseconds limit, const std::function<void()>& beforeStop) {
    return watch(argv, {}, until, limit, beforeStop);
}

std::optional<std::string> decodeQrImage(const std::filesystem::path& image) {
    ProgramRun run = runProgram({"zbarimg", "-q", "--raw", "-Sbinary", image.string()});
    if (run.exitCode != 0) return std::nullopt;
    return run.out;
}

}  // namespace travesa::test
