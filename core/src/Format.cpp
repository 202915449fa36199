#include "core/Format.h"

#include "core/Encoding.h"
#include "core/StringCopyWarnings.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <stdexcept>
#include <vector>

namespace travesa {

namespace {

// A decimal number as digits: |value| = 0.<digits> x 10^intDigits, so the
// first intDigits digits are the integer part.
struct Decimal {
    bool negative = false;
    std::string digits;
    int intDigits = 0;
};

// The double's 15-significant-digit decimal form, which is what the user
// sees and what rounding works on (2.675 is 2.67500000000000, not the
// 2.67499999... that the binary value holds).
Decimal decimalOf(double value) {
    Decimal d;
    d.negative = std::signbit(value);
    char buf[40];
    auto [p, ec] = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific, 14);
    std::string_view s(buf, static_cast<size_t>(p - buf));
    size_t e = s.find('e');
    d.digits += s[0];
    d.digits += s.substr(2, e - 2);
    int exp = 0;
    std::string_view es = s.substr(e + 1);
    if (!es.empty() && es.front() == '+') es.remove_prefix(1);
    std::from_chars(es.data(), es.data() + es.size(), exp);
    d.intDigits = exp + 1;
    return d;
}

Decimal decimalOf(int64_t tenThousandths) {
    Decimal d;
    d.negative = tenThousandths < 0;
    uint64_t mag = d.negative ? 0 - static_cast<uint64_t>(tenThousandths) : static_cast<uint64_t>(tenThousandths);
    d.digits = std::to_string(mag);
    d.intDigits = static_cast<int>(d.digits.size()) - 4;
    return d;
}

// round(|d| x 10^decimals), half away from zero, as a digit string without
// leading zeros ("0" for zero).
std::string scaledRounded(const Decimal& d, int decimals) {
    const int keep = d.intDigits + decimals;
    const int len = static_cast<int>(d.digits.size());
    std::string s;
    char next = '0';
    if (keep >= 0) {
        s = d.digits.substr(0, static_cast<size_t>(std::min(keep, len)));
        if (keep > len) s.append(static_cast<size_t>(keep - len), '0');
        if (keep < len) next = d.digits[static_cast<size_t>(keep)];
    }
    if (next >= '5') {
        int i = static_cast<int>(s.size()) - 1;
        while (i >= 0 && s[static_cast<size_t>(i)] == '9') s[static_cast<size_t>(i--)] = '0';
        if (i >= 0) ++s[static_cast<size_t>(i)];
        else s.insert(s.begin(), '1');
    }
    size_t nz = s.find_first_not_of('0');
    return nz == std::string::npos ? "0" : s.substr(nz);
}

struct Section {
    std::string prefix, suffix;
    int minInt = 0;
    int minDec = 0, maxDec = 0;
    bool thousands = false;
};

bool isPlaceholder(char c) { return c == '0' || c == '#' || c == '.' || c == ','; }

// Literal text with its quotes removed ('abc' or "abc").
std::string literal(std::string_view text) {
    std::string out;
    char quote = 0;
    for (char c : text) {
        if (quote) {
            if (c == quote) quote = 0;
            else out += c;
        } else if (c == '\'' || c == '"') {
            quote = c;
        } else {
            out += c;
        }
    }
    return out;
}

Section parseSection(std::string_view pat) {
    Section s;
    size_t first = std::string_view::npos, last = 0;
    char quote = 0;
    for (size_t i = 0; i < pat.size(); ++i) {
        char c = pat[i];
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '\'' || c == '"') {
            quote = c;
        } else if (isPlaceholder(c)) {
            if (first == std::string_view::npos) first = i;
            last = i;
        }
    }
    if (first == std::string_view::npos) {
        s.prefix = literal(pat);
        return s;
    }
    s.prefix = literal(pat.substr(0, first));
    s.suffix = literal(pat.substr(last + 1));
    std::string_view body = pat.substr(first, last - first + 1);
    size_t dot = body.find('.');
    std::string_view ip = body.substr(0, dot);
    std::string_view fp = dot == std::string_view::npos ? std::string_view{} : body.substr(dot + 1);
    s.thousands = ip.find(',') != std::string_view::npos;
    bool seenZero = false;
    for (char c : ip) {
        if (c == '0') seenZero = true;
        if (seenZero && (c == '0' || c == '#')) ++s.minInt;
    }
    for (char c : fp) {
        if (c == '0' || c == '#') ++s.maxDec;
        if (c == '0') s.minDec = s.maxDec;
    }
    return s;
}

