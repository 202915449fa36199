#pragma once
// ` name="value"` for the CFDI texts tests write by hand; an empty value
// leaves the attribute out. Newlines become character references so that a
// value reads back as written (attribute normalisation would turn them into
// blanks).
#include <string>

namespace travesa::test {

inline std::string xmlAttr(const char* name, const std::string& value) {
    if (value.empty()) return {};
    std::string out = std::string(" ") + name + "=\"";
    for (char c : value) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\n': out += "&#10;"; break;
            default: out += c;
        }
    }
    return out + "\"";
}

}  // namespace travesa::test
