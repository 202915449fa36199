#pragma once
// Text and byte helpers shared by the whole suite: windows-1252 <-> UTF-8,
// Base64, first-occurrence replacement. Inside the suite text is UTF-8;
// windows-1252 exists only at the edges where a file format or peer uses it.
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

namespace travesa {

// Each byte to its windows-1252 code point (the five unassigned bytes map to
// the code point of the same value), written as UTF-8.
std::string Win1252ToUtf8(std::string_view win1252);

// UTF-8 to windows-1252; characters without a windows-1252 byte, and broken
// sequences, become `replacement` once per sequence. A sequence is broken
// when its lead byte is not followed by the continuation bytes it announces;
// the bytes that follow it are then read on their own, never swallowed.
std::string Utf8ToWin1252(std::string_view utf8, char replacement = '?');

// The windows-1252 byte of a code point, or -1 when it has none.
int win1252ByteOf(char32_t codePoint);
// The code point of a windows-1252 byte.
char32_t win1252CodePoint(unsigned char byte);

bool isValidUtf8(std::string_view text);

// Decodes UTF-8 into code points; an invalid byte yields U+FFFD.
std::u32string utf8ToUtf32(std::string_view utf8);
std::string utf32ToUtf8(std::u32string_view text);

class Base64Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Standard Base64 (RFC 4648 alphabet, "=" padding, no line breaks).
std::string Base64Encode(std::string_view bytes);
// Throws Base64Error("Base64: Incorrect string format") when the length is not
// a multiple of four. Characters outside the alphabet decode as 63.
std::string Base64Decode(std::string_view text);
// Base64Encode of the whole file; throws FileError when it cannot be read.
std::string FileToBase64(const std::filesystem::path& path);

// `text` with the first occurrence of `oldPiece` replaced by `newPiece`.
std::string ReplaceFirst(std::string_view text, std::string_view oldPiece,
                         std::string_view newPiece);

// `text` with every occurrence of `oldPiece` replaced, left to right, the
// replaced text never scanned again.
std::string replaceAll(std::string_view text, std::string_view oldPiece,
                       std::string_view newPiece);

// ASCII upper/lower case; other bytes untouched.
std::string asciiUpper(std::string_view text);
std::string asciiLower(std::string_view text);
bool iequals(std::string_view a, std::string_view b);
std::string trim(std::string_view text);

}  // namespace travesa
