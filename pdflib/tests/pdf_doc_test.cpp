// The document writer: golden bytes, the cross-reference table, outside
// checks with qpdf, and the document's rules and errors.
#include <gtest/gtest.h>

#include <regex>

#include "PdfTestSupport.h"
#include "core/FileIO.h"
#include "pdflib/PdfCanvas.h"
#include "pdflib/PdfDoc.h"
#include "pdflib/PdfFonts.h"
#include "pdflib/PdfImages.h"
#include "support/FixedClock.h"
#include "support/TempProgramFolder.h"

using namespace vistrel;
using travesa::test::FixedClock;
using travesa::test::TempDir;

namespace {

// Every document's dates come from this fixed moment, which is written as D:20260307090504.
const travesa::DateTime kNow{2026, 3, 7, 9, 5, 4};

// Saves the whole document into a string, the same bytes a file would get.
std::string saved(TPdfDoc& doc) {
    std::string out;
    doc.SaveToStream(out);
    return out;
}

// Offsets of the "n 0 obj" lines, read back from the xref table.
std::vector<long> xrefOffsets(const std::string& pdf) {
    std::vector<long> offsets;
    // The search starts from the end, so it finds the last xref keyword in the file.
    size_t at = pdf.rfind("\r\nxref\r\n");
    std::string table = pdf.substr(at);
    // Each table line is a ten-digit offset, a five-digit generation and n or f; entry 0 is the
    // free head, so offsets[n] belongs to object n.
    std::regex line("(\\d{10}) (\\d{5}) ([nf])\r\n");
    for (auto it = std::sregex_iterator(table.begin(), table.end(), line); it != std::sregex_iterator(); ++it)
        offsets.push_back(std::stol((*it)[1]));
    return offsets;
}

// The match is anchored to the end of the file, so startxref must be the last thing written; with
// no match the EXPECT records a failure and -1 is returned.
long startxref(const std::string& pdf) {
    std::smatch m;
    EXPECT_TRUE(std::regex_search(pdf, m, std::regex("startxref\r\n(\\d+)\r\n%%EOF\r\n$")));
    return m.empty() ? -1 : std::stol(m[1]);
}

}  // namespace

// The expected file is built from its six objects in number order: catalog, info, page tree, page,
// contents and the Arial font. The contents /Length of 40 counts the five operator lines, 10 + 3 +
// 12 + 12 + 3 bytes, with ñ written as a single byte; the newline before endstream is not counted.
TEST(PdfDoc, OnePageDocumentIsByteForByteAsExpected) {
    FixedClock clock(kNow);
    TPdfDoc doc(clock);
    doc.NewDoc();
    doc.Info().SetTitle("Factura");
    doc.AddPage();
    doc.Canvas().TextOut(50, 800.5f, "Hola ñ");

    const std::vector<std::string> objects = {
        "1 0 obj\r\n<<\r\n/Type /Catalog\r\n/Pages 3 0 R\r\n>>\r\nendobj\r\n",
        "2 0 obj\r\n<<\r\n/Producer (PowerPdf version 0.9)\r\n/CreationDate (D:20260307090504)\r\n"
        "/Title (Factura)\r\n/ModDate (D:20260307090504)\r\n>>\r\nendobj\r\n",
        "3 0 obj\r\n<<\r\n/Type /Pages\r\n/Kids [4 0 R ]\r\n/Count 1\r\n>>\r\nendobj\r\n",
        "4 0 obj\r\n<<\r\n/Type /Page\r\n/Parent 3 0 R\r\n/MediaBox [0 0 596 842 ]\r\n/Resources <<\r\n"
        "/Font <<\r\n/F0 6 0 R\r\n>>\r\n/XObject <<\r\n>>\r\n/ProcSet [/PDF /Text /ImageC ]\r\n>>\r\n"
        "/Contents 5 0 R\r\n>>\r\nendobj\r\n",
        "5 0 obj\r\n<<\r\n/Length 40\r\n/Filter []\r\n>>\r\nstream\r\n"
        "/F0 10 Tf\nBT\n50 800.5 Td\n(Hola \xF1) Tj\nET\n\nendstream\r\nendobj\r\n",
        "6 0 obj\r\n<<\r\n/Type /Font\r\n/Subtype /Type1\r\n/Encoding /WinAnsiEncoding\r\n/FirstChar 32\r\n"
        "/LastChar 255\r\n/BaseFont /Helvetica\r\n/Name /F0\r\n>>\r\nendobj\r\n",
    };
    // Each table line is written before its object is appended, so it records the offset where
    // that object starts, and "%010zu 00000 n\r\n" is always 20 bytes. The count 7 is the free
    // head plus six objects, and startxref points at the table's first byte.
    std::string expected = "%PDF-1.2 \r\n";
    std::string table = "xref\r\n0 7\r\n0000000000 65535 f\r\n";
    for (const auto& o : objects) {
        char line[32];
        std::snprintf(line, sizeof line, "%010zu 00000 n\r\n", expected.size());
        table += line;
        expected += o;
    }
    const size_t xrefAt = expected.size();
    expected += table;
    expected += "trailer\r\n<<\r\n/Size 7\r\n/Root 1 0 R\r\n/Info 2 0 R\r\n>>\r\nstartxref\r\n" +
                std::to_string(xrefAt) + "\r\n%%EOF\r\n";

    EXPECT_EQ(saved(doc), expected);
}

