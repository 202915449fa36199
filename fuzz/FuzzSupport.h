#pragma once
// What the fuzz targets share: a scratch folder of the process's own (removed
// at exit) and the input written there as a file, for readers that take a
// path; the program folder is the source tree's data/ (ostring.xsl).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <unistd.h>

namespace fuzz {

inline const std::filesystem::path& scratch() {
    static const std::filesystem::path folder = [] {
        std::string name = (std::filesystem::temp_directory_path() / "travesa-fuzz-XXXXXX").string();
        if (!mkdtemp(name.data())) std::abort();
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(scratch(), ec);
        });
        setenv("TRAVESA_HOME", TRAVESA_SOURCE_DIR "/data", 1);
        return std::filesystem::path(name);
    }();
    return folder;
}

inline std::string_view bytes(const uint8_t* data, size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// The input as the file `name` in the scratch folder (replaced each run).
inline std::filesystem::path inputFile(const uint8_t* data, size_t size, const char* name) {
    const std::filesystem::path path = scratch() / name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    out.close();
    if (!out) std::abort();
    return path;
}

}  // namespace fuzz
