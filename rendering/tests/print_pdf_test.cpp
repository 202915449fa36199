#include "rendering/PrintPDF.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "PdfReadBack.h"
#include "core/FileIO.h"
#include "support/FixedClock.h"
#include "support/RunProgram.h"
#include "support/TempProgramFolder.h"

using namespace travesa;
using pdftest::crlf;
using pdftest::parsePdf;

namespace {
// An outside tool's exit status and everything it printed.
struct ToolRun {
    int status;
    std::string output;
};
ToolRun run(std::vector<std::string> argv) {
    auto r = travesa::test::runProgram(argv);
    return {r.exitCode, r.out + r.err};
}
}  // namespace

namespace {

const DateTime kWhen{2026, 12, 17, 4, 5, 6};

// A 100 x 100 picture whose every pixel tells its place.
Bitmap pattern(int width = 100, int height = 100) {
    Bitmap b;
    b.width = width;
    b.height = height;
    b.rgb.resize(size_t(width) * height * 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* p = b.pixel(x, y);
            p[0] = uint8_t(x * 2);
            p[1] = uint8_t(y * 2);
            p[2] = uint8_t((x + y) % 7 * 30);
        }
    return b;
}

class PrintPDFTest : public ::testing::Test {
protected:
    test::TempDir dir;
    test::FixedClock clock{kWhen};

    std::string path(const std::string& name) { return (dir / name).string(); }

