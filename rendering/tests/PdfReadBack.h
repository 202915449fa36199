#pragma once
// Reading back the writer's documents in tests: the cross-reference table is
// followed to every object, every stream is cut out by its /Length (direct or
// through its length object).
#include <gtest/gtest.h>
#include <zlib.h>

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace pdftest {

struct PdfObject {
    std::string text;            // from "n 0 obj\r\n" to the end of "endobj\r\n"
    std::string dictionary;      // up to the "stream" line, or the whole body
    bool hasStream = false;
    std::string streamData;      // exactly /Length bytes
};

inline std::string crlf(std::string_view lf) {
    std::string out;
    for (char c : lf) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

inline std::string inflate(std::string_view data) {
    z_stream z{};
    EXPECT_EQ(inflateInit(&z), Z_OK);
    std::string out;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    char buf[16384];
    int rc;
    do {
        z.next_out = reinterpret_cast<Bytef*>(buf);
        z.avail_out = sizeof buf;
        rc = ::inflate(&z, Z_NO_FLUSH);
        EXPECT_TRUE(rc == Z_OK || rc == Z_STREAM_END) << "inflate " << rc;
        out.append(buf, sizeof buf - z.avail_out);
    } while (rc == Z_OK);
    EXPECT_EQ(rc, Z_STREAM_END);
    EXPECT_EQ(z.avail_in, 0u) << "bytes after the zlib stream";
    inflateEnd(&z);
    return out;
}

// The integer after `key` in a dictionary, or -1.
inline long long dictInt(std::string_view dict, std::string_view key) {
    size_t at = dict.find(key);
    if (at == std::string_view::npos) return -1;
    return std::stoll(std::string(dict.substr(at + key.size())));
}

// Follows the trailer and cross-reference table, checks that each entry
// points at its object and each stream's Length is right, and returns the
// objects by number. Failures are reported through gtest.
inline std::map<int, PdfObject> parsePdf(const std::string& pdf) {
    std::map<int, PdfObject> objects;
    EXPECT_EQ(pdf.substr(0, 10), "%PDF-1.4\r\n");
    const std::string tail = "%%EOF\r\n";
    EXPECT_TRUE(pdf.size() > tail.size() && pdf.compare(pdf.size() - tail.size(), tail.size(), tail) == 0);
    size_t sx = pdf.rfind("startxref\r\n");
    if (sx == std::string::npos) {
        ADD_FAILURE() << "no startxref";
        return objects;
    }
    size_t xref = std::stoull(pdf.substr(sx + 11));
    EXPECT_EQ(pdf.compare(xref, 6, "xref\r\n"), 0) << "startxref does not point at xref";
    size_t trailer = pdf.find("trailer\r\n", xref);
    long long size = dictInt(pdf.substr(trailer), "/Size ");
    size_t at = xref + 6;
    EXPECT_EQ(pdf.substr(at, 2 + std::to_string(size).size() + 2), "0 " + std::to_string(size) + "\r\n");
    at += 2 + std::to_string(size).size() + 2;
    EXPECT_EQ(pdf.substr(at, 20), "0000000000 65535 f\r\n");
    at += 20;
    std::vector<size_t> starts;
    for (int k = 1; k < size; ++k, at += 20) {
        std::string entry = pdf.substr(at, 20);
        EXPECT_EQ(entry.substr(10), " 00000 n\r\n") << "entry " << k;
        starts.push_back(std::stoull(entry.substr(0, 10)));
    }
    EXPECT_EQ(at, trailer) << "xref entries are not 20 bytes each";
    starts.push_back(xref);  // objects follow one another up to the xref
    for (int k = 1; k < size; ++k) {
        size_t begin = starts[k - 1], end = starts[k];
        std::string head = std::to_string(k) + " 0 obj\r\n";
        EXPECT_EQ(pdf.compare(begin, head.size(), head), 0) << "entry " << k << " misses its object";
        PdfObject o;
        o.text = pdf.substr(begin, end - begin);
        EXPECT_TRUE(o.text.size() >= 8 && o.text.compare(o.text.size() - 8, 8, "endobj\r\n") == 0)
            << "object " << k << " does not end with endobj";
        size_t s = o.text.find(">>\r\nstream\r\n");
        if (s == std::string::npos) {
            o.dictionary = o.text;
        } else {
            o.hasStream = true;
            o.dictionary = o.text.substr(0, s + 4);
        }
        objects[k] = o;
    }
    // Stream lengths, once every length object is known.
    for (auto& [k, o] : objects) {
        if (!o.hasStream) continue;
        long long length = -1;
        size_t l = o.dictionary.find("/Length ");
        std::string rest = o.dictionary.substr(l + 8);
        size_t r = rest.find(" 0 R");
        if (r != std::string::npos && r < rest.find("\r\n")) {
            int ref = std::stoi(rest);
            const std::string& lt = objects[ref].text;
            std::string head = std::to_string(ref) + " 0 obj\r\n";
            length = std::stoll(lt.substr(head.size()));
            EXPECT_EQ(lt, head + std::to_string(length) + "\r\nendobj\r\n");
        } else {
            length = std::stoll(rest);
        }
        size_t dataAt = o.text.find("stream\r\n", o.dictionary.size() - 4) + 8;
        o.streamData = o.text.substr(dataAt, length);
        std::string after = o.text.substr(dataAt + length);
        EXPECT_TRUE(after == "endstream\r\nendobj\r\n" || after == "\r\nendstream\r\nendobj\r\n")
            << "object " << k << ": /Length " << length << " does not reach endstream";
    }
    return objects;
}

}  // namespace pdftest
