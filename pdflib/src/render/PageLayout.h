#pragma once
// The page-layout layer the renderer places its items with: one panel of
// 612 x 792 points per page holding text items, pictures and rectangles at
// absolute positions (Left and Top from the top-left corner), and the report
// that draws every panel through the PDF writer and writes the file.
#include <filesystem>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "pdflib/PdfObjects.h"
#include "render/Pictures.h"

namespace vistrel {

inline constexpr int kPageWidth = 612;
inline constexpr int kPageHeight = 792;

struct TextItem {
    std::string text;
    float left = 0, top = 0, width = 100, height = 0;
    float fontSize = 0;  // "Arial", not bold
    TPdfColor color = 0;
    TPdfAlignment alignment = TPdfAlignment::paLeftJustify;
};

// A picture stretched to its box; `source` names where it came from.
struct PictureItem {
    std::shared_ptr<const Picture> picture;
    std::string source;
    float left = 0, top = 0, width = 0, height = 0;
};

// Black outline, no fill.
struct RectItem {
    float left = 0, top = 0, width = 0, height = 0;
};

using LayoutItem = std::variant<TextItem, PictureItem, RectItem>;

struct TLayoutPanel {
    std::vector<LayoutItem> items;
};

// Sees the finished pages before they are written (tests, measurements).
class LayoutRecorder {
public:
    virtual ~LayoutRecorder() = default;
    virtual void record(const std::vector<TLayoutPanel>& pages) = 0;
};

class TPReport {
public:
    // Draws every panel on a page of its own and writes the PDF at `fileName`
    // whole (temporary file and rename). Each distinct picture becomes one
    // image object however often it is drawn.
    static void Print(const std::vector<TLayoutPanel>& pages, const std::filesystem::path& fileName);
    // The same document as bytes.
    static std::string PrintToString(const std::vector<TLayoutPanel>& pages);
};

}  // namespace vistrel
