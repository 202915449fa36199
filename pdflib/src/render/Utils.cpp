#include "render/Utils.h"

#include <charconv>
#include <cstdint>

#include "core/StringCopyWarnings.h"
#include "render/RenderError.h"

namespace vistrel {

TPdfColor hexToColor(std::string_view hex) {
    if (hex.empty()) return 0;
    auto byteAt = [&](size_t at) {
        int value = 0;
        auto [end, ec] = std::from_chars(hex.data() + at, hex.data() + at + 2, value, 16);
        if (ec != std::errc() || end != hex.data() + at + 2)
            throw RenderError("Color no válido: '" + std::string(hex) + "'");
        return value;
    };
    if (hex.size() != 6) throw RenderError("Color no válido: '" + std::string(hex) + "'");
    return PdfRGB(byteAt(0), byteAt(2), byteAt(4));
}

std::string formatImporte(std::string_view amount) {
    const size_t dot = amount.find('.');
    std::string_view integer = amount.substr(0, dot);
    const std::string decimals = dot == std::string_view::npos ? "" : std::string(amount.substr(dot));
    std::string grouped = "0";
    if (!integer.empty()) {
        std::string_view digits = integer;
        if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
        int64_t value = 0;
        auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
        if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size())
            throw RenderError("'" + std::string(amount) + "' no es un importe válido");
        const bool negative = value < 0;
        std::string plain = std::to_string(value);
        if (negative) plain.erase(0, 1);
        grouped.clear();
        for (size_t i = 0; i < plain.size(); ++i) {
            if (i > 0 && (plain.size() - i) % 3 == 0) grouped += ',';
            grouped += plain[i];
        }
        TRAVESA_STRING_COPY_WARNINGS_OFF
        if (negative) grouped.insert(0, "-");
        TRAVESA_STRING_COPY_WARNINGS_ON
    }
    return "$ " + grouped + decimals;
}

}  // namespace vistrel
