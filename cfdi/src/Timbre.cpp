#include "cfdi/Timbre.h"

#include <cctype>

namespace travesa {

namespace {

// The span of the first TimbreFiscalDigital start tag, any prefix.
std::string_view stampTag(std::string_view text) {
    const std::string_view name = "TimbreFiscalDigital";
    for (size_t p = text.find(name); p != std::string_view::npos; p = text.find(name, p + 1)) {
        size_t lt = p;
        while (lt > 0 && text[lt - 1] != '<' && text[lt - 1] != '>' && !std::isspace(static_cast<unsigned char>(text[lt - 1])))
            --lt;
        if (lt == 0 || text[lt - 1] != '<') continue;
        if (lt != p && text[p - 1] != ':') continue;
        size_t end = text.find('>', p);
        if (end == std::string_view::npos) end = text.size();
        return text.substr(p, end - p);
    }
    return {};
}

}  // namespace

std::string stampAttribute(std::string_view stampedText, std::string_view name) {
    std::string_view tag = stampTag(stampedText);
    const std::string key = std::string(name) + "=\"";
    for (size_t p = tag.find(key); p != std::string_view::npos; p = tag.find(key, p + 1)) {
        if (p == 0 || !std::isspace(static_cast<unsigned char>(tag[p - 1]))) continue;
        size_t start = p + key.size();
        size_t end = tag.find('"', start);
        if (end == std::string_view::npos) return {};
        return std::string(tag.substr(start, end - start));
    }
    return {};
}

std::string buildCadenaTimbre(std::string_view stampedText) {
    return "||" + stampAttribute(stampedText, "version") + "|" + stampAttribute(stampedText, "UUID") +
           "|" + stampAttribute(stampedText, "FechaTimbrado") + "|" +
           stampAttribute(stampedText, "selloCFD") + "|" +
           stampAttribute(stampedText, "noCertificadoSAT") + "||";
}

}  // namespace travesa
