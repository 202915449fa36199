#include "core/FileIO.h"

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/StringCopyWarnings.h"

namespace fs = std::filesystem;

namespace travesa {

namespace {

std::string describe(const char* what, const fs::path& path, int err) {
    return std::string(what) + " \"" + path.string() + "\": " + std::strerror(err);
}

// Closes the descriptor and removes the temporary file unless released.
struct TempFile {
    int fd = -1;
    std::string name;
    bool keep = false;
    ~TempFile() {
        if (fd >= 0) ::close(fd);
        if (!keep && !name.empty()) ::unlink(name.c_str());
    }
};

bool writeAll(int fd, std::string_view data) {
    const char* p = data.data();
    size_t left = data.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    return true;
}

// The whole data in a temporary file beside `path` (so a rename or link stays
// on one file system), with its mode, synced and closed.
void writeTemp(TempFile& tmp, const fs::path& path, std::string_view data, unsigned mode) {
    if (path.empty() || !path.has_filename()) throw FileError("Cannot write a file without a name");
    const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
    TRAVESA_STRING_COPY_WARNINGS_OFF
    tmp.name = (folder / ("." + path.filename().string() + ".tmpXXXXXX")).string();
    TRAVESA_STRING_COPY_WARNINGS_ON
    tmp.fd = ::mkostemp(tmp.name.data(), O_CLOEXEC);
    if (tmp.fd < 0) {
        int err = errno;
        tmp.name.clear();
        throw FileError(describe("Cannot write", path, err));
    }
    if (!writeAll(tmp.fd, data)) throw FileError(describe("Cannot write", path, errno));
    if (::fchmod(tmp.fd, static_cast<mode_t>(mode & 07777)) != 0)
        throw FileError(describe("Cannot set the permissions of", path, errno));
    if (::fsync(tmp.fd) != 0) throw FileError(describe("Cannot write", path, errno));
    int fd = tmp.fd;
    tmp.fd = -1;
    if (::close(fd) != 0) throw FileError(describe("Cannot write", path, errno));
}

}  // namespace

// Makes a new name in the folder durable. The data is already in place, so a
// folder that cannot be synced (some file systems) is not a failure.
void syncFolder(const fs::path& path) {
    const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
    int dfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
}


void writeFileAtomicNameLater(const fs::path& path, std::string_view data, unsigned mode) {
    TempFile tmp;
    writeTemp(tmp, path, data, mode);
    if (::rename(tmp.name.c_str(), path.c_str()) != 0) throw FileError(describe("Cannot replace", path, errno));
    tmp.keep = true;
}

void writeFileAtomic(const fs::path& path, std::string_view data, unsigned mode) {
    writeFileAtomicNameLater(path, data, mode);
    syncFolder(path);
}

namespace {

// `flags` are added to the open; `regularOnly` refuses anything but a
// regular file.
// `maxBytes` refuses a longer file (EFBIG) before it is read whole.
bool readAll(const fs::path& path, std::string& out, int& err, int flags = 0, bool regularOnly = false,
             size_t maxBytes = kNoSizeLimit) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | flags);
    if (fd < 0) {
        err = errno;
        return false;
    }
    struct stat st {};
    const bool stated = ::fstat(fd, &st) == 0;
    if (regularOnly && (!stated || !S_ISREG(st.st_mode))) {
        err = EINVAL;
        ::close(fd);
        return false;
    }
    if (stated && S_ISREG(st.st_mode) && static_cast<uintmax_t>(st.st_size) > maxBytes) {
        err = EFBIG;
        ::close(fd);
        return false;
    }
    if (stated && S_ISREG(st.st_mode) && st.st_size > 0)
        out.reserve(static_cast<size_t>(st.st_size));
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            err = errno;
            ::close(fd);
            return false;
        }
        if (n == 0) break;
        if (static_cast<size_t>(n) > maxBytes - out.size()) {  // grew while read
            err = EFBIG;
            ::close(fd);
            out.clear();
            return false;
        }
        out.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    return true;
}

}  // namespace

