/*
 * Turns a layout XML file into a Layout. The root's color and blur flags and the optional cnfg
 * integers are read first, then four sections of item nodes. Each node keeps only the attributes
 * its role reads: integers are parsed, and texts are cut to 255 bytes on character boundaries.
 * Only fieldconcepts, fieldtaxes and fieldmemo items carry child nodes. cachedLayout keeps one
 * parsed layout per file stamp. LayoutRegisters replays nodes by calling begin for a role and then
 * apply, so any register that begin does not reset carries over from earlier nodes.
 */
#include "rendering/Layout.h"

#include <array>
#include <charconv>
#include <map>
#include <string_view>

#include "core/Encoding.h"
#include "core/XmlDocument.h"
#include "FileCache.h"


namespace fs = std::filesystem;

namespace travesa {

namespace {

using Role = LayoutRegisters::Role;

// Links an attribute name to its id. integer decides whether the value is parsed as a number or
// kept as cut text.
struct AttrName {
    const char* name;
    Attr id;
    bool integer;
};

// Each name appears once, so an attribute matches at most one entry.
constexpr std::array<AttrName, 23> kAttrs = {{
    {"posx", Attr::posx, true},         {"posy", Attr::posy, true},
    {"size", Attr::size, true},         {"width", Attr::width, true},
    {"height", Attr::height, true},     {"espace", Attr::espace, true},
    {"maxlines", Attr::maxlines, true}, {"maxrow", Attr::maxrow, true},
    {"posxlabel", Attr::posxlabel, true}, {"sizelbl", Attr::sizelbl, true},
    {"font", Attr::font, false},        {"label", Attr::label, false},
    {"xmlField", Attr::xmlField, false}, {"xmlFieldNS", Attr::xmlFieldNS, false},
    {"xmlNodeNS", Attr::xmlNodeNS, false}, {"aling", Attr::aling, false},
    {"color", Attr::color, false},      {"mask", Attr::mask, false},
    {"conditional", Attr::conditional, false}, {"alingmemo", Attr::alingmemo, false},
    {"justify", Attr::justify, false},  {"type", Attr::type, false},
    {"alinglabel", Attr::alinglabel, false},
}};

// Which attributes each role of element reads.
bool reads(Role role, Attr a) {
    // An attribute that a role does not read is dropped without error. An Item reads everything
    // except type, posxlabel, sizelbl and alinglabel.
    switch (role) {
        case Role::Item:
            return a != Attr::type && a != Attr::posxlabel && a != Attr::sizelbl && a != Attr::alinglabel;
        case Role::Column:
            return a == Attr::label || a == Attr::font || a == Attr::size || a == Attr::posx ||
                   a == Attr::aling || a == Attr::mask || a == Attr::color || a == Attr::espace ||
                   a == Attr::type;
        case Role::Row:
            return a == Attr::label || a == Attr::font || a == Attr::size || a == Attr::posx ||
                   a == Attr::posy || a == Attr::aling || a == Attr::mask || a == Attr::color ||
                   a == Attr::espace || a == Attr::type || a == Attr::posxlabel ||
                   a == Attr::alinglabel || a == Attr::sizelbl;
        case Role::MemoPart:
            return a == Attr::label || a == Attr::xmlField || a == Attr::xmlFieldNS ||
                   a == Attr::xmlNodeNS || a == Attr::alingmemo || a == Attr::justify ||
                   a == Attr::maxlines;
    }
    // Reached only for a role value outside the enum.
    return false;
}

// A whole number as a layout writes it: blanks around, an optional sign, digits.
std::optional<int> parseInteger(std::string_view text) {
    // The leading '+' is removed by hand because from_chars accepts only '-'. " +12 " gives 12.
    // "12px", "", "+" and values out of int range give nullopt.
    const std::string t = trim(text);
    std::string_view s = t;
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (s.empty()) return std::nullopt;
    int v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return v;
}

// The texts of the layout are cut where the renderer's records end.
std::string cut255(std::string text) {
    // A byte of the form 10xxxxxx continues a UTF-8 character, so the cut moves back to a lead
    // byte. If a 2-byte character sits at bytes 254-255, the text is cut to 254 bytes and that
    // whole character is dropped.
    if (text.size() > 255) {
        size_t n = 255;
        while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;  // whole characters
        text.resize(n);
    }
    return text;
}

class Reader {
public:
    explicit Reader(std::string fileName) : file_(std::move(fileName)) {}

