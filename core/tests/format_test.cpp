/*
 * Tests number and date formatting and parsing. formatFloat applies pattern strings with digit
 * placeholders, grouping, literals, and sections for negative and zero values, while parseDecimal
 * accepts plain decimal text only. Dates format and parse in day/month/year and ISO forms. Money
 * holds an amount as a 64-bit count of ten-thousandths and parses, rounds, formats and multiplies
 * it exactly. Rounding throughout is half away from zero on the decimal value, and results must
 * not depend on the process locale.
 */
#include "core/Format.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <cmath>
#include <limits>

using namespace travesa;

namespace {

// One formatFloat case: the pattern, the value and the exact text wanted.
struct FloatCase {
    const char* pattern;
    double value;
    const char* want;
};

}  // namespace

TEST(FormatFloat, PatternsOfTheSuite) {
    // In binary, 2.675 is held just below 2.675, so rounding that value would give 2.67; the
    // expected 2.68 comes from its shortest decimal form. With the pattern "0", 2.5 becomes 3 and
    // -2.5 becomes -3, not the even neighbour. Integer digits beyond the pattern's width are still
    // printed in full.
    const FloatCase cases[] = {
        {"########0.00", 0, "0.00"},
        {"########0.00", 1160, "1160.00"},
        {"########0.00", -3.5, "-3.50"},
        {"########0.00", 2.675, "2.68"},            // rounds on the decimal form, not the binary one
        {"########0.00", 1.005, "1.01"},
        {"########0.00", 0.005, "0.01"},
        {"########0.00", 0.0049, "0.00"},
        {"########0.00", -0.005, "-0.01"},          // half away from zero
        {"########0.00", -0.001, "0.00"},           // no "-0.00"
        {"########0.00", 0.125, "0.13"},
        {"########0.00", 9.995, "10.00"},           // carry into a new digit
        {"########0.00", 123456789012.345, "123456789012.35"},  // wider than the pattern
        {"########0.00", 1e20, "100000000000000000000.00"},
        {"###,###,##0.00", 0, "0.00"},
        {"###,###,##0.00", 999.999, "1,000.00"},
        {"###,###,##0.00", 1234567.891, "1,234,567.89"},
        {"###,###,##0.00", -1234567.891, "-1,234,567.89"},
        {"###,###,##0.00", 123456789012.5, "123,456,789,012.50"},
        {"#,##0", 1000000, "1,000,000"},
        {"########0.##", 5, "5"},
        {"########0.##", 5.1, "5.1"},
        {"########0.##", 5.126, "5.13"},
        {"0.000000", 0.16, "0.160000"},
        {"0.000000", 1.0 / 3, "0.333333"},
        {"000", 7, "007"},
        {"#.##", 0.5, ".5"},
        {"0", 2.5, "3"},
        {"0", -2.5, "-3"},
        {"$#,##0.00", 1500, "$1,500.00"},
        {"0.00 'MXN'", 12, "12.00 MXN"},
        {"0.00;(0.00)", -12.345, "(12.35)"},
        {"0.00;(0.00);'cero'", 0.001, "cero"},
    };
    // With "0.00;(0.00)" negatives use the second section, which prints no sign of its own. A
    // third section is used when the value rounds to zero, as 0.001 does at two decimals.
    for (const auto& c : cases)
        EXPECT_EQ(formatFloat(c.pattern, c.value), c.want) << c.pattern << " " << c.value;
    EXPECT_EQ(formatAmount(2.675), "2.68");
    EXPECT_EQ(formatAmountThousands(-1234.5), "-1,234.50");
    // NaN and infinities ignore the pattern and print as NAN and -INF.
    EXPECT_EQ(formatFloat("0.00", std::numeric_limits<double>::quiet_NaN()), "NAN");
    EXPECT_EQ(formatFloat("0.00", -std::numeric_limits<double>::infinity()), "-INF");
}

TEST(FormatFloat, IgnoresTheProcessLocale) {
    // A locale with "," decimals must not leak into the suite's numbers.
    const char* old = std::setlocale(LC_ALL, nullptr);
    std::string saved = old ? old : "C";
    bool comma = false;
    for (const char* name : {"de_DE.UTF-8", "es_ES.UTF-8", "fr_FR.UTF-8"})
        if (!comma && std::setlocale(LC_ALL, name)) comma = std::string(std::localeconv()->decimal_point) == ",";
    if (!comma) {
        // The saved locale is restored before skipping, and again at the end, so other tests keep
        // the original one.
        std::setlocale(LC_ALL, saved.c_str());
        GTEST_SKIP() << "no comma-decimal locale installed";
    }
    EXPECT_EQ(formatAmountThousands(1234.5), "1,234.50");
    EXPECT_EQ(parseDecimal("0.16"), 0.16);
    EXPECT_EQ(Money::parse("1.5")->toString(), "1.50");
    std::setlocale(LC_ALL, saved.c_str());
}