bool copyRegularFileExclusive(const fs::path& from, const fs::path& to) {
    struct Fd {
        int fd = -1;
        ~Fd() {
            if (fd >= 0) ::close(fd);
        }
    };
    Fd in{::open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC)};
    if (in.fd < 0) {
        if (errno == ELOOP) return false;  // a link
        throw FileError(describe("No se pudo leer", from, errno));
    }
    struct stat st {};
    if (::fstat(in.fd, &st) != 0) throw FileError(describe("No se pudo leer", from, errno));
    if (!S_ISREG(st.st_mode)) return false;
    TempFile out;  // removed again unless the copy completes
    out.fd = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (out.fd < 0) throw FileError(describe("No se pudo crear", to, errno));
    out.name = to.string();
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(in.fd, buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            throw FileError(describe("No se pudo leer", from, errno));
        }
        if (!writeAll(out.fd, std::string_view(buffer, static_cast<size_t>(n))))
            throw FileError(describe("No se pudo escribir", to, errno));
    }
    if (::fsync(out.fd) != 0) throw FileError(describe("No se pudo escribir", to, errno));
    out.keep = true;
    return true;
}

bool writeFileExclusive(const fs::path& path, std::string_view data, unsigned mode) {
    TempFile tmp;  // always removed: the new name is a second link to it
    writeTemp(tmp, path, data, mode);
    // link() never replaces: the name appears whole or not at all.
    if (::link(tmp.name.c_str(), path.c_str()) != 0) {
        if (errno == EEXIST) return false;
        throw FileError(describe("Cannot write", path, errno));
    }
    syncFolder(path);
    return true;
}

namespace {

// The names writeFileNewName tries in turn for `name`.
fs::path newNameCandidate(const fs::path& folder, const std::string& name, int n) {
    const fs::path plain(name);
    return folder / (n == 1 ? name : plain.stem().string() + "-" + std::to_string(n) + plain.extension().string());
}

}  // namespace

fs::path writeFileNewName(const fs::path& folder, const std::string& name, std::string_view data) {
    for (int n = 1; n <= 100000; ++n) {
        const fs::path target = newNameCandidate(folder, name, n);
        if (writeFileExclusive(target, data)) return target;
    }
    throw FileError(describe("Cannot write", folder / name, EEXIST));
}

fs::path moveFileNewName(const fs::path& from, const fs::path& folder, const std::string& name,
                         std::string_view data) {
    for (int n = 1; n <= 100000; ++n) {
        const fs::path target = newNameCandidate(folder, name, n);
        if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
            syncFolder(target);
            syncFolder(from);
            return target;
        }
        if (errno == EEXIST) continue;
        if (errno != EXDEV && errno != EINVAL && errno != ENOSYS)
            throw FileError(describe("Cannot move", from, errno));
        // Another file system (or one without a no-replace rename): a whole
        // copy first, the source removed after.
        const fs::path filed = writeFileNewName(folder, name, data);
        if (::unlink(from.c_str()) != 0 && errno != ENOENT) throw FileError(describe("Cannot remove", from, errno));
        syncFolder(from);
        return filed;
    }
    throw FileError(describe("Cannot write", folder / name, EEXIST));
}

fs::path moveEntryNewName(const fs::path& from, const fs::path& folder, const std::string& name) {
    for (int n = 1; n <= 100000; ++n) {
        const fs::path target = newNameCandidate(folder, name, n);
        int rc = ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE);
        if (rc != 0 && (errno == EINVAL || errno == ENOSYS)) {
            // No no-replace rename here: a second name that cannot replace
            // anything, then the first one goes.
            rc = ::linkat(AT_FDCWD, from.c_str(), AT_FDCWD, target.c_str(), 0);
            if (rc == 0 && ::unlink(from.c_str()) != 0 && errno != ENOENT)
                throw FileError(describe("Cannot remove", from, errno));
        }
        if (rc == 0) {
            syncFolder(target);
            syncFolder(from);
            return target;
        }
        if (errno == EEXIST) continue;
        if (errno != EXDEV) throw FileError(describe("Cannot move", from, errno));
        std::error_code ec;
        if (fs::exists(fs::symlink_status(target, ec))) continue;
        if (!copyRegularFileExclusive(from, target)) throw FileError(describe("Cannot move", from, EXDEV));
        if (::unlink(from.c_str()) != 0 && errno != ENOENT) throw FileError(describe("Cannot remove", from, errno));
        syncFolder(from);
        return target;
    }
    throw FileError(describe("Cannot write", folder / name, EEXIST));
}