    // Messages read "file: path: what", where the path looks like body/fieldconcepts[1]/column[2].
    [[noreturn]] void fail(const std::string& path, const std::string& what) const {
        throw LayoutError(file_ + ": " + path + ": " + what);
    }

    int integer(const std::string& path, const char* name, const std::string& text) const {
        auto v = parseInteger(text);
        if (!v) fail(path, std::string(name) + " \"" + text + "\" no es un número entero");
        return *v;
    }

    // An integer attribute that fails to parse throws at once and names its path. Unknown names
    // are skipped.
    LayoutNode node(XmlElement e, const std::string& path, Role role) const {
        LayoutNode n;
        n.kind = e.name();
        n.path = path;
        for (auto& [name, value] : e.attributes()) {
            for (const AttrName& known : kAttrs) {
                if (name != known.name || !reads(role, known.id)) continue;
                LayoutAttr la{known.id, 0, value};
                if (known.integer) la.number = integer(path, known.name, la.text);
                else la.text = cut255(std::move(la.text));
                n.attrs.push_back(std::move(la));
            }
        }
        // Child nodes return at the role check, so nesting is never deeper than item plus
        // children.
        Role childRole;
        size_t limit = 0;
        const char* what = nullptr;
        // Only a section's own items hold columns, rows or memo parts.
        if (role != Role::Item) {
            return n;
        } else if (n.kind == "fieldconcepts") {
            childRole = Role::Column, limit = kMaxConceptColumns, what = "columnas";
        } else if (n.kind == "fieldtaxes") {
            childRole = Role::Row, limit = kMaxTaxRows, what = "renglones";
        } else if (n.kind == "fieldmemo") {
            childRole = Role::MemoPart;
        } else {
            return n;
        }
        std::vector<XmlElement> kids = e.children();
        // A limit of zero, as for fieldmemo, means there is no count check.
        if (limit && kids.size() > limit)
            fail(path, "tiene " + std::to_string(kids.size()) + " " + what + "; el máximo es " +
                           std::to_string(limit));
        // Indexes count from 1 for each element name separately, so col, col, x become col[1],
        // col[2], x[1].
        std::map<std::string, int> seen;
        for (XmlElement k : kids) {
            const std::string name = k.name();
            n.children.push_back(node(k, path + "/" + name + "[" + std::to_string(++seen[name]) + "]", childRole));
        }
        return n;
    }

    std::vector<LayoutNode> section(XmlElement root, const char* name) const {
        std::vector<LayoutNode> items;
        // Only the first element with the section's name is read. A missing section yields an
        // empty list, not an error.
        XmlElement s = firstChild(root, name);
        if (!s) return items;
        std::map<std::string, int> seen;
        for (XmlElement e : s.children()) {
            const std::string kind = e.name();
            items.push_back(node(e, std::string(name) + "/" + kind + "[" + std::to_string(++seen[kind]) + "]",
                                 Role::Item));
        }
        return items;
    }

