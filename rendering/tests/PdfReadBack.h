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

// ----------------------------------------------------------- drawn content

// A text run as the page shows it: its baseline start with y measured from
// the top of the page (as the writer's callers place it), font number
// (/F1../F14), size, fill colour ("0.000 0.000 0.000") and UTF-8 text.
struct DrawnText {
    int page = 0;  // from 1
    double x = 0, y = 0;
    int font = 0, size = 0;
    std::string colour;
    std::string text;
};

// An image placed with its top-left corner at (x, y from the top).
struct DrawnImage {
    int page = 0;
    double x = 0, y = 0, width = 0, height = 0;
    std::string name;
};

// A filled rectangle: top-left corner, size and fill colour.
struct DrawnRect {
    int page = 0;
    double x = 0, y = 0, width = 0, height = 0;
    std::string colour;
};

struct DrawnPages {
    int pageCount = 0;
    double pageHeight = 792;
    std::vector<DrawnText> texts;
    std::vector<DrawnImage> images;
    std::vector<DrawnRect> rects;

    std::vector<DrawnText> onPage(int page) const {
        std::vector<DrawnText> out;
        for (const DrawnText& t : texts)
            if (t.page == page) out.push_back(t);
        return out;
    }
    // Texts equal to `text` (every page unless one is given).
    std::vector<DrawnText> find(std::string_view text, int page = 0) const {
        std::vector<DrawnText> out;
        for (const DrawnText& t : texts)
            if (t.text == text && (page == 0 || t.page == page)) out.push_back(t);
        return out;
    }
    // Texts that contain `piece`.
    std::vector<DrawnText> containing(std::string_view piece, int page = 0) const {
        std::vector<DrawnText> out;
        for (const DrawnText& t : texts)
            if (t.text.find(piece) != std::string::npos && (page == 0 || t.page == page)) out.push_back(t);
        return out;
    }
};

