#pragma once
// Runs an outside program for a test (zbarimg, openssl, a test host), without
// a shell, and collects its exit status and output.
#include <filesystem>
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

// The raw bytes of the one QR Code symbol in an image, read with
// `zbarimg -q --raw -Sbinary`; nullopt when none is found.
std::optional<std::string> decodeQrImage(const std::filesystem::path& image);

}  // namespace travesa::test