std::optional<fs::path> filedCopyOf(const fs::path& folder, const std::string& name, std::string_view data) {
    for (int n = 1; n <= 100000; ++n) {
        const fs::path candidate = newNameCandidate(folder, name, n);
        std::optional<std::string> text = readRegularFile(candidate);
        if (!text) {
            std::error_code ec;
            // Names are taken in turn: the first free one ends the search.
            if (!fs::exists(fs::symlink_status(candidate, ec))) return std::nullopt;
            continue;
        }
        if (*text == data) return candidate;
    }
    return std::nullopt;
}

bool sameFileSystem(const fs::path& a, const fs::path& b) {
    struct stat sa {}, sb {};
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev;
}

bool isWriterTemporary(const std::string& n) {
    // "." + a name + ".tmp" + the six characters mkostemp fills in.
    constexpr size_t kSuffix = 4 + 6;
    if (n.size() < 2 + kSuffix || n[0] != '.') return false;
    const size_t at = n.size() - kSuffix;
    if (n.compare(at, 4, ".tmp") != 0) return false;
    for (size_t i = at + 4; i < n.size(); ++i)
        if (!std::isalnum(static_cast<unsigned char>(n[i]))) return false;
    return true;
}

int sweepWriterTemporaries(const fs::path& folder, fs::file_time_type before) {
    int removed = 0;
    std::error_code ec;
    fs::directory_iterator it(folder, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        if (!isWriterTemporary(it->path().filename().string())) continue;
        std::error_code fec;
        if (!fs::is_regular_file(it->symlink_status(fec)) || fec) continue;
        const auto changed = fs::last_write_time(it->path(), fec);
        if (fec || changed >= before) continue;
        if (fs::remove(it->path(), fec)) ++removed;
    }
    return removed;
}

namespace {

fs::file_time_type& runStartRef() {
    static fs::file_time_type start = fs::file_time_type::clock::now();
    return start;
}
// Taken when the library is loaded, so the moment is never later than the
// program's first write.
[[maybe_unused]] const bool runStartTaken = (runStartRef(), true);

}  // namespace

fs::file_time_type runStart() { return runStartRef(); }

void markRunStart() { runStartRef() = fs::file_time_type::clock::now(); }

std::optional<std::string> readRegularFile(const fs::path& path, size_t maxBytes, ReadProblem* why, Links links) {
    ReadProblem problem = ReadProblem::None;
    std::string out;
    int err = 0;
    const int flags = O_NONBLOCK | (links == Links::Refuse ? O_NOFOLLOW : 0);
    if (!readAll(path, out, err, flags, true, maxBytes)) {
        switch (err) {
            case ENOENT: case ENOTDIR: problem = ReadProblem::Missing; break;
            case ELOOP: problem = ReadProblem::Link; break;
            case EINVAL: case EISDIR: problem = ReadProblem::NotAFile; break;
            case EFBIG: problem = ReadProblem::TooLarge; break;
            default: problem = ReadProblem::Unreadable; break;
        }
    }
    if (why) *why = problem;
    if (problem != ReadProblem::None) return std::nullopt;
    return out;
}

std::string describeReadProblem(const fs::path& path, ReadProblem why, size_t maxBytes) {
    const std::string name = "El archivo \"" + path.string() + "\"";
    switch (why) {
        case ReadProblem::None: return name + " se leyó bien.";
        case ReadProblem::Missing: return name + " no existe.";
        case ReadProblem::Link: return name + " es un enlace; se espera un archivo normal.";
        case ReadProblem::NotAFile: return name + " no es un archivo normal (es una carpeta, un dispositivo o una tubería).";
        case ReadProblem::TooLarge:
            return name + " es demasiado grande" +
                   (maxBytes == kNoSizeLimit ? std::string()
                    : maxBytes >= (size_t{1} << 20) ? " (más de " + std::to_string(maxBytes >> 20) + " MB)"
                                                    : " (más de " + std::to_string(maxBytes >> 10) + " KB)") +
                   ".";
        case ReadProblem::Unreadable: break;
    }
    return name + " no se puede leer.";
}

std::string readFile(const fs::path& path) {
    std::string out;
    int err = 0;
    if (!readAll(path, out, err)) throw FileError(describe("Cannot read", path, err));
    return out;
}

std::optional<std::string> tryReadFile(const fs::path& path) {
    std::string out;
    int err = 0;
    if (!readAll(path, out, err)) return std::nullopt;
    return out;
}

}  // namespace travesa
