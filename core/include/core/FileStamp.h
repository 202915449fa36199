#pragma once
// What tells whether a file changed since it was read: device, inode, size
// and modification time in nanoseconds. A file replaced by a rename gets a
// new inode, one rewritten in place a new time stamp.
#include <sys/stat.h>

#include <filesystem>
#include <optional>

namespace travesa::detail {

struct FileStamp {
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    long long mtimeNs = 0;
    bool operator==(const FileStamp&) const = default;
};

inline FileStamp stampOf(const struct stat& st) {
    return {st.st_dev, st.st_ino, st.st_size,
            static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec};
}

// nullopt when the file does not exist or cannot be examined.
inline std::optional<FileStamp> stampOf(const std::filesystem::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return stampOf(st);
}

}  // namespace travesa::detail
