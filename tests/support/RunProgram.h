#pragma once
// Runs an outside program for a test (zbarimg, openssl, a test host), without
// a shell, and collects its exit status and output.
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace travesa::test {

struct ProgramRun {
    int exitCode = -1;  // -1 when it could not start or ended by a signal
    std::string out;
    std::string err;
};

// argv[0] is looked up in PATH. `unsetEnv` names variables removed from the
// child's environment (e.g. TRAVESA_HOME, LD_LIBRARY_PATH).
ProgramRun runProgram(const std::vector<std::string>& argv,
                      const std::vector<std::string>& unsetEnv = {});

// A program watched while it runs (runProgramWatched).
struct WatchedRun {
    bool seen = false;    // `until` appeared in its standard error
    bool ended = false;   // it ended by itself before being stopped
    int exitCode = -1;    // when it ended: its status (-1: by a signal)
    std::string out;
    std::string err;
};

// Runs a program until `until` appears in its standard error, it ends, or
// `limit` passes; then calls `beforeStop` (what a test checks while the
// program may still run), and a program still running is killed. `limit`
// only catches a hang: a program that answers returns as soon as it does.
WatchedRun runProgramWatched(const std::vector<std::string>& argv, const std::string& until,
                             std::chrono::milliseconds limit, const std::function<void()>& beforeStop = {});

// The raw bytes of the one QR Code symbol in an image, read with
// `zbarimg -q --raw -Sbinary`; nullopt when none is found.
std::optional<std::string> decodeQrImage(const std::filesystem::path& image);

}  // namespace travesa::test
