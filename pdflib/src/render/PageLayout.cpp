#include "render/PageLayout.h"

#include <map>

#include "pdflib/PdfCanvas.h"
#include "pdflib/PdfDoc.h"

namespace vistrel {

namespace {

void drawPages(TPdfDoc& doc, const std::vector<TLayoutPanel>& pages) {
    doc.SetDefaultPageWidth(kPageWidth);
    doc.SetDefaultPageHeight(kPageHeight);
    doc.NewDoc();
    std::map<const Picture*, std::string> images;
    auto imageName = [&](const Picture& picture) -> const std::string& {
        auto it = images.find(&picture);
        if (it != images.end()) return it->second;
        const std::string name = "Im" + std::to_string(images.size() + 1);
        doc.AddXObject(name, NewImageByClassName(picture.graphic(), picture.jpeg ? "Pdf-Jpeg" : "Pdf-Bitmap"));
        return images.emplace(&picture, name).first->second;
    };
    for (const TLayoutPanel& panel : pages) {
        doc.AddPage();
        TPdfCanvas& canvas = doc.Canvas();
        for (const LayoutItem& item : panel.items) {
            if (const auto* t = std::get_if<TextItem>(&item)) {
                canvas.SetFont("Arial", t->fontSize);
                canvas.SetRGBFillColor(t->color);
                const float top = kPageHeight - t->top;
                canvas.TextRect(BuildRect(t->left, top, t->left + t->width, top - t->height), t->text, t->alignment,
                                false);
            } else if (const auto* p = std::get_if<PictureItem>(&item)) {
                const std::string& name = imageName(*p->picture);
                canvas.DrawXObject(p->left, kPageHeight - p->top - p->height, p->width, p->height, name);
            } else if (const auto* r = std::get_if<RectItem>(&item)) {
                canvas.SetRGBStrokeColor(0);
                canvas.Rectangle(r->left, kPageHeight - r->top - r->height, r->width, r->height);
                canvas.Stroke();
            }
        }
    }
}

}  // namespace

void TPReport::Print(const std::vector<TLayoutPanel>& pages, const std::filesystem::path& fileName) {
    TPdfDoc doc;
    drawPages(doc, pages);
    doc.SaveToFile(fileName);
}

std::string TPReport::PrintToString(const std::vector<TLayoutPanel>& pages) {
    TPdfDoc doc;
    drawPages(doc, pages);
    std::string out;
    doc.SaveToStream(out);
    return out;
}

}  // namespace vistrel
