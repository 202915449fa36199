/*
 * Finds where the program and its data live, and checks names before they become path parts. The
 * program folder is TRAVESA_HOME when it is set and not empty. Otherwise it is the folder of the
 * running executable, read through /proc/self/exe, or the working directory when that link cannot
 * be read. installedDataPath tries the program folder first, then TRAVESA_DATA or the executable
 * folder.
 */
#include "core/ProgramFolder.h"

#include <cctype>

#include <cstdlib>
#include <system_error>

namespace fs = std::filesystem;

namespace travesa {

fs::path executableFolder() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return fs::current_path();
    return exe.parent_path();
}

fs::path programFolder() {
    if (const char* home = std::getenv("TRAVESA_HOME"); home && *home) return fs::path(home);
    return executableFolder();
}

fs::path programPath(std::string_view relative) { return programFolder() / fs::path(relative); }

fs::path installedDataPath(std::string_view name) {
    const fs::path own = programPath(name);
    std::error_code ec;
    if (fs::is_regular_file(own, ec)) return own;
    const char* data = std::getenv("TRAVESA_DATA");
    const fs::path installed = (data && *data ? fs::path(data) : executableFolder()) / fs::path(name);
    if (fs::is_regular_file(installed, ec)) return installed;
    // When neither candidate is a regular file, the program-folder path is returned, so the result
    // may not exist.
    return own;
}

bool isPlainSegment(std::string_view name) {
    // A name is rejected when it is empty, is "." or "..", or holds a separator or NUL. For
    // example "a/b" and ".." fail, while "a.b" passes.
    if (name.empty() || name == "." || name == "..") return false;
    for (char c : name)
        if (c == '/' || c == '\0' || c == '\\') return false;
    return true;
}

bool isValidUuid(std::string_view uuid) {
    // The expected layout is 8-4-4-4-12 hex digits, with hyphens at 8, 13, 18 and 23. Hex digits
    // of either case are accepted.
    if (uuid.size() != 36) return false;
    for (size_t i = 0; i < uuid.size(); ++i) {
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (uuid[i] != '-') return false;
        } else if (!std::isxdigit(static_cast<unsigned char>(uuid[i]))) {
            return false;
        }
    }
    return true;
}

}  // namespace travesa
