/*
 * Reads and edits an INI settings file while keeping every original line, so a save rewrites only
 * what changed. parse splits the disk bytes into sections_: first a headerless section for lines
 * before any header, then one per header line. Each section holds Line records with the raw text
 * plus the parsed key and value. Each lookup calls refresh, which re-reads the file and reparses
 * only when its bytes differ from raw_. Each write first reloads through loadForWrite, edits
 * sections_, then save joins every line with CRLF and replaces the file.
 */
#include "core/IniFile.h"

#include "core/Encoding.h"
#include "core/FileIO.h"
#include "core/Format.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace travesa {

namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";

// Names match without letter case, as on Windows: ASCII and the Latin-1
// letters (Á/á, Ñ/ñ ...) that Spanish setting names may carry.
char32_t foldChar(char32_t c) {
    // 0xC0–0xDE holds the Latin-1 capitals, and 0xD7 inside that range is the multiplication sign,
    // so it is skipped; adding 0x20 maps each capital to its small letter, e.g. U+00D1 to U+00F1.
    if ((c >= U'A' && c <= U'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) return c + 0x20;
    return c;
}

// Tries iequals first. When that fails and both names are pure ASCII, the answer stays false, so
// only names with non-ASCII bytes pay for the UTF-32 conversion and per-character folding. Names
// of different character counts never match.
bool sameName(std::string_view a, std::string_view b) {
    if (iequals(a, b)) return true;
    bool ascii = true;
    for (char c : a) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    for (char c : b) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    if (ascii) return false;
    std::u32string x = utf8ToUtf32(a), y = utf8ToUtf32(b);
    if (x.size() != y.size()) return false;
    for (size_t i = 0; i < x.size(); ++i)
        if (foldChar(x[i]) != foldChar(y[i])) return false;
    return true;
}

bool isQuote(char c) { return c == '"' || c == '\''; }

// A value as Windows reads it: blanks around it dropped, then one pair of
// matching quotes around the whole value removed.
std::string readValue(std::string_view raw) {
    std::string v = trim(raw);
    // Only a matching pair is dropped: "a b" in double quotes gives a b, while a value opening
    // with ' and closing with " keeps both marks.
    if (v.size() >= 2 && isQuote(v.front()) && v.front() == v.back()) v = v.substr(1, v.size() - 2);
    return v;
}

// The text that reads back as `value`. A line break would start a new line
// (and could plant a key), so breaks become blanks.
std::string storedValue(std::string_view value) {
    std::string v(value);
    for (char& c : v)
        if (c == '\r' || c == '\n') c = ' ';
    // Quotes are added when the value has edge blanks that readValue would trim, or is already
    // wrapped in a matching pair that readValue would strip. So " x" with its leading blank reads
    // back intact, and an already quoted value keeps its own quotes inside the added pair.
    bool needsQuotes = trim(v) != v ||
                       (v.size() >= 2 && isQuote(v.front()) && v.front() == v.back());
    return needsQuotes ? "\"" + v + "\"" : v;
}

void checkName(const std::string& name, bool isKey) {
    // Rejects names that cannot survive a write and reread: any CR or LF in either kind. A key may
    // not be blank, contain '=' (the first '=' splits key from value), or start with '[' or ';',
    // which would parse as a header or comment. A section name may not contain ']', which would
    // end its header early.
    bool bad = name.find_first_of("\r\n") != std::string::npos ||
               (isKey && (trim(name).empty() || name.find('=') != std::string::npos ||
                          trim(name).front() == '[' || trim(name).front() == ';')) ||
               (!isKey && name.find(']') != std::string::npos);
    if (bad) throw std::invalid_argument("Invalid INI " + std::string(isKey ? "key" : "section") +
                                         " name \"" + name + "\"");
}

// Accepts surrounding blanks, one sign and a hex prefix of '$' or '0x'/'0X'. Any text left
// unparsed gives nullopt, so "12abc" fails. A bare "0x" is not taken as hex and fails at the 'x'.
std::optional<int> parseInteger(std::string_view text) {
    std::string t = trim(text);
    std::string_view s = t;
    bool neg = false;
    if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
        neg = s.front() == '-';
        s.remove_prefix(1);
    }
    int base = 10;
    if (!s.empty() && s.front() == '$') {
        base = 16;
        s.remove_prefix(1);
    } else if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        base = 16;
        s.remove_prefix(2);
    }
    if (s.empty()) return std::nullopt;
    long long v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v, base);
    if (ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
    if (neg) v = -v;
    // Hex text above INT_MAX but within 32 bits is read as a signed 32-bit pattern, so $80000000
    // gives -2147483648. Larger values such as $100000000 reach the range check and give nullopt.
    if (base == 16 && !neg && v > std::numeric_limits<int>::max() && v <= 0xFFFFFFFFLL)
        v = static_cast<int32_t>(static_cast<uint32_t>(v));  // "$FFFFFFFF" is -1, as in Delphi
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) return std::nullopt;
    return static_cast<int>(v);
}

}  // namespace