// Three pages need only two font objects because pages 1 and 3 share Arial: the free head,
// catalog, info and page tree, three page and contents pairs, and two fonts make 12 entries, so
// the lines from the free head to trailer span 12 x 20 = 240 bytes.
TEST(PdfDoc, TableLinesAreTwentyBytesAndPointAtTheirObjects) {
    FixedClock clock(kNow);
    TPdfDoc doc(clock);
    doc.NewDoc();
    for (int i = 0; i < 3; ++i) {
        doc.AddPage();
        doc.Canvas().SetFont(i == 1 ? "Times-Bold" : "Arial", 12);
        doc.Canvas().TextOut(10, 10, "Página " + std::to_string(i + 1));
    }
    const std::string pdf = saved(doc);

    const long xref = startxref(pdf);
    ASSERT_GT(xref, 0);
    EXPECT_EQ(pdf.compare(static_cast<size_t>(xref), 6, "xref\r\n"), 0) << "startxref points at xref";

    const std::vector<long> offsets = xrefOffsets(pdf);
    ASSERT_EQ(offsets.size(), 12u);  // free head, catalog, info, pages, 3 x (page, contents), 2 fonts
    const std::string table = pdf.substr(static_cast<size_t>(xref));
    const size_t firstLine = table.find("0000000000 65535 f\r\n");
    ASSERT_NE(firstLine, std::string::npos);
    EXPECT_EQ(table.find("trailer") - firstLine, 12u * 20) << "every line is 20 bytes";
    // Object n's offset must land exactly on its "n 0 obj" line.
    for (size_t n = 1; n < offsets.size(); ++n) {
        const std::string head = std::to_string(n) + " 0 obj\r\n";
        EXPECT_EQ(pdf.compare(static_cast<size_t>(offsets[n]), head.size(), head), 0) << "object " << n;
    }
    EXPECT_NE(pdf.find("/Size 12\r\n"), std::string::npos);
}

// 61 seconds after 09:05:04 is 09:06:05. Both saves have the same length because the dates are
// fixed width, and only ModDate takes the new time; CreationDate stays at kNow.
TEST(PdfDoc, SavingTwiceDiffersOnlyInModDate) {
    FixedClock clock(kNow);
    TPdfDoc doc(clock);
    doc.NewDoc();
    doc.AddPage();
    const std::string first = saved(doc);
    clock.advance(std::chrono::seconds(61));
    const std::string second = saved(doc);
    ASSERT_EQ(first.size(), second.size());
    EXPECT_NE(first, second);
    EXPECT_NE(second.find("/ModDate (D:20260307090605)"), std::string::npos);
    EXPECT_NE(second.find("/CreationDate (D:20260307090504)"), std::string::npos);
    EXPECT_EQ(doc.Info().CreationDate(), kNow);
}

