#pragma once
// What the backup tests share: files made and read in one call, a snapshot of
// a folder tree (links recorded, never followed), archive entries built byte
// by byte, and a process list that ignores main programs the test did not
// start.
#include <gtest/gtest.h>

#include <zlib.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "backup/Respaldo.h"
#include "core/FileIO.h"

namespace travesa::backup::test {

namespace fs = std::filesystem;

inline void put(const fs::path& file, const std::string& content) {
    fs::create_directories(file.parent_path());
    writeFileAtomic(file, content);
}

inline std::string get(const fs::path& file) { return readFile(file); }

// Every entry below `root`: "f:" + content for files, "l:" + target for
// links, "d" + mode for folders; file modes too.
inline std::map<std::string, std::string> snapshot(const fs::path& root) {
    std::map<std::string, std::string> out;
    if (!fs::exists(fs::symlink_status(root))) return out;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        const std::string rel = fs::relative(it->path(), root).string();
        struct stat st {};
        ::lstat(it->path().c_str(), &st);
        const std::string mode = std::to_string(st.st_mode & 07777);
        if (it->is_symlink()) out[rel] = "l:" + fs::read_symlink(it->path()).string();
        else if (it->is_directory()) out[rel] = "d" + mode;
        else out[rel] = "f" + mode + ":" + readFile(it->path());
    }
    return out;
}

inline std::string deflateBytes(const std::string& data) {
    uLongf n = compressBound(static_cast<uLong>(data.size()));
    std::string out(n, '\0');
    EXPECT_EQ(compress2(reinterpret_cast<Bytef*>(out.data()), &n, reinterpret_cast<const Bytef*>(data.data()),
                        static_cast<uLong>(data.size()), Z_DEFAULT_COMPRESSION),
              Z_OK);
    out.resize(n);
    return out;
}

inline std::string inflateBytes(const std::string& data, size_t size) {
    std::string out(size, '\0');
    uLongf n = static_cast<uLongf>(size);
    EXPECT_EQ(uncompress(reinterpret_cast<Bytef*>(out.data()), &n, reinterpret_cast<const Bytef*>(data.data()),
                         static_cast<uLong>(data.size())),
              Z_OK);
    out.resize(n);
    return out;
}

inline std::string u32(std::uint32_t v) {
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i) s[i] = static_cast<char>((v >> (8 * i)) & 0xff);
    return s;
}

// One entry as an archive holds it; `dir` and `name` already windows-1252.
inline std::string entry(const std::string& dir, const std::string& name, const std::string& content) {
    const std::string data = deflateBytes(content);
    return std::string(1, static_cast<char>(dir.size())) + dir + std::string(1, static_cast<char>(name.size())) +
           name + u32(static_cast<std::uint32_t>(content.size())) + u32(static_cast<std::uint32_t>(data.size())) +
           data;
}

}  // namespace travesa::backup::test
