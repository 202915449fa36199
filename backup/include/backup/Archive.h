#pragma once
// The backup archives: entries written back to back with no header or
// trailer; each entry is dirLen (1 byte), dir (windows-1252, every folder name
// followed by "\"), nameLen (1 byte), name (windows-1252), originalSize and
// compressedSize (u32 little-endian) and the file as one zlib stream.
//
// Every function throws std::runtime_error carrying the reason; errors about
// an entry name the archive, the entry and what is wrong with it.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace travesa::backup {

// Archives every regular file under `folder` (depth first, the entries of a
// folder in byte order of their names) into `archive`, which is replaced only
// once the new archive is complete. A missing folder gives an empty archive.
void compressFolder(const std::filesystem::path& folder, const std::filesystem::path& archive);

// Reads every entry, inflating it to nowhere, and checks its name and where
// it would be written under `destination`; writes nothing.
void checkArchive(const std::filesystem::path& archive, const std::filesystem::path& destination);

// checkArchive, then writes every file under `destination` (relative paths,
// existing files overwritten), as restoreArchive does.
void decompressArchive(const std::filesystem::path& archive, const std::filesystem::path& destination);

// --- the same operations with more control ------------------------------

// Told about what the backup leaves out (symbolic links, special files).
using ArchiveNote = std::function<void(const std::string&)>;

struct CompressOptions {
    ArchiveNote skipped;
    unsigned archiveMode = 0600;  // the archives may hold the seal keys
};
void compressFolder(const std::filesystem::path& folder, const std::filesystem::path& archive,
                    const CompressOptions& options);

// What a checked archive holds: the files' paths relative to the
// destination, in UTF-8 with "/" between folders.
struct ArchiveContents {
    std::set<std::string> files;
    std::set<std::string> databases;  // the files that are SQLite databases
    std::uint64_t entries = 0;
    std::uint64_t bytes = 0;  // sum of the original sizes
};
ArchiveContents inspectArchive(const std::filesystem::path& archive,
                               const std::filesystem::path& destination);

struct RestoreOptions {
    unsigned fileMode = 0644;
    unsigned folderMode = 0755;
    // Flush the destination's file system once at the end (syncfs); off
    // when the caller flushes once after several archives (syncFolders).
    bool sync = true;
    // Told where a journal with rows of a replaced database was kept.
    ArchiveNote kept;
};
// Writes an archive that inspectArchive has accepted. The entries are
// checked again while they are written; an archive that changed in between
// stops at the first bad entry. A file whose content already equals its
// entry is left in place (its mode set). Another plain file of our own with
// no other name is rewritten in place from the first byte that differs, once
// its new size is reserved on disk; a database, or a file shared, foreign or
// read-only, is written to a temporary file that then takes the name (a
// database synced first). A database's -wal with committed
// rows is played into it through SQLite before it is replaced; one that
// cannot be is kept beside a link to the old file, never deleted, and never
// left where it would be played into the restored file.
// Returns how many files and folders it wrote or changed: none means there
// is nothing to flush.
std::uint64_t restoreArchive(const std::filesystem::path& archive, const std::filesystem::path& destination,
                             const ArchiveContents& checked, const RestoreOptions& options);

// Flushes the file systems that hold the folders, each once (syncfs).
void syncFolders(const std::vector<std::filesystem::path>& folders);

// True when `inner` is `outer` or lies below it, once links are followed.
bool pathWithin(const std::filesystem::path& inner, const std::filesystem::path& outer);

}  // namespace travesa::backup
