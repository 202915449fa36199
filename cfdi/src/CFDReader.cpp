/*
 * Reads a CFDI file into an XML document and answers questions about it: counts and attributes of
 * indexed lines (concepts, taxes, local taxes), values found by a "|"-separated path, a search for
 * an attribute by element name, and rounding of amounts on their decimal text. Loading reads and
 * parses the file once, computes the cadena original from that parse and only then replaces the
 * document, which is either the caller's or one the reader owns. Every query starts again from the
 * root of the current document, so lookups share no state beyond it. Path queries split and check
 * their path first and raise CFDReaderException for a numeric or empty part.
 */
#include "cfdi/CFDReader.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "cfdi/CadenaOriginal.h"
#include "core/FileIO.h"

namespace travesa {

namespace {

constexpr const char* kPathMessage =
    "Error: Los numeros no pueden ser o representar un nombre de un atributo o un nodo";

// The parts of a path, each checked: a part that is a number or empty
// raises. Views into the path; the first kMaxParts are kept and `count` is
// the number of parts.
constexpr std::size_t kMaxParts = 6;
struct Parts {
    std::array<std::string_view, kMaxParts> part;
    std::size_t count = 0;
    std::string_view operator[](std::size_t i) const { return part[i]; }
};

Parts checkedParts(std::string_view path) {
    Parts parts;
    if (path.empty()) return parts;
    for (std::size_t start = 0;;) {
        const std::size_t end = path.find('|', start);
        const std::string_view p = path.substr(start, end == std::string_view::npos ? end : end - start);
        if (TCFDReader::IsAllDigits(p)) throw CFDReaderException();
        // Parts past kMaxParts are still checked and counted but not stored, so each caller
        // rejects a count above its own limit (five or six) before indexing.
        if (parts.count < kMaxParts) parts.part[parts.count] = p;
        ++parts.count;
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return parts;
}

// The part after a namespace prefix ("tfd:UUID" -> "UUID", up to a second
// colon); unchanged without one.
std::string_view withoutPrefix(std::string_view part) {
    const std::size_t colon = part.find(':');
    if (colon == std::string_view::npos) return part;
    part.remove_prefix(colon + 1);
    return part.substr(0, part.find(':'));
}

// Walks element 1 by element lookup below the root and elements 2..count by
// namespace lookup, in the namespace the root declares for the prefix of
// part 2. A missing element gives a null handle.
XmlElement walkNs(XmlElement root, const Parts& parts, std::size_t count) {
    // Example: "Complemento|tfd:TimbreFiscalDigital" takes prefix "tfd", reads the namespace from
    // the root's xmlns:tfd, looks up Complemento by plain name and TimbreFiscalDigital in that
    // namespace. Only a declaration on the root is read, and a part 2 without a colon is used
    // whole as the prefix.
    const std::string_view prefix = parts[1].substr(0, parts[1].find(':'));
    std::string declaration;
    declaration.reserve(6 + prefix.size());
    declaration.append("xmlns:").append(prefix);
    const std::string ns = root.attr(declaration);
    XmlElement e = root.child(parts[0]);
    for (std::size_t i = 1; e && i < count; ++i) e = e.childNs(withoutPrefix(parts[i]), ns);
    return e;
}

// Rounds half away from zero to `decimals` on the value's 18-digit decimal text.
double roundOnDecimalText(double x, int decimals) {
    if (!std::isfinite(x) || x == 0.0) return x;
    char buf[48];
    // Eighteen significant digits: the first at buf[0], seventeen more after the point from buf+2,
    // and the signed exponent from buf+20 on.
    std::snprintf(buf, sizeof buf, "%.17e", std::fabs(x));  // d.ddddddddddddddddde+XX
    std::string digits;
    digits += buf[0];
    digits.append(buf + 2, 17);
    int exponent = std::atoi(buf + 20);
    // Number of digits that lie before the rounding position.
    int keep = exponent + 1 + decimals;
    // Eighteen or more digits before the rounding position means nothing is cut, so x comes back
    // unchanged.
    if (keep >= static_cast<int>(digits.size())) return x;
    std::string kept = keep > 0 ? digits.substr(0, static_cast<std::size_t>(keep)) : std::string("0");
    // With keep 0 the first digit is the one rounded on: 0.006 at 2 decimals has exponent -3, keep
    // 0 and digit '6', so "0" becomes "1" and the result is 1e-2; a keep below zero lies past
    // every digit and gives zero.
    bool up = keep >= 0 && digits[static_cast<std::size_t>(keep)] >= '5';
    if (up) {
        // Carry runs through trailing nines: 9.996 at 2 decimals keeps "999", the next digit
        // rounds it up, all three become 0 and a 1 is prefixed, so "1000e-2" parses to 10.
        int i = static_cast<int>(kept.size()) - 1;
        for (; i >= 0 && kept[static_cast<std::size_t>(i)] == '9'; --i) kept[static_cast<std::size_t>(i)] = '0';
        if (i < 0) kept.insert(kept.begin(), '1');
        else ++kept[static_cast<std::size_t>(i)];
    }
    // The kept digits are the value scaled by 10^decimals, so the exponent is always -decimals.
    // Rounding was done on the magnitude, hence half away from zero, and a zero result keeps a
    // positive sign.
    std::string text = kept + "e-" + std::to_string(decimals);
    double value = 0.0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return x < 0 && value != 0.0 ? -value : value;
}

}  // namespace

CFDReaderException::CFDReaderException() : std::runtime_error(kPathMessage) {}

// The reader keeps a pointer to the caller's document, so that document must outlive it; the other
// constructor owns its own.
TCFDReader::TCFDReader(const std::filesystem::path& file, XmlDocument& document) : doc_(&document) {
    load(file);
}

TCFDReader::TCFDReader(const std::filesystem::path& file)
    : ownDoc_(std::make_unique<XmlDocument>()), doc_(ownDoc_.get()) {
    load(file);
}

void TCFDReader::load(const std::filesystem::path& file) {
    const std::string text = readXmlFile(file);
    // Parsed first so a broken file reports as such and leaves the caller's
    // document as it was.
    XmlDocument parsed;
    parsed.loadText(text, file.string());
    // The transform reads the parsed document: the file is parsed once.
    CadenaOriginal = cadenaOriginal(parsed);
    *doc_ = std::move(parsed);
}

TCFDReader::~TCFDReader() = default;

XmlElement TCFDReader::root() const { return doc_->root(); }

// Separators plus one, or 0 for empty text, so "a|b|" counts 3.
int TCFDReader::PathPartCount(std::string_view text, char separator) {
    if (text.empty()) return 0;
    int n = 1;
    for (char c : text) n += c == separator ? 1 : 0;
    return n;
}

// Part n counting from 1; an n of 1 or less gives the first part and an n past the end gives the
// last, e.g. part 5 of "a|b|c" is "c".
std::string TCFDReader::PathPart(std::string_view text, char separator, int n) {
    std::size_t start = 0;
    for (int i = 1; i < n; ++i) {
        std::size_t next = text.find(separator, start);
        if (next == std::string_view::npos) break;  // fewer parts: the last one
        start = next + 1;
    }
    std::size_t end = text.find(separator, start);
    return std::string(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
}

// True for empty text as well, which is what makes checkedParts reject empty parts.
bool TCFDReader::IsAllDigits(std::string_view text) {
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

// The i-th element child of `list`, counting from 1. A null list gives a null handle, while an i
// below 1 or past the last element throws out_of_range, so indexes are taken from the matching
// count.
XmlElement TCFDReader::line(XmlElement list, int i) const {
    if (!list) return {};
    if (i >= 1) {
        XmlElement e = list.firstChildElement();
        for (int k = 1; e && k < i; ++k) e = e.nextSiblingElement();
        if (e) return e;
    }
    throw std::out_of_range("Índice fuera de rango (" + std::to_string(i) + ")");
}

int TCFDReader::ConceptCount() const { return static_cast<int>(root().child("Conceptos").childCount()); }

int TCFDReader::TrasladoCount() const {
    return static_cast<int>(root().child("Impuestos").child("Traslados").childCount());
}

int TCFDReader::RetencionCount() const {
    return static_cast<int>(root().child("Impuestos").child("Retenciones").childCount());
}

std::string TCFDReader::ConceptAttr(int i, std::string_view name) const {
    return line(root().child("Conceptos"), i).attr(name);
}

std::string TCFDReader::AduanaAttr(int i, std::string_view name) const {
    return line(root().child("Conceptos"), i).child("InformacionAduanera").attr(name);
}

std::string TCFDReader::CuentaPredialAttr(int i, std::string_view name) const {
    return line(root().child("Conceptos"), i).child("CuentaPredial").attr(name);
}

std::string TCFDReader::TrasladoAttr(int i, std::string_view name) const {
    return line(root().child("Impuestos").child("Traslados"), i).attr(name);
}

std::string TCFDReader::RetencionAttr(int i, std::string_view name) const {
    return line(root().child("Impuestos").child("Retenciones"), i).attr(name);
}

// The namespace is the one the root declares for the prefix implocal; a declaration placed only on
// a lower element is not seen.
XmlElement TCFDReader::impuestosLocales() const {
    XmlElement r = root();
    return r.child("Complemento").childNs("ImpuestosLocales", r.attr("xmlns:implocal"));
}

int TCFDReader::ImpLocalCount() const { return static_cast<int>(impuestosLocales().childCount()); }

// Index i counts both kinds of local tax lines together, so when line i is a retention this gives
// empty text; RetencionLocalAttr mirrors it.
std::string TCFDReader::TrasladoLocalAttr(int i, std::string_view name) const {
    XmlElement l = line(impuestosLocales(), i);
    return l.localName() == "TrasladosLocales" ? l.attr(name) : std::string();
}

std::string TCFDReader::RetencionLocalAttr(int i, std::string_view name) const {
    XmlElement l = line(impuestosLocales(), i);
    return l.localName() == "RetencionesLocales" ? l.attr(name) : std::string();
}

// Plain name lookup without namespaces: "Emisor|rfc" reads rfc of the root's Emisor child, and a
// single part reads an attribute of the root itself.
std::string TCFDReader::ValueByPath(std::string_view path) const {
    const Parts parts = checkedParts(path);
    const std::size_t n = parts.count;
    if (n < 1 || n > 5) return {};
    XmlElement e = root();
    for (std::size_t i = 0; e && i + 1 < n; ++i) e = e.child(parts[i]);
    return e.attr(parts[n - 1]);
}

// Needs at least two parts because part 2 supplies the prefix; gives the element's text, empty
// when any step is missing.
std::string TCFDReader::ValueByNsPath(std::string_view path) const {
    const Parts parts = checkedParts(path);
    const std::size_t n = parts.count;
    if (n < 2 || n > 5) return {};
    XmlElement e = walkNs(root(), parts, n);
    if (!e) return {};
    if (e.hasChildElements())
        throw XmlError("Error: el nodo " + e.name() + " no contiene solo texto");
    return e.text();
}

// The last part names the attribute and the others the elements, e.g.
// "Complemento|tfd:TimbreFiscalDigital|UUID".
std::string TCFDReader::AttrByNsPath(std::string_view path) const {
    const Parts parts = checkedParts(path);
    const std::size_t n = parts.count;
    if (n < 3 || n > 6) return {};
    return walkNs(root(), parts, n - 1).attr(parts[n - 1]);
}

// Six decimals when the flag is set, two otherwise.
double redondeaImporte(bool seisDecimales, double importe) {
    return roundOnDecimalText(importe, seisDecimales ? 6 : 2);
}

double redondeaImporte4(double importe) { return roundOnDecimalText(importe, 4); }

std::string searchXmlAttribute(std::string_view nodeName, std::string_view attrName,
                               const std::filesystem::path& file) {
    XmlDocument doc;
    doc.loadFile(file);
    return searchXmlAttribute(nodeName, attrName, doc);
}

// Three steps: the root's own attribute, then that of the root's child named nodeName, each only
// when present; failing both, the walk below. "no encontrado" is returned only when no element
// matches, while a matching element without the attribute still sets the result to what attr
// gives.
std::string searchXmlAttribute(std::string_view nodeName, std::string_view attrName, const XmlDocument& doc) {
    XmlElement root = doc.root();
    if (auto v = root.attribute(attrName)) return *v;
    if (auto v = root.child(nodeName).attribute(attrName)) return *v;

    std::string result = "no encontrado";
    // Every element named exactly nodeName below the root's children sets the
    // result; the last one in document order wins.
    std::function<void(XmlElement)> walk = [&](XmlElement parent) {
        for (XmlElement c : parent.children()) {
            if (c.name() == nodeName) result = c.attr(attrName);
            walk(c);
        }
    };
    for (XmlElement top : root.children()) walk(top);
    return result;
}

}  // namespace travesa
