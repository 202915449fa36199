#pragma once
// The main program's lock file, <program folder>/.Travesa.lock, taken here
// the way the main program takes it (QLockFile): the file is created
// exclusively, holds "pid\nprogram\nhost\n..." and stays flock()ed while it
// is held. So while Respalvo holds it the main program does not start, and
// while the main program runs Respalvo finds it held.
#include <filesystem>

namespace travesa::backup {

class ProgramLock {
public:
    explicit ProgramLock(const std::filesystem::path& programFolder);
    ~ProgramLock();
    ProgramLock(const ProgramLock&) = delete;
    ProgramLock& operator=(const ProgramLock&) = delete;

    // True when this object now holds the lock, or when the folder allows no
    // lock file at all (a read-only folder, as the main program runs then).
    // False when another program holds it. A lock left by a program that
    // died is taken over.
    bool tryLock();
    void unlock();
    bool holding() const { return fd_ >= 0; }

    // True when someone (another program, or another holder in this one)
    // holds the lock file of `programFolder`.
    static bool isHeld(const std::filesystem::path& programFolder);

    static std::filesystem::path lockPath(const std::filesystem::path& programFolder);

private:
    std::filesystem::path path_;
    int fd_ = -1;
};

}  // namespace travesa::backup
