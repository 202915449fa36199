#pragma once
// What a damaged disk, a careless copy or another program can leave where
// the suite reads a file whole, each with the fragment of the message that
// the regular-file reader gives for it (the reader follows a link to a
// regular file, so a link to a device counts as no regular file).
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/FileIO.h"

namespace travesa::test {

struct HostileFile {
    const char* name;
    std::function<void(const std::filesystem::path&)> lay;
    std::string said;
};

// `sample`: the bytes of a good file, which the oversize one starts with
// before it grows (sparse, cheap to make) past `limit`.
inline std::vector<HostileFile> hostileFiles(const std::string& sample, size_t limit) {
    namespace fs = std::filesystem;
    return {
        {"pipe",
         [](const fs::path& p) {
             if (::mkfifo(p.c_str(), 0600) != 0) throw std::runtime_error("mkfifo " + p.string());
         },
         "no es un archivo normal"},
        {"link to /dev/zero", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }, "no es un archivo normal"},
        {"folder", [](const fs::path& p) { fs::create_directory(p); }, "no es un archivo normal"},
        {"oversize",
         [sample, limit](const fs::path& p) {
             writeFileAtomic(p, sample);
             fs::resize_file(p, limit + 1);
         },
         "es demasiado grande (más de " + std::to_string(limit >> 20) + " MB)"},
    };
}

}  // namespace travesa::test
