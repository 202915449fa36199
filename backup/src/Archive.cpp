#include "backup/Archive.h"

#include "core/Database.h"
#include "core/Encoding.h"
#include "core/ProgramFolder.h"
#include "core/StringCopyWarnings.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <optional>
#include <fcntl.h>
#include <random>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <vector>
#include <zlib.h>

namespace fs = std::filesystem;

namespace travesa::backup {

namespace {

constexpr size_t kChunk = 256 * 1024;
constexpr std::uint64_t kLimit = std::uint64_t{1} << 32;
constexpr char kSqliteHeader[] = "SQLite format 3";  // followed by a NUL in the file
constexpr const char* kSidecars[] = {"-journal", "-wal", "-shm"};
constexpr off_t kWalHeader = 32;  // a -wal no longer than its header holds no rows

bool isSqliteHead(const void* head, size_t n) { return n >= 16 && std::memcmp(head, kSqliteHeader, 16) == 0; }

[[noreturn]] void fail(const std::string& text) { throw std::runtime_error(text); }

std::string sysReason(int err) { return std::strerror(err); }

// A descriptor closed with its owner.
struct Fd {
    int fd = -1;
    Fd() = default;
    explicit Fd(int f) : fd(f) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    Fd(Fd&& o) noexcept : fd(o.fd) { o.fd = -1; }
    Fd& operator=(Fd&& o) noexcept {
        if (this != &o) {
            reset();
            fd = o.fd;
            o.fd = -1;
        }
        return *this;
    }
    ~Fd() { reset(); }
    void reset() {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
    explicit operator bool() const { return fd >= 0; }
};

bool writeAll(int fd, const unsigned char* p, size_t n) {
    while (n > 0) {
        ssize_t w = ::write(fd, p, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

void putU32(unsigned char* p, std::uint32_t v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
    p[2] = static_cast<unsigned char>(v >> 16);
    p[3] = static_cast<unsigned char>(v >> 24);
}

std::uint32_t getU32(const unsigned char* p) {
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
           std::uint32_t{p[3]} << 24;
}

// The windows-1252 form of a UTF-8 file name, or nothing when a character has
// none (or the name is not UTF-8 at all).
std::optional<std::string> win1252Form(const std::string& utf8) {
    if (!isValidUtf8(utf8)) return std::nullopt;
    std::string out;
    out.reserve(utf8.size());
    for (char32_t cp : utf8ToUtf32(utf8)) {
        int b = win1252ByteOf(cp);
        if (b < 0) return std::nullopt;
        out.push_back(static_cast<char>(b));
    }
    return out;
}

// A random name for a temporary file in a folder of the destination; short,
// so that it fits wherever the target's own name fits.
std::string tempName() {
    static std::mt19937_64 rng{std::random_device{}()};
    static const char hex[] = "0123456789abcdef";
    std::string s = ".Respalvo-";
    auto v = rng();
    for (int i = 0; i < 12; ++i, v >>= 4) s.push_back(hex[v & 15]);
    return s + ".tmp";
}

// ---------------------------------------------------------------------------
// Writing an archive

class ArchiveWriter {
public:
    explicit ArchiveWriter(const fs::path& archive) : archive_(archive), buf_(1024 * 1024) {
        const fs::path folder = archive.has_parent_path() ? archive.parent_path() : fs::path(".");
        TRAVESA_STRING_COPY_WARNINGS_OFF
        tmp_ = (folder / ("." + archive.filename().string() + ".XXXXXX")).string();
        TRAVESA_STRING_COPY_WARNINGS_ON
        fd_ = Fd(::mkostemp(tmp_.data(), O_CLOEXEC));
        if (!fd_) {
            int err = errno;
            tmp_.clear();
            fail(archive_.string() + ": no se pudo crear el archivo: " + sysReason(err));
        }
    }
    ~ArchiveWriter() {
        fd_.reset();
        if (!tmp_.empty()) ::unlink(tmp_.c_str());
    }

    std::uint64_t offset() const { return flushed_ + used_; }

    void put(const void* data, size_t n) {
        if (used_ + n > buf_.size()) flush();
        std::memcpy(buf_.data() + used_, data, n);
        used_ += n;
    }

    // Free space for the compressor to write into; committed with grow().
    unsigned char* space(size_t& n) {
        if (used_ == buf_.size()) flush();
        n = buf_.size() - used_;
        return buf_.data() + used_;
    }
    void grow(size_t n) { used_ += n; }

    // Overwrites bytes already put (the sizes of an entry once it is done).
    void patch(std::uint64_t at, const unsigned char* data, size_t n) {
        if (at >= flushed_) {
            std::memcpy(buf_.data() + (at - flushed_), data, n);
            return;
        }
        flush();
        if (::pwrite(fd_.fd, data, n, static_cast<off_t>(at)) != static_cast<ssize_t>(n))
            fail(archive_.string() + ": no se pudo escribir: " + sysReason(errno));
    }

    void commit(unsigned mode) {
        flush();
        if (::fchmod(fd_.fd, static_cast<mode_t>(mode & 07777)) != 0 || ::fsync(fd_.fd) != 0)
            fail(archive_.string() + ": no se pudo escribir: " + sysReason(errno));
        int fd = fd_.fd;
        fd_.fd = -1;
        if (::close(fd) != 0) fail(archive_.string() + ": no se pudo escribir: " + sysReason(errno));
        if (::rename(tmp_.c_str(), archive_.c_str()) != 0)
            fail(archive_.string() + ": no se pudo reemplazar: " + sysReason(errno));
        tmp_.clear();
        const fs::path folder = archive_.has_parent_path() ? archive_.parent_path() : fs::path(".");
        Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (dir) ::fsync(dir.fd);
    }

private:
    void flush() {
        if (used_ == 0) return;
        if (!writeAll(fd_.fd, buf_.data(), used_))
            fail(archive_.string() + ": no se pudo escribir: " + sysReason(errno));
        flushed_ += used_;
        used_ = 0;
    }

    fs::path archive_;
    std::string tmp_;
    Fd fd_;
    std::vector<unsigned char> buf_;
    size_t used_ = 0;
    std::uint64_t flushed_ = 0;
};

class FolderCompressor {
public:
    FolderCompressor(const fs::path& folder, ArchiveWriter& out, const ArchiveNote& skipped)
        : folder_(folder), out_(out), skipped_(skipped), in_(kChunk) {
        std::memset(&z_, 0, sizeof z_);
        if (deflateInit2(&z_, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            fail("zlib: no se pudo iniciar la compresión");
    }
    ~FolderCompressor() { deflateEnd(&z_); }

    // `dir` is the open folder; `rel` its path below the root ("a/b/"),
    // `dirWin` the same in the archive's form ("a\b\").
    void walk(int dir, const std::string& rel, const std::string& dirWin) {
        std::vector<std::string> names;
        {
            int copy = ::dup(dir);
            DIR* d = copy >= 0 ? ::fdopendir(copy) : nullptr;
            if (!d) {
                int err = errno;
                if (copy >= 0) ::close(copy);
                fail(shown(rel) + ": no se pudo leer la carpeta: " + sysReason(err));
            }
            errno = 0;
            while (dirent* e = ::readdir(d)) {
                std::string n = e->d_name;
                if (n != "." && n != "..") names.push_back(std::move(n));
            }
            int err = errno;
            ::closedir(d);
            if (err != 0) fail(shown(rel) + ": no se pudo leer la carpeta: " + sysReason(err));
        }
        std::sort(names.begin(), names.end());
        for (const std::string& name : names) {
            struct stat st {};
            if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
                if (errno == ENOENT) continue;  // removed while we walk
                fail(shown(rel + name) + ": " + sysReason(errno));
            }
            if (S_ISLNK(st.st_mode)) {
                note(rel + name, "es un enlace simbólico");
            } else if (S_ISDIR(st.st_mode)) {
                auto win = win1252Form(name);
                if (!win || !isPlainSegment(*win))
                    fail(shown(rel + name) + ": el nombre de la carpeta no tiene forma en windows-1252");
                Fd sub(::openat(dir, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
                if (!sub) fail(shown(rel + name) + ": no se pudo abrir la carpeta: " + sysReason(errno));
                walk(sub.fd, rel + name + "/", dirWin + *win + "\\");
            } else if (S_ISREG(st.st_mode)) {
                if (!folded(rel, name)) addFile(dir, rel, dirWin, name);
            } else {
                note(rel + name, "no es un archivo regular");
            }
        }
    }

private:
    std::string shown(const std::string& rel) const { return (folder_ / rel).string(); }

    // A journal of a database already archived through SQLite: its rows are
    // in that copy. Names are walked in order, so the database comes first.
    bool folded(const std::string& rel, const std::string& name) const {
        for (const char* suffix : kSidecars) {
            const std::string_view s(suffix);
            if (name.size() > s.size() && name.ends_with(s) &&
                snapshots_.count(rel + name.substr(0, name.size() - s.size())))
                return true;
        }
        return false;
    }

    void note(const std::string& rel, const std::string& why) {
        if (skipped_) skipped_("Se omitió " + shown(rel) + ": " + why);
    }

    void addFile(int dir, const std::string& rel, const std::string& dirWin, const std::string& name) {
        const std::string path = shown(rel + name);
        auto win = win1252Form(name);
        if (!win) fail(path + ": el nombre no tiene forma en windows-1252");
        if (!isPlainSegment(*win)) fail(path + ": el nombre no se puede guardar en el respaldo");
        if (dirWin.size() > 255) fail(path + ": la carpeta pasa de 255 bytes en el respaldo");
        if (win->size() > 255) fail(path + ": el nombre pasa de 255 bytes en el respaldo");

        // O_NONBLOCK: a file swapped for a FIFO after the listing must not hang us.
        Fd f(::openat(dir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        if (!f) {
            if (errno == ELOOP) return note(rel + name, "es un enlace simbólico");
            fail(path + ": no se pudo leer: " + sysReason(errno));
        }
        struct stat st {};
        if (::fstat(f.fd, &st) != 0) fail(path + ": no se pudo leer: " + sysReason(errno));
        if (!S_ISREG(st.st_mode)) return note(rel + name, "no es un archivo regular");
        if (static_cast<std::uint64_t>(st.st_size) >= kLimit) fail(path + ": el archivo mide 4 GiB o más");

        // A database is read through SQLite: the file alone may lack rows
        // committed to its -wal. One SQLite cannot read is kept as it is.
        std::optional<std::string> image;
        char magic[16];
        if (st.st_size >= 16 && ::pread(f.fd, magic, 16, 0) == 16 && isSqliteHead(magic, 16)) {
            try {
                image = snapshotDatabase(folder_ / (rel + name));
                snapshots_.insert(rel + name);
            } catch (const std::exception& ex) {
                if (skipped_) skipped_("Se guardó tal cual " + path + ", que no se pudo leer como base de datos: " + ex.what());
            }
            if (image && image->size() >= kLimit) fail(path + ": el archivo mide 4 GiB o más");
        }

        unsigned char head[1 + 255 + 1 + 255 + 8];
        size_t h = 0;
        head[h++] = static_cast<unsigned char>(dirWin.size());
        std::memcpy(head + h, dirWin.data(), dirWin.size());
        h += dirWin.size();
        head[h++] = static_cast<unsigned char>(win->size());
        std::memcpy(head + h, win->data(), win->size());
        h += win->size();
        const std::uint64_t sizesAt = out_.offset() + h;
        std::memset(head + h, 0, 8);
        h += 8;
        out_.put(head, h);

        deflateReset(&z_);
        std::uint64_t original = 0, compressed = 0;
        bool eof = false;
        while (true) {
            if (!eof && z_.avail_in == 0 && image) {
                z_.next_in = reinterpret_cast<unsigned char*>(image->data());
                z_.avail_in = static_cast<uInt>(image->size());
                original = image->size();
                eof = true;
            }
            if (!eof && z_.avail_in == 0) {
                ssize_t n = ::read(f.fd, in_.data(), in_.size());
                if (n < 0) {
                    if (errno == EINTR || errno == EAGAIN) continue;
                    fail(path + ": no se pudo leer: " + sysReason(errno));
                }
                if (n == 0) eof = true;
                original += static_cast<std::uint64_t>(n);
                if (original >= kLimit) fail(path + ": el archivo mide 4 GiB o más");
                z_.next_in = in_.data();
                z_.avail_in = static_cast<uInt>(n);
            }
            size_t room = 0;
            unsigned char* space = out_.space(room);
            z_.next_out = space;
            z_.avail_out = static_cast<uInt>(std::min<size_t>(room, 1u << 30));
            const uInt before = z_.avail_out;
            int ret = deflate(&z_, eof ? Z_FINISH : Z_NO_FLUSH);
            const size_t made = before - z_.avail_out;
            out_.grow(made);
            compressed += made;
            if (compressed >= kLimit) fail(path + ": el archivo comprimido mide 4 GiB o más");
            if (ret == Z_STREAM_END) break;
            if (ret != Z_OK && ret != Z_BUF_ERROR) fail(path + ": zlib no pudo comprimir el archivo");
        }
        unsigned char sizes[8];
        putU32(sizes, static_cast<std::uint32_t>(original));
        putU32(sizes + 4, static_cast<std::uint32_t>(compressed));
        out_.patch(sizesAt, sizes, 8);
    }

    fs::path folder_;
    ArchiveWriter& out_;
    const ArchiveNote& skipped_;
    std::vector<unsigned char> in_;
    z_stream z_;
    std::set<std::string> snapshots_;  // databases archived through SQLite
};

// ---------------------------------------------------------------------------
// Reading an archive

class Reader {
public:
    explicit Reader(const fs::path& archive) : archive_(archive), buf_(kChunk) {
        fd_ = Fd(::open(archive.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
        if (!fd_) fail(archive.string() + ": no se pudo abrir: " + sysReason(errno));
        struct stat st {};
        if (::fstat(fd_.fd, &st) != 0) fail(archive.string() + ": no se pudo leer: " + sysReason(errno));
        if (!S_ISREG(st.st_mode)) fail(archive.string() + ": no es un archivo");
        size_ = static_cast<std::uint64_t>(st.st_size);
    }

    std::uint64_t remaining() const { return size_ - pos_; }

    // Up to `max` bytes at the read position, without moving it; empty at the end.
    std::pair<const unsigned char*, size_t> peek(size_t max) {
        if (have_ == at_) refill();
        return {buf_.data() + at_, std::min(max, have_ - at_)};
    }
    void consume(size_t n) {
        at_ += n;
        pos_ += n;
    }
    // Exactly n bytes, or false at the end of the file.
    bool read(unsigned char* dst, size_t n) {
        while (n > 0) {
            auto [p, got] = peek(n);
            if (got == 0) return false;
            std::memcpy(dst, p, got);
            consume(got);
            dst += got;
            n -= got;
        }
        return true;
    }

private:
    void refill() {
        at_ = have_ = 0;
        for (;;) {
            ssize_t n = ::read(fd_.fd, buf_.data(), buf_.size());
            if (n < 0) {
                if (errno == EINTR) continue;
                fail(archive_.string() + ": no se pudo leer: " + sysReason(errno));
            }
            have_ = static_cast<size_t>(n);
            return;
        }
    }

    fs::path archive_;
    Fd fd_;
    std::vector<unsigned char> buf_;
    size_t at_ = 0, have_ = 0;
    std::uint64_t size_ = 0, pos_ = 0;
};

struct Entry {
    std::vector<std::string> dirs;  // UTF-8 folder names
    std::string name;               // UTF-8
    std::string dirRel;             // "a/b/" or ""
    std::string rel;                // "a/b/name"
    std::string label;              // as stored, for messages
    std::uint32_t original = 0, compressed = 0;
};

class EntryReader {
public:
    explicit EntryReader(const fs::path& archive) : archive_(archive), in_(archive), out_(kChunk) {}

    Reader& input() { return in_; }

    [[noreturn]] void failArchive(const std::string& why) const { fail(archive_.string() + ": " + why); }
    [[noreturn]] void failEntry(const Entry& e, const std::string& why) const {
        fail(archive_.string() + ", entrada \"" + e.label + "\": " + why);
    }

    // The next entry's header; false at the end of the archive.
    bool next(Entry& e) {
        ++index_;
        e = Entry{};
        unsigned char len = 0;
        if (!in_.read(&len, 1)) return false;
        std::string dir(len, '\0');
        bool whole = in_.read(reinterpret_cast<unsigned char*>(dir.data()), len);
        std::string name;
        if (whole && in_.read(&len, 1)) {
            name.assign(len, '\0');
            whole = in_.read(reinterpret_cast<unsigned char*>(name.data()), len);
        } else {
            whole = false;
        }
        e.label = printable(dir + name);
        if (e.label.empty()) e.label = "#" + std::to_string(index_);
        unsigned char sizes[8];
        if (!whole || !in_.read(sizes, 8)) failEntry(e, "la entrada está cortada");
        e.original = getU32(sizes);
        e.compressed = getU32(sizes + 4);

        // dir: folder names each followed by "\" (a missing last "\" is taken as there).
        if (!dir.empty()) {
            if (dir.back() == '\\') dir.pop_back();
            size_t start = 0;
            for (;;) {
                size_t end = dir.find('\\', start);
                std::string seg = Win1252ToUtf8(dir.substr(start, end - start));
                if (!isPlainSegment(seg)) failEntry(e, "la carpeta de la entrada no es válida");
                e.dirs.push_back(seg);
                e.dirRel += seg + "/";
                if (end == std::string::npos) break;
                start = end + 1;
            }
        }
        e.name = Win1252ToUtf8(name);
        if (!isPlainSegment(e.name)) failEntry(e, "el nombre de la entrada no es válido");
        e.rel = e.dirRel + e.name;
        if (e.compressed > in_.remaining())
            failEntry(e, "los datos de la entrada pasan del final del archivo");
        return true;
    }

    // Inflates the entry's data, handing each piece to `sink`; stops at the
    // declared size and checks that the stream ends exactly with the data.
    template <class Sink>
    void inflateData(const Entry& e, Sink&& sink) {
        if (e.compressed == 0 && e.original == 0) return;  // an empty file stored without a stream
        if (!zReady_) {
            std::memset(&z_, 0, sizeof z_);
            if (inflateInit2(&z_, 15) != Z_OK) failArchive("zlib: no se pudo iniciar la descompresión");
            zReady_ = true;
        } else {
            inflateReset(&z_);
        }
        std::uint64_t left = e.compressed, produced = 0;
        for (;;) {
            auto [p, avail] = in_.peek(static_cast<size_t>(std::min<std::uint64_t>(left, kChunk)));
            z_.next_in = const_cast<unsigned char*>(p);
            z_.avail_in = static_cast<uInt>(avail);
            // Room for one byte past the declared size, so a longer stream shows.
            if (avail == 0 && left > 0) failEntry(e, "la entrada está cortada");
            z_.next_out = out_.data();
            z_.avail_out = static_cast<uInt>(std::min<std::uint64_t>(out_.size(), e.original - produced + 1));
            int ret = inflate(&z_, Z_NO_FLUSH);
            const size_t used = avail - z_.avail_in;
            const size_t made = static_cast<size_t>(z_.next_out - out_.data());
            in_.consume(used);
            left -= used;
            produced += made;
            if (produced > e.original) failEntry(e, "el contenido pasa del tamaño guardado");
            if (made > 0) sink(out_.data(), made);
            if (ret == Z_STREAM_END) break;
            if (ret == Z_NEED_DICT || ret == Z_DATA_ERROR || ret == Z_MEM_ERROR || ret == Z_STREAM_ERROR)
                failEntry(e, "los datos comprimidos están dañados");
            if (left == 0 && z_.avail_in == 0 && made == 0 && used == 0)
                failEntry(e, "los datos comprimidos terminan antes de tiempo");
        }
        if (left != 0) failEntry(e, "sobran datos después del flujo comprimido");
        if (produced != e.original) failEntry(e, "el contenido no tiene el tamaño guardado");
    }

    ~EntryReader() {
        if (zReady_) inflateEnd(&z_);
    }

private:
    static std::string printable(const std::string& raw) {
        std::string t = Win1252ToUtf8(raw);
        for (char& c : t)
            if (static_cast<unsigned char>(c) < 0x20) c = '?';
        return t;
    }

    fs::path archive_;
    Reader in_;
    z_stream z_;
    bool zReady_ = false;
    std::uint64_t index_ = 0;
    std::vector<unsigned char> out_;
};

// Where the entries would land: no link and no file where a folder goes, no
// folder where a file goes; none of it followed below the destination.
class TargetCheck {
public:
    TargetCheck(const fs::path& destination) : dest_(destination) {
        std::error_code ec;
        auto st = fs::status(destination, ec);  // the destination itself may be a link
        if (fs::exists(st) && !fs::is_directory(st))
            fail(destination.string() + ": no es una carpeta");
        destExists_ = fs::exists(st);
    }

    // The reason the entry cannot be written, or empty.
    std::string problem(const Entry& e) {
        if (dirsInArchive_.count(e.rel)) return "el archivo ocupa el lugar de una carpeta del respaldo";
        std::string prefix;
        for (const std::string& seg : e.dirs) {
            prefix += seg;
            if (filesInArchive_.count(prefix)) return "una carpeta ocupa el lugar de un archivo del respaldo";
            dirsInArchive_.insert(prefix);
            prefix += "/";
        }
        filesInArchive_.insert(e.rel);

        if (!destExists_) return {};
        prefix.clear();
        for (const std::string& seg : e.dirs) {
            prefix += seg;
            auto [it, fresh] = dirState_.try_emplace(prefix, State::Missing);
            if (fresh) it->second = look(prefix);
            switch (it->second) {
                case State::Missing: return {};  // nothing below it exists either
                case State::Link: return "un enlace ocupa el lugar de la carpeta " + prefix;
                case State::Other: return "un archivo ocupa el lugar de la carpeta " + prefix;
                case State::Folder: break;
            }
            prefix += "/";
        }
        if (look(e.rel) == State::Folder) return "una carpeta ocupa el lugar del archivo";
        return {};
    }

private:
    enum class State { Missing, Folder, Link, Other };
    State look(const std::string& rel) const {
        struct stat st {};
        if (::lstat((dest_ / rel).c_str(), &st) != 0) return State::Missing;
        if (S_ISLNK(st.st_mode)) return State::Link;
        if (S_ISDIR(st.st_mode)) return State::Folder;
        return State::Other;
    }

    fs::path dest_;
    bool destExists_ = false;
    std::unordered_map<std::string, State> dirState_;
    std::set<std::string> filesInArchive_, dirsInArchive_;
};

// Folders of the destination opened one segment at a time without following
// links, the last one kept open for the entries that share it.
class FolderOpener {
public:
    FolderOpener(const fs::path& destination, unsigned mode) : mode_(mode) {
        std::error_code ec;
        if (fs::create_directories(destination, ec)) ++made_;
        root_ = Fd(::open(destination.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!root_) fail(destination.string() + ": no se pudo abrir la carpeta: " + sysReason(errno));
    }
    int root() const { return root_.fd; }
    // How many folders it made.
    std::uint64_t made() const { return made_; }

    // The folder for the entry; empty `why` on success.
    int open(const Entry& e, std::string& why) {
        if (e.dirs.empty()) return root_.fd;
        if (cur_ && curRel_ == e.dirRel) return cur_.fd;
        cur_.reset();
        curRel_.clear();
        Fd at;
        int parent = root_.fd;
        for (const std::string& seg : e.dirs) {
            if (::mkdirat(parent, seg.c_str(), static_cast<mode_t>(mode_)) == 0) {
                ++made_;
            } else if (errno != EEXIST) {
                why = "no se pudo crear la carpeta " + seg + ": " + sysReason(errno);
                return -1;
            }
            Fd next(::openat(parent, seg.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (!next) {
                why = (errno == ELOOP || errno == ENOTDIR)
                          ? "un enlace o un archivo ocupa el lugar de la carpeta " + seg
                          : "no se pudo abrir la carpeta " + seg + ": " + sysReason(errno);
                return -1;
            }
            at = std::move(next);
            parent = at.fd;
        }
        cur_ = std::move(at);
        curRel_ = e.dirRel;
        return cur_.fd;
    }

private:
    unsigned mode_;
    std::uint64_t made_ = 0;
    Fd root_, cur_;
    std::string curRel_;
};

}  // namespace

bool pathWithin(const fs::path& inner, const fs::path& outer) {
    std::error_code ec;
    const fs::path a = fs::weakly_canonical(fs::absolute(inner), ec);
    if (ec) return false;
    const fs::path b = fs::weakly_canonical(fs::absolute(outer), ec);
    if (ec) return false;
    auto i = a.begin();
    for (auto o = b.begin(); o != b.end(); ++o, ++i) {
        if (o->empty()) continue;  // a trailing separator
        if (i == a.end() || *i != *o) return false;
    }
    return true;
}

void compressFolder(const fs::path& folder, const fs::path& archive, const CompressOptions& options) {
    std::error_code ec;
    const bool present = fs::exists(folder, ec);  // a link to a folder is followed
    if (present) {
        if (!fs::is_directory(folder, ec)) fail(folder.string() + ": no es una carpeta");
        if (pathWithin(fs::absolute(archive).parent_path(), folder))
            fail(archive.string() + ": el respaldo no puede quedar dentro de la carpeta respaldada");
    }
    ArchiveWriter out(archive);
    if (present) {
        Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!dir) fail(folder.string() + ": no se pudo abrir la carpeta: " + sysReason(errno));
        FolderCompressor walker(folder, out, options.skipped);
        walker.walk(dir.fd, "", "");
    }
    out.commit(options.archiveMode);
}

void compressFolder(const fs::path& folder, const fs::path& archive) {
    compressFolder(folder, archive, CompressOptions{});
}

ArchiveContents inspectArchive(const fs::path& archive, const fs::path& destination) {
    ArchiveContents contents;
    EntryReader reader(archive);
    TargetCheck targets(destination);
    Entry e;
    while (reader.next(e)) {
        std::string why = targets.problem(e);
        if (!why.empty()) reader.failEntry(e, why);
        std::string head;
        reader.inflateData(e, [&](const unsigned char* p, size_t n) {
            if (head.size() < 16) head.append(reinterpret_cast<const char*>(p), std::min<size_t>(n, 16 - head.size()));
        });
        contents.files.insert(e.rel);
        if (isSqliteHead(head.data(), head.size())) contents.databases.insert(e.rel);
        ++contents.entries;
        contents.bytes += e.original;
    }
    return contents;
}

void checkArchive(const fs::path& archive, const fs::path& destination) {
    inspectArchive(archive, destination);
}

namespace {

ssize_t preadAll(int fd, unsigned char* p, size_t n, std::uint64_t at) {
    size_t got = 0;
    while (got < n) {
        ssize_t r = ::pread(fd, p + got, n - got, static_cast<off_t>(at + got));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        got += static_cast<size_t>(r);
    }
    return static_cast<ssize_t>(got);
}

// Starts writing the file's pages from `from` on to the disk without waiting
// for them, so the one flush at the end finds little left to do.
void startWriteback(int fd, std::uint64_t from) {
    ::sync_file_range(fd, static_cast<off_t>(from), 0, SYNC_FILE_RANGE_WRITE);
}

// The old file a swap of names left under a temporary name, kept open to
// take the next differing entry's content instead of a new file; it goes
// when the restore ends or stops.
struct Spare {
    Fd dir;
    std::string name;
    Fd file;
    mode_t mode = 0;
    void drop() {
        if (dir && !name.empty()) ::unlinkat(dir.fd, name.c_str(), 0);
        name.clear();
        file.reset();
        dir.reset();
    }
    Spare() = default;
    Spare(const Spare&) = delete;
    Spare& operator=(const Spare&) = delete;
    ~Spare() { drop(); }
};

// The journals beside a database about to be replaced, before it is: a
// -wal holding rows is kept, with a link to the old file, under a new name
// (SQLite pairs "X" with "X-wal"); the rest only undo or index what the old
// file held and go. What the archive brings of its own stays for it.
int clearSidecars(int dir, const Entry& e, const ArchiveContents& checked, const RestoreOptions& options,
                  EntryReader& reader) {
    int changed = 0;
    for (const char* suffix : kSidecars) {
        const std::string side = e.name + suffix;
        if (checked.files.count(e.dirRel + side)) continue;
        struct stat st {};
        if (::fstatat(dir, side.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT || errno == ENAMETOOLONG) continue;
            reader.failEntry(e, "no se pudo revisar " + side + ": " + sysReason(errno));
        }
        if (std::string_view(suffix) == "-wal" && S_ISREG(st.st_mode) && st.st_size > kWalHeader) {
            std::string keep = e.name + ".antes-de-restaurar";
            struct stat taken {};
            for (int n = 2; ::fstatat(dir, keep.c_str(), &taken, AT_SYMLINK_NOFOLLOW) == 0 ||
                            ::fstatat(dir, (keep + "-wal").c_str(), &taken, AT_SYMLINK_NOFOLLOW) == 0;
                 ++n)
                keep = e.name + ".antes-de-restaurar-" + std::to_string(n);
            if (::linkat(dir, e.name.c_str(), dir, keep.c_str(), 0) != 0 && errno != ENOENT)
                reader.failEntry(e, "no se pudo conservar " + side + ": " + sysReason(errno));
            if (::renameat(dir, side.c_str(), dir, (keep + "-wal").c_str()) != 0)
                reader.failEntry(e, "no se pudo conservar " + side + ": " + sysReason(errno));
            if (options.kept)
                options.kept("Se conservó " + e.dirRel + side + " con la base que acompañaba como " + e.dirRel + keep);
            ++changed;
            continue;
        }
        if (::unlinkat(dir, side.c_str(), 0) == 0) ++changed;
        else if (errno != ENOENT) reader.failEntry(e, "no se pudo quitar " + side + ": " + sysReason(errno));
    }
    return changed;
}

}  // namespace

std::uint64_t restoreArchive(const fs::path& archive, const fs::path& destination, const ArchiveContents& checked,
                             const RestoreOptions& options) {
    std::uint64_t changed = 0;
    // A database about to be replaced gets its journals played into it
    // first, while they still belong to it; a stale -wal must never be
    // played into the restored file, and one with rows must not be lost.
    for (const std::string& rel : checked.databases) {
        const fs::path target = destination / rel;
        struct stat st {};
        if (::lstat(target.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        const bool walled = ::lstat((target.string() + "-wal").c_str(), &st) == 0 && st.st_size > 0 &&
                            !checked.files.count(rel + "-wal");
        const bool journaled = ::lstat((target.string() + "-journal").c_str(), &st) == 0;
        if (!walled && !journaled) continue;
        ++changed;
        try {
            foldJournals(target);
        } catch (const std::exception&) {
            // An old file SQLite cannot read: its -wal is kept aside below.
        }
    }

    EntryReader reader(archive);
    FolderOpener folders(destination, options.folderMode);
    const uid_t me = ::geteuid();
    std::vector<unsigned char> theirs(kChunk);
    Spare spare;
    Entry e;
    while (reader.next(e)) {
        if (!checked.files.count(e.rel)) reader.failEntry(e, "la entrada no estaba en el respaldo revisado");
        std::string why;
        const int dir = folders.open(e, why);
        if (dir < 0) reader.failEntry(e, why);

        // The file already there is compared as the entry inflates; while
        // they match nothing is written, so a restore over the same files
        // replaces none of them. From the first piece that differs the new
        // content goes to a file of its own that then swaps names with the
        // old one, so a killed restore leaves every file whole, old or new.
        // That file is the one the last swap left behind (`spare`), not a
        // new one: making a new file for each entry and dropping the old
        // cost more than the rest of the restore (the file system searches
        // long for a free inode while many were just freed). A database
        // always gets a new file, whole on disk before it takes the name.
        const bool database = checked.databases.count(e.rel) > 0;
        constexpr int kOpen = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
        Fd old(::openat(dir, e.name.c_str(), (database ? O_RDONLY : O_RDWR) | kOpen));
        bool writable = !database && old;
        if (!old && !database && errno != ENOENT)  // read-only or busy: compared, then replaced
            old = Fd(::openat(dir, e.name.c_str(), O_RDONLY | kOpen));
        struct stat oldSt {};
        // Only a file of our own with no other name may be compared, have
        // its mode set, or serve again once it is replaced.
        const bool ours = old && ::fstat(old.fd, &oldSt) == 0 && S_ISREG(oldSt.st_mode) && oldSt.st_nlink == 1 &&
                          oldSt.st_uid == me;
        writable = writable && ours;
        const std::uint64_t oldSize = ours ? static_cast<std::uint64_t>(oldSt.st_size) : 0;
        bool same = ours && oldSize == e.original;
        bool reused = false;
        std::uint64_t matched = 0;

        std::string tmp;
        Fd out;
        struct Cleanup {
            int dir;
            std::string name;
            ~Cleanup() {
                if (!name.empty()) ::unlinkat(dir, name.c_str(), 0);
            }
        } cleanup{dir, {}};
        // The spare serves unless it could be read by someone the restored
        // file would not let read it (a seal key restored private): its
        // mode is set before the first byte either way.
        auto takeSpare = [&] {
            if (database || !spare.file || (spare.mode & 07777 & ~options.fileMode) != 0) return false;
            std::string name = tempName();
            if (::renameat(spare.dir.fd, spare.name.c_str(), dir, name.c_str()) != 0) {
                spare.drop();
                return false;
            }
            out = std::move(spare.file);
            spare.name.clear();
            spare.dir.reset();
            tmp = std::move(name);
            cleanup.name = tmp;
            if (::fchmod(out.fd, static_cast<mode_t>(options.fileMode & 07777)) != 0 ||
                ::lseek(out.fd, 0, SEEK_SET) != 0)
                reader.failEntry(e, "no se pudo escribir: " + sysReason(errno));
            reused = true;
            return true;
        };
        auto openTemp = [&] {
            if (takeSpare()) return;
            for (int tries = 0; !out && tries < 16; ++tries) {
                tmp = tempName();
                out = Fd(::openat(dir, tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                                  static_cast<mode_t>(options.fileMode)));
                if (!out && errno != EEXIST) break;
            }
            if (!out) reader.failEntry(e, "no se pudo escribir: " + sysReason(errno));
            cleanup.name = tmp;
        };
        auto put = [&](const unsigned char* p, size_t n) {
            if (!writeAll(out.fd, p, n)) reader.failEntry(e, "no se pudo escribir: " + sysReason(errno));
        };
        // From `matched` on the content differs: the new file starts with
        // the part that matched.
        auto diverge = [&] {
            same = false;
            openTemp();
            for (std::uint64_t from = 0; from < matched;) {
                const size_t step = static_cast<size_t>(std::min<std::uint64_t>(theirs.size(), matched - from));
                if (preadAll(old.fd, theirs.data(), step, from) != static_cast<ssize_t>(step))
                    reader.failEntry(e, "no se pudo leer el archivo anterior: " + sysReason(errno));
                put(theirs.data(), step);
                from += step;
            }
        };
        if (!same) diverge();

        std::string head;  // the first bytes, to know an SQLite database
        reader.inflateData(e, [&](const unsigned char* p, size_t n) {
            if (head.size() < 16) head.append(reinterpret_cast<const char*>(p), std::min<size_t>(n, 16 - head.size()));
            if (same) {
                if (preadAll(old.fd, theirs.data(), n, matched) == static_cast<ssize_t>(n) &&
                    std::memcmp(theirs.data(), p, n) == 0) {
                    matched += n;
                    return;
                }
                diverge();
            }
            put(p, n);
        });

        const bool isDatabase = isSqliteHead(head.data(), head.size());
        const bool modeDiffers = ours && (oldSt.st_mode & 07777) != (options.fileMode & 07777);
        if (same) {
            if (modeDiffers) {
                if (::fchmod(old.fd, static_cast<mode_t>(options.fileMode & 07777)) != 0)
                    reader.failEntry(e, "no se pudo escribir: " + sysReason(errno));
                ++changed;
            }
        } else {
            ++changed;
            // A database is whole on disk before its name changes: a crash
            // must never leave an empty file that SQLite would take for a
            // new database. Other files wait for the one flush at the end,
            // a reused one with its writeback started now (the flush then
            // finds little left). A reused file is cut to its new length.
            const bool durable = !isDatabase || ::fsync(out.fd) == 0;
            if (!durable || (reused && ::ftruncate(out.fd, static_cast<off_t>(e.original)) != 0) ||
                (!reused && ::fchmod(out.fd, static_cast<mode_t>(options.fileMode & 07777)) != 0))
                reader.failEntry(e, "no se pudo escribir: " + sysReason(errno));
            if (reused) startWriteback(out.fd, 0);
            if (::close(out.fd) != 0) {
                out.fd = -1;
                reader.failEntry(e, "no se pudo escribir: " + sysReason(errno));
            }
            out.fd = -1;
        }
        const bool existed = bool(old);

        if (isDatabase) changed += clearSidecars(dir, e, checked, options, reader);
        if (same) continue;
        // Swapping the names replaces the file as atomically as a rename
        // over it, without the flush some file systems start on such a
        // rename (ext4's auto_da_alloc): that flush, once per file, cost
        // more than the whole restore. The old file then lies at `tmp`: it
        // is the next entry's spare when it is ours to write, else it goes.
        if (existed && ::renameat2(dir, tmp.c_str(), dir, e.name.c_str(), RENAME_EXCHANGE) == 0) {
            if (writable) {
                spare.drop();
                spare.dir = Fd(::dup(dir));
                if (spare.dir) {
                    spare.name = tmp;
                    spare.file = std::move(old);
                    spare.mode = oldSt.st_mode;
                    cleanup.name.clear();
                }
            }
            continue;
        }
        old.reset();
        if (::renameat(dir, tmp.c_str(), dir, e.name.c_str()) != 0)
            reader.failEntry(e, "no se pudo reemplazar el archivo: " + sysReason(errno));
        cleanup.name.clear();
    }
    spare.drop();
    changed += folders.made();
    if (options.sync && changed > 0) ::syncfs(folders.root());
    return changed;
}

void syncFolders(const std::vector<fs::path>& folders) {
    std::set<dev_t> done;
    for (const fs::path& folder : folders) {
        Fd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        struct stat st {};
        if (!fd || ::fstat(fd.fd, &st) != 0 || !done.insert(st.st_dev).second) continue;
        ::syncfs(fd.fd);
    }
}

void decompressArchive(const fs::path& archive, const fs::path& destination) {
    restoreArchive(archive, destination, inspectArchive(archive, destination), RestoreOptions{});
}

}  // namespace travesa::backup