    // Two pages: text, a line, a rectangle, memo lines and aligned text on the
    // first; a picture on the second.
    std::string sample(bool compress, const std::string& name) {
        TPrintPDF pdf(clock);
        pdf.FileName = path(name);
        pdf.TITLE = "Factura A-1";
        pdf.Compress = compress;
        pdf.BeginDoc();
        pdf.Font.Index = 1;
        pdf.Font.Size = 10;
        pdf.TextOut(50, 40, "Hola", 255, 0, 0);
        pdf.DrawLine(10, 20, 300, 20);
        pdf.DrawRectangle(10, 100, 200, 50, 0, 128, 255);
        pdf.MemoOut(20, 200, {"uno", "dos"}, 12);
        pdf.TextOutAligned(300, 60, "AB", "R", "0,0,255");
        pdf.NewPage();
        pdf.DrawPicture(5, 10, pattern());
        pdf.EndDoc();
        EXPECT_EQ(pdf.PageNumber(), 2);
        return readFile(pdf.FileName);
    }
};

TEST_F(PrintPDFTest, GoldenUncompressedDocument) {
    const std::string pdf = sample(false, "golden.pdf");

    const std::string page1 = crlf(
        "q 1.000 0.000 0.000 rg BT\n"
        "/F2 10 Tf\n"
        "50 752 Td\n"
        "(Hola) Tj\n"
        "ET Q\n"
        "10 772 m\n"
        "300 772 l\n"
        "1 w\n"
        "S\n"
        "10 692 200 -50 re\n"
        "1 w\n"
        "0.000 0.502 1.000 RG\n"
        "0.000 0.502 1.000 rg\n"
        "B \n"
        "0.000 0.000 0.000 RG\n"
        "0.000 0.000 0.000 rg\n"
        "BT\n"
        "/F2 10 Tf\n"
        "20 592 Td\n"
        " (uno) Tj \n"
        "0 -12 TD \n"
        " (dos) Tj \n"
        "0 -12 TD \n"
        "ET\n"
        "q 0.000 0.000 1.000 rg BT\n"
        "/F2 10 Tf\n"
        "286 732 Td\n"
        "(AB) Tj\n"
        "ET Q\n");
    // 100 x 100 pixels at 96 dpi: 79 x 77 points, bottom at 792 - 10 - 77.
    const std::string page2 = crlf(
        "q\n"
        "79 0 0 77 5 705 cm\n"
        "/Im1 Do\n"
        "Q\n");
    const Bitmap pic = pattern();
    const std::string pixels(pic.rgb.begin(), pic.rgb.end());

    const std::string producer = TPrintPDF(clock).Producer;
    ASSERT_FALSE(producer.empty());
    std::string expected = crlf(
        "%PDF-1.4\n"
        "1 0 obj\n"
        "<<\n"
        "/Producer (" + producer + ")\n"
        "/Author (Travesa)\n"
        "/CreationDate (D:20261217040506)\n"
        "/Creator (Travesa)\n"
        "/Keywords (CFD)\n"
        "/Subject (Comprobante Fiscal Digital V2.0)\n"
        "/Title (Factura A-1)\n"
        "/ModDate ()\n"
        ">>\n"
        "endobj\n"
        "2 0 obj\n"
        "<< /Length 3 0 R\n"
        " >>\n"
        "stream\n");
    expected += page1;
    expected += crlf("endstream\nendobj\n3 0 obj\n") + std::to_string(page1.size()) +
                crlf("\nendobj\n4 0 obj\n<< /Length 5 0 R\n >>\nstream\n");
    expected += page2;
    expected += crlf("endstream\nendobj\n5 0 obj\n") + std::to_string(page2.size()) +
                crlf("\nendobj\n"
                     "6 0 obj\n<< /Type /Outlines\n/Count 0\n>>\nendobj\n");
    const char* fonts[] = {"Helvetica",   "Helvetica-Bold", "Helvetica-Oblique",
                           "Helvetica-BoldOblique", "Courier", "Courier-Bold",
                           "Courier-Oblique", "Courier-BoldOblique", "Times-Roman",
                           "Times-Bold", "Times-Italic", "Times-BoldItalic", "Symbol",
                           "ZapfDingbats"};
    for (int j = 1; j <= 14; ++j)
        expected += crlf(std::to_string(j + 6) + " 0 obj\n<< /Type /Font\n/Subtype /Type1\n/Name /F" +
                         std::to_string(j) + "\n/BaseFont /" + fonts[j - 1] +
                         "\n/Encoding /WinAnsiEncoding\n>>\nendobj\n");
    expected += crlf(
        "21 0 obj\n<< /Type /Pages\n/Kids [\n24 0 R\n25 0 R\n]\n/Count 2\n>>\nendobj\n"
        "22 0 obj\n<< /ProcSet [ /PDF /Text /ImageC]\n/XObject << \n/Im1 23 0 R\n>>\n/Font << \n");
    for (int j = 1; j <= 14; ++j)
        expected += crlf("/F" + std::to_string(j) + " " + std::to_string(j + 6) + " 0 R \n");
    expected += crlf(">>\n>>\nendobj\n"
                     "23 0 obj\n<< /Type /XObject\n/Subtype /Image\n/Width 100\n/Height 100\n"
                     "/ColorSpace /DeviceRGB\n/BitsPerComponent 8\n/Length 30000\n/Name /Im1\n>>\n"
                     "stream\n");
    expected += pixels;
    expected += crlf(
        "\nendstream\nendobj\n"
        "24 0 obj\n<< /Type /Page\n/Parent 21 0 R\n/MediaBox [ 0 0 612 792]\n/Contents 2 0 R\n"
        "/Resources 22 0 R\n>>\nendobj\n"
        "25 0 obj\n<< /Type /Page\n/Parent 21 0 R\n/MediaBox [ 0 0 612 792]\n/Contents 4 0 R\n"
        "/Resources 22 0 R\n>>\nendobj\n"
        "26 0 obj\n<< /Type /Catalog\n/Pages 21 0 R\n/Outlines 6 0 R\n>>\nendobj\n");
    const size_t xref = expected.size();
    expected += crlf("xref\n0 27\n0000000000 65535 f\n");

    ASSERT_GT(pdf.size(), xref);
    EXPECT_EQ(pdf.substr(0, xref), expected.substr(0, xref)) << "objects differ";
    EXPECT_EQ(pdf.substr(xref, expected.size() - xref), expected.substr(xref));
    const std::string trailer = crlf("trailer\n<< /Size 27\n/Root 26 0 R\n/Info 1 0 R\n>>\nstartxref\n") +
                                std::to_string(xref) + crlf("\n%%EOF\n");
    EXPECT_EQ(pdf.size(), expected.size() + 26 * 20 + trailer.size());
    EXPECT_EQ(pdf.substr(pdf.size() - trailer.size()), trailer);
    EXPECT_EQ(pdf.substr(xref + 32, 20), crlf("0000000010 00000 n\n")) << "object 1 starts at 10";

    // Every entry points at its object and every Length matches its stream.
    auto objects = parsePdf(pdf);
    ASSERT_EQ(objects.size(), 26u);
    EXPECT_EQ(objects[2].streamData, page1);
    EXPECT_EQ(objects[4].streamData, page2);
    EXPECT_EQ(objects[23].streamData, pixels);

    auto check = run({"qpdf", "--check", path("golden.pdf")});
    EXPECT_EQ(check.status, 0) << check.output;
    EXPECT_EQ(check.output.find("WARNING"), std::string::npos) << check.output;
}

TEST_F(PrintPDFTest, CompressedDocumentInflatesToTheSameStreams) {
    const auto plain = parsePdf(sample(false, "plain.pdf"));
    const std::string packed = sample(true, "packed.pdf");
    const auto objects = parsePdf(packed);
    ASSERT_EQ(objects.size(), plain.size());
    int streams = 0;
    for (const auto& [k, o] : objects) {
        const auto& p = plain.at(k);
        ASSERT_EQ(o.hasStream, p.hasStream) << k;
        if (!o.hasStream) {
            if (k == 3 || k == 5) continue;  // the length objects
            EXPECT_EQ(o.text, p.text) << "object " << k;
            continue;
        }
        ++streams;
        EXPECT_NE(o.dictionary.find("/Filter [/FlateDecode]\r\n"), std::string::npos) << k;
        EXPECT_EQ(pdftest::inflate(o.streamData), p.streamData) << "stream " << k;
    }
    EXPECT_EQ(streams, 3);
    EXPECT_LT(objects.at(23).streamData.size(), plain.at(23).streamData.size());
}

// A picture deflated beforehand (a page background) comes out as the same
// image, whether or not the document compresses, on every document it is on.
TEST_F(PrintPDFTest, APictureDeflatedBeforehandDrawsTheSameImage) {
    const TPDFPicture prepared(pattern(40, 30));
    for (bool compress : {false, true}) {
        auto draw = [&](const std::string& name, auto&& picture) {
            TPrintPDF pdf(clock);
            pdf.FileName = path(name);
            pdf.Compress = compress;
            pdf.BeginDoc();
            pdf.DrawPicture(5, 10, picture);
            pdf.EndDoc();
            return readFile(pdf.FileName);
        };
        const std::string plain = draw("plain.pdf", pattern(40, 30));
        for (int round = 0; round < 2; ++round) {
            const std::string made = draw("prepared.pdf", prepared);
            EXPECT_EQ(run({"qpdf", "--check", path("prepared.pdf")}).status, 0);
            if (!compress) {
                EXPECT_EQ(made, plain);
                continue;
            }
            const auto a = parsePdf(plain), b = parsePdf(made);
            ASSERT_EQ(a.size(), b.size());
            for (const auto& [k, o] : b) {
                if (!o.hasStream) continue;
                EXPECT_EQ(pdftest::inflate(o.streamData), pdftest::inflate(a.at(k).streamData)) << "stream " << k;
            }
        }
    }
}

TEST_F(PrintPDFTest, EmptyDocumentHasOneEmptyPage) {
    for (bool compress : {false, true}) {
        TPrintPDF pdf(clock);
        pdf.FileName = path("empty.pdf");
        pdf.Compress = compress;
        pdf.BeginDoc();
        EXPECT_EQ(pdf.PageNumber(), 1);
        pdf.EndDoc();
        EXPECT_EQ(pdf.PageNumber(), 1);
        auto objects = parsePdf(readFile(pdf.FileName));
        ASSERT_EQ(objects.size(), 22u);  // 3P + 19 objects for one page
        ASSERT_TRUE(objects[2].hasStream);
        if (compress) {
            EXPECT_EQ(objects[3].text, crlf("3 0 obj\n8\nendobj\n"));
            EXPECT_EQ(pdftest::inflate(objects[2].streamData), "");
        } else {
            EXPECT_EQ(objects[3].text, crlf("3 0 obj\n0\nendobj\n"));
        }
        EXPECT_NE(objects[19].text.find("/Kids [\r\n21 0 R\r\n]\r\n/Count 1"), std::string::npos);
        EXPECT_NE(objects[22].text.find("/Type /Catalog"), std::string::npos);
        EXPECT_EQ(run({"qpdf", "--check", pdf.FileName}).status, 0);
    }
}

TEST_F(PrintPDFTest, SamePictureOnThreePagesMakesThreeImages) {
    TPrintPDF pdf(clock);
    pdf.FileName = path("three.pdf");
    const Bitmap pic = pattern(10, 10);
    pdf.BeginDoc();
    pdf.DrawImage(0, 0, pic);
    pdf.NewPage();
    pdf.DrawImage(0, 0, pic);
    pdf.DrawPicture(0, 0, Bitmap{});  // no pixels: nothing drawn, no image
    pdf.NewPage();
    pdf.DrawImage(0, 0, pic);
    pdf.EndDoc();
    EXPECT_EQ(pdf.PageNumber(), 3);
    auto objects = parsePdf(readFile(pdf.FileName));
    // 1 info, 2-7 contents, 8 outlines, 9-22 fonts, 23 pages, 24 resources,
    // 25-27 images, 28-30 pages, 31 catalog.
    ASSERT_EQ(objects.size(), 31u);
    EXPECT_NE(objects[24].text.find("/Im1 25 0 R\r\n/Im2 26 0 R\r\n/Im3 27 0 R\r\n>>"),
              std::string::npos);
    for (int i = 1; i <= 3; ++i) {
        EXPECT_NE(objects[24 + i].text.find("/Name /Im" + std::to_string(i) + "\r\n"),
                  std::string::npos);
        EXPECT_NE(objects[2 * i].hasStream, false);
        EXPECT_EQ(pdftest::inflate(objects[2 * i].streamData),
                  crlf("q\n7 0 0 7 0 785 cm\n/Im" + std::to_string(i) + " Do\nQ\n"));
    }
    EXPECT_NE(objects[23].text.find("/Kids [\r\n28 0 R\r\n29 0 R\r\n30 0 R\r\n]\r\n/Count 3"),
              std::string::npos);
    auto list = run({"pdfimages", "-list", pdf.FileName});
    EXPECT_EQ(list.status, 0) << list.output;
}

TEST_F(PrintPDFTest, OutsideToolsReadTheDocument) {
    TPrintPDF pdf(clock);
    pdf.FileName = path("tools.pdf");
    pdf.TITLE = "Factura (A) \\1 ñ – “€” Œuvre™";
    pdf.Subject = "x) /Evil (y";
    pdf.BeginDoc();
    pdf.Font.Index = 0;
    pdf.TextOut(72, 72, "Año ñandú (x) 100 €", 0, 0, 0);
    pdf.Font.Index = 9;
    pdf.TextOutAligned(540, 100, "Total a(b)c\\d", "R", "10,20,30");
    pdf.MemoOut(72, 150, {"primera línea", "segunda línea"}, 14);
    pdf.DrawRectangle(72, 200, 100, 20, 200, 200, 200);
    pdf.NewPage();
    pdf.Font.Index = 5;
    pdf.TextOut(72, 72, "Segunda página", 0, 0, 0);
    pdf.DrawPicture(100, 100, pattern(120, 80));
    pdf.EndDoc();

    auto check = run({"qpdf", "--check", pdf.FileName});
    EXPECT_EQ(check.status, 0) << check.output;
    EXPECT_EQ(check.output.find("WARNING"), std::string::npos) << check.output;
    EXPECT_NE(check.output.find("No syntax or stream encoding errors"), std::string::npos)
        << check.output;

    auto text = run({"pdftotext", "-enc", "UTF-8", pdf.FileName, "-"});
    EXPECT_EQ(text.status, 0);
    for (const char* expected : {"Año ñandú (x) 100 €", "Total a(b)c\\d", "primera línea",
                                 "segunda línea", "Segunda página"})
        EXPECT_NE(text.output.find(expected), std::string::npos) << expected << "\n" << text.output;

    auto images = run({"pdfimages", "-list", pdf.FileName});
    EXPECT_EQ(images.status, 0);
    // page num type width height color comp bpc enc ...
    std::vector<std::vector<std::string>> rows;
    std::istringstream lines(images.output);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::vector<std::string> row;
        for (std::string w; words >> w;) row.push_back(w);
        if (row.size() > 8 && row[2] == "image") rows.push_back(row);
    }
    ASSERT_EQ(rows.size(), 1u) << images.output;
    EXPECT_EQ(std::vector<std::string>(rows[0].begin(), rows[0].begin() + 9),
              (std::vector<std::string>{"2", "0", "image", "120", "80", "rgb", "3", "8", "image"}));