// qpdf checks each saved file's structure, and the extracted text shows what was written: escaped
// parentheses and backslash come back intact, and the character beyond the BMP comes back as ?,
// the way it is written.
TEST(PdfDoc, QpdfAcceptsDocumentsWithTextJpegAndBitmap) {
    TempDir dir;
    FixedClock clock(kNow);

    // Text only.
    {
        TPdfDoc doc(clock);
        doc.NewDoc();
        doc.AddPage();
        TPdfCanvas& c = doc.Canvas();
        c.SetFont("Times-Roman", 14);
        c.TextOut(72, 700, "Factura A-15 (copia) \\ Peña € 😀");
        c.SetLeading(16);
        c.MultilineTextRect(BuildRect(72, 650, 300, 500), "Línea uno\r\nLínea dos con más texto para partir", true);
        doc.SaveToFile(dir / "text.pdf");
        auto check = vistrel::test::qpdfCheck(dir / "text.pdf");
        EXPECT_EQ(check.exitCode, 0) << check.out << check.err;
        const std::string text = vistrel::test::pdfText(dir / "text.pdf");
        EXPECT_NE(text.find("Factura A-15 (copia) \\ Peña € ?"), std::string::npos) << text;
        EXPECT_NE(text.find("Línea uno"), std::string::npos) << text;
    }

    // A JPEG and a bitmap on one page, with every font family on a second.
    {
        TPdfDoc doc(clock);
        doc.NewDoc();
        doc.AddPage();
        auto jpeg = TJpegImage::FromBytes(vistrel::test::makeJpeg(40, 30, 3));
        auto gray = TJpegImage::FromBytes(vistrel::test::makeJpeg(8, 8, 1));
        TBitmap rgb(3, 2, TPixelFormat::pf24bit);
        rgb.SetPixel(0, 0, PdfRGB(255, 0, 0));
        rgb.SetPixel(2, 1, PdfRGB(0, 0, 255));
        TBitmap mono(9, 3, TPixelFormat::pf1bit);
        mono.Palette() = {PdfRGB(0, 0, 0), PdfRGB(255, 255, 255)};
        mono.SetPixel(4, 1, 1);
        doc.AddXObject("logo", NewImageByClassName(jpeg, "Pdf-Jpeg"));
        doc.AddXObject("gris", NewImageByClassName(gray, "Pdf-Jpeg"));
        doc.AddXObject("rgb", NewImageByClassName(rgb, "Pdf-Bitmap"));
        doc.AddXObject("mono", NewImageByClassName(mono, "Pdf-Bitmap"));
        TPdfCanvas& c = doc.Canvas();
        c.DrawXObject(10, 10, 120, 90, "logo");
        c.DrawXObject(150, 10, 16, 16, "gris");
        c.DrawXObjectEx(200, 10, 30, 20, 200, 10, 15, 20, "rgb");
        c.DrawXObject(250, 10, 90, 30, "mono");
        c.SetRGBFillColor(PdfRGB(200, 30, 30));
        c.Rectangle(10, 200, 100, 50);
        c.Fill();
        c.Ellipse(200, 200, 80, 40);
        c.Stroke();
        // AddPage moves the canvas to the new page, so the font loop draws there, one name every
        // 20 points from y 780 downward.
        doc.AddPage();
        float y = 800;
        for (const char* font : {"FixedWidth", "FixedWidth-Bold", "FixedWidth-Italic", "FixedWidth-BoldItalic",
                                 "Arial", "Arial-Bold", "Arial-Italic", "Arial-BoldItalic", "Times-Roman",
                                 "Times-Bold", "Times-Italic", "Times-BoldItalic"}) {
            c.SetFont(font, 11);
            c.TextOut(40, y -= 20, font);
        }
        doc.SaveToFile(dir / "images.pdf");
        auto check = vistrel::test::qpdfCheck(dir / "images.pdf");
        EXPECT_EQ(check.exitCode, 0) << check.out << check.err;
        const std::string pdf = travesa::readFile(dir / "images.pdf");
        // The JPEG's own bytes must appear in the file unchanged.
        EXPECT_NE(pdf.find(jpeg.Data()), std::string::npos) << "JPEG bytes pass through unchanged";
        EXPECT_NE(vistrel::test::pdfText(dir / "images.pdf").find("Times-BoldItalic"), std::string::npos);
    }
}