// The constructor reads at once; a read problem is kept in problem_ rather than thrown, leaving no
// settings.
IniFile::IniFile(fs::path path) : path_(std::move(path)) { load(); }

bool IniFile::fileExists() const {
    std::error_code ec;
    return fs::is_regular_file(path_, ec);
}

// Settings come only from a regular file of a sane size: a pipe, a device
// or a huge file left in the program folder reads as no settings (and is
// never written over) instead of hanging or exhausting memory.
std::string IniFile::readDisk() const {
    std::optional<std::string> text = readRegularFile(path_, kIniSizeLimit, &problem_);
    // An absent file counts as no settings yet, so loadForWrite still lets the first write go
    // ahead.
    if (problem_ == ReadProblem::Missing) problem_ = ReadProblem::None;
    return text ? std::move(*text) : std::string();
}

std::string IniFile::problem() const {
    return problem_ == ReadProblem::None ? std::string() : describeReadProblem(path_, problem_, kIniSizeLimit);
}

void IniFile::load() const { parse(readDisk()); }

void IniFile::loadForWrite() {
    // Saving what could not be read would wipe the settings in it.
    std::string text = readDisk();
    if (problem_ != ReadProblem::None) throw FileError(problem() + " No se guardó el cambio.");
    parse(std::move(text));
}

void IniFile::parse(std::string content) const {
    // raw_ keeps the bytes exactly as read, marker and original encoding included, because refresh
    // compares it with fresh disk bytes.
    raw_ = content;
    sections_.clear();
    bom_ = false;
    sections_.push_back(Section{});  // lines before the first header

    if (content.starts_with(kBom)) {
        bom_ = true;
        content.erase(0, kBom.size());
    }
    // Text that is not valid UTF-8 goes through Win1252ToUtf8, so lines are held, and later saved,
    // in converted form.
    if (!isValidUtf8(content)) content = Win1252ToUtf8(content);

    size_t pos = 0;
    while (pos < content.size()) {
        size_t nl = content.find('\n', pos);
        std::string line = content.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
        pos = nl == std::string::npos ? content.size() : nl + 1;
        // Lines split on LF alone; a CR before it is dropped, and save puts CRLF back on every
        // line.
        if (!line.empty() && line.back() == '\r') line.pop_back();

        std::string t = trim(line);
        if (!t.empty() && t.front() == '[') {
            size_t close = t.find(']');
            Section s;
            // The name runs from after '[' to the first ']', trimmed. A header without ']' takes
            // the rest of the line, and header keeps the whole original line for saving.
            s.name = trim(t.substr(1, close == std::string::npos ? std::string::npos : close - 1));
            s.header = line;
            sections_.push_back(std::move(s));
            continue;
        }
        Line l;
        l.text = line;
        // Blank lines, ';' comments and lines without '=' keep only their text. Otherwise the key
        // is the trimmed text before the first '=', so " Port = 80 " gives key Port and value 80,
        // while a line starting with '=' gets no key.
        if (!t.empty() && t.front() != ';') {
            size_t eq = line.find('=');
            if (eq != std::string::npos) {
                l.key = trim(std::string_view(line).substr(0, eq));
                if (!l.key.empty()) l.value = readValue(std::string_view(line).substr(eq + 1));
            }
        }
        sections_.back().lines.push_back(std::move(l));
    }
}

