/*
 * Exercises the text helpers. These are Base64 encoding and decoding, with a strict length check
 * but lenient characters, and reading a whole file into Base64. They also cover mapping between
 * windows-1252 bytes and UTF-8, UTF-8 validation and UTF-32 conversion, and small string utilities
 * for replacing, case folding, comparing and trimming. Most tests are tables of input and expected
 * output checked in one loop, with the input printed on failure.
 */
#include "core/Encoding.h"
#include "core/FileIO.h"

#include "support/TempProgramFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using namespace travesa;

namespace {

// An input and its expected output; which is which depends on the table using it.
struct Pair {
    std::string a, b;
};

}  // namespace

// The foo… vectors cover every padding length. The binary case holds a zero byte, so neither side
// may stop at NUL, and the last case yields both '+' and '/'.
TEST(Base64, EncodesTheRfcVectorsAndDecodesThemBack) {
    const std::vector<Pair> cases = {
        {"", ""},           {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
        {std::string("\xFF\xFE\xFD\x00\x01", 5), "//79AAE="},
        {"\xFB\xFF", "+/8="},
    };
    for (const auto& [plain, encoded] : cases) {
        EXPECT_EQ(Base64Encode(plain), encoded) << plain;
        EXPECT_EQ(Base64Decode(encoded), plain) << encoded;
    }
}

TEST(Base64, RoundTripsEveryByteValueAtEveryTailLength) {
    std::string all;
    for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
    // Lengths 0 to 3 and 254 to 256 cover each remainder modulo 3. Output is four characters per
    // started group of three: 256 bytes give (256 + 2) / 3 * 4 = 344.
    for (size_t len : {0u, 1u, 2u, 3u, 254u, 255u, 256u}) {
        std::string piece = all.substr(0, len);
        std::string enc = Base64Encode(piece);
        EXPECT_EQ(enc.size(), (len + 2) / 3 * 4);
        // No line breaks are inserted, even in output far longer than 76 characters.
        EXPECT_EQ(enc.find_first_of("\r\n"), std::string::npos);
        EXPECT_EQ(Base64Decode(enc), piece);
    }
}

TEST(Base64, BadLengthIsRejectedWithTheMessage) {
    // Every length here is not a multiple of four (3, 1, 5 and 7 characters).
    for (std::string bad : {"Zm9", "Z", "Zm9vY", "Zm9vYg="}) {
        try {
            Base64Decode(bad);
            ADD_FAILURE() << "accepted " << bad;
        } catch (const Base64Error& e) {
            EXPECT_STREQ(e.what(), "Base64: Incorrect string format");
        }
    }
}

TEST(Base64, ForeignCharactersDecodeLeniently) {
    // Outside the alphabet everything counts as 63, as "/" does.
    EXPECT_EQ(Base64Decode("Zm9*"), Base64Decode("Zm9/"));
    // Line breaks are not skipped. The four newlines count as one more group, so decoding gives
    // six bytes instead of three.
    EXPECT_EQ(Base64Decode("Zm9v\n\n\n\n").size(), 6u);
}

TEST(FileToBase64, EncodesTheWholeFileAndReportsAMissingOne) {
    test::TempDir dir;
    // Holds a zero and a high byte, so the read must be binary and must not stop early.
    std::string bytes("\x30\x82\x00\x01zz\xFF", 7);
    writeFileAtomic(dir / "a.cer", bytes);
    EXPECT_EQ(FileToBase64(dir / "a.cer"), Base64Encode(bytes));
    EXPECT_THROW(FileToBase64(dir / "missing.cer"), FileError);
}

TEST(Win1252, ToUtf8MapsEveryByte) {
    const std::vector<Pair> cases = {
        {"A", "A"},
        {"\xE9", "\xC3\xA9"},          // é
        {"\x80", "\xE2\x82\xAC"},      // euro sign
        {"\x81", "\xC2\x81"},          // unassigned: same code point
        {"\x8D\x8F\x90\x9D", "\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D"},
        {"\x9F", "\xC5\xB8"},          // Ÿ
        {"\xFF", "\xC3\xBF"},
        {"\xD1" "and\xFA", "\xC3\x91" "and\xC3\xBA"},
        {std::string("a\0b", 3), std::string("a\0b", 3)},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(Win1252ToUtf8(in), out);
}

// Every byte maps to a code point and back, including the five unassigned ones that keep the same
// code point.
TEST(Win1252, EveryByteRoundTripsThroughUtf8) {
    std::string all;
    for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
    std::string utf8 = Win1252ToUtf8(all);
    EXPECT_TRUE(isValidUtf8(utf8));
    EXPECT_EQ(Utf8ToWin1252(utf8), all);
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ(win1252ByteOf(win1252CodePoint(static_cast<unsigned char>(i))), i);
}

// Each malformed or unmappable sequence becomes exactly one replacement, and decoding resumes
// right after it. A lead byte followed by plain ASCII consumes only itself, so the following
// letters survive.
TEST(Win1252, FromUtf8ReplacesWhatHasNoByte) {
    const std::vector<Pair> cases = {
        {"\xE2\x82\xAC", "\x80"},
        {"\xC3\xA9", "\xE9"},
        {"\xF0\x9F\x98\x80" "A", "?A"},      // four-byte sequence: one replacement
        {"\xE4\xB8\xAD", "?"},               // CJK: no windows-1252 byte
        {"\x80" "A", "?A"},                  // stray continuation byte
        {"\xFF" "A", "?A"},
        {"A\xC3", "A?"},                     // cut off by the end
        {"A\xE2\x82", "A?"},
        {"\xC3" "A", "?A"},                  // lead byte whose follower is plain text
        {"\xE2\x82" "AB", "?AB"},
        {"\xF0\x9F" "A", "?A"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(Utf8ToWin1252(in), out) << in;
    // The second argument sets the replacement character in place of '?'.
    EXPECT_EQ(Utf8ToWin1252("\xE4\xB8\xAD", '#'), "#");
}

TEST(Utf8, ValidityAndCodePoints) {
    EXPECT_TRUE(isValidUtf8(""));
    EXPECT_TRUE(isValidUtf8("a\xC3\xB1\xE2\x82\xAC\xF0\x9F\x98\x80"));
    // Each bad string breaks a different UTF-8 rule, from a sequence cut off by the end to a lone
    // continuation byte; the last mixes high bytes into ASCII text.
    for (std::string bad : {"\xC3", "\x80", "\xC0\x80", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xE9t\xE9"})
        EXPECT_FALSE(isValidUtf8(bad)) << bad;

    EXPECT_EQ(utf8ToUtf32("a\xC3\xB1\xF0\x9F\x98\x80"), (std::u32string{U'a', 0xF1, 0x1F600}));
    // An invalid byte becomes U+FFFD and decoding resumes at the next byte.
    EXPECT_EQ(utf8ToUtf32("a\xFF" "b"), (std::u32string{U'a', 0xFFFD, U'b'}));
    EXPECT_EQ(utf32ToUtf8(U"a\u00F1\U0001F600"), "a\xC3\xB1\xF0\x9F\x98\x80");
}

TEST(TextHelpers, ReplaceFirstCaseAndTrim) {
    EXPECT_EQ(ReplaceFirst(R"(<a sello="" b sello="">)", R"(sello="")", R"(sello="XY")"),
              R"(<a sello="XY" b sello="">)");
    EXPECT_EQ(ReplaceFirst("abc", "zz", "q"), "abc");
    EXPECT_EQ(ReplaceFirst("abc", "", "q"), "abc");
    // Only the first match is replaced and the inserted text is not rescanned, so "aaa" gains
    // exactly one a.
    EXPECT_EQ(ReplaceFirst("aaa", "a", "aa"), "aaaa");

    // Case changes touch ASCII letters only; multi-byte UTF-8 letters pass through unchanged.
    EXPECT_EQ(asciiUpper("ab\xC3\xB1z"), "AB\xC3\xB1Z");
    EXPECT_EQ(asciiLower("AB\xC3\x91Z"), "ab\xC3\x91z");
    EXPECT_TRUE(iequals("Serie", "SERIE"));
    EXPECT_FALSE(iequals("Serie", "Series"));
    EXPECT_EQ(trim(" \t a b \r\n"), "a b");
    EXPECT_EQ(trim("   "), "");
}

TEST(ReplaceAll, EveryOccurrenceOnceLeftToRight) {
    EXPECT_EQ(replaceAll("a&b&c", "&", "&amp;"), "a&amp;b&amp;c");
    // Matches do not overlap: after the first "aa" is replaced the search resumes past it, leaving
    // the last a.
    EXPECT_EQ(replaceAll("aaa", "aa", "b"), "ba");
    // An empty pattern matches nothing, so the input comes back unchanged.
    EXPECT_EQ(replaceAll("x", "", "y"), "x");
    EXPECT_EQ(replaceAll("", "a", "b"), "");
    EXPECT_EQ(replaceAll("^^", "^", "[TAB]"), "[TAB][TAB]");
}
