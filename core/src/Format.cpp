#include "core/Format.h"

#include "core/Encoding.h"

#include <charconv>
#include <cmath>

namespace travesa {

std::optional<double> parseDecimal(std::string_view text) {
    std::string t = trim(text);
    std::string_view s = t;
    if (!s.empty() && s.front() == '+') {
        s.remove_prefix(1);
        if (!s.empty() && s.front() == '-') return std::nullopt;
    }
    if (s.empty()) return std::nullopt;
    double v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
    if (ec != std::errc() || p != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

}  // namespace travesa
