#include "rendering/CFDViewer.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <map>
#include <mutex>
#include <string_view>
#include <tuple>

#include "cfdi/CFDReader.h"
#include "company/DescripcionAdicional.h"
#include "core/AmountInWords.h"
#include "core/Encoding.h"
#include "core/FileIO.h"
#include "core/Format.h"
#include "core/ProgramFolder.h"
#include "rendering/ImageEffects.h"
#include "rendering/PdfPath.h"
#include "rendering/PrintPDF.h"
#include "rendering/TextBlock.h"
#include "FileCache.h"

namespace fs = std::filesystem;

namespace travesa {

// What sets the two entry points apart; everything else they share.
struct TCFDViewer::Pipeline {
    bool formato;                 // createPdfConFormato
    int breakMargin;              // concept rows stop this many rows before total_row
    bool customsOnOwnLine;        // customs data measured as a line of its own
    bool skipBadLeaseBackground;  // a lease background that cannot be read is left out
    bool wordsFourDecimals;       // footer words from the total rounded to four decimals
    bool subtotalNamedReceiver;   // footer SUBTOTAL only for a named receiver
    bool footerAmountsAsMoney;    // footer local Importe and unmasked retentions to four decimals
    bool leaseRetentionRules;     // lease rows: none for "0.00" retentions, masked zero left blank
    int descX, descStartY, descSizeAfterBreak;
    bool cadenaPageNumber;        // "Página N de N" on the cadena pages
    bool leaseStampCadena;        // the stamp's cadena at the foot of a described lease page
};

namespace {

constexpr TCFDViewer::Pipeline kFirst{false, 5, true, true, true, false, false, true, 140, 300, 8, true, true};
constexpr TCFDViewer::Pipeline kSecond{true, 2, false, false, false, true, true, false, 20, 236, 6, false, false};

constexpr const char* kTitle = "Comprobante Fiscal Digital - CFDViewer 2.0";
constexpr const char* kGenericRfc = "XAXX010101000";
constexpr const char* kAddenda = "cfdi:Addenda|korvi2010:InfoAddons|korvi2010:facturaKorvi|";
constexpr const char* kStamp = "Complemento|tfd:TimbreFiscalDigital|";
constexpr const char* kSpecialLegend =
    "NOTA: ESTE DOCUMENTO PUEDE SER ALMACENADO EN FORMATO DIGITAL, NO IMPRIMA ESTE COMPROBANTE DE NO SER "
    "ABSOLUTAMENTE NECESARIO, CUIDE LA NATURALEZA";

// Sections as bits, for the tables below.
constexpr uint8_t H = 1, B = 2, A = 4, F = 8;

uint8_t bitOf(Section s) {
    switch (s) {
        case Section::Header: return H;
        case Section::Body: return B;
        case Section::BodyArren: return A;
        case Section::Footer: return F;
    }
    return 0;
}

enum class Kind { Field, FieldLbl, Optional, Special, Memo, Logo, PageNo, Kodrix, Concepts, Taxes, Other };

struct KindRule {
    std::string_view name;
    Kind kind;
    uint8_t sections;  // where the kind is drawn or read
};

constexpr std::array<KindRule, 10> kKinds = {{
    {"field", Kind::Field, H | B | F},
    {"fieldlbl", Kind::FieldLbl, H | B | F},
    {"optionalfield", Kind::Optional, H | B | F},
    {"fieldspecial", Kind::Special, H | B | A | F},
    {"fieldmemo", Kind::Memo, H | F},
    {"logo", Kind::Logo, H},
    {"pageno", Kind::PageNo, H},
    {"kodrix", Kind::Kodrix, A | F},
    {"fieldconcepts", Kind::Concepts, B | F},
    {"fieldtaxes", Kind::Taxes, B | A | F},
}};

Kind kindIn(Section s, std::string_view name) {
    for (const KindRule& k : kKinds)
        if (k.name == name) return (k.sections & bitOf(s)) ? k.kind : Kind::Other;
    return Kind::Other;
}

enum class Key {
    TimeLimit, Uuid, NoSat, FechaTim, Sign, Original, Words, Special, PayInvoice,
    CfdiString, CertiDigital, SelloSat, Coins, Services
};

struct KeyRule {
    std::string_view name;
    Key key;
    uint8_t items;  // sections whose items know the key
    uint8_t memo;   // sections whose fieldmemo parts know it
};

constexpr std::array<KeyRule, 14> kKeys = {{
    {"KORVI2010_LEYEND_TIMELIMIT", Key::TimeLimit, H | B | A | F, H | F},
    {"UUID", Key::Uuid, H | B, 0},
    {"NO_SAT", Key::NoSat, H | B, 0},
    {"FECHATIM", Key::FechaTim, H | B, 0},
    {"SIGN", Key::Sign, H | B | A | F, H | F},
    {"ORIGINAL_STRING", Key::Original, H | B | A | F, H | F},
    {"LEYENDS_WORDS", Key::Words, H | B | A | F, 0},
    {"LEYENDS_SPECIAL", Key::Special, H | B | A | F, 0},
    {"LEYENDS_PAYINVOICE", Key::PayInvoice, H | B | A | F, 0},
    {"CFDI_STRING", Key::CfdiString, A | F, F},
    {"CERTI_DIGITAL", Key::CertiDigital, A | F, 0},
    {"SELLOSAT_STRING", Key::SelloSat, A | F, F},
    {"LEYENDS_COINS", Key::Coins, A | F, 0},
    {"SERVICES_INVOICE", Key::Services, A, 0},
}};

// The footer keeps these captions of a fieldspecial on documents of several pages.
constexpr std::array<std::string_view, 4> kSealCaptions = {
    "Sello Digital del CFDI", "Sello del SAT", "Sello",
    "Cadena Original del complemento de certificación digital del SAT"};

double number(std::string_view text, std::string_view what) {
    if (auto v = parseDecimal(text)) return *v;
    throw RenderError("El valor \"" + std::string(text) + "\" de " + std::string(what) + " no es un número");
}

Money money(std::string_view text, std::string_view what) {
    if (auto v = Money::parse(text)) return *v;
    throw RenderError("El valor \"" + std::string(text) + "\" de " + std::string(what) + " no es un número");
}

// Upper case as the description is printed: ASCII and the windows-1252 letters.
std::string upperLatin(std::string_view utf8) {
    std::u32string s = utf8ToUtf32(utf8);
    for (char32_t& c : s) {
        if (c >= U'a' && c <= U'z') c -= 32;
        else if (c >= 0xE0 && c <= 0xFE && c != 0xF7) c -= 32;
        else if (c == 0xFF) c = 0x178;
        else if (c == 0x161 || c == 0x153 || c == 0x17E) c -= 1;
    }
    return utf32ToUtf8(s);
}

std::string stampValue(const TCFDReader& r, const char* attr) { return r.AttrByNsPath(std::string(kStamp) + attr); }

// The stamp's own cadena original, from the rendered CFDI.
std::string stampCadena(const TCFDReader& r) {
    return "||" + stampValue(r, "version") + "|" + stampValue(r, "UUID") + "|" + stampValue(r, "FechaTimbrado") +
           "|" + stampValue(r, "selloCFD") + "|" + stampValue(r, "noCertificadoSAT") + "||";
}

std::string payInvoice(const TCFDReader& r) {
    const std::string c = r.ValueByPath("condicionesDePago");
    if (c.empty() || asciiUpper(c) == "N/A") return {};
    const size_t colon = c.find(':');
    return colon == std::string::npos ? c : c.substr(colon + 1);
}

// The currency note of a foreign-currency invoice that asks for it.
std::string currencyNote(const TCFDReader& r) {
    if (r.ValueByNsPath(std::string(kAddenda) + "korvi2010:viewCoins") != "TRUE") return {};
    const std::string moneda = r.ValueByPath("Moneda");
    if (moneda == "MXN" || moneda == "MN") return {};
    if (moneda != "USD" && moneda != "EUR") return moneda;
    const double rate = number(r.ValueByPath("TipoCambio"), "TipoCambio");
    const double total = number(r.ValueByPath("total"), "total");
    return "Total en MXN $ " + formatFloat("########0.00", total * rate) + "\r\n1" + moneda + " = " +
           formatFloat("########0.00", rate) + " MXN";
}

std::string servicesInvoice(const TCFDReader& r) {
    std::string text = r.ConceptCount() > 0 ? r.ConceptAttr(1, "descripcion") : std::string();
    const std::string cuenta = r.ConceptCount() > 0 ? r.CuentaPredialAttr(1, "numero") : std::string();
    if (!cuenta.empty()) text += " No. de Cuenta Predial del inmueble " + cuenta;
    return text;
}

void setFont(TPrintPDF& pdf, int size) {
    pdf.Font.Index = 1;  // Helvetica-Bold
    pdf.Font.Size = size;
}

// Page backgrounds of a templates file, kept for the process while the file
// stays the same (path, size and modification time); each prepared form
// (tint, blur) is made and deflated once, and every document reuses it.
class Backgrounds {
public:
    // The child `index` (0 ordinary, 1 lease), decoded, tinted when `tint`
    // and softened when `blur`. Throws RenderError when the child is missing,
    // Base64Error or BitmapError when it does not decode; XmlError when the
    // file cannot be read.
    static std::shared_ptr<const TPDFPicture> get(const fs::path& file, int index,
                                             const std::optional<std::array<uint8_t, 3>>& tint, bool blur) {
        static detail::FileCache<Entry> cache;
        std::shared_ptr<Entry> e = cache.get(file, [&] {
            auto entry = std::make_shared<Entry>();
            XmlDocument doc;
            doc.loadFile(file);
            for (XmlElement c : doc.root().children()) {
                entry->texts.push_back(trimmed(c.text()));
                if (entry->texts.size() == 2) break;
            }
            return entry;
        });
        if (static_cast<size_t>(index) >= e->texts.size())
            throw RenderError(file.filename().string() + ": no tiene el fondo " +
                              (index == 0 ? "de las facturas" : "de las facturas de arrendamiento"));
        const auto variant = std::make_tuple(index, tint.has_value(), tint ? (*tint)[0] : 0, tint ? (*tint)[1] : 0,
                                             tint ? (*tint)[2] : 0, blur);
        std::lock_guard lock(e->mutex);
        if (auto it = e->prepared.find(variant); it != e->prepared.end()) return it->second;
        Bitmap bmp = decodeBmp(Base64Decode(e->texts[index]));
        if (tint) tintImagen(bmp, (*tint)[0], (*tint)[1], (*tint)[2]);
        if (blur) blurImagen(bmp, 6);
        auto picture = std::make_shared<const TPDFPicture>(std::move(bmp));
        if (e->prepared.size() > 8) e->prepared.clear();
        e->prepared[variant] = picture;
        return picture;
    }

private:
    // Line breaks around the Base64 text are layout, not data.
    static std::string trimmed(const std::string& text) {
        size_t b = text.find_first_not_of(" \t\r\n"), e = text.find_last_not_of(" \t\r\n");
        return b == std::string::npos ? std::string() : text.substr(b, e - b + 1);
    }
    // The first two children's texts, and each prepared form made of them.
    struct Entry {
        std::vector<std::string> texts;
        std::mutex mutex;
        std::map<std::tuple<int, bool, uint8_t, uint8_t, uint8_t, bool>, std::shared_ptr<const TPDFPicture>> prepared;
    };
};

struct Column {
    bool filled = false;
    std::string type, label, aling, color, mask;
    int posx = 0, espace = 0;
};

struct TaxRow {
    bool filled = false;
    std::string type, label, aling, color, mask, alinglabel;
    int posx = 0, size = 0, posxlabel = 0, sizelbl = 0, posy = 0;
};

// What the items of one section leave for the rows drawn after them.
struct SectionTables {
    bool haveConcepts = false;
    int conceptPosy = 0, conceptEspace = 0;
    std::vector<Column> columns;
    int taxPosy = 0, taxEspace = 0;
    std::vector<TaxRow> rows;
};

}  // namespace

// One rendering's state: prepared once, read by every section.
struct TCFDViewer::Page {
    Page(const Pipeline& pi, const TCFDReader& r, TPrintPDF& pd) : pipe(pi), reader(r), pdf(pd) {}
    const Pipeline& pipe;
    const TCFDReader& reader;
    TPrintPDF& pdf;
    fs::path templatesFile, formatFile, logoPath, kodrixPath;
    std::shared_ptr<const Layout> layout;
    int estimate = 1;
    bool lease = false;
    std::vector<XmlElement> concepts;
    bool describe = false;
    std::vector<std::string> description;
    int extraPages = 0;  // pages the drawn description adds, for "%tp"
    std::shared_ptr<const Bitmap> logo, kodrix;
    bool logoRead = false, kodrixRead = false;