std::vector<std::string_view> splitSections(std::string_view pattern) {
    std::vector<std::string_view> out;
    char quote = 0;
    size_t start = 0;
    for (size_t i = 0; i < pattern.size(); ++i) {
        char c = pattern[i];
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '\'' || c == '"') {
            quote = c;
        } else if (c == ';') {
            out.push_back(pattern.substr(start, i - start));
            start = i + 1;
        }
    }
    out.push_back(pattern.substr(start));
    return out;
}

// Lays out the already rounded magnitude `scaled` x 10^-maxDec.
std::string layout(const Section& s, const std::string& scaled, bool minus) {
    std::string digits = scaled;
    if (digits.size() < static_cast<size_t>(s.maxDec) + 1)
        digits.insert(0, static_cast<size_t>(s.maxDec) + 1 - digits.size(), '0');
    std::string ip = digits.substr(0, digits.size() - static_cast<size_t>(s.maxDec));
    std::string fp = digits.substr(digits.size() - static_cast<size_t>(s.maxDec));
    size_t nz = ip.find_first_not_of('0');
    ip = nz == std::string::npos ? std::string() : ip.substr(nz);
    if (ip.size() < static_cast<size_t>(s.minInt)) ip.insert(0, static_cast<size_t>(s.minInt) - ip.size(), '0');
    while (fp.size() > static_cast<size_t>(s.minDec) && fp.back() == '0') fp.pop_back();

    std::string out = s.prefix;
    if (minus) out += '-';
    if (s.thousands) {
        for (size_t i = 0; i < ip.size(); ++i) {
            if (i > 0 && (ip.size() - i) % 3 == 0) out += ',';
            out += ip[i];
        }
    } else {
        out += ip;
    }
    if (!fp.empty()) out += '.' + fp;
    out += s.suffix;
    return out;
}

std::string formatDecimal(std::string_view pattern, const Decimal& d) {
    const std::vector<std::string_view> parts = splitSections(pattern);
    const Section pos = parseSection(parts[0]);
    const std::string posScaled = scaledRounded(d, pos.maxDec);
    const bool zero = posScaled == "0";
    if (zero && parts.size() >= 3 && !parts[2].empty()) {
        const Section z = parseSection(parts[2]);
        return layout(z, "0", false);
    }
    if (d.negative && !zero && parts.size() >= 2 && !parts[1].empty()) {
        const Section neg = parseSection(parts[1]);
        return layout(neg, scaledRounded(d, neg.maxDec), false);
    }
    return layout(pos, posScaled, d.negative && !zero);
}

[[noreturn]] void outOfRange() { throw std::overflow_error("Money: amount out of range"); }

int64_t checkedRaw(__int128 v) {
    if (v > INT64_MAX || v < INT64_MIN) outOfRange();
    return static_cast<int64_t>(v);
}

// q / d rounded half away from zero (d > 0).
__int128 divideRounded(__int128 q, __int128 d) {
    __int128 mag = q < 0 ? -q : q;
    __int128 r = mag / d;
    if ((mag % d) * 2 >= d) ++r;
    return q < 0 ? -r : r;
}

constexpr int64_t kPow10[] = {1, 10, 100, 1000, 10000};

// Reads an unsigned run of digits; false when there is none or it is too long.
bool readNumber(std::string_view& s, int minDigits, int maxDigits, int& out) {
    int n = 0, v = 0;
    while (!s.empty() && s.front() >= '0' && s.front() <= '9' && n < maxDigits) {
        v = v * 10 + (s.front() - '0');
        s.remove_prefix(1);
        ++n;
    }
    if (n < minDigits || (!s.empty() && s.front() >= '0' && s.front() <= '9')) return false;
    out = v;
    return true;
}