TEST(ParseDecimal, AcceptsPlainNumbersOnly) {
    struct Case { const char* text; std::optional<double> want; };
    // Accepted are surrounding spaces, a sign, a leading dot and an exponent. Refused are commas,
    // trailing junk, two signs, nan and inf words, and 1e999, which overflows a double.
    const Case cases[] = {
        {"123.45", 123.45}, {"-0.5", -0.5}, {" 7 ", 7.0}, {"+2", 2.0}, {".5", 0.5}, {"1e3", 1000.0},
        {"", std::nullopt}, {"abc", std::nullopt}, {"1,5", std::nullopt}, {"1.2.3", std::nullopt},
        {"12abc", std::nullopt}, {"+-1", std::nullopt}, {"nan", std::nullopt}, {"inf", std::nullopt},
        {"1e999", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(parseDecimal(c.text), c.want) << c.text;
}

TEST(Dates, FormatsOfTheSuite) {
    // Day and month carry no leading zero, while years below 1000 are padded to four digits, as
    // 0987 shows.
    EXPECT_EQ(formatDate({2013, 1, 5, 14, 3, 9}), "5/1/2013");
    EXPECT_EQ(formatDateTime({2013, 1, 5, 14, 3, 9}), "5/1/2013 14:03:09");
    EXPECT_EQ(formatDateTime({2013, 12, 31, 0, 0, 0}), "31/12/2013");  // exact midnight: date only
    // One second past midnight keeps the time, with the hour unpadded.
    EXPECT_EQ(formatDateTime({2013, 12, 31, 0, 0, 1}), "31/12/2013 0:00:01");
    EXPECT_EQ(formatIsoDateTime({2013, 1, 5, 4, 3, 9}), "2013-01-05T04:03:09");
    EXPECT_EQ(formatDate({987, 2, 3, 0, 0, 0}), "3/2/0987");
}

TEST(Dates, ParseBackWhatIsFormattedAndRejectJunk) {
    for (DateTime dt : {DateTime{2013, 1, 5, 14, 3, 9}, DateTime{2024, 2, 29, 0, 0, 0},
                        DateTime{2013, 12, 31, 23, 59, 59}}) {
        EXPECT_EQ(parseDate(formatDateTime(dt)), dt);
        EXPECT_EQ(parseIsoDateTime(formatIsoDateTime(dt)), dt);
    }
    // Parsing accepts leading zeros and a time without seconds, which default to 0.
    EXPECT_EQ(parseDate("05/01/2013 7:30"), (DateTime{2013, 1, 5, 7, 30, 0}));
    // Refused are two-digit years, impossible days such as 31 April or 29 February 2023, other
    // separators, hour 24, minute 60, trailing text and an hour without minutes.
    for (const char* bad : {"", "5/1/13", "31/4/2013", "29/2/2023", "5-1-2013", "5/1/2013 24:00:00",
                            "5/1/2013 10:60", "5/1/2013x", "5/1/2013 10", "a/b/cccc"})
        EXPECT_EQ(parseDate(bad), std::nullopt) << bad;
    // The ISO form is strict: a T separator, a two-digit month, seconds present and no zone
    // suffix.
    for (const char* bad : {"2013-01-05 04:03:09", "2013-1-05T04:03:09", "2013-02-30T00:00:00",
                            "2013-01-05T04:03", "2013-01-05T04:03:09Z", "2013-01-05T25:03:09"})
        EXPECT_EQ(parseIsoDateTime(bad), std::nullopt) << bad;
}

TEST(Money, ParsesDecimalTextExactly) {
    struct Case { const char* text; std::optional<int64_t> raw; };
    // Raw values are ten-thousandths, so 1160 becomes 11600000. A fifth decimal rounds half away
    // from zero: 0.12345 gives 1235 and -0.00005 gives -1. Only that digit counts, so 0.123449
    // gives 1234 rather than rounding twice. The largest text accepted is INT64_MAX in
    // ten-thousandths; one more gives nullopt.
    const Case cases[] = {
        {"1160", 11600000}, {"-3.5", -35000}, {"0.12345", 1235}, {"0.12344", 1234}, {"-0.00005", -1},
        {"0.1", 1000}, {" 12.3400 ", 123400}, {".5", 5000}, {"+7.", 70000}, {"0.123449", 1234},
        {"922337203685477.5807", INT64_MAX},
        {"", std::nullopt}, {"-", std::nullopt}, {".", std::nullopt}, {"1,160.00", std::nullopt},
        {"1e3", std::nullopt}, {"12a", std::nullopt}, {"922337203685477.5808", std::nullopt},
        {"99999999999999999999999", std::nullopt},
    };
    for (const auto& c : cases) {
        auto m = Money::parse(c.text);
        ASSERT_EQ(m.has_value(), c.raw.has_value()) << c.text;
        if (m) EXPECT_EQ(m->raw(), *c.raw) << c.text;
    }
}

TEST(Money, SumsAreExactWhereDoublesDrift) {
    // A thousand additions of 0.1 reach 100 exactly in Money, while the double sum drifts away
    // from it.
    Money sum;
    double dsum = 0;
    for (int i = 0; i < 1000; ++i) {
        sum += *Money::parse("0.1");
        dsum += 0.1;
    }
    EXPECT_EQ(sum, *Money::parse("100"));
    EXPECT_NE(dsum, 100.0);
    EXPECT_EQ((Money::fromRaw(5) - Money::fromRaw(7)).raw(), -2);
    EXPECT_EQ((-Money::fromRaw(5)).raw(), -5);
    EXPECT_LT(Money::fromRaw(-1), Money());
}

TEST(Money, RoundingFormattingAndProducts) {
    struct Case { int64_t raw; int decimals; const char* want; };
    // toString rounds half away from zero to the given decimals. Raw 26750 is 2.675 and gives
    // 2.68, 26749 gives 2.67, and 99950 carries into 10.00. Negatives that round to zero print
    // with no minus sign.
    const Case strings[] = {
        {26750, 2, "2.68"}, {-26750, 2, "-2.68"}, {26749, 2, "2.67"}, {50, 2, "0.01"}, {-50, 2, "-0.01"},
        {49, 2, "0.00"}, {-49, 2, "0.00"}, {99950, 2, "10.00"}, {12345, 4, "1.2345"}, {12345, 0, "1"},
        {15000, 0, "2"}, {-15000, 0, "-2"}, {7, 3, "0.001"}, {INT64_MAX, 4, "922337203685477.5807"},
    };
    for (const auto& c : strings) EXPECT_EQ(Money::fromRaw(c.raw).toString(c.decimals), c.want) << c.raw;
    // rounded keeps the raw scale: 2.675 to two decimals is raw 26800, and -2.675 to none is -3,
    // raw -30000.
    EXPECT_EQ(Money::fromRaw(26750).rounded(2).raw(), 26800);
    EXPECT_EQ(Money::fromRaw(-26750).rounded(0).raw(), -30000);

    EXPECT_EQ(Money::fromRaw(12345678900000).format("###,###,##0.00"), "1,234,567,890.00");
    EXPECT_EQ(Money::fromRaw(-26750).format(), "-2.68");
    EXPECT_EQ(Money::fromRaw(-49).format(), "0.00");
    // Exact even past the 15 digits a double holds.
    EXPECT_EQ(Money::fromRaw(9007199254740993).format("0.0000"), "900719925474.0993");

    // fromDouble rounds on the decimal form, so 2.675 becomes exactly 26750; values beyond the raw
    // range, and NaN, throw overflow_error.
    EXPECT_EQ(Money::fromDouble(2.675).raw(), 26750);
    EXPECT_EQ(Money::fromDouble(0.00005).raw(), 1);
    EXPECT_EQ(Money::fromDouble(-0.00005).raw(), -1);
    EXPECT_EQ(Money::fromDouble(1160.16).raw(), 11601600);
    EXPECT_THROW(Money::fromDouble(1e20), std::overflow_error);
    EXPECT_THROW(Money::fromDouble(std::nan("")), std::overflow_error);

    const Money price = *Money::parse("1160.00");
    // 1160.00 × 0.16 is exactly 185.60, raw 1856000, with no binary drift from the double factor.
    EXPECT_EQ(price.times(0.16), *Money::parse("185.60"));
    EXPECT_EQ(Money::fromRaw(1).times(0.5).raw(), 1);      // half a ten-thousandth rounds away
    EXPECT_EQ(Money::fromRaw(-1).times(0.5).raw(), -1);
    EXPECT_EQ((*Money::parse("33.3333")).times(3.0), *Money::parse("99.9999"));
    // 2.5 × 0.0001 = 0.00025, halfway between raw 2 and 3, which rounds away from zero to 3.
    EXPECT_EQ((*Money::parse("2.5")).times(*Money::parse("0.0001")).raw(), 3);  // 0.00025 -> 0.0003
    EXPECT_EQ((*Money::parse("-2.5")).times(*Money::parse("0.0001")).raw(), -3);
    EXPECT_EQ((*Money::parse("10")).times(1e-30).raw(), 0);
    EXPECT_EQ((*Money::parse("10")).times(1e10), *Money::parse("100000000000"));
    // Products beyond INT64_MAX throw overflow_error, whether the factor is a double or a Money.
    EXPECT_THROW(Money::fromRaw(INT64_MAX).times(2.0), std::overflow_error);
    EXPECT_THROW(Money::fromRaw(INT64_MAX).times(*Money::parse("2")), std::overflow_error);
}
