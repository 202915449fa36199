/*
 * Copies files into the certikey folder under the program folder, checking every source before any
 * write. A source name that is not a plain segment, or bytes that differ from another file planned
 * or already present under the same name, makes it return false with nothing written; files
 * already there with equal bytes are skipped.
 */
#include "company/SealFolder.h"

#include <string>

#include "core/FileIO.h"
#include "core/ProgramFolder.h"

namespace fs = std::filesystem;

namespace travesa {

fs::path sealFolder() { return programFolder() / "certikey"; }

bool copyIntoSealFolder(const std::vector<SealFileCopy>& files) {
    struct Copy {
        fs::path target;
        std::string bytes;
        unsigned mode;
    };
    try {
        const fs::path folder = sealFolder();
        std::vector<Copy> copies;
        for (const auto& f : files) {
            const std::string name = f.source.filename().string();
            if (!isPlainSegment(name)) return false;
            fs::path target = folder / name;
            std::string bytes = readFile(f.source);
            // Key and certificate of the same name would take one file.
            bool same = false;
            // A second entry for a name already planned must carry equal bytes and is then
            // dropped, keeping the first entry's mode.
            for (const auto& c : copies) {
                if (c.target != target) continue;
                if (c.bytes != bytes) return false;
                same = true;
            }
            if (same) continue;
            if (fs::exists(target)) {
                if (readFile(target) != bytes) return false;
                continue;
            }
            copies.push_back({target, std::move(bytes), f.mode});
        }
        // The folder is made only when something will be written.
        if (!copies.empty()) fs::create_directories(folder);
        for (const auto& c : copies) writeFileAtomic(c.target, c.bytes, c.mode);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace travesa