bool expect(std::string_view& s, char c) {
    if (s.empty() || s.front() != c) return false;
    s.remove_prefix(1);
    return true;
}

std::string twoDigits(int v) {
    std::string s = std::to_string(v);
    return s.size() < 2 ? "0" + s : s;
}

std::string fourDigits(int v) {
    std::string s = std::to_string(v);
    return s.size() < 4 ? std::string(4 - s.size(), '0') + s : s;
}

bool validTime(int h, int m, int s) { return h >= 0 && h <= 23 && m >= 0 && m <= 59 && s >= 0 && s <= 59; }

}  // namespace

std::string formatFloat(std::string_view pattern, double value) {
    if (std::isnan(value)) return "NAN";
    if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
    if (pattern.empty()) {
        char buf[40];
        auto [p, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 15);
        return std::string(buf, p);
    }
    return formatDecimal(pattern, decimalOf(value));
}

std::string formatAmount(double value) { return formatFloat("########0.00", value); }
std::string formatAmountThousands(double value) { return formatFloat("###,###,##0.00", value); }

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

std::string formatDate(const DateTime& dt) {
    return std::to_string(dt.day) + "/" + std::to_string(dt.month) + "/" + fourDigits(dt.year);
}

std::string formatDateTime(const DateTime& dt) {
    std::string out = formatDate(dt);
    TRAVESA_STRING_COPY_WARNINGS_OFF
    if (dt.hour || dt.minute || dt.second)
        out += " " + std::to_string(dt.hour) + ":" + twoDigits(dt.minute) + ":" + twoDigits(dt.second);
    TRAVESA_STRING_COPY_WARNINGS_ON
    return out;
}

std::optional<DateTime> parseDate(std::string_view text) {
    std::string t = trim(text);
    std::string_view s = t;
    DateTime dt;
    dt.hour = dt.minute = dt.second = 0;
    if (!readNumber(s, 1, 2, dt.day) || !expect(s, '/') || !readNumber(s, 1, 2, dt.month) || !expect(s, '/') ||
        !readNumber(s, 4, 4, dt.year))
        return std::nullopt;
    if (!isValidDate(dt.year, dt.month, dt.day)) return std::nullopt;
    if (s.empty()) return dt;
    if (!expect(s, ' ')) return std::nullopt;
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    if (!readNumber(s, 1, 2, dt.hour) || !expect(s, ':') || !readNumber(s, 1, 2, dt.minute)) return std::nullopt;
    if (!s.empty() && (!expect(s, ':') || !readNumber(s, 1, 2, dt.second))) return std::nullopt;
    if (!s.empty() || !validTime(dt.hour, dt.minute, dt.second)) return std::nullopt;
    return dt;
}

std::string formatIsoDateTime(const DateTime& dt) {
    return fourDigits(dt.year) + "-" + twoDigits(dt.month) + "-" + twoDigits(dt.day) + "T" + twoDigits(dt.hour) +
           ":" + twoDigits(dt.minute) + ":" + twoDigits(dt.second);
}

std::optional<DateTime> parseIsoDateTime(std::string_view text) {
    std::string t = trim(text);
    std::string_view s = t;
    DateTime dt;
    if (!readNumber(s, 4, 4, dt.year) || !expect(s, '-') || !readNumber(s, 2, 2, dt.month) || !expect(s, '-') ||
        !readNumber(s, 2, 2, dt.day) || !expect(s, 'T') || !readNumber(s, 2, 2, dt.hour) || !expect(s, ':') ||
        !readNumber(s, 2, 2, dt.minute) || !expect(s, ':') || !readNumber(s, 2, 2, dt.second) || !s.empty())
        return std::nullopt;
    if (!isValidDate(dt.year, dt.month, dt.day) || !validTime(dt.hour, dt.minute, dt.second)) return std::nullopt;
    return dt;
}