// Numbers are handed out as objects are made: catalog 1, info 2, page tree 3, then page 4 and its
// contents 5. Arial is 6 and asking again returns the same font, so ItemCount stays 7, matching
// the xref header "0 7" for six objects; Times-Roman then takes object 7 and resource name F1.
// With outlines on, the outline root comes right after the catalog and pushes info and page tree
// to 3 and 4.
TEST(PdfDoc, ObjectsAreNumberedInCreationOrder) {
    FixedClock clock(kNow);
    TPdfDoc doc(clock);
    doc.NewDoc();
    EXPECT_EQ(doc.Root().Data()->ObjectNumber(), 1);
    EXPECT_EQ(doc.Info().Data()->ObjectNumber(), 2);
    EXPECT_EQ(doc.Root().Pages()->ObjectNumber(), 3);
    TPdfDictionary* page = doc.AddPage();
    EXPECT_EQ(page->ObjectNumber(), 4);
    EXPECT_EQ(doc.Canvas().Contents()->ObjectNumber(), 5);
    TPdfFont* arial = doc.GetFont("Arial");
    EXPECT_EQ(arial->Data()->ObjectNumber(), 6);
    EXPECT_EQ(doc.GetFont("Arial"), arial) << "a second GetFont makes nothing new";
    EXPECT_EQ(doc.Xref().ItemCount(), 7);
    TPdfFont* times = doc.GetFont("Times-Roman");
    EXPECT_EQ(times->Data()->PdfNameByName("Name")->Value(), "F1");
    EXPECT_EQ(times->Data()->ObjectNumber(), 7);

    TPdfDoc outlined(clock);
    outlined.SetUseOutlines(true);
    outlined.NewDoc();
    EXPECT_EQ(outlined.OutlineRoot().Data()->ObjectNumber(), 2);
    EXPECT_EQ(outlined.Info().Data()->ObjectNumber(), 3);
    EXPECT_EQ(outlined.Root().Pages()->ObjectNumber(), 4);
}

// The later page mode replaces the earlier one, and an empty preference set writes no
// ViewerPreferences dictionary. Zoom is refused at 11 and at -1. The open action is written as the
// page reference, /XYZ, left, top and zoom, where the left set to -5 comes out as -1 and the unset
// zoom as 1. Passing nullptr removes /OpenAction from the catalog.
TEST(PdfDoc, CatalogSettingsAndOpenAction) {
    FixedClock clock(kNow);
    TPdfDoc doc(clock);
    doc.NewDoc();
    doc.AddPage();
    TPdfCatalog& root = doc.Root();
    root.SetPageMode(TPdfPageMode::pmUseThumbs);
    root.SetPageLayout(TPdfPageLayout::plOneColumn);
    root.SetPageMode(TPdfPageMode::pmUseNone);
    EXPECT_EQ(root.PageMode(), TPdfPageMode::pmUseNone);
    EXPECT_EQ(root.PageLayout(), TPdfPageLayout::plOneColumn);
    root.SetViewerPreference({});
    EXPECT_EQ(root.Data()->ValueByName("ViewerPreferences"), nullptr) << "an empty set makes no dictionary";
    root.SetViewerPreference({TPdfViewerPreference::vpHideToolbar, TPdfViewerPreference::vpFitWindow});
    root.SetNonFullScreenPageMode(TPdfPageMode::pmUseOutlines);
    EXPECT_EQ(root.ViewerPreference(),
              (TPdfViewerPreferences{TPdfViewerPreference::vpHideToolbar, TPdfViewerPreference::vpFitWindow}));
    EXPECT_EQ(root.NonFullScreenPageMode(), TPdfPageMode::pmUseOutlines);

    TPdfDestination* dest = doc.CreateDestination();
    dest->SetTop(700);
    dest->SetLeft(-5);
    EXPECT_THROW(dest->SetZoom(11), EPdfInvalidValue);
    EXPECT_THROW(dest->SetZoom(-1), EPdfInvalidValue);
    root.SetOpenAction(dest);
    std::string pdf = saved(doc);
    EXPECT_NE(pdf.find("1 0 obj\r\n<<\r\n/Type /Catalog\r\n/Pages 3 0 R\r\n/PageMode /UseNone\r\n"
                       "/PageLayout /OneColumn\r\n/ViewerPreferences <<\r\n/HideToolbar true\r\n/FitWindow true\r\n"
                       "/NonFullScreenPageMode /UseOutlines\r\n>>\r\n/OpenAction [4 0 R /XYZ -1 700 1 ]\r\n>>"),
              std::string::npos)
        << pdf.substr(0, 400);
    root.SetOpenAction(nullptr);
    pdf = saved(doc);
    EXPECT_EQ(pdf.find("/OpenAction"), std::string::npos);
    EXPECT_EQ(dest->PageHeight(), 842);
}

