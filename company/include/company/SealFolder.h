#pragma once
// The folder certikey of the program folder, where the offices' seal files
// lie under their own names (the office rows hold bare file names).
#include <filesystem>
#include <vector>

namespace travesa {

std::filesystem::path sealFolder();

struct SealFileCopy {
    std::filesystem::path source;
    unsigned mode = 0644;  // 0600 for a private key
};

// Copies each file into certikey under its own name, through a temporary
// file and a rename. A file of that name with the same bytes is the same seal
// file and is reused; one with other bytes belongs to another office or
// company and is never replaced. Every target is checked before the first
// file is written; false (nothing written) on a clash, or when a source
// cannot be read or a copy cannot be written.
bool copyIntoSealFolder(const std::vector<SealFileCopy>& files);

}  // namespace travesa
