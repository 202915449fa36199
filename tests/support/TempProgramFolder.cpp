#include "support/TempProgramFolder.h"

#include <cstdlib>
#include <stdexcept>
#include <system_error>

namespace fs = std::filesystem;

namespace travesa::test {

namespace {
fs::path makeTemp(const char* prefix) {
    std::string templ = (fs::temp_directory_path() / (std::string(prefix) + "XXXXXX")).string();
    if (!mkdtemp(templ.data())) throw std::runtime_error("mkdtemp failed");
    return fs::path(templ);
}

void swapEnv(const char* name, const std::string& value, std::string& old, bool& had) {
    if (const char* v = std::getenv(name)) {
        old = v;
        had = true;
    }
    setenv(name, value.c_str(), 1);
}

void restoreEnv(const char* name, const std::string& old, bool had) {
    if (had) setenv(name, old.c_str(), 1);
    else unsetenv(name);
}
}  // namespace

TempProgramFolder::TempProgramFolder() : root_(makeTemp("travesa-prog-")) {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(TRAVESA_SOURCE_DIR "/data", ec))
        fs::copy(entry.path(), root_ / entry.path().filename(),
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
    // Data files the build draws rather than copies (the page backgrounds,
    // a megabyte): linked, so a test that writes its own replaces the link.
    for (const char* generated : {"templates.xml"}) {
        const fs::path built = fs::path(TRAVESA_PROGRAM_DIR) / generated;
        if (fs::exists(built, ec) && !fs::exists(root_ / generated, ec)) {
            fs::create_symlink(built, root_ / generated, ec);
            if (ec) fs::copy_file(built, root_ / generated, ec);
        }
    }
    fs::create_directories(root_ / "Lib");
    fs::create_directories(root_ / ".config");
    fs::create_directories(root_ / ".local/share");
    swapEnv("TRAVESA_HOME", root_.string(), oldHome_, hadHome_);
    swapEnv("XDG_CONFIG_HOME", (root_ / ".config").string(), oldConfig_, hadConfig_);
    swapEnv("XDG_DATA_HOME", (root_ / ".local/share").string(), oldData_, hadData_);
}

TempProgramFolder::~TempProgramFolder() {
    restoreEnv("TRAVESA_HOME", oldHome_, hadHome_);
    restoreEnv("XDG_CONFIG_HOME", oldConfig_, hadConfig_);
    restoreEnv("XDG_DATA_HOME", oldData_, hadData_);
    std::error_code ec;
    fs::remove_all(root_, ec);
}

TempDir::TempDir() : root_(makeTemp("travesa-tmp-")) {}
TempDir::~TempDir() {
    std::error_code ec;
    fs::remove_all(root_, ec);
}

}  // namespace travesa::test