    static XmlElement firstChild(XmlElement parent, std::string_view name) {
        for (XmlElement c : parent.children())
            if (c.name() == name) return c;
        // The default element tests false, which the callers rely on in their if checks.
        return {};
    }

private:
    std::string file_;
};

}  // namespace

const std::vector<LayoutNode>& Layout::section(Section s) const {
    switch (s) {
        case Section::Header: return header;
        case Section::Body: return body;
        case Section::BodyArren: return bodyArren;
        case Section::Footer: return footer;
    }
    // Only reached for a value outside the enum.
    return header;
}

Layout readLayout(const fs::path& file) {
    XmlDocument doc;
    doc.loadFile(file);
    Layout l;
    l.fileName = file.filename().string();
    Reader r(l.fileName);
    XmlElement root = doc.root();
    l.rootName = root.name();
    // Both flags are required. They are true only for "TRUE" in any letter case, and every other
    // value reads as false.
    for (const char* name : {"color", "blur"}) {
        auto v = root.attribute(name);
        if (!v) r.fail(l.rootName, std::string("falta el atributo ") + name);
        (std::string_view(name) == "color" ? l.tint : l.blur) = asciiUpper(*v) == "TRUE";
    }
    // cnfg and each of its attributes are optional. A missing one leaves the Layout's default
    // value in place.
    if (XmlElement cnfg = Reader::firstChild(root, "cnfg")) {
        auto read = [&](const char* name, int& out) {
            if (auto v = cnfg.attribute(name)) out = r.integer("cnfg", name, *v);
        };
        read("descrip_width", l.descripWidth);
        read("total_row", l.totalRow);
        read("fontsize", l.fontSize);
    }
    // The page estimate divides by it and concept rows need room.
    if (l.totalRow <= 0)
        r.fail("cnfg", "total_row \"" + std::to_string(l.totalRow) + "\" debe ser mayor que 0");
    l.header = r.section(root, "header");
    l.body = r.section(root, "body");
    l.bodyArren = r.section(root, "bodyArren");
    l.footer = r.section(root, "footer");
    return l;
}

std::shared_ptr<const Layout> cachedLayout(const fs::path& file) {
    // One cache per process, guarded by FileCache's lock. A readLayout that throws escapes get
    // before anything is stored, so the next call tries the file again. Once 16 files are held,
    // the whole cache is emptied before a new entry goes in.
    static detail::FileCache<const Layout> cache;
    return cache.get(file, [&] { return std::make_shared<const Layout>(readLayout(file)); });
}

// label and justify are cleared for every role, and the other resets depend on the role. posx,
// size, font, aling, color, width, height and espace are never reset, so a column without posx
// keeps the posx of the node applied before it.
void LayoutRegisters::begin(Role role) {
    label.clear();
    justify.clear();
    switch (role) {
        case Role::Item:
            source = Source::None, sourceText.clear();
            maxlines = 0, maxrow = 0;
            break;
        case Role::MemoPart:
            source = Source::None, sourceText.clear();
            maxlines = 0;
            break;
        case Role::Column:
            type.clear(), mask.clear();
            break;
        case Role::Row:
            type.clear(), mask.clear(), alinglabel.clear();
            posy = 0, posxlabel = 0, sizelbl = 0;
            break;
    }
}

// Attributes overwrite registers in the node's order. xmlField, xmlFieldNS and xmlNodeNS share
// source and sourceText, so whichever is applied last decides both.
void LayoutRegisters::apply(const LayoutNode& node) {
    for (const LayoutAttr& a : node.attrs) {
        switch (a.id) {
            case Attr::posx: posx = a.number; break;
            case Attr::posy: posy = a.number; break;
            case Attr::size: size = a.number; break;
            case Attr::width: width = a.number; break;
            case Attr::height: height = a.number; break;
            case Attr::espace: espace = a.number; break;
            case Attr::maxlines: maxlines = a.number; break;
            case Attr::maxrow: maxrow = a.number; break;
            case Attr::posxlabel: posxlabel = a.number; break;
            case Attr::sizelbl: sizelbl = a.number; break;
            case Attr::font: font = a.text; break;
            case Attr::label: label = a.text; break;
            case Attr::xmlField: source = Source::Field, sourceText = a.text; break;
            case Attr::xmlFieldNS: source = Source::FieldNS, sourceText = a.text; break;
            case Attr::xmlNodeNS: source = Source::NodeNS, sourceText = a.text; break;
            case Attr::aling: aling = a.text; break;
            case Attr::color: color = a.text; break;
            case Attr::mask: mask = a.text; break;
            case Attr::conditional: conditional = a.text; break;
            case Attr::alingmemo: alingmemo = a.text; break;
            case Attr::justify: justify = a.text; break;
            case Attr::type: type = a.text; break;
            case Attr::alinglabel: alinglabel = a.text; break;
        }
    }
}

}  // namespace travesa
