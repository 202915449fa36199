// The backup archive reader: any archive is accepted or refused with
// std::runtime_error, and writes nothing while it is checked.
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "FuzzSupport.h"
#include "backup/Archive.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto archive = fuzz::inputFile(data, size, "respaldo.rsp");
    const auto destination = fuzz::scratch() / "destino";
    std::filesystem::create_directories(destination);
    try {
        travesa::backup::checkArchive(archive, destination);
        const auto contents = travesa::backup::inspectArchive(archive, destination);
        // Every accepted name stays below the destination: relative, and no
        // segment steps out or is empty ("..x" is a plain name).
        for (const auto& file : contents.files) {
            if (file.empty() || file.front() == '/') std::abort();
            for (const auto& seg : std::filesystem::path(file))
                if (seg.empty() || seg == "." || seg == "..") std::abort();
        }
    } catch (const std::runtime_error&) {
    }
    if (!std::filesystem::is_empty(destination)) std::abort();
    return 0;
}
