#include "cfdi/QrText.h"

#include <cstring>
#include <limits>
#include <memory>
#include <optional>

#include "core/Encoding.h"
#include "core/FileIO.h"
#include "core/XmlDocument.h"

namespace travesa {

namespace {

constexpr int kIntegerDigits = 10;
constexpr int kDecimals = 6;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::string formatQrTotal(std::string_view total) {
    const std::string bad = "El total \"" + std::string(total) + "\" no es un importe válido";
    std::string_view t = total;
    while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.remove_prefix(1);
    while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.remove_suffix(1);
    if (!t.empty() && t.front() == '+') t.remove_prefix(1);

    const size_t dot = t.find('.');
    std::string_view intPart = t.substr(0, dot);
    std::string_view fracPart = dot == std::string_view::npos ? std::string_view{} : t.substr(dot + 1);
    if (intPart.empty() && fracPart.empty()) throw BarcodeError(bad);
    for (char c : intPart)
        if (!isDigit(c)) throw BarcodeError(bad);
    for (char c : fracPart)
        if (!isDigit(c)) throw BarcodeError(bad);

    while (!intPart.empty() && intPart.front() == '0') intPart.remove_prefix(1);

    // All digits of the value in units of 10^-6, rounded half up on the
    // seventh decimal, added up exactly as text so no binary rounding enters.
    std::string digits(intPart);
    std::string frac(fracPart.substr(0, std::min<size_t>(fracPart.size(), kDecimals)));
    frac.resize(kDecimals, '0');
    digits += frac;
    if (fracPart.size() > kDecimals && fracPart[kDecimals] >= '5') {
        int i = static_cast<int>(digits.size()) - 1;
        while (i >= 0 && digits[i] == '9') digits[i--] = '0';
        if (i >= 0) ++digits[i];
        else digits.insert(digits.begin(), '1');
    }
    if (digits.size() > kIntegerDigits + kDecimals)
        throw BarcodeError("El total \"" + std::string(total) +
                           "\" tiene más de diez dígitos enteros");
    digits.insert(digits.begin(), kIntegerDigits + kDecimals - digits.size(), '0');
    return digits.substr(0, kIntegerDigits) + "." + digits.substr(kIntegerDigits);
}

std::string buildQrText(std::string_view rfcEmisor, std::string_view rfcReceptor,
                        std::string_view total, std::string_view uuid) {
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
    return Utf8ToWin1252(utf8);
}

std::string buildQrText(const QrFields& fields) {
    return buildQrText(fields.rfcEmisor, fields.rfcReceptor, fields.total, fields.uuid);
}

namespace {

constexpr const char* kCfdiNamespace = "http://www.sat.gob.mx/cfd/3";
constexpr const char* kTimbreNamespace = "http://www.sat.gob.mx/TimbreFiscalDigital";

std::string required(const XmlElement& element, const char* elementName, const char* name,
                     const std::filesystem::path& file) {
    std::string v = element ? element.attr(name) : std::string();
    if (v.empty())
        throw BarcodeError(std::string("El CFDI ") + file.string() + " no tiene el atributo " +
                           name + " de " + elementName);
    return v;
}

}  // namespace

QrFields readQrFields(const std::filesystem::path& xmlFile) {
    ReadProblem why = ReadProblem::None;
    const std::optional<std::string> text = readRegularFile(xmlFile, kXmlSizeLimit, &why, Links::Follow);
    if (!text && why == ReadProblem::TooLarge) throw BarcodeError(describeReadProblem(xmlFile, why, kXmlSizeLimit));
    if (!text) throw BarcodeError("No se pudo leer el CFDI " + xmlFile.string());
    // The shared parser: no network, no entities, and a DTD is refused.
    XmlDocument doc;
    try {
        doc.loadText(*text, xmlFile.string());
    } catch (const XmlError& e) {
        throw BarcodeError("El CFDI " + xmlFile.string() + " no es un XML válido: " + e.what());
    }
    const XmlElement root = doc.root();
    if (root.localName() != "Comprobante" || root.namespaceUri() != kCfdiNamespace)
        throw BarcodeError("El archivo " + xmlFile.string() + " no es un CFDI");

    QrFields f;
    f.total = required(root, "Comprobante", "total", xmlFile);
    f.rfcEmisor = required(root.childNs("Emisor", kCfdiNamespace), "Emisor", "rfc", xmlFile);
    f.rfcReceptor = required(root.childNs("Receptor", kCfdiNamespace), "Receptor", "rfc", xmlFile);
    XmlElement timbre;
    for (const XmlElement& c : root.children())
        if (!timbre && c.localName() == "Complemento" && c.namespaceUri() == kCfdiNamespace)
            timbre = c.childNs("TimbreFiscalDigital", kTimbreNamespace);
    f.uuid = required(timbre, "TimbreFiscalDigital", "UUID", xmlFile);
    return f;
}

}  // namespace travesa
