#pragma once
// The layout template of the invoice renderer (invoiceFormat.xml or a
// company's own format file), read once into a plain model: the root's tint
// and blur switches, the cnfg settings and the four sections with their
// items, concept columns, tax rows and memo parts. Every attribute keeps its
// place in the element, because an attribute an element leaves out carries
// over from the element before it in the section; that carrying happens at
// drawing time (LayoutRegisters).
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace travesa {

// A layout that cannot be rendered. The message names the file, the element
// path and the attribute: `invoiceFormat.xml: footer/fieldtaxes[1]/fieldtax[3]:
// posy "x" no es un número entero`.
class LayoutError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class Section { Header, Body, BodyArren, Footer };

// The attributes the renderer knows; any other attribute is ignored.
enum class Attr {
    posx, posy, size, width, height, espace, maxlines, maxrow, posxlabel, sizelbl,  // integers
    font, label, xmlField, xmlFieldNS, xmlNodeNS, aling, color, mask, conditional,
    alingmemo, justify, type, alinglabel
};

struct LayoutAttr {
    Attr id;
    int number = 0;    // integer attributes
    std::string text;  // as written
};

// One element: an item of a section, or a column, tax row or memo part.
struct LayoutNode {
    std::string kind;  // the element name
    std::string path;  // "footer/fieldtaxes[1]/fieldtax[3]", for messages
    std::vector<LayoutAttr> attrs;     // the known ones, in the element's order
    std::vector<LayoutNode> children;  // of fieldconcepts, fieldtaxes and fieldmemo
};

struct Layout {
    std::string fileName;
    std::string rootName;
    bool tint = false;  // root color="TRUE" (any case)
    bool blur = false;  // root blur="TRUE" (any case)
    int descripWidth = 0, totalRow = 0, fontSize = 0;  // cnfg
    std::vector<LayoutNode> header, body, bodyArren, footer;

    const std::vector<LayoutNode>& section(Section s) const;
};

// Most columns of a concept table and most rows of a tax block.
inline constexpr size_t kMaxConceptColumns = 11;
inline constexpr size_t kMaxTaxRows = 21;

// Reads and checks a layout file. Throws XmlError when the file cannot be
// read or is not well-formed, and LayoutError for a root without `color` or
// `blur`, an integer attribute that is not one, a `total_row` below 1, or a
// table with too many columns or rows.
Layout readLayout(const std::filesystem::path& file);

// readLayout, kept for the process while the file stays the same (same
// size and modification time), so a run of invoices parses it once.
std::shared_ptr<const Layout> cachedLayout(const std::filesystem::path& file);

// The carried values of one section while it is drawn. Each element first
// clears what does not carry for its role, then applies its own attributes.
struct LayoutRegisters {
    int posx = 0, posy = 0, size = 0, width = 0, height = 0, espace = 0, maxlines = 0, maxrow = 0;
    int posxlabel = 0, sizelbl = 0;
    std::string font, label, aling, color, mask, conditional, alingmemo, justify, type, alinglabel;
    // Where the value comes from: the last of xmlField, xmlFieldNS, xmlNodeNS.
    enum class Source { None, Field, FieldNS, NodeNS } source = Source::None;
    std::string sourceText;

    enum class Role { Item, Column, Row, MemoPart };
    void begin(Role role);
    void apply(const LayoutNode& node);
};

}  // namespace travesa
