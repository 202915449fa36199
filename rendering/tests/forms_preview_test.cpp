// The PDF preview: a file of the suite's PDF writer loads, and a resize shows
// the file as it is on disk then.
#include <gtest/gtest.h>

#include <QPdfDocument>
#include <QPdfView>

#include "TForm22.h"
#include "rendering/PrintPDF.h"
#include "support/QtApp.h"
#include "support/TempProgramFolder.h"

using namespace travesa;
using namespace travesa::test;
using travesa::rendering::TForm22;

namespace {

void writePdf(const std::filesystem::path& file, int pages) {
    TPrintPDF pdf;
    pdf.FileName = file.string();
    pdf.BeginDoc();
    for (int i = 1; i <= pages; ++i) {
        if (i > 1) pdf.NewPage();
        pdf.TextOut(72, 72, "Pagina " + std::to_string(i), 0, 0, 0);
    }
    pdf.EndDoc();
}

TEST(PreviewForm, LoadsAndReloadsOnResize) {
    qtApp();
    TempDir dir;
    const auto file = dir / "reporte.pdf";
    writePdf(file, 1);
    TForm22 form(nullptr, file.string());
    EXPECT_EQ(form.windowTitle(), "CFDViewer 1.0 - QXV");
    EXPECT_EQ(form.size(), QSize(800, 600));
    EXPECT_TRUE(form.windowFlags() & Qt::WindowStaysOnTopHint);
    ASSERT_NE(form.findChild<QPdfView*>("AcroPDF1"), nullptr);
    EXPECT_EQ(form.document()->status(), QPdfDocument::Status::Ready);
    EXPECT_EQ(form.document()->pageCount(), 1);
    form.show();

    writePdf(file, 2);
    form.resize(700, 500);
    EXPECT_EQ(form.document()->status(), QPdfDocument::Status::Ready);
    EXPECT_EQ(form.document()->pageCount(), 2);
    EXPECT_EQ(form.AcroPDF1->geometry().size(), QSize(690, 465));
    form.close();
}

TEST(PreviewForm, MissingFileShowsNothingAndDoesNotFail) {
    qtApp();
    TForm22 form(nullptr, "/nonexistent/x.pdf");
    EXPECT_EQ(form.document()->pageCount(), 0);
    form.resize(640, 480);
}

}  // namespace
