#include "backup/ProgramLock.h"

#include "core/FileIO.h"
#include "core/StringCopyWarnings.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace travesa::backup {

namespace {

// The executable's file name as QLockFile reads it (nothing stripped).
std::string exeName(long pid) {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec);
    return ec ? std::string() : exe.filename().string();
}

std::string firstLine(const fs::path& file) {
    std::string text = tryReadFile(file).value_or("");
    TRAVESA_STRING_COPY_WARNINGS_OFF
    return text.substr(0, text.find('\n'));
    TRAVESA_STRING_COPY_WARNINGS_ON
}

// What QLockFile writes: pid, the program's executable name, host name,
// machine id and boot id, one a line.
std::string lockContents() {
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    return std::to_string(::getpid()) + "\n" + exeName(::getpid()) + "\n" + host + "\n" +
           firstLine("/etc/machine-id") + "\n" + firstLine("/proc/sys/kernel/random/boot_id") + "\n";
}

// A lock file whose writer still runs under the name it wrote is taken,
// even where flock() says nothing (the moment between creating and locking).
bool writerAlive(int fd) {
    char buf[512];
    ssize_t n = ::pread(fd, buf, sizeof buf - 1, 0);
    if (n <= 0) return false;
    std::string text(buf, static_cast<size_t>(n));
    size_t nl = text.find('\n');
    if (nl == std::string::npos) return false;
    long pid = 0;
    try {
        pid = std::stol(text.substr(0, nl));
    } catch (...) {
        return false;
    }
    if (pid <= 0) return false;
    size_t nl2 = text.find('\n', nl + 1);
    std::string app = text.substr(nl + 1, nl2 == std::string::npos ? std::string::npos : nl2 - nl - 1);
    if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) return false;
    std::string running = exeName(pid);
    return running.empty() || app.empty() || running == fs::path(app).filename().string();
}

}  // namespace

fs::path ProgramLock::lockPath(const fs::path& programFolder) { return programFolder / ".Travesa.lock"; }

ProgramLock::ProgramLock(const fs::path& programFolder) : path_(lockPath(programFolder)) {}

ProgramLock::~ProgramLock() { unlock(); }

bool ProgramLock::isHeld(const fs::path& programFolder) {
    int fd = ::open(lockPath(programFolder).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    bool held = false;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        held = (errno == EWOULDBLOCK);
    } else {
        ::flock(fd, LOCK_UN);
        held = writerAlive(fd);
    }
    ::close(fd);
    return held;
}

bool ProgramLock::tryLock() {
    if (fd_ >= 0) return true;
    for (int attempt = 0; attempt < 3; ++attempt) {
        int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::flock(fd, LOCK_EX | LOCK_NB);
            const std::string text = lockContents();
            if (::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
                ::close(fd);
                ::unlink(path_.c_str());
                return true;  // no lock file can be kept here: run unguarded
            }
            fd_ = fd;
            return true;
        }
        if (errno != EEXIST) return true;  // no lock file can be made here
        // Someone's lock file: held, or left by a program that died.
        int old = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
        if (old < 0) continue;  // just released
        bool stale = ::flock(old, LOCK_EX | LOCK_NB) == 0 && !writerAlive(old);
        if (stale) ::unlink(path_.c_str());  // still under our flock, so no one else takes it meanwhile
        ::close(old);
        if (!stale) return false;
    }
    return false;
}

void ProgramLock::unlock() {
    if (fd_ < 0) return;
    ::unlink(path_.c_str());
    ::close(fd_);
    fd_ = -1;
}

}  // namespace travesa::backup