    auto info = run({"pdfinfo", "-enc", "UTF-8", pdf.FileName});
    EXPECT_NE(info.output.find("Title:           Factura (A) \\1 ñ – “€” Œuvre™\n"), std::string::npos)
        << info.output;
    EXPECT_NE(info.output.find("Subject:         x) /Evil (y"), std::string::npos) << info.output;
    EXPECT_NE(info.output.find("Pages:           2"), std::string::npos) << info.output;
    EXPECT_NE(info.output.find("Producer:        " + pdf.Producer), std::string::npos);
}

TEST_F(PrintPDFTest, TextIsEscapedAndWrittenAsWindows1252) {
    TPrintPDF pdf(clock);
    pdf.FileName = path("escape.pdf");
    pdf.Compress = false;
    pdf.TITLE = "a(b)c\\d";
    pdf.BeginDoc();
    pdf.TextOut(0, 0, "a(b)c\\d", 0, 0, 0);
    pdf.TextOutAligned(0, 0, "a(b)c\\d", "L", "");
    pdf.MemoOut(0, 0, {"a(b)c\\d", "Ñ€"}, 10);
    pdf.EndDoc();
    const std::string file = readFile(pdf.FileName);
    EXPECT_NE(file.find("/Title (a\\(b\\)c\\\\d)\r\n"), std::string::npos);
    auto objects = parsePdf(file);
    const std::string& content = objects[2].streamData;
    EXPECT_NE(content.find("\r\n(a\\(b\\)c\\\\d) Tj\r\nET Q\r\nq 0.000"), std::string::npos);
    EXPECT_NE(content.find("\r\n(a\\(b\\)c\\\\d) Tj\r\nET Q\r\nBT"), std::string::npos);
    EXPECT_NE(content.find(" (a\\(b\\)c\\\\d) Tj \r\n0 -10 TD \r\n (\xD1\x80) Tj \r\n"),
              std::string::npos);
}

