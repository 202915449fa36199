#include "core/Encoding.h"

#include "core/FileIO.h"

#include <array>

namespace travesa {

namespace {

// windows-1252 bytes 0x80..0x9F; the five unassigned bytes keep their own value.
constexpr std::array<char32_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

bool isContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

int leadingOnes(unsigned char b) {
    int n = 0;
    while (n < 8 && (b & (0x80 >> n))) ++n;
    return n;
}

// Length of the well-formed UTF-8 sequence at text[i] (strict: no overlongs,
// no surrogates, nothing above U+10FFFF), 0 when it is not one.
size_t validSequenceLength(std::string_view text, size_t i, char32_t& cp) {
    const auto b = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    unsigned char c = b(i);
    if (c < 0x80) {
        cp = c;
        return 1;
    }
    size_t len;
    char32_t min;
    if (c >= 0xC2 && c <= 0xDF) { len = 2; cp = c & 0x1F; min = 0x80; }
    else if (c >= 0xE0 && c <= 0xEF) { len = 3; cp = c & 0x0F; min = 0x800; }
    else if (c >= 0xF0 && c <= 0xF4) { len = 4; cp = c & 0x07; min = 0x10000; }
    else return 0;
    if (i + len > text.size()) return 0;
    for (size_t k = 1; k < len; ++k) {
        if (!isContinuation(b(i + k))) return 0;
        cp = (cp << 6) | (b(i + k) & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return len;
}

constexpr char kAlphabet[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

unsigned base64Value(char c) {
    if (c >= 'A' && c <= 'Z') return static_cast<unsigned>(c - 'A');
    if (c >= 'a' && c <= 'z') return static_cast<unsigned>(c - 'a' + 26);
    if (c >= '0' && c <= '9') return static_cast<unsigned>(c - '0' + 52);
    if (c == '+') return 62;
    return 63;  // "/" and, leniently, everything else
}

}  // namespace

char32_t win1252CodePoint(unsigned char byte) {
    if (byte >= 0x80 && byte <= 0x9F) return kHighControls[byte - 0x80];
    return byte;
}

int win1252ByteOf(char32_t codePoint) {
    if (codePoint < 0x80 || (codePoint >= 0xA0 && codePoint <= 0xFF)) return static_cast<int>(codePoint);
    for (size_t i = 0; i < kHighControls.size(); ++i)
        if (kHighControls[i] == codePoint) return static_cast<int>(0x80 + i);
    return -1;
}

std::string Win1252ToUtf8(std::string_view win1252) {
    std::string out;
    out.reserve(win1252.size() + win1252.size() / 4);
    for (char c : win1252) appendUtf8(out, win1252CodePoint(static_cast<unsigned char>(c)));
    return out;
}

std::string Utf8ToWin1252(std::string_view utf8, char replacement) {
    std::string out;
    out.reserve(utf8.size());
    const size_t n = utf8.size();
    size_t i = 0;
    while (i < n) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) {
            out += static_cast<char>(c);
            ++i;
            continue;
        }
        const int ones = leadingOnes(c);
        size_t len = 0;  // length of a two- or three-byte sequence that is complete
        if (ones == 2 && i + 1 < n && isContinuation(static_cast<unsigned char>(utf8[i + 1])))
            len = 2;
        else if (ones == 3 && i + 2 < n && isContinuation(static_cast<unsigned char>(utf8[i + 1])) &&
                 isContinuation(static_cast<unsigned char>(utf8[i + 2])))
            len = 3;
        if (len) {
            char32_t cp = c & (len == 2 ? 0x1F : 0x0F);
            for (size_t k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
            const int b = win1252ByteOf(cp);
            out += b >= 0 ? static_cast<char>(b) : replacement;
            i += len;
            continue;
        }
        // A broken or unsupported sequence: one replacement, then skip the
        // continuation bytes its lead byte announces. A byte that is not a
        // continuation byte is never swallowed, so the text after it survives.
        out += replacement;
        ++i;
        if (ones >= 2 && ones <= 7) {
            for (int k = 1; k < ones && i < n && isContinuation(static_cast<unsigned char>(utf8[i])); ++k) ++i;
        }
    }
    return out;
}

bool isValidUtf8(std::string_view text) {
    char32_t cp;
    for (size_t i = 0; i < text.size();) {
        size_t len = validSequenceLength(text, i, cp);
        if (!len) return false;
        i += len;
    }
    return true;
}

std::u32string utf8ToUtf32(std::string_view utf8) {
    std::u32string out;
    out.reserve(utf8.size());
    char32_t cp;
    for (size_t i = 0; i < utf8.size();) {
        size_t len = validSequenceLength(utf8, i, cp);
        if (len) {
            out += cp;
            i += len;
        } else {
            out += U'\uFFFD';
            ++i;
        }
    }
    return out;
}

std::string utf32ToUtf8(std::u32string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char32_t cp : text) {
        if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
        appendUtf8(out, cp);
    }
    return out;
}

std::string Base64Encode(std::string_view bytes) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    const auto at = [&](size_t k) { return static_cast<unsigned>(static_cast<unsigned char>(bytes[k])); };
    for (; i + 3 <= bytes.size(); i += 3) {
        unsigned v = (at(i) << 16) | (at(i + 1) << 8) | at(i + 2);
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += kAlphabet[v & 63];
    }
    const size_t rest = bytes.size() - i;
    if (rest == 1) {
        unsigned v = at(i) << 16;
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += "==";
    } else if (rest == 2) {
        unsigned v = (at(i) << 16) | (at(i + 1) << 8);
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += '=';
    }
    return out;
}

std::string Base64Decode(std::string_view text) {
    if (text.size() % 4 != 0) throw Base64Error("Base64: Incorrect string format");
    std::string out;
    out.reserve(text.size() / 4 * 3);
    for (size_t i = 0; i < text.size(); i += 4) {
        unsigned v = (base64Value(text[i]) << 18) | (base64Value(text[i + 1]) << 12) |
                     (base64Value(text[i + 2]) << 6) | base64Value(text[i + 3]);
        size_t count = 3;
        if (i + 4 == text.size()) {
            if (text[i + 2] == '=') count = 1;
            else if (text[i + 3] == '=') count = 2;
        }
        out += static_cast<char>((v >> 16) & 0xFF);
        if (count > 1) out += static_cast<char>((v >> 8) & 0xFF);
        if (count > 2) out += static_cast<char>(v & 0xFF);
    }
    return out;
}

std::string FileToBase64(const std::filesystem::path& path) { return Base64Encode(readFile(path)); }

std::string ReplaceFirst(std::string_view text, std::string_view oldPiece, std::string_view newPiece) {
    std::string out(text);
    if (oldPiece.empty()) return out;
    size_t pos = out.find(oldPiece);
    if (pos != std::string::npos) out.replace(pos, oldPiece.size(), newPiece);
    return out;
}

std::string replaceAll(std::string_view text, std::string_view oldPiece, std::string_view newPiece) {
    if (oldPiece.empty()) return std::string(text);
    std::string out;
    out.reserve(text.size());
    size_t from = 0;
    for (size_t pos; (pos = text.find(oldPiece, from)) != std::string_view::npos;
         from = pos + oldPiece.size()) {
        out.append(text.substr(from, pos - from));
        out.append(newPiece);
    }
    out.append(text.substr(from));
    return out;
}

std::string asciiUpper(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

std::string asciiLower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

bool iequals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

std::string trim(std::string_view text) {
    const char* ws = " \t\r\n\v\f";
    size_t b = text.find_first_not_of(ws);
    if (b == std::string_view::npos) return {};
    size_t e = text.find_last_not_of(ws);
    return std::string(text.substr(b, e - b + 1));
}

}  // namespace travesa
