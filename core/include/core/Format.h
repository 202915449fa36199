#pragma once
// Locale-independent number and date formatting. LC_NUMERIC stays "C"; the
// suite always writes "." for decimals, "," for thousands and "d/m/yyyy".
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/Clock.h"

namespace travesa {

// Delphi-style FormatFloat for patterns made of '#', '0', ',' and '.':
// "########0.00", "###,###,##0.00", "########0.##", "0.000000" ...
// Rounds half away from zero on the value's 15-significant-digit decimal form,
// so 2.675 gives "2.68".
std::string formatFloat(std::string_view pattern, double value);

// Shorthands for the two money formats.
std::string formatAmount(double value);          // "########0.00"
std::string formatAmountThousands(double value); // "###,###,##0.00"

// Parses "123.45", "-0.5", " 7 " (C locale, "." decimals). nullopt on junk.
std::optional<double> parseDecimal(std::string_view text);

// "d/m/yyyy" and "d/m/yyyy h:nn:ss" (time left out at exact midnight).
std::string formatDate(const DateTime& dt);
std::string formatDateTime(const DateTime& dt);
std::optional<DateTime> parseDate(std::string_view text);       // d/m/yyyy [h:nn[:ss]]
// ISO 8601 as CFDI uses it: "yyyy-mm-ddThh:nn:ss".
std::string formatIsoDateTime(const DateTime& dt);
std::optional<DateTime> parseIsoDateTime(std::string_view text);

// Money in ten-thousandths of a unit, so sums of four-decimal amounts are exact.
class Money {
public:
    constexpr Money() = default;
    static constexpr Money fromRaw(int64_t tenThousandths) { Money m; m.v_ = tenThousandths; return m; }
    // Rounded half away from zero to four decimals.
    static Money fromDouble(double value);
    // Exact decimal text ("1160", "-3.5", "0.12345" rounds half away); nullopt on junk.
    static std::optional<Money> parse(std::string_view text);

    constexpr int64_t raw() const { return v_; }
    double toDouble() const { return static_cast<double>(v_) / 10000.0; }

    // Rounded half away from zero to `decimals` (0..4).
    Money rounded(int decimals) const;
    // Formatted with a FormatFloat pattern; exact, no binary rounding.
    std::string format(std::string_view pattern = "########0.00") const;
    // Plain decimal text with exactly `decimals` digits (0..4).
    std::string toString(int decimals = 2) const;

    // Product with a factor (rate, quantity), rounded half away to four decimals.
    Money times(double factor) const;
    Money times(Money factor) const;

    friend constexpr Money operator+(Money a, Money b) { return fromRaw(a.v_ + b.v_); }
    friend constexpr Money operator-(Money a, Money b) { return fromRaw(a.v_ - b.v_); }
    constexpr Money operator-() const { return fromRaw(-v_); }
    Money& operator+=(Money o) { v_ += o.v_; return *this; }
    Money& operator-=(Money o) { v_ -= o.v_; return *this; }
    auto operator<=>(const Money&) const = default;

private:
    int64_t v_ = 0;
};

}  // namespace travesa