// Each type writes only its own numbers after the page reference: FitH takes top 20, FitBV takes
// left 10, FitR takes left, bottom, right and top, and the right of -3 is written as null.
TEST(PdfDoc, DestinationArraysByType) {
    FixedClock clock(kNow);
    TPdfDoc doc(clock);
    doc.NewDoc();
    doc.AddPage();
    TPdfDestination* d = doc.CreateDestination();
    d->SetLeft(10);
    d->SetTop(20);
    d->SetBottom(5);
    d->SetRight(-3);
    const struct {
        TPdfDestinationType type;
        const char* text;
    } cases[] = {
        {TPdfDestinationType::dtFit, "[4 0 R /Fit ]"},     {TPdfDestinationType::dtFitB, "[4 0 R /FitB ]"},
        {TPdfDestinationType::dtFitH, "[4 0 R /FitH 20 ]"}, {TPdfDestinationType::dtFitBV, "[4 0 R /FitBV 10 ]"},
        {TPdfDestinationType::dtFitR, "[4 0 R /FitR 10 5 null 20 ]"},
    };
    for (const auto& c : cases) {
        d->SetDestinationType(c.type);
        std::string out;
        d->GetValue()->WriteToStream(out);
        EXPECT_EQ(out, c.text);
    }
}

// Count covers all three entries, the nested one included, while the two top-level entries link to
// each other through Next and Prev. The annotation's rect keeps its fraction, the page lists the
// annotation in /Annots, and qpdf must accept the file with both.
TEST(PdfDoc, OutlinesAndAnnotationsMakeAValidFile) {
    TempDir dir;
    FixedClock clock(kNow);
    TPdfDoc doc(clock);
    doc.SetUseOutlines(true);
    doc.NewDoc();
    doc.AddPage();
    TPdfOutlineEntry* first = doc.OutlineRoot().AddChild();
    first->SetTitle("Factura");
    first->SetDest(doc.CreateDestination());
    first->SetOpened(true);
    TPdfOutlineEntry* sub = first->AddChild();
    sub->SetTitle("Conceptos");
    TPdfOutlineEntry* second = doc.OutlineRoot().AddChild();
    second->SetTitle("Sello");
    EXPECT_EQ(doc.OutlineRoot().Count(), 3);
    EXPECT_EQ(first->Next(), second);
    EXPECT_EQ(second->Prev(), first);
    TPdfDictionary* note = doc.CreateAnnotation(TPdfAnnotationSubType::asTextNotes, BuildRect(10, 20, 30.5f, 40));
    note->AddItem("Contents", std::make_unique<TPdfText>("Nota"));
    doc.SaveToFile(dir / "outlines.pdf");
    auto check = vistrel::test::qpdfCheck(dir / "outlines.pdf");
    EXPECT_EQ(check.exitCode, 0) << check.out << check.err;
    const std::string pdf = travesa::readFile(dir / "outlines.pdf");
    EXPECT_NE(pdf.find("/Rect [10 20 30.5 40 ]"), std::string::npos);
    EXPECT_NE(pdf.find("/Annots [11 0 R ]"), std::string::npos);
    EXPECT_NE(pdf.find("<<\r\n/Type /Outlines\r\n/Count 3\r\n/First"), std::string::npos);
}

// XObject names are matched case-sensitively. A second image under a used name and an image with
// no Type and Subtype are both refused without adding to the table, and RegisterXObject refuses a
// null stream or one without Type.
TEST(PdfDoc, ImagesAreAddedOnceByName) {
    FixedClock clock(kNow);
    TPdfDoc doc(clock);
    doc.NewDoc();
    doc.AddPage();
    auto jpeg = TJpegImage::FromBytes(vistrel::test::makeJpeg(4, 4, 3));
    TPdfImage* image = doc.AddXObject("logo", NewImageByClassName(jpeg, "Pdf-Jpeg"));
    EXPECT_EQ(doc.GetXObject("logo"), image);
    EXPECT_EQ(doc.GetXObject("Logo"), nullptr);
    // Counted before the refused calls, so the check after them shows nothing was added.
    const int objects = doc.Xref().ItemCount();
    try {
        doc.AddXObject("logo", NewImageByClassName(jpeg, "Pdf-Jpeg"));
        FAIL() << "a second image of the same name";
    } catch (const EPdfError& e) {
        EXPECT_STREQ(e.what(), "AddImage --the image named logo is already exists..");
    }
    try {
        doc.AddXObject("plain", std::make_unique<TPdfImage>());
        FAIL() << "an image without Type and Subtype";
    } catch (const EPdfError& e) {
        EXPECT_STREQ(e.what(), "AddImage --the image is not valid TPdfImage..");
    }
    EXPECT_EQ(doc.Xref().ItemCount(), objects) << "a refused image leaves no object behind";
    try {
        doc.Canvas().DrawXObject(0, 0, 1, 1, "nada");
        FAIL();
    } catch (const EPdfInvalidValue& e) {
        EXPECT_STREQ(e.what(), "DrawXObject --XObject not found: nada");
    }
    auto stream = std::make_unique<TPdfXObject>();
    stream->Attributes().AddNameItem("Type", "XObject");
    TPdfXObject* form = doc.RegisterXObject(std::move(stream), "forma");
    EXPECT_EQ(doc.GetXObject("forma"), form);
    EXPECT_THROW(doc.RegisterXObject(nullptr, "x"), EPdfInvalidValue);
    auto noType = std::make_unique<TPdfXObject>();
    EXPECT_THROW(doc.RegisterXObject(std::move(noType), "x"), EPdfInvalidValue);
}