TEST(PrintPDFWidths, TellingEntriesOfTheTable) {
    struct W {
        int code, width;
    };
    const W table[] = {{0, 278},   {31, 278},  {32, 278},  {48, 556},  {57, 556},  {65, 722},
                       {87, 944},  {97, 556},  {98, 611},  {105, 278}, {109, 889}, {128, 556},
                       {209, 722}, {241, 611}, {127, 350}, {129, 350}, {141, 350}, {143, 350},
                       {144, 350}, {157, 350}, {160, 278}, {173, 333}, {64, 975},  {39, 238}};
    for (const auto& w : table) EXPECT_EQ(TPrintPDF::charWidth(uint8_t(w.code)), w.width) << w.code;
}

TEST(PrintPDFWidths, MeasuredTexts) {
    struct M {
        const char* text;
        int size, width;
    };
    const M table[] = {
        {"A", 10, 7},          {"AB", 10, 14},        {"", 12, 0},
        {"Hola mundo", 12, 69},  // 5778 thousandths
        {"€", 1000, 556},      {"Ñ", 1000, 722},      {"ñ", 1000, 611},
        {"—", 100, 100},       {"中", 1000, 611},      // no windows-1252 byte: measured as "?"
        {"1,234.56", 10, 38},    // 6 digits, comma, period: 3892
    };
    test::FixedClock clock{kWhen};
    TPrintPDF pdf(clock);
    for (const auto& m : table) {
        pdf.Font.Size = m.size;
        for (uint8_t index : {0, 1, 4, 12}) {  // the font is not consulted
            pdf.Font.Index = index;
            EXPECT_EQ(pdf.TextWidth(m.text), m.width) << m.text;
        }
    }
}

