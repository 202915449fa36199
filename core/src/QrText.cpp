/*
 * Builds the text of a CFDI's QR code and reads its four inputs from a CFDI XML file.
 * formatQrTotal rewrites a decimal total as ten integer digits and six decimals, working on the
 * digits as text. buildQrText joins the issuer and receiver RFC, that total and the UUID into a
 * query string, then converts it to Windows-1252. readQrFields parses the file with libxml2 and
 * refuses DTDs. It then requires a root Comprobante in the CFDI namespace and takes total, both
 * rfc attributes and the stamp's UUID. Each failure throws BarcodeError with a Spanish message.
 */
#include "core/QrText.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cstring>
#include <limits>
#include <memory>
#include <optional>

#include "core/Encoding.h"
#include "core/FileIO.h"

namespace travesa {

namespace {

// Field widths of the formatted total. For example " 1234.5678 " becomes "0000001234.567800".
constexpr int kIntegerDigits = 10;
constexpr int kDecimals = 6;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::string formatQrTotal(std::string_view total) {
    // The message is built from the untouched input, so every rejection below quotes what the
    // caller passed.
    const std::string bad = "El total \"" + std::string(total) + "\" no es un importe válido";
    std::string_view t = total;
    while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.remove_prefix(1);
    while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.remove_suffix(1);
    // Only a plus sign is skipped. A minus sign stays and fails the digit check.
    if (!t.empty() && t.front() == '+') t.remove_prefix(1);

    const size_t dot = t.find('.');
    std::string_view intPart = t.substr(0, dot);
    std::string_view fracPart = dot == std::string_view::npos ? std::string_view{} : t.substr(dot + 1);
    // An empty value or a lone "." is refused. "5." and ".5" pass with one side empty.
    if (intPart.empty() && fracPart.empty()) throw BarcodeError(bad);
    for (char c : intPart)
        if (!isDigit(c)) throw BarcodeError(bad);
    for (char c : fracPart)
        if (!isDigit(c)) throw BarcodeError(bad);

    while (!intPart.empty() && intPart.front() == '0') intPart.remove_prefix(1);

    // All digits of the value in units of 10^-6, rounded half up on the
    // seventh decimal, added up exactly as text so no binary rounding enters.
    std::string digits(intPart);
    // Decimals past the sixth are cut here; only the seventh decides rounding below.
    std::string frac(fracPart.substr(0, std::min<size_t>(fracPart.size(), kDecimals)));
    frac.resize(kDecimals, '0');
    digits += frac;
    // Rounding example: "0.9999995" leaves intPart empty and digits "999999". The seventh decimal
    // is '5', so every 9 carries to 0, i reaches -1 and a leading 1 gives "1000000". The result is
    // "0000000001.000000".
    if (fracPart.size() > kDecimals && fracPart[kDecimals] >= '5') {
        int i = static_cast<int>(digits.size()) - 1;
        while (i >= 0 && digits[i] == '9') digits[i--] = '0';
        if (i >= 0) ++digits[i];
        else digits.insert(digits.begin(), '1');
    }
    // Sixteen digits is the limit. A carry can push "9999999999.9999995" to seventeen digits, so
    // it throws here.
    if (digits.size() > kIntegerDigits + kDecimals)
        throw BarcodeError("El total \"" + std::string(total) +
                           "\" tiene más de diez dígitos enteros");
    // digits.size() is at most 16 after the check above, so the pad count never goes negative.
    digits.insert(digits.begin(), kIntegerDigits + kDecimals - digits.size(), '0');
    return digits.substr(0, kIntegerDigits) + "." + digits.substr(kIntegerDigits);
}

std::string buildQrText(std::string_view rfcEmisor, std::string_view rfcReceptor,
                        std::string_view total, std::string_view uuid) {
    // Only '&' is escaped in the RFC values. The total holds digits only, and the UUID is passed
    // as given.
    auto rfc = [](std::string_view value) {
        std::string out;
        for (char c : value) {
            if (c == '&') out += "&amp;";
            else out += c;
        }
        return out;
    };
    const std::string utf8 = "?re=" + rfc(rfcEmisor) + "&rr=" + rfc(rfcReceptor) +
                             "&tt=" + formatQrTotal(total) + "&id=" + std::string(uuid);
    // The whole joined text is converted at once, including the fixed keys.
    return Utf8ToWin1252(utf8);
}

std::string buildQrText(const QrFields& fields) {
    return buildQrText(fields.rfcEmisor, fields.rfcReceptor, fields.total, fields.uuid);
}

namespace {

// Namespace URIs are compared exactly with strcmp, so case matters.
constexpr const char* kCfdiNamespace = "http://www.sat.gob.mx/cfd/3";
constexpr const char* kTimbreNamespace = "http://www.sat.gob.mx/TimbreFiscalDigital";

// Frees the parsed tree on every throw path in readQrFields.
struct DocFree {
    void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};

// Matches on the local name and the namespace href; the prefix in the file does not matter.
bool isElement(const xmlNode* node, const char* localName, const char* ns) {
    return node && node->type == XML_ELEMENT_NODE &&
           std::strcmp(reinterpret_cast<const char*>(node->name), localName) == 0 && node->ns &&
           node->ns->href && std::strcmp(reinterpret_cast<const char*>(node->ns->href), ns) == 0;
}

// Looks only at direct children and returns the first match.
const xmlNode* firstChild(const xmlNode* parent, const char* localName, const char* ns) {
    for (const xmlNode* n = parent->children; n; n = n->next)
        if (isElement(n, localName, ns)) return n;
    return nullptr;
}

// The attribute's value, or empty when it is missing.
std::string attribute(const xmlNode* node, const char* name) {
    // A null node yields empty, so required reports a missing element as a missing attribute.
    if (!node) return {};
    xmlChar* v = xmlGetNoNsProp(node, reinterpret_cast<const xmlChar*>(name));
    if (!v) return {};
    std::string out(reinterpret_cast<const char*>(v));
    xmlFree(v);
    return out;
}

std::string required(const xmlNode* node, const char* element, const char* name,
                     const std::filesystem::path& file) {
    std::string v = attribute(node, name);
    // An attribute that is present but empty is treated the same as a missing one.
    if (v.empty())
        throw BarcodeError(std::string("El CFDI ") + file.string() + " no tiene el atributo " +
                           name + " de " + element);
    return v;
}

}  // namespace

QrFields readQrFields(const std::filesystem::path& xmlFile) {
    // No network, no entity substitution, no DTD loading; a document that
    // declares a DTD at all is refused below.
    const int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
    const std::optional<std::string> text = tryReadFile(xmlFile);
    if (!text) throw BarcodeError("No se pudo leer el CFDI " + xmlFile.string());
    // xmlReadMemory takes an int length, so larger texts cannot be passed.
    if (text->size() > static_cast<size_t>(std::numeric_limits<int>::max()))
        throw BarcodeError("El CFDI " + xmlFile.string() + " es demasiado grande");
    std::unique_ptr<xmlDoc, DocFree> doc(xmlReadMemory(
        text->data(), static_cast<int>(text->size()), nullptr, nullptr, options));
    if (!doc) throw BarcodeError("El CFDI " + xmlFile.string() + " no es un XML válido");
    // The parse itself accepts a DTD; any internal or external subset is refused here.
    if (doc->intSubset || doc->extSubset)
        throw BarcodeError("El CFDI " + xmlFile.string() + " declara un DTD");
    const xmlNode* root = xmlDocGetRootElement(doc.get());
    if (!isElement(root, "Comprobante", kCfdiNamespace))
        throw BarcodeError("El archivo " + xmlFile.string() + " no es un CFDI");

    QrFields f;
    f.total = required(root, "Comprobante", "total", xmlFile);
    f.rfcEmisor = required(firstChild(root, "Emisor", kCfdiNamespace), "Emisor", "rfc", xmlFile);
    f.rfcReceptor =
        required(firstChild(root, "Receptor", kCfdiNamespace), "Receptor", "rfc", xmlFile);
    const xmlNode* timbre = nullptr;
    // Each Complemento is searched in order until one holds a TimbreFiscalDigital in the stamp
    // namespace.
    for (const xmlNode* c = root->children; c && !timbre; c = c->next)
        if (isElement(c, "Complemento", kCfdiNamespace))
            timbre = firstChild(c, "TimbreFiscalDigital", kTimbreNamespace);
    // A null timbre (no Complemento or no stamp) makes required throw.
    f.uuid = required(timbre, "TimbreFiscalDigital", "UUID", xmlFile);
    return f;
}

}  // namespace travesa