// Before NewDoc each accessor throws with its own message. After NewDoc, saving with no page
// fails, the outline root needs SetUseOutlines, and GetFont refuses Helvetica and lowercase arial.
// FreeDoc drops the document with its pages, and a NewDoc after it starts with none.
TEST(PdfDoc, ClosedDocumentsAndMissingPagesFailWithTheirMessages) {
    FixedClock clock(kNow);
    TPdfDoc doc(clock);
    auto message = [](auto&& action) {
        try {
            action();
        } catch (const EPdfError& e) {
            return std::string(e.what());
        }
        return std::string("(no error)");
    };
    std::string out;
    EXPECT_EQ(message([&] { doc.SaveToStream(out); }), "SaveToStream --there is no document to save.");
    EXPECT_EQ(message([&] { doc.GetFont("Arial"); }), "GetFont --document is null.");
    EXPECT_EQ(message([&] { doc.Canvas(); }), "GetCanvas --Document is null");
    EXPECT_EQ(message([&] { doc.Info(); }), "GetInfo --this method can not use this state..");
    EXPECT_EQ(message([&] { doc.Root(); }), "GetRoot --this method can not use this state..");
    EXPECT_EQ(message([&] { doc.OutlineRoot(); }), "GetOutlineRoot --document is null..");
    EXPECT_EQ(message([&] { doc.CreateAnnotation(TPdfAnnotationSubType::asLink, {}); }),
              "AddAnotation --document is null.");
    EXPECT_EQ(message([&] { doc.CreateDestination(); }), "TPdfDestination --cannot destination object.");
    EXPECT_EQ(message([&] { doc.AddPage(); }), "AddPage --current pages null.");

    doc.NewDoc();
    EXPECT_EQ(message([&] { doc.SaveToStream(out); }), "GetPage --the Page is nil");
    EXPECT_EQ(message([&] { doc.OutlineRoot(); }), "GetOutlineRoot --not use outline mode..");
    EXPECT_EQ(message([&] { doc.GetFont("Helvetica"); }), "CreateFont --InvalidFontName:Helvetica");
    EXPECT_EQ(message([&] { doc.GetFont("arial"); }), "CreateFont --InvalidFontName:arial");
    doc.AddPage();
    doc.FreeDoc();
    EXPECT_FALSE(doc.HasDoc());
    EXPECT_EQ(message([&] { doc.SaveToStream(out); }), "SaveToStream --there is no document to save.");
    doc.NewDoc();
    EXPECT_EQ(message([&] { doc.SaveToStream(out); }), "GetPage --the Page is nil") << "no page survives FreeDoc";
}

// In virtual mode the canvas can be used with no NewDoc; drawing calls leave the stream as it was,
// while TextWidth still measures: Arial-Bold at 12 gives (722 + 611 + 278 + 556) x 12 / 1000 =
// 26.004. A later NewDoc and AddPage make drawing write again.
TEST(PdfDoc, VirtualModeMeasuresButWritesNothing) {
    FixedClock clock(kNow);
    TPdfDoc doc(clock);
    doc.SetVirtualMode();
    TPdfCanvas& c = doc.Canvas();
    const std::string before = c.Contents()->Stream();
    c.SetFont("Arial-Bold", 12);
    c.TextOut(1, 2, "nada");
    c.Rectangle(1, 2, 3, 4);
    c.Stroke();
    EXPECT_EQ(c.Contents()->Stream(), before);
    EXPECT_NEAR(c.TextWidth("Hola"), (722 + 611 + 278 + 556) * 12 / 1000.0, 1e-4);
    doc.NewDoc();
    doc.AddPage();
    doc.Canvas().TextOut(1, 2, "x");
    EXPECT_NE(doc.Canvas().Contents()->Stream().find("(x) Tj"), std::string::npos)
        << "a new document of the same object draws again";
}