Money Money::fromDouble(double value) {
    if (!std::isfinite(value)) outOfRange();
    Decimal d = decimalOf(value);
    std::string scaled = scaledRounded(d, 4);
    if (scaled.size() > 19) outOfRange();
    __int128 v = 0;
    for (char c : scaled) v = v * 10 + (c - '0');
    return fromRaw(checkedRaw(d.negative ? -v : v));
}

std::optional<Money> Money::parse(std::string_view text) {
    std::string t = trim(text);
    std::string_view s = t;
    bool negative = false;
    if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    __int128 v = 0;
    int intCount = 0, fracCount = 0;
    bool roundUp = false;
    while (!s.empty() && s.front() >= '0' && s.front() <= '9') {
        v = v * 10 + (s.front() - '0');
        if (v > INT64_MAX) return std::nullopt;
        s.remove_prefix(1);
        ++intCount;
    }
    v *= 10000;
    if (!s.empty() && s.front() == '.') {
        s.remove_prefix(1);
        while (!s.empty() && s.front() >= '0' && s.front() <= '9') {
            if (fracCount < 4) v += (s.front() - '0') * kPow10[3 - fracCount];
            else if (fracCount == 4) roundUp = s.front() >= '5';
            s.remove_prefix(1);
            ++fracCount;
        }
    }
    if (!s.empty() || (intCount == 0 && fracCount == 0)) return std::nullopt;
    if (roundUp) ++v;
    if (negative) v = -v;
    if (v > INT64_MAX || v < INT64_MIN) return std::nullopt;
    return fromRaw(static_cast<int64_t>(v));
}

Money Money::rounded(int decimals) const {
    decimals = std::clamp(decimals, 0, 4);
    const int64_t unit = kPow10[4 - decimals];
    return fromRaw(checkedRaw(divideRounded(v_, unit) * unit));
}

std::string Money::format(std::string_view pattern) const { return formatDecimal(pattern, decimalOf(v_)); }

std::string Money::toString(int decimals) const {
    decimals = std::clamp(decimals, 0, 4);
    const __int128 r = divideRounded(v_, kPow10[4 - decimals]);
    const bool negative = r < 0;
    std::string digits = std::to_string(static_cast<uint64_t>(negative ? -r : r));
    if (digits.size() < static_cast<size_t>(decimals) + 1)
        digits.insert(0, static_cast<size_t>(decimals) + 1 - digits.size(), '0');
    std::string out = negative ? "-" : "";
    out += digits.substr(0, digits.size() - static_cast<size_t>(decimals));
    TRAVESA_STRING_COPY_WARNINGS_OFF
    if (decimals) out += "." + digits.substr(digits.size() - static_cast<size_t>(decimals));
    TRAVESA_STRING_COPY_WARNINGS_ON
    return out;
}

Money Money::times(double factor) const {
    if (!std::isfinite(factor)) outOfRange();
    // The factor's 15-digit decimal form as an integer F and a power of ten.
    const Decimal d = decimalOf(factor);
    __int128 f = 0;
    for (char c : d.digits) f = f * 10 + (c - '0');
    if (d.negative) f = -f;
    int exp = d.intDigits - static_cast<int>(d.digits.size());
    __int128 product = static_cast<__int128>(v_) * f;
    if (product == 0) return Money();
    if (exp >= 0) {
        for (int i = 0; i < exp; ++i) {
            product *= 10;
            if (product > INT64_MAX || product < INT64_MIN) outOfRange();
        }
        return fromRaw(checkedRaw(product));
    }
    if (-exp > 36) return Money();  // |product| < 10^35: rounds to zero
    __int128 div = 1;
    for (int i = 0; i < -exp; ++i) div *= 10;
    return fromRaw(checkedRaw(divideRounded(product, div)));
}

Money Money::times(Money factor) const {
    return fromRaw(checkedRaw(divideRounded(static_cast<__int128>(v_) * factor.v_, 10000)));
}

}  // namespace travesa