TEST_F(PrintPDFTest, AlignmentAndColourOfAlignedText) {
    struct A {
        const char* align;
        const char* color;
        const char* position;  // start x and y of the Td line
        const char* colour;
    };
    // The em dash is 1000 thousandths: 100 points wide at size 100.
    const A table[] = {
        {"C", "255,0,0", "100 692 Td", "1.000 0.000 0.000"},
        {"R", "255,0", "200 692 Td", "0.000 0.000 0.000"},
        {"L", "red", "300 692 Td", "0.000 0.000 0.000"},
        {"X", "", "0 692 Td", "0.000 0.000 0.000"},
        {"c", "300,0,0", "0 692 Td", "1.176 0.000 0.000"},
        {"", "0,128,255", "0 692 Td", "0.000 0.502 1.000"},
        {"", "1,254,17", "0 692 Td", "0.004 0.996 0.067"},
        {"", "-5,256,0", "0 692 Td", "-0.020 1.004 0.000"},
        {"R", "1,2,3,4", "200 692 Td", "0.000 0.000 0.000"},
        {"R", "1,2,x", "200 692 Td", "0.000 0.000 0.000"},
    };
    for (const auto& a : table) {
        TPrintPDF pdf(clock);
        pdf.FileName = path("aligned.pdf");
        pdf.Compress = false;
        pdf.BeginDoc();
        pdf.Font.Index = 2;
        pdf.Font.Size = 100;
        pdf.TextOutAligned(300, 100, "—", a.align, a.color);
        pdf.EndDoc();
        auto objects = parsePdf(readFile(pdf.FileName));
        EXPECT_EQ(objects[2].streamData,
                  crlf(std::string("q ") + a.colour + " rg BT\n/F3 100 Tf\n" + a.position +
                       "\n(\x97) Tj\nET Q\n"))
            << a.align << " " << a.color;
    }
}