// windows-1252 bytes of a PDF string to UTF-8 (the 0x80-0x9F block as the
// code page has it; the test texts use few of them).
inline std::string win1252ToUtf8(std::string_view bytes) {
    static const char32_t high[32] = {0x20AC, 0x81, 0x201A, 0x192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x2C6,  0x2030, 0x160, 0x2039, 0x152, 0x8D, 0x17D, 0x8F,
                                      0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x2DC,  0x2122, 0x161, 0x203A, 0x153, 0x9D, 0x17E, 0x178};
    std::string out;
    for (unsigned char b : bytes) {
        char32_t c = (b >= 0x80 && b < 0xA0) ? high[b - 0x80] : b;
        if (c < 0x80) out += static_cast<char>(c);
        else if (c < 0x800) out += static_cast<char>(0xC0 | (c >> 6)), out += static_cast<char>(0x80 | (c & 0x3F));
        else
            out += static_cast<char>(0xE0 | (c >> 12)), out += static_cast<char>(0x80 | ((c >> 6) & 0x3F)),
                out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

// The raw bytes of every string operand shown with Tj, in order, for tests
// that look at the bytes themselves (a windows-1252 letter, an escape).
inline std::vector<std::string> shownBytes(std::string_view content) {
    std::vector<std::string> out;
    for (size_t i = 0; i < content.size(); ++i) {
        if (content[i] != '(') continue;
        std::string s;
        for (++i; i < content.size() && content[i] != ')'; ++i) {
            if (content[i] == '\\' && i + 1 < content.size()) ++i;
            s += content[i];
        }
        out.push_back(s);
    }
    return out;
}

// Reads back what the writer's content streams draw on each page: the page
// tree's kids in order, each page's /Contents inflated and interpreted.
inline DrawnPages readDrawn(const std::string& pdf) {
    DrawnPages d;
    auto objects = parsePdf(pdf);
    int tree = -1;
    for (auto& [k, o] : objects)
        if (o.dictionary.find("/Type /Pages") != std::string::npos) tree = k;
    if (tree < 0) {
        ADD_FAILURE() << "no page tree";
        return d;
    }
    const std::string& treeText = objects[tree].dictionary;
    std::vector<int> kids;
    size_t at = treeText.find("/Kids [") + 7;
    const size_t end = treeText.find("]", at);
    while (at < end) {
        size_t r = treeText.find(" 0 R", at);
        if (r == std::string::npos || r > end) break;
        size_t start = treeText.find_last_of("\r\n[ ", r - 1) + 1;
        kids.push_back(std::stoi(treeText.substr(start, r - start)));
        at = r + 4;
    }
    d.pageCount = static_cast<int>(kids.size());
    for (size_t pi = 0; pi < kids.size(); ++pi) {
        const std::string& page = objects[kids[pi]].dictionary;
        if (page.find("/MediaBox [ 0 0 ") != std::string::npos) {
            std::string mb = page.substr(page.find("/MediaBox [ 0 0 ") + 16);
            d.pageHeight = std::stod(mb.substr(mb.find(' ') + 1));
        }
        const int contents = static_cast<int>(dictInt(page, "/Contents "));
        const PdfObject& c = objects[contents];
        const std::string content = c.dictionary.find("/FlateDecode") != std::string::npos
                                        ? inflate(c.streamData)
                                        : c.streamData;
        // A small interpreter over the operators the writer uses.
        std::vector<std::string> operands;
        std::string fill = "0.000 0.000 0.000", stroke = fill;
        std::vector<std::string> saved;
        int font = 0, size = 0;
        double tx = 0, ty = 0;
        std::vector<double> pendingRect;
        const int pageNo = static_cast<int>(pi) + 1;
        auto num = [&](size_t k) { return std::stod(operands[operands.size() - k]); };
        for (size_t i = 0; i < content.size();) {
            const char ch = content[i];
            if (ch == ' ' || ch == '\r' || ch == '\n') {
                ++i;
                continue;
            }
            if (ch == '(') {
                std::string s;
                for (++i; i < content.size() && content[i] != ')'; ++i) {
                    if (content[i] == '\\' && i + 1 < content.size()) ++i;
                    s += content[i];
                }
                ++i;
                operands.push_back(s);
                continue;
            }
            size_t j = i;
            while (j < content.size() && content[j] != ' ' && content[j] != '\r' && content[j] != '\n' &&
                   content[j] != '(')
                ++j;
            const std::string tok = content.substr(i, j - i);
            i = j;
            const bool isOperand = tok[0] == '/' || tok[0] == '-' || tok[0] == '.' || (tok[0] >= '0' && tok[0] <= '9');
            if (isOperand) {
                operands.push_back(tok);
                continue;
            }
            if (tok == "q") saved.push_back(fill);
            else if (tok == "Q") {
                if (!saved.empty()) fill = saved.back(), saved.pop_back();
            } else if (tok == "rg") fill = operands[operands.size() - 3] + " " + operands[operands.size() - 2] + " " + operands.back();
            else if (tok == "RG") stroke = operands[operands.size() - 3] + " " + operands[operands.size() - 2] + " " + operands.back();
            else if (tok == "Tf") font = std::stoi(operands[operands.size() - 2].substr(2)), size = std::stoi(operands.back());
            else if (tok == "Td") tx = num(2), ty = num(1);
            else if (tok == "TD") tx += num(2), ty += num(1);
            else if (tok == "Tj") d.texts.push_back({pageNo, tx, d.pageHeight - ty, font, size, fill, win1252ToUtf8(operands.back())});
            else if (tok == "re") pendingRect = {num(4), num(3), num(2), num(1)};
            else if (tok == "B" && pendingRect.size() == 4)
                d.rects.push_back({pageNo, pendingRect[0], d.pageHeight - pendingRect[1], pendingRect[2], -pendingRect[3], fill});
            else if (tok == "cm") pendingRect = {num(6), num(3), num(2), num(1)};
            else if (tok == "Do" && pendingRect.size() == 4)
                d.images.push_back({pageNo, pendingRect[2], d.pageHeight - pendingRect[3] - pendingRect[1], pendingRect[0], pendingRect[1], operands.back()});
            operands.clear();
        }
    }
    return d;
}

}  // namespace pdftest