void IniFile::refresh() const {
    std::string now = readDisk();
    // If the read fails, readDisk returns empty text, which then parses as a file with no
    // settings.
    if (now != raw_) parse(std::move(now));
}

void IniFile::reload() { load(); }

const IniFile::Section* IniFile::findSection(const std::string& name) const {
    refresh();
    for (const Section& s : sections_)
        if (!s.header.empty() && sameName(s.name, name)) return &s;
    return nullptr;
}

IniFile::Section* IniFile::findSection(const std::string& name) {
    // Reuses the const lookup, refresh included. The pointer is valid only until sections_ next
    // changes.
    return const_cast<Section*>(static_cast<const IniFile*>(this)->findSection(name));
}

std::string IniFile::readString(const std::string& section, const std::string& key,
                                const std::string& def) const {
    if (const Section* s = findSection(section))
        for (const Line& l : s->lines)
            if (!l.key.empty() && sameName(l.key, key)) return l.value;
    return def;
}

int IniFile::readInteger(const std::string& section, const std::string& key, int def) const {
    return parseInteger(readString(section, key)).value_or(def);
}

bool IniFile::readBool(const std::string& section, const std::string& key, bool def) const {
    // Any non-zero integer is true; text that is not an integer, such as "yes", gives def.
    return readInteger(section, key, def ? 1 : 0) != 0;
}

double IniFile::readFloat(const std::string& section, const std::string& key, double def) const {
    return parseDecimal(readString(section, key)).value_or(def);
}

void IniFile::writeString(const std::string& section, const std::string& key, const std::string& value) {
    checkName(section, false);
    checkName(key, true);
    loadForWrite();  // change the file as it is now, not as it was when last read
    const std::string k = trim(key);
    const std::string v = storedValue(value);
    Section* s = findSection(section);
    if (!s) {
        Section& last = sections_.back();
        bool anyText = false;
        for (const Section& x : sections_) anyText = anyText || !x.header.empty() || !x.lines.empty();
        // A blank line goes before the new header when the file has text and does not already end
        // blank (or ends with a header without lines). So a file ending "[A]", "x=1" gets a blank
        // line and then "[B]".
        if (anyText && (last.lines.empty() ? !last.header.empty() : !trim(last.lines.back().text).empty()))
            last.lines.push_back(Line{});
        Section fresh;
        fresh.name = trim(section);
        fresh.header = "[" + fresh.name + "]";
        sections_.push_back(std::move(fresh));
        s = &sections_.back();
    }
    for (Line& l : s->lines) {
        if (!l.key.empty() && sameName(l.key, k)) {
            // The line is rebuilt from the stored key spelling, keeping its letter case but
            // replacing any spacing it had around '='.
            l.text = l.key + "=" + v;
            l.value = readValue(v);
            save();
            return;
        }
    }
    // New keys go after the section's last non-blank line, before the blank
    // lines that separate it from the next section.
    size_t at = s->lines.size();
    while (at > 0 && trim(s->lines[at - 1].text).empty()) --at;
    Line l;
    l.key = k;
    l.text = k + "=" + v;
    l.value = readValue(v);
    // With lines x=1, blank, blank, at is 1, so the new key lands right after x=1; an empty
    // section gets it as its first line.
    s->lines.insert(s->lines.begin() + static_cast<std::ptrdiff_t>(at), std::move(l));
    save();
}

void IniFile::writeInteger(const std::string& section, const std::string& key, int value) {
    writeString(section, key, std::to_string(value));
}

void IniFile::writeBool(const std::string& section, const std::string& key, bool value) {
    writeString(section, key, value ? "1" : "0");
}