TEST_F(PrintPDFTest, PicturesAreSizedAsOnA96DpiScreen) {
    struct S {
        int width, height, pageWidth, pageHeight;
        const char* cm;
    };
    const S table[] = {
        {100, 100, 612, 792, "79 0 0 77 0 715 cm"},
        {768, 1020, 612, 792, "612 0 0 792 0 0 cm"},
        {85, 85, 612, 792, "67 0 0 66 0 726 cm"},  // 85 pixels: exactly 66 points high
        {1, 1, 612, 792, "0 0 0 0 0 792 cm"},
        {100, 100, 595, 842, "77 0 0 82 0 760 cm"},
    };
    for (const auto& s : table) {
        TPrintPDF pdf(clock);
        pdf.FileName = path("sized.pdf");
        pdf.Compress = false;
        pdf.PageWidth = s.pageWidth;
        pdf.PageHeight = s.pageHeight;
        pdf.BeginDoc();
        pdf.DrawPicture(0, 0, pattern(s.width, s.height));
        pdf.EndDoc();
        const std::string file = readFile(pdf.FileName);
        auto objects = parsePdf(file);
        EXPECT_EQ(objects[2].streamData, crlf(std::string("q\n") + s.cm + "\n/Im1 Do\nQ\n"));
        EXPECT_NE(file.find("/MediaBox [ 0 0 " + std::to_string(s.pageWidth) + " " +
                            std::to_string(s.pageHeight) + "]"),
                  std::string::npos);
    }
}

TEST_F(PrintPDFTest, BeginDocAgainStartsAFreshDocument) {
    TPrintPDF pdf(clock);
    pdf.FileName = path("first.pdf");
    pdf.BeginDoc();
    pdf.TextOut(10, 10, "uno", 0, 0, 0);
    pdf.DrawPicture(0, 0, pattern(4, 4));
    pdf.NewPage();
    pdf.EndDoc();

    pdf.FileName = path("second.pdf");
    pdf.BeginDoc();
    EXPECT_EQ(pdf.PageNumber(), 1);
    pdf.TextOut(10, 10, "dos", 0, 0, 0);
    pdf.EndDoc();

    TPrintPDF fresh(clock);
    fresh.FileName = path("fresh.pdf");
    fresh.BeginDoc();
    fresh.TextOut(10, 10, "dos", 0, 0, 0);
    fresh.EndDoc();
    EXPECT_EQ(readFile(path("second.pdf")), readFile(path("fresh.pdf")));
}

TEST_F(PrintPDFTest, FailedSaveLeavesNoFileAndKeepsTheEarlierOne) {
    TPrintPDF pdf(clock);
    pdf.FileName = path("missing/folder/out.pdf");
    pdf.BeginDoc();
    EXPECT_THROW(pdf.EndDoc(), FileError);
    EXPECT_FALSE(std::filesystem::exists(path("missing")));

    // A file that cannot be replaced (a folder stands at the path) stays as it was.
    std::filesystem::create_directory(path("taken.pdf"));
    writeFileAtomic(path("taken.pdf/keep"), "earlier");
    pdf.FileName = path("taken.pdf");
    pdf.BeginDoc();
    EXPECT_THROW(pdf.EndDoc(), FileError);
    EXPECT_EQ(readFile(path("taken.pdf/keep")), "earlier");
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        EXPECT_EQ(e.path().filename(), "taken.pdf") << "left behind: " << e.path();
}

TEST_F(PrintPDFTest, DrawingOutsideADocumentIsRefused) {
    TPrintPDF pdf(clock);
    pdf.FileName = path("never.pdf");
    EXPECT_THROW(pdf.TextOut(0, 0, "x", 0, 0, 0), std::logic_error);
    EXPECT_THROW(pdf.EndDoc(), std::logic_error);
    pdf.BeginDoc();
    pdf.EndDoc();
    EXPECT_THROW(pdf.EndDoc(), std::logic_error);
    EXPECT_THROW(pdf.NewPage(), std::logic_error);
}

}  // namespace
