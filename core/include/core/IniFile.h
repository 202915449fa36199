#pragma once
// INI files with the Windows behaviour the suite's settings rely on: section
// and key names compared without letter case, keys may contain blanks, lines
// end CRLF when written and CRLF or LF when read, comments and other lines
// kept on write, booleans 1/0, floats with ".". Text is written as UTF-8; a
// file that is not valid UTF-8 is read as windows-1252.
// Every write saves the file at once (atomically), as the Windows API does,
// applied to the file as it is on disk then; reads also notice changes made
// by another program. A file that exists but cannot be read is never
// overwritten (the write throws FileError).
// Values read back as written: one with blanks at its ends or wrapped in
// quotes is stored quoted, and line breaks become blanks so a value can never
// add lines. A section name holding "]" or a key that is empty or holds "="
// throws std::invalid_argument.
#include <filesystem>
#include <string>
#include <vector>

#include "core/FileIO.h"

namespace travesa {

class IniFile {
public:
    explicit IniFile(std::filesystem::path path);

    const std::filesystem::path& path() const { return path_; }
    bool fileExists() const;

    std::string readString(const std::string& section, const std::string& key,
                           const std::string& def = {}) const;
    int readInteger(const std::string& section, const std::string& key, int def = 0) const;
    bool readBool(const std::string& section, const std::string& key, bool def = false) const;
    double readFloat(const std::string& section, const std::string& key, double def = 0.0) const;

    void writeString(const std::string& section, const std::string& key, const std::string& value);
    void writeInteger(const std::string& section, const std::string& key, int value);
    void writeBool(const std::string& section, const std::string& key, bool value);
    void writeFloat(const std::string& section, const std::string& key, double value);

    bool sectionExists(const std::string& section) const;
    bool valueExists(const std::string& section, const std::string& key) const;
    std::vector<std::string> readSections() const;
    std::vector<std::string> readSection(const std::string& section) const;  // key names
    void eraseSection(const std::string& section);
    void deleteKey(const std::string& section, const std::string& key);

    // Re-reads the file from disk (another program may have changed it).
    void reload();

    // Why a file that exists could not be read the last time (a folder, a
    // pipe, a link, too large...), as a Spanish sentence naming it; empty
    // when it was read or is missing.
    std::string problem() const;

private:
    struct Line {
        std::string text;     // the raw line, kept for comments and blanks
        std::string key;      // empty for non key=value lines
        std::string value;
    };
    struct Section {
        std::string name;     // as written; empty for lines before any header
        std::string header;   // raw header line
        std::vector<Line> lines;
    };
    Section* findSection(const std::string& name);
    const Section* findSection(const std::string& name) const;
    void save() const;
    void load() const;     // read and parse the file as it is now
    void loadForWrite();   // the same, but a file that exists and cannot be read is an error
    void refresh() const;  // load() when the file on disk changed
    void parse(std::string content) const;
    std::string readDisk() const;  // the bytes on disk; notes problem_

    std::filesystem::path path_;
    // Reads notice a file changed by another program or another IniFile
    // object by comparing the bytes on disk with those last parsed.
    mutable std::vector<Section> sections_;
    mutable std::string raw_;
    mutable ReadProblem problem_ = ReadProblem::None;
    mutable bool bom_ = false;  // the file started with a UTF-8 signature; kept on write
};

// One sentence for each settings file ("*.ini", any letter case) directly in
// `folder` that is there but cannot be read (a folder, a pipe, a link, too
// large), so the person learns why its settings are not used.
std::vector<std::string> unreadableIniFiles(const std::filesystem::path& folder);

}  // namespace travesa
