#pragma once
// The page frame shared by the monthly report and the ERP report: the
// column-header band, the issuer block, the logo and the title, drawn with
// the PDF writer; and right-aligned text measured with its font metrics.
#include <filesystem>
#include <string>
#include <vector>

#include "company/Data.h"
#include "rendering/PrintPDF.h"

namespace travesa::shell {

// A caption of the header band, at a pixel position of the 755 x 50 band.
struct BandCaption {
    int x;
    std::string text;
};

struct ReportFrame {
    std::vector<BandCaption> captions;
    int logoY = 16;      // the logo's top
    std::string title;   // at (400, 55)
    bool note = false;   // the note on national currency at the foot
};

// Draws the frame on the current page. The band, a picture in the original,
// is drawn as a black rectangle with white text so its captions stay text.
// The logo (db/<key>dimage.bmp) is drawn when it exists, can be read and is
// at most 150 x 50 pixels.
void drawReportFrame(TPrintPDF& pdf, const TData& data, const ReportFrame& frame);

// Text in the current font ending at x.
void textRight(TPrintPDF& pdf, int x, int y, const std::string& text);
void textAt(TPrintPDF& pdf, int x, int y, const std::string& text);

// Mends mis-decoded bytes of the issuer's name, street and colony (an "Ñ" or
// an apostrophe that went through a wrong conversion).
void repairIssuer(DatosEmisor& emisor);

// The logo file of the company.
std::filesystem::path logoPath(const TData& data);

}  // namespace travesa::shell