void IniFile::writeFloat(const std::string& section, const std::string& key, double value) {
    // INI numbers are plain decimals ("13.1235", "0.0001", "1000000000"):
    // the shortest text that reads back as the same value, never an exponent.
    if (!std::isfinite(value)) value = 0;
    // 400 characters hold the fixed form of any finite double; non-finite values were turned into
    // 0 above and write "0". If to_chars still fails, an empty value is written.
    char buf[400];
    auto [p, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
    writeString(section, key, std::string(buf, ec == std::errc() ? p : buf));
}

bool IniFile::sectionExists(const std::string& section) const { return findSection(section) != nullptr; }

bool IniFile::valueExists(const std::string& section, const std::string& key) const {
    if (const Section* s = findSection(section))
        for (const Line& l : s->lines)
            if (!l.key.empty() && sameName(l.key, key)) return true;
    return false;
}

std::vector<std::string> IniFile::readSections() const {
    refresh();
    std::vector<std::string> out;
    for (const Section& s : sections_) {
        if (s.header.empty()) continue;
        bool seen = false;
        // Headers repeated in any letter case are listed once, in the first spelling seen.
        for (const std::string& n : out) seen = seen || sameName(n, s.name);
        if (!seen) out.push_back(s.name);
    }
    return out;
}

std::vector<std::string> IniFile::readSection(const std::string& section) const {
    std::vector<std::string> out;
    // Keys come only from the first section of the name, each once in its first spelling, in file
    // order.
    if (const Section* s = findSection(section)) {
        for (const Line& l : s->lines) {
            if (l.key.empty()) continue;
            bool seen = false;
            for (const std::string& n : out) seen = seen || sameName(n, l.key);
            if (!seen) out.push_back(l.key);
        }
    }
    return out;
}

void IniFile::eraseSection(const std::string& section) {
    loadForWrite();
    bool changed = false;
    // Walks backwards so erasing does not shift entries still to check. Every section of the name
    // goes, with its comments and blank lines.
    for (size_t i = sections_.size(); i-- > 0;) {
        if (!sections_[i].header.empty() && sameName(sections_[i].name, section)) {
            sections_.erase(sections_.begin() + static_cast<std::ptrdiff_t>(i));
            changed = true;
        }
    }
    if (changed) save();
}

void IniFile::deleteKey(const std::string& section, const std::string& key) {
    loadForWrite();
    bool changed = false;
    for (Section& s : sections_) {
        if (s.header.empty() || !sameName(s.name, section)) continue;
        for (size_t i = s.lines.size(); i-- > 0;) {
            if (!s.lines[i].key.empty() && sameName(s.lines[i].key, key)) {
                s.lines.erase(s.lines.begin() + static_cast<std::ptrdiff_t>(i));
                changed = true;
            }
        }
        break;  // only the first section of a name is ever read
    }
    if (changed) save();
}

void IniFile::save() const {
    std::string out;
    if (bom_) out += kBom;
    for (const Section& s : sections_) {
        if (!s.header.empty()) out += s.header + "\r\n";
        for (const Line& l : s.lines) out += l.text + "\r\n";
    }
    // Keep the permissions of the file being replaced (a settings file may
    // have been made private on purpose).
    unsigned mode = 0644;
    struct stat st {};
    // If stat fails, e.g. no file yet, mode stays 0644; 07777 keeps permission, setuid, setgid and
    // sticky bits.
    if (::stat(path_.c_str(), &st) == 0) mode = st.st_mode & 07777;
    writeFileAtomic(path_, out, mode);
    // raw_ becomes the bytes just written, so the next refresh sees no change and skips reparsing.
    raw_ = std::move(out);
}

// Loads each .ini file in folder, extension matched without letter case, collecting its read
// problem. A directory error ends the scan quietly, and messages come back sorted.
std::vector<std::string> unreadableIniFiles(const fs::path& folder) {
    std::vector<std::string> found;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path& p = it->path();
        if (!sameName(p.extension().string(), ".ini")) continue;
        IniFile ini(p);
        if (std::string problem = ini.problem(); !problem.empty())
            found.push_back(problem + " Sus valores no se usan hasta que lo reemplace por el archivo correcto.");
    }
    std::sort(found.begin(), found.end());
    return found;
}

}  // namespace travesa
