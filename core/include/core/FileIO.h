#pragma once
// Whole-file reading and writing. Writing goes through a temporary file in the
// same folder, fsync and a rename, so a reader never sees a half-written file
// and a failed write leaves the earlier file untouched.
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace travesa {

class FileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Throws FileError when the file cannot be written; the target is unchanged.
// `mode` is applied to the new file (e.g. 0600 for secrets).
void writeFileAtomic(const std::filesystem::path& path, std::string_view data,
                     unsigned mode = 0644);
// The same, but the new name is not yet made durable: only for a file that
// is renamed again within its folder and whose folder is synced then
// (syncFolder), with whatever a lost name would cost redone until that.
void writeFileAtomicNameLater(const std::filesystem::path& path, std::string_view data,
                              unsigned mode = 0644);

// Copies a regular file into a new file `to`, never replacing anything: the
// target is created exclusively, so an existing one (or a link planted
// there) makes it fail. The source is opened without following a link and
// without waiting on a pipe; false when it is not a regular file. Throws
// FileError on any other failure, removing what it created.
bool copyRegularFileExclusive(const std::filesystem::path& from, const std::filesystem::path& to);
// Writes a new file whole (temporary file, fsync, then a hard link to the
// name), never replacing anything: false when `path` already exists (a link
// planted there included). Throws FileError on any other failure; nothing
// is left behind then.
bool writeFileExclusive(const std::filesystem::path& path, std::string_view data, unsigned mode = 0644);

// Writes `data` as a new file in `folder` named `name`, or, when that name is
// taken, "stem-2.ext", "stem-3.ext"... An earlier file is never replaced.
// Returns the path written; throws FileError when nothing could be written.
std::filesystem::path writeFileNewName(const std::filesystem::path& folder, const std::string& name,
                                       std::string_view data);

// Moves the regular file `from` into `folder` as `name`, or, when that name
// is taken, "stem-2.ext"... (as writeFileNewName), never replacing anything.
// Within one file system it is one rename, so the file is either still at
// `from` or filed, never both. Across file systems `data` (the bytes read
// from `from`) is written whole first and `from` removed after; a program
// that dies between the two leaves both, which filedCopyOf recognises.
// Returns the path filed; throws FileError when nothing could be filed.
std::filesystem::path moveFileNewName(const std::filesystem::path& from, const std::filesystem::path& folder,
                                      const std::string& name, std::string_view data);
// Moves the entry `from`, whatever it is (a link, a pipe, a file too large
// to read), into `folder` as `name` or a "-N" name as above, without opening
// it: one rename of its name within a file system. Across file systems a
// regular file is copied first and removed after; anything else throws
// FileError and stays where it is.
std::filesystem::path moveEntryNewName(const std::filesystem::path& from, const std::filesystem::path& folder,
                                       const std::string& name);
// The file moveFileNewName made in `folder` for `name` holding exactly
// `data`, if any.
std::optional<std::filesystem::path> filedCopyOf(const std::filesystem::path& folder, const std::string& name,
                                                 std::string_view data);
// True when both paths are on one file system (a rename between them works).
bool sameFileSystem(const std::filesystem::path& a, const std::filesystem::path& b);

// True for the name of a temporary file the writers above leave when the
// program ends in the middle of a write (".<name>.tmpXXXXXX").
bool isWriterTemporary(const std::string& fileName);
// Removes from `folder` (not below) the writers' temporary files last
// changed before `before`; nothing else. Returns how many went.
int sweepWriterTemporaries(const std::filesystem::path& folder, std::filesystem::file_time_type before);
// The moment the program's current run started: when the program took its
// folder (markRunStart), else when it was loaded. Temporary files older than
// it belong to a run that ended.
std::filesystem::file_time_type runStart();
void markRunStart();

// Makes the names in the folder of `path` durable (after a rename into it).
void syncFolder(const std::filesystem::path& path);

// Why readRegularFile gave nothing.
enum class ReadProblem { None, Missing, Link, NotAFile, TooLarge, Unreadable };

// No limit on the size read.
inline constexpr size_t kNoSizeLimit = static_cast<size_t>(-1);
// Limits for what the suite reads from its program folder: settings files,
// and one XML document such as a CFDI (the largest real ones are a few
// megabytes; a far larger one would take minutes and gigabytes to render).
inline constexpr size_t kIniSizeLimit = size_t{4} << 20;
inline constexpr size_t kXmlSizeLimit = size_t{32} << 20;
// One picture: a logo, a page background, a bar code bitmap (a full-page
// 24-bit bitmap at 300 dpi is about 25 MB).
inline constexpr size_t kPictureSizeLimit = size_t{32} << 20;

enum class Links { Refuse, Follow };

// The bytes of a regular file, opened without following a link (unless
// `links` is Follow: then what the link names must be a regular file) and
// without waiting on a pipe; nullopt when it is missing, a link, not a
// regular file, larger than `maxBytes` or unreadable, with the reason in
// `why` when given.
std::optional<std::string> readRegularFile(const std::filesystem::path& path, size_t maxBytes = kNoSizeLimit,
                                           ReadProblem* why = nullptr, Links links = Links::Refuse);

// A Spanish sentence naming the file and saying why it could not be read.
std::string describeReadProblem(const std::filesystem::path& path, ReadProblem why, size_t maxBytes = kNoSizeLimit);

// Throws FileError when the file cannot be read.
std::string readFile(const std::filesystem::path& path);

// nullopt when the file is missing or unreadable.
std::optional<std::string> tryReadFile(const std::filesystem::path& path);

}  // namespace travesa