    bool single() const { return estimate == 1; }
};

namespace {

using Page = TCFDViewer::Page;
using Regs = LayoutRegisters;

std::string keyValue(Page& p, Section s, Key key) {
    const TCFDReader& r = p.reader;
    switch (key) {
        case Key::TimeLimit: return r.ValueByPath("condicionesDePago");
        case Key::Uuid: return stampValue(r, "UUID");
        case Key::NoSat: return stampValue(r, "noCertificadoSAT");
        case Key::FechaTim: return stampValue(r, "FechaTimbrado");
        case Key::Sign: return r.ValueByPath("sello");
        case Key::Original: return p.single() ? r.CadenaOriginal : std::string();
        case Key::Special: return kSpecialLegend;
        case Key::PayInvoice: return payInvoice(r);
        case Key::CfdiString: return stampValue(r, "selloCFD");
        case Key::CertiDigital: return stampCadena(r);
        case Key::SelloSat: return stampValue(r, "selloSAT");
        case Key::Coins: return currencyNote(r);
        case Key::Services: return servicesInvoice(r);
        case Key::Words: {
            const double total = number(r.ValueByPath("total"), "total");
            const bool four = s == Section::Footer && p.pipe.wordsFourDecimals;
            const Money amount =
                Money::fromDouble(*parseDecimal(formatFloat(four ? "########0.00####" : "########0.00", total)));
            const std::string moneda = r.ValueByPath("Moneda");
            const bool pesos = moneda.empty() || moneda == "MXN" || moneda == "MN";
            return getCantidadConLetra(kWordsSpanish, kWordsMasculine, amount, pesos ? "PESOS" : "") + " " + moneda;
        }
    }
    return {};
}

// The value of an item or a memo part; `special` tells a memo part that
// one of its keys gave it.
std::string itemValue(Page& p, Section s, const Regs& g, bool memoPart, bool* special = nullptr) {
    if (special) *special = false;
    switch (g.source) {
        case Regs::Source::None: return {};
        case Regs::Source::FieldNS: return p.reader.AttrByNsPath(g.sourceText);
        case Regs::Source::NodeNS: return p.reader.ValueByNsPath(g.sourceText);
        case Regs::Source::Field: break;
    }
    const std::string upper = asciiUpper(g.sourceText);
    for (const KeyRule& k : kKeys) {
        if (k.name != upper || !((memoPart ? k.memo : k.items) & bitOf(s))) continue;
        if (memoPart) {
            if (special) *special = true;
            // In a memo the cadena original shows whatever the page count.
            if (k.key == Key::Original) return p.reader.CadenaOriginal;
        }
        return keyValue(p, s, k.key);
    }
    return p.reader.ValueByPath(g.sourceText);
}

std::string beforeColon(const std::string& text) {
    const size_t colon = text.find(':');
    return colon == std::string::npos ? std::string() : text.substr(0, colon);
}

// The pictures lately drawn (the logo, the bar code), decoded once: a file
// whose bytes are the ones decoded before gives the same picture, so the logo
// serves every invoice and a bar code every rendering of its invoice
// (preview, PDF, mail). Checked by content, not by file stamp: every bar code
// has the same size and may be written within one clock tick of the last.
class Pictures {
    static constexpr size_t kKeptPictureBytes = size_t{8} << 20;

public:
    // Null when the file is missing; RenderError naming it when what stands
    // there is no regular file of a picture's size (a pipe, a device, a
    // folder, an oversize file): read like every file of the program folder.
    static std::shared_ptr<const Bitmap> get(const fs::path& path) {
        ReadProblem why = ReadProblem::None;
        std::optional<std::string> read = readRegularFile(path, kPictureSizeLimit, &why, Links::Follow);
        if (!read) {
            if (why == ReadProblem::Missing) return nullptr;
            throw RenderError("No se pudo leer la imagen: " + describeReadProblem(path, why, kPictureSizeLimit));
        }
        std::string bytes = std::move(*read);
        static std::mutex mutex;
        static std::map<fs::path, std::pair<std::string, std::shared_ptr<const Bitmap>>> decoded;
        std::lock_guard lock(mutex);
        auto it = decoded.find(path);
        if (it != decoded.end() && it->second.first == bytes) return it->second.second;
        auto picture = std::make_shared<const Bitmap>(decodeBmp(bytes));
        // A picture too large to be a logo or a bar code is not kept.
        if (picture->rgb.size() > kKeptPictureBytes) return picture;
        if (decoded.size() >= 8) decoded.clear();
        decoded[path] = {std::move(bytes), picture};
        return picture;
    }
};

// No picture when the file is missing.
const Bitmap* picture(std::shared_ptr<const Bitmap>& slot, bool& read, const fs::path& path) {
    if (!read) {
        read = true;
        if (!path.empty()) slot = Pictures::get(path);
    }
    return slot.get();
}

void drawPicture(TPrintPDF& pdf, const Bitmap* bmp, const Regs& g) {
    if (!bmp || bmp->height > g.height || bmp->width > g.width) return;  // never scaled
    pdf.DrawImage(g.aling == "R" ? g.posx - 105 : g.posx, g.posy, *bmp);
}

}  // namespace

std::vector<std::string> descripcionLineas(const std::string& texto) {
    TextBlock box(425, 8);
    if (!texto.empty()) box.add(texto);
    return box.lines();
}

TCFDViewer::TCFDViewer(fs::path xmlFile, XmlDocument& document, const Clock& clock)
    : xmlFile_(std::move(xmlFile)), document_(document), clock_(clock) {}

TCFDViewer::~TCFDViewer() = default;

int TCFDViewer::countPaginas(const TCFDReader& reader, int fontSize, int descripWidth, int totalRow) {
    if (totalRow <= 0) throw RenderError("total_row debe ser mayor que 0");
    const TextBlock box(descripWidth, fontSize);
    long long s = 0;
    XmlElement conceptos = reader.document().root().child("Conceptos");
    for (XmlElement c : conceptos ? conceptos.children() : std::vector<XmlElement>{})
        s += box.countLines(c.attr("descripcion")) + 1;
    const long long q = s / totalRow;
    return q == 0 ? 1 : static_cast<int>(q + 2);
}

// ---------------------------------------------------------------- sections

namespace {

// Draws the items of a section and fills the tables its rows need.
void drawItems(Page& p, Section s, SectionTables& t) {
    TPrintPDF& pdf = p.pdf;
    Regs g;
    for (const LayoutNode& item : p.layout->section(s)) {
        g.begin(Regs::Role::Item);
        g.apply(item);
        const Kind kind = kindIn(s, item.kind);
        const std::string value = kind == Kind::Memo ? std::string() : itemValue(p, s, g, false);
        const bool ce = s == Section::Header && g.aling == "CE";
        auto centre = [&](std::string_view text) {
            g.aling = "L";
            g.posx -= pdf.TextWidth(text) / 2;
        };
        switch (kind) {
            case Kind::Field: {
                setFont(pdf, g.size);
                if (!g.label.empty() && value.empty()) break;
                const std::string text = g.label + value;
                if (ce) centre(text);
                pdf.TextOutAligned(g.posx, g.posy, text, g.aling, g.color);
                break;
            }
            case Kind::FieldLbl:
                setFont(pdf, g.size);
                pdf.TextOutAligned(g.posx, g.posy, g.label, g.aling, g.color);
                break;
            case Kind::Optional: {
                setFont(pdf, g.size);
                if (value != g.conditional) break;
                const std::string text = (s == Section::Header && p.lease && g.label == "FACTURA") ? "" : g.label;
                if (ce && !p.lease) centre(text);
                pdf.TextOutAligned(g.posx, g.posy, text, g.aling, g.color);
                break;
            }
            case Kind::PageNo: {
                setFont(pdf, g.size);
                std::string text = g.label;
                for (auto [from, to] : {std::pair<std::string, std::string>{"%np", std::to_string(pdf.PageNumber())},
                                        {"%tp", std::to_string(p.estimate + p.extraPages)}}) {
                    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
                        text.replace(at, from.size(), to);
                }
                pdf.TextOutAligned(g.posx, g.posy, text, g.aling, g.color);
                break;
            }
            case Kind::Special: {
                setFont(pdf, g.size);
                TextBlock block(g.width, g.size);
                bool withLabel = !g.label.empty() && p.single();
                if (s == Section::Footer && !g.label.empty())
                    for (std::string_view c : kSealCaptions) withLabel = withLabel || g.label == c;
                if (withLabel) block.add(g.label);
                block.add(value);
                if (asciiUpper(g.justify) == "TRUE") justifyLineas(block.lines(), g.size, g.width);
                if (g.maxlines != 0 && block.lineCount() > g.maxlines) break;
                pdf.MemoOut(g.posx, g.posy, block.lines(), g.espace);
                break;
            }
            case Kind::Memo: {
                setFont(pdf, g.size);
                TextBlock block(g.width, g.size);
                std::string pending;
                for (const LayoutNode& part : item.children) {
                    g.begin(Regs::Role::MemoPart);
                    g.apply(part);
                    bool special = false;
                    const std::string v = itemValue(p, s, g, true, &special);
                    if (part.kind == "field") {
                        if (special) {
                            if (!v.empty() && asciiUpper(v) != "N/A") pending += g.label + beforeColon(v);
                            else pending += g.label + "Pagado";
                        } else if (g.label.empty() || !v.empty()) {
                            pending += g.label + v;
                        }
                    } else if (part.kind == "fieldspecial") {
                        if (g.maxlines == 0 || block.lineCount() <= g.maxlines) pending += g.label + v;
                    } else if (part.kind == "fieldlbl") {
                        pending += g.label;
                    } else if (part.kind == "enter") {
                        const std::string line = trim(pending);
                        if (!line.empty()) block.add(line);
                        pending.clear();
                    }
                }
                if (ce) centre(block.lines().empty() ? std::string() : block.lines().front());
                pdf.MemoOut(g.posx, g.posy, block.lines(), g.espace);
                break;
            }
            case Kind::Logo:
                drawPicture(pdf, picture(p.logo, p.logoRead, p.logoPath), g);
                break;
            case Kind::Kodrix:
                drawPicture(pdf, picture(p.kodrix, p.kodrixRead, p.kodrixPath), g);
                break;
            case Kind::Concepts: {
                t.haveConcepts = true;
                t.conceptPosy = g.posy;
                t.conceptEspace = g.espace;
                t.columns.clear();
                for (const LayoutNode& child : item.children) {
                    g.begin(Regs::Role::Column);
                    g.apply(child);
                    Column c;
                    if (child.kind == "fieldconcept")
                        c = Column{true, g.type, g.label, g.aling, g.color, g.mask, g.posx, g.espace};
                    t.columns.push_back(c);
                }
                break;
            }
            case Kind::Taxes: {
                t.taxPosy = g.posy;
                t.taxEspace = g.espace;
                t.rows.clear();
                for (const LayoutNode& child : item.children) {
                    g.begin(Regs::Role::Row);
                    g.apply(child);
                    TaxRow r;
                    if (child.kind == "fieldtax")
                        r = TaxRow{true, g.type, g.label, g.aling, g.color, g.mask, g.alinglabel,
                                   g.posx, g.size, g.posxlabel, g.sizelbl, g.posy};
                    t.rows.push_back(r);
                }
                break;
            }
            case Kind::Other:
                break;
        }
    }
}

// The tax and total rows of the footer (`footer`) or of a lease body.
void drawTaxRows(Page& p, const SectionTables& t, bool footer) {
    const TCFDReader& r = p.reader;
    TPrintPDF& pdf = p.pdf;
    const bool generic = r.ValueByPath("Receptor|rfc") == kGenericRfc;
    const bool asMoney = footer && p.pipe.footerAmountsAsMoney;
    const bool leaseRules = !footer && p.pipe.leaseRetentionRules;
    const std::string moneda = r.ValueByPath("Moneda");
    const std::string descuento = r.ValueByPath("descuento");
    const double d = descuento.empty() ? 0
                     : leaseRules     ? money(descuento, "descuento").toDouble()
                                      : number(descuento, "descuento");
    double a = r.TrasladoCount() == 1 ? number(r.TrasladoAttr(1, "importe"), "importe") : 0;
    int k = 0;
    auto amountText = [](const TaxRow& row, double v) { return "$ " + formatFloat(row.mask, v); };
    auto draw = [&](const TaxRow& row, const std::string& caption, const std::string& amount,
                    std::optional<int> fixedY = std::nullopt) {
        ++k;
        const int y = fixedY ? *fixedY : t.taxPosy + k * t.taxEspace;
        setFont(pdf, row.sizelbl);
        pdf.TextOutAligned(row.posxlabel, y, caption, row.alinglabel, row.color);
        setFont(pdf, row.size);
        pdf.TextOutAligned(row.posx, y, amount, row.aling, row.color);
    };
    for (const TaxRow& row : t.rows) {
        if (!row.filled) continue;
        const std::string& type = row.type;
        if (type == "TRASLADE_TAXES") {
            if (generic) continue;
            for (int i = 1; i <= r.TrasladoCount(); ++i) {
                a = number(r.TrasladoAttr(i, "importe"), "importe");
                draw(row, row.label + r.TrasladoAttr(i, "impuesto") + " (" + r.TrasladoAttr(i, "tasa") + " %)",
                     amountText(row, a));
            }
        } else if (type == "SUBTOTAL") {
            if (footer && p.pipe.subtotalNamedReceiver && generic) continue;
            const std::string sub = r.ValueByPath("subTotal");
            draw(row, row.label, row.mask.empty() ? "$ " + sub : amountText(row, number(sub, "subTotal")));
        } else if (type == "DESC") {
            if (!descuento.empty()) draw(row, row.label, amountText(row, d));
        } else if (type == "SERVICES") {
            if (!footer) continue;
            const std::string monto = r.AttrByNsPath(std::string(kAddenda) + "korvi2010:services|monto");
            if (monto.empty()) continue;
            const Money m = money(monto, "services");
            draw(row, row.label, row.mask.empty() ? "$ " + monto : amountText(row, m.toDouble()));
        } else if (type == "LOCALTRASLADE_TAXES" || type == "LOCALRETEN_TAXES") {
            if (generic) continue;
            const bool traslado = type == "LOCALTRASLADE_TAXES";
            auto attr = [&](int i, std::string_view n) {
                return traslado ? r.TrasladoLocalAttr(i, n) : r.RetencionLocalAttr(i, n);
            };
            for (int i = 1; i <= r.ImpLocalCount(); ++i) {
                const std::string name = attr(i, traslado ? "ImpLocTrasladado" : "ImpLocRetenido");
                if (name.empty()) continue;
                const std::string importe = attr(i, "Importe");
                if (!importe.empty())
                    a = asMoney && traslado ? money(importe, "Importe").toDouble() : number(importe, "Importe");
                draw(row, row.label + name + " " + attr(i, traslado ? "TasadeTraslado" : "TasadeRetencion") + " %",
                     amountText(row, a));
            }
        } else if (type == "RETEN_TAXES") {
            if (generic) continue;
            if (leaseRules && r.ValueByPath("Impuestos|totalImpuestosRetenidos") == "0.00") continue;
            for (int i = 1; i <= r.RetencionCount(); ++i) {
                const std::string importe = r.RetencionAttr(i, "importe");
                a = asMoney && row.mask.empty() ? money(importe, "importe").toDouble() : number(importe, "importe");
                const std::string caption = row.label + r.RetencionAttr(i, "impuesto") + " Retenido";
                if (leaseRules && !row.mask.empty() && a == 0) {
                    ++k;  // the row keeps its place, empty
                    continue;
                }
                draw(row, caption, amountText(row, a));
            }
        } else if (type == "GRANTOTAL") {
            a = number(r.ValueByPath("total"), "total");
            const std::string caption =
                !row.mask.empty() || moneda != "MXN" ? row.label + moneda : row.label;
            draw(row, caption, amountText(row, a),
                 row.posy == -1 ? std::nullopt : std::optional<int>(row.posy));
        }
    }
}

}  // namespace

// ---------------------------------------------------------------- the viewer

void TCFDViewer::header(Page& p) {
    const TCFDReader& r = p.reader;
    // The document colour counts only when all three channels are bytes.
    std::array<int, 3> rgb{};
    bool present = true;
    const char* names[3] = {"red", "green", "blue"};
    for (int i = 0; i < 3; ++i) {
        const std::string v = trim(r.AttrByNsPath(std::string(kAddenda) + "korvi2010:colorDocument|" + names[i]));
        int n = -1;
        auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
        if (v.empty() || ec != std::errc() || end != v.data() + v.size() || n < 0 || n > 255) present = false;
        else rgb[i] = n;
    }
    documentColor_.present = present;
    if (present) {
        documentColor_.red = static_cast<uint8_t>(rgb[0]);
        documentColor_.green = static_cast<uint8_t>(rgb[1]);
        documentColor_.blue = static_cast<uint8_t>(rgb[2]);
    }

    // Without a document colour the tint would use the viewer's own colour,
    // black, which leaves the picture as it is.
    std::optional<std::array<uint8_t, 3>> tint;
    if (p.layout->tint && documentColor_.present)
        tint = std::array<uint8_t, 3>{documentColor_.red, documentColor_.green, documentColor_.blue};
    std::shared_ptr<const TPDFPicture> background;
    const bool lenient = p.lease && p.pipe.skipBadLeaseBackground;
    try {
        background = Backgrounds::get(p.templatesFile, p.lease ? 1 : 0, tint, p.layout->blur);
    } catch (const RenderError&) {
        if (!lenient) throw;
    } catch (const Base64Error&) {
        if (!lenient) throw;
    } catch (const BitmapError&) {
        if (!lenient) throw;
    }
    if (background) p.pdf.DrawPicture(9, 9, *background);

    SectionTables t;
    drawItems(p, Section::Header, t);
}

void TCFDViewer::body(Page& p) {
    SectionTables t;
    drawItems(p, Section::Body, t);

    TPrintPDF& pdf = p.pdf;
    const Layout& L = *p.layout;
    const TextBlock measure(L.descripWidth, L.fontSize);
    const int limit = L.totalRow - p.pipe.breakMargin;
    int row = 0;
    bool alone = false;  // the concept before fitted on no page: the next starts a new one
    for (XmlElement e : p.concepts) {
        const std::string desc = e.attr("descripcion");
        const XmlElement ad = e.child("InformacionAduanera");
        const std::string aduana = ad ? ad.attr("aduana") : std::string();
        std::string customs;
        if (!aduana.empty())
            customs = "Aduana:" + aduana + " Pedimento:" + ad.attr("numero") + " Fecha:" + ad.attr("fecha");
        const int n = measure.countLines(
            customs.empty() ? desc : desc + (p.pipe.customsOnOwnLine ? "\r\n" : " ") + customs);
        if (row > 0 && (alone || n + row > limit)) {
            pdf.NewPage();
            header(p);
            row = 0;
        }
        alone = n > limit;

        const int y = t.conceptPosy + row * t.conceptEspace;
        setFont(pdf, L.fontSize);
        for (const Column& c : t.columns) {
            if (!c.filled) continue;
            if (!c.mask.empty()) {
                pdf.TextOutAligned(c.posx, y, c.label + formatFloat(c.mask, number(e.attr(c.type), c.type)), c.aling,
                                   c.color);
            } else if (c.type == "descripcion") {
                TextBlock box(L.descripWidth, L.fontSize);
                box.add(c.label + desc + (customs.empty() ? std::string() : "\r\n" + customs));
                pdf.MemoOut(c.posx, y, box.lines(), c.espace);
            } else if (c.type == "LABEL") {
                pdf.TextOutAligned(c.posx, y, c.label, c.aling, c.color);
            } else {
                pdf.TextOutAligned(c.posx, y, c.label + e.attr(c.type), c.aling, c.color);
            }
        }
        row += n + 1;
    }
}

void TCFDViewer::leaseBody(Page& p) {
    SectionTables t;
    drawItems(p, Section::BodyArren, t);
    drawTaxRows(p, t, false);
}

void TCFDViewer::footer(Page& p) {
    if (p.layout->footer.empty()) return;
    SectionTables t;
    drawItems(p, Section::Footer, t);
    drawTaxRows(p, t, true);
}

void TCFDViewer::closing(Page& p) {
    TPrintPDF& pdf = p.pdf;
    const TCFDReader& r = p.reader;
    const int n = static_cast<int>(p.description.size());
    if (!p.lease) {
        if (p.describe) {
            setFont(pdf, 8);
            int y = p.pipe.descStartY;
            for (int k = 1; k <= n; ++k) {
                y += 9;
                if (k % 26 == 1 && k > 1) {
                    pdf.NewPage();
                    header(p);
                    setFont(pdf, p.pipe.descSizeAfterBreak);
                    y = 245;
                }
                pdf.TextOut(p.pipe.descX, y, upperLatin(p.description[k - 1]), 0, 0, 0);
            }
        }
        descripcionAdicional().clear();
        footer(p);
        if (p.estimate > 1) cadenaPages(p);
        return;
    }
    if (p.describe) {
        if (p.pipe.leaseStampCadena) {
            setFont(pdf, 4);
            pdf.TextOut(130, 675, "Cadena Original del complemento de certificación digital del SAT: ", 0, 0, 0);
            TextBlock block(620, p.layout->fontSize);
            block.add(stampCadena(r));
            pdf.MemoOut(130, 681, block.lines(), 4);
        }
        const std::string title =
            "Descripción adicional - Folio: " + r.ValueByPath("serie") + r.ValueByPath("folio");
        auto titlePage = [&] {
            pdf.NewPage();
            setFont(pdf, 10);
            pdf.TextOut(225, 40, title, 0, 0, 0);
            setFont(pdf, 8);
        };
        titlePage();
        int y = 40;
        for (int k = 1; k <= n; ++k) {
            y += 14;
            pdf.TextOut(30, y, p.description[k - 1], 0, 0, 0);
            // A page that would hold the title alone is left out.
            if (k % 50 == 1 && k > 1 && k < n) {
                y = 40;
                titlePage();
            }
        }
    }
    descripcionAdicional().clear();
}

void TCFDViewer::cadenaPages(Page& p) {
    TPrintPDF& pdf = p.pdf;
    const TCFDReader& r = p.reader;
    std::string head = "RFC Emisor: " + r.ValueByPath("Emisor|rfc") + " Folio: " + r.ValueByPath("serie") +
                       r.ValueByPath("folio") + " No. Certificado: " + r.ValueByPath("noCertificado") +
                       " UUID: " + r.AttrByNsPath("cfdi:Complemento|tfd:TimbreFiscalDigital|UUID") +
                       " Fecha: " + r.ValueByPath("fecha");
    if (p.pipe.cadenaPageNumber)
        head += "                     Página " + std::to_string(p.estimate) + " de " + std::to_string(p.estimate);
    // Lines that fit between x 15 and 597 at size 4; a long cadena goes on
    // to further pages under the same head.
    TextBlock block = TextBlock::inPoints(597 - 15, 4);
    block.add(r.CadenaOriginal);
    const std::vector<std::string>& lines = block.lines();
    constexpr size_t kLinesPerPage = 180;  // baselines 55 to 771
    for (size_t from = 0; from == 0 || from < lines.size(); from += kLinesPerPage) {
        pdf.NewPage();
        setFont(pdf, 6);
        pdf.TextOut(10, 12, head, 0, 0, 0);
        pdf.TextOut(10, 18,
                    "Esta hoja muestra la cadena original que pertenece a la factura con los datos mostrados en "
                    "la parte superior",
                    0, 0, 0);
        const DocumentColor& c = documentColor_;
        pdf.DrawRectangle(10, 20, 590, 25, c.present ? c.red : 0, c.present ? c.green : 0, c.present ? c.blue : 0);
        setFont(pdf, 16);
        pdf.TextOut((612 - pdf.TextWidth("Cadena Original")) / 2, 37, "Cadena Original", 255, 255, 255);
        setFont(pdf, 4);
        const size_t to = std::min(lines.size(), from + kLinesPerPage);
        pdf.MemoOut(15, 55, std::vector<std::string>(lines.begin() + from, lines.begin() + to), 4);
    }
}

std::unique_ptr<TCFDViewer::Page> TCFDViewer::makePage(const Pipeline& pipe, const TCFDReader& reader,
                                                        TPrintPDF& pdf, const fs::path& templatesFile,
                                                        const fs::path& formatFile, bool takeDescription) {
    auto p = std::make_unique<Page>(pipe, reader, pdf);
    p->templatesFile = templatesFile;
    p->formatFile = formatFile;
    p->logoPath = logoPath_;
    p->kodrixPath = kodrixPath_;
    p->layout = cachedLayout(formatFile);
    const Layout& L = *p->layout;
    if (XmlElement conceptos = reader.document().root().child("Conceptos")) p->concepts = conceptos.children();
    p->lease = p->concepts.size() == 1 && reader.RetencionCount() == 2;
    p->estimate = countPaginas(reader, L.fontSize, L.descripWidth, L.totalRow);

    // The description: what the user typed and, for a customised layout,
    // the one the invoice's addenda carries, which takes its place.
    DescripcionAdicional& holder = descripcionAdicional();
    std::string texto = holder.texto;
    p->describe = holder.conDescripcion;
    if (pipe.formato) {
        // The reader holds the file already parsed.
        std::string v = searchXmlAttribute("qxv:TEXTO", "value", reader.document());
        if (v != "no encontrado") {
            texto = std::move(v);
            p->describe = true;
            if (takeDescription) holder.texto = texto;
        }
    }
    if (p->describe) p->description = descripcionLineas(texto);
    const int n = static_cast<int>(p->description.size());
    const int paginas = (n + 25) / 26;
    if (takeDescription) paginasExtra_ = paginas;
    // Pages the drawn description really adds: a lease's go on pages of
    // their own (51 lines, then 50 a page).
    p->extraPages = !p->describe ? 0 : p->lease ? 1 + std::max(0, (n - 51 + 49) / 50) : std::max(paginas - 1, 0);
    return p;
}

void TCFDViewer::render(const Pipeline& pipe, const fs::path& pdfPath, const fs::path& templatesFile,
                        const fs::path& formatFile) {
    // The caller's document is left empty however the rendering ends.
    struct ClearDocument {
        XmlDocument& doc;
        ~ClearDocument() { doc.clear(); }
    } clearDocument{document_};

    TCFDReader reader(xmlFile_, document_);
    TPrintPDF pdf(clock_);
    pdf.TITLE = kTitle;
    pdf.Compress = true;
    pdf.PageWidth = 612;
    pdf.PageHeight = 792;
    pdf.FileName = pdfPath.string();
    pdf.BeginDoc();
    std::unique_ptr<Page> page = makePage(pipe, reader, pdf, templatesFile, formatFile, true);
    header(*page);
    if (page->lease) leaseBody(*page);
    else body(*page);
    closing(*page);
    pdf.EndDoc();
}

void TCFDViewer::createPdf() {
    const fs::path pdf = pdfPathForXml(xmlFile_);
    if (pdf.has_parent_path()) fs::create_directories(pdf.parent_path());
    render(kFirst, pdf, installedDataPath("templates.xml"), installedDataPath("invoiceFormat.xml"));
}

void TCFDViewer::createPdfConFormato(const fs::path& pdf, const fs::path& templatesFile, const fs::path& formatFile) {
    render(kSecond, pdf, templatesFile, formatFile);
}

void TCFDViewer::printEncabezado(const TCFDReader& reader, TPrintPDF& pdf) {
    header(*makePage(kFirst, reader, pdf, installedDataPath("templates.xml"), installedDataPath("invoiceFormat.xml"), false));
}

void TCFDViewer::printEncabezadoFormato(const TCFDReader& reader, TPrintPDF& pdf, const fs::path& templatesFile,
                                        const fs::path& formatFile) {
    header(*makePage(kSecond, reader, pdf, templatesFile, formatFile, false));
}

void TCFDViewer::printPie(const TCFDReader& reader, TPrintPDF& pdf) {
    footer(*makePage(kFirst, reader, pdf, installedDataPath("templates.xml"), installedDataPath("invoiceFormat.xml"), false));
}

void TCFDViewer::printPieFormato(const TCFDReader& reader, TPrintPDF& pdf, const fs::path& templatesFile,
                                 const fs::path& formatFile) {
    footer(*makePage(kSecond, reader, pdf, templatesFile, formatFile, false));
}

}  // namespace travesa
