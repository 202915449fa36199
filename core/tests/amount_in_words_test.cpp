/*
 * Tests getCantidadConLetra, which spells a Money amount in Spanish or Catalan capitals, then the
 * currency word, then the cents as NN/100. It also tests padCeros. A parameterised table covers
 * units, teens, tens, hundreds, thousands, millions and the upper limit in both grammatical forms.
 * Other tests check three things. Amounts out of range and bad language or form codes all throw
 * AmountInWordsError with one fixed message. Cents are truncated by default and rounded half up,
 * with carry, under CentsRule::RoundHalfUp. padCeros pads on the left with zeros.
 */
#include "core/AmountInWords.h"

#include <gtest/gtest.h>

#include <string>

using travesa::AmountInWordsError;
using travesa::CentsRule;
using travesa::getCantidadConLetra;
using travesa::Money;
using travesa::padCeros;

namespace {

// Money counts ten-thousandths, so raw(12'345) is 1.2345 and units(3) is raw 30000.
Money raw(int64_t tenThousandths) { return Money::fromRaw(tenThousandths); }
Money units(int64_t whole) { return Money::fromRaw(whole * 10000); }

// One row of the table: codes for language and form, the amount, the currency word, and the exact
// expected text.
struct Case {
    int language, form;
    Money amount;
    const char* currency;
    const char* expected;
};

class AmountInWordsTable : public ::testing::TestWithParam<Case> {};

// The raw amount is printed on failure because the parameter name shows only codes.
TEST_P(AmountInWordsTable, Spells) {
    const Case& c = GetParam();
    EXPECT_EQ(getCantidadConLetra(c.language, c.form, c.amount, c.currency), c.expected)
        << "amount raw " << c.amount.raw();
}

// Language 1 is Spanish and 2 is Catalan; form 1 is masculine and 2 is feminine. ES and M share a
// value, as do CA and F.
constexpr int ES = 1, CA = 2, M = 1, F = 2;

// The rows also fix three rules. Cents are truncated, not rounded: raw(19'999'990), which is
// 1999.9999, spells 99/100. A currency word leaves two blanks before it. The feminine form changes
// units and hundreds below the millions only.
INSTANTIATE_TEST_SUITE_P(
    Rules, AmountInWordsTable,
    ::testing::Values(
        // zero and cents
        Case{ES, M, units(0), "PESOS", "CERO  PESOS 00/100"},
        Case{ES, M, raw(5000), "PESOS", "CERO  PESOS 50/100"},
        Case{ES, M, raw(19'999'990), "PESOS", "MIL NOVECIENTOS NOVENTA Y NUEVE  PESOS 99/100"},
        Case{ES, M, raw(10'001), "PESOS", "UN  PESOS 00/100"},
        // units, teens, tens
        Case{ES, M, units(1), "PESOS", "UN  PESOS 00/100"},
        Case{ES, M, units(2), "PESOS", "DOS  PESOS 00/100"},
        Case{ES, M, units(9), "PESOS", "NUEVE  PESOS 00/100"},
        Case{ES, M, units(10), "PESOS", "DIEZ  PESOS 00/100"},
        Case{ES, M, units(11), "PESOS", "ONCE  PESOS 00/100"},
        Case{ES, M, units(16), "PESOS", "DIECISEIS  PESOS 00/100"},
        Case{ES, M, units(20), "PESOS", "VEINTE  PESOS 00/100"},
        Case{ES, M, units(21), "PESOS", "VEINTIUN  PESOS 00/100"},
        Case{ES, M, units(22), "PESOS", "VEINTIDOS  PESOS 00/100"},
        Case{ES, M, units(35), "PESOS", "TREINTA Y CINCO  PESOS 00/100"},
        Case{ES, M, units(90), "PESOS", "NOVENTA  PESOS 00/100"},
        // CIEN against CIENTO
        Case{ES, M, units(100), "PESOS", "CIEN  PESOS 00/100"},
        Case{ES, M, units(101), "PESOS", "CIENTO UN  PESOS 00/100"},
        Case{ES, M, units(110), "PESOS", "CIENTO DIEZ  PESOS 00/100"},
        Case{ES, M, units(500), "PESOS", "QUINIENTOS  PESOS 00/100"},
        // MIL
        Case{ES, M, units(1'000), "PESOS", "MIL  PESOS 00/100"},
        Case{ES, M, units(1'001), "PESOS", "MIL UN  PESOS 00/100"},
        Case{ES, M, units(21'000), "PESOS", "VEINTIUN MIL  PESOS 00/100"},
        Case{ES, M, units(100'000), "PESOS", "CIEN MIL  PESOS 00/100"},
        Case{ES, M, units(101'000), "PESOS", "CIENTO UN MIL  PESOS 00/100"},
        // millions
        Case{ES, M, units(1'000'000), "PESOS", "UN MILLON  PESOS 00/100"},
        Case{ES, M, units(1'000'001), "PESOS", "UN MILLON UN  PESOS 00/100"},
        Case{ES, M, units(2'000'000), "PESOS", "DOS MILLONES  PESOS 00/100"},
        Case{ES, M, units(21'000'000), "PESOS", "VEINTIUN MILLONES  PESOS 00/100"},
        Case{ES, M, units(1'001'000), "PESOS", "UN MILLON MIL  PESOS 00/100"},
        Case{ES, M, raw(12'345'678'900), "PESOS",
             "UN MILLON DOSCIENTOS TREINTA Y CUATRO MIL QUINIENTOS SESENTA Y SIETE  PESOS 89/100"},
        // thousands of millions
        Case{ES, M, units(1'000'000'000), "PESOS", "MIL MILLONES  PESOS 00/100"},
        Case{ES, M, units(5'000'000'000), "PESOS", "CINCO MIL MILLONES  PESOS 00/100"},
        Case{ES, M, units(1'001'000'000), "PESOS", "MIL UN MILLONES  PESOS 00/100"},
        Case{ES, M, units(21'000'000'000), "PESOS", "VEINTIUN MIL MILLONES  PESOS 00/100"},
        Case{ES, M, units(100'000'000'000), "PESOS", "CIEN MIL MILLONES  PESOS 00/100"},
        // the upper limit is accepted
        Case{ES, M, raw(9'999'999'999'999'900), "PESOS",
             "NOVECIENTOS NOVENTA Y NUEVE MIL NOVECIENTOS NOVENTA Y NUEVE MILLONES NOVECIENTOS "
             "NOVENTA Y NUEVE MIL NOVECIENTOS NOVENTA Y NUEVE  PESOS 99/100"},
        // no currency word: one blank before the cents, not two
        Case{ES, M, units(0), "", "CERO 00/100"},
        Case{ES, M, units(100), "", "CIEN 00/100"},
        Case{ES, M, raw(12'345), "", "UN 23/100"},
        // feminine: only the units and the hundreds below the millions change
        Case{ES, F, units(1), "", "UNA 00/100"},
        Case{ES, F, units(2), "", "DOS 00/100"},
        Case{ES, F, units(21'000), "", "VEINTIUNA MIL 00/100"},
        Case{ES, F, units(200), "", "DOSCIENTAS 00/100"},
        Case{ES, F, units(200'000), "", "DOSCIENTAS MIL 00/100"},
        Case{ES, F, units(200'000'000), "", "DOSCIENTOS MILLONES 00/100"},
        Case{ES, F, units(1'000'000), "", "UN MILLON 00/100"},
        // Catalan
        Case{CA, M, raw(12'345'678'900), "EUROS",
             "UN MILIO DOS-CENTS TRENTA-QUATRE MIL CINC-CENTS SEIXANTA-SET  EUROS 89/100"},
        Case{CA, M, units(0), "", "ZERO 00/100"},
        Case{CA, M, units(2), "", "DOS 00/100"},
        Case{CA, F, units(2), "", "DUES 00/100"},
        Case{CA, M, units(22), "", "VINT-I-DOS 00/100"},
        Case{CA, M, units(35), "", "TRENTA-CINC 00/100"},
        Case{CA, M, units(17), "", "DISSET 00/100"},
        Case{CA, M, units(100), "", "CENT 00/100"},
        Case{CA, M, units(101), "", "CENT UN 00/100"},
        Case{CA, F, units(300), "", "TRES-CENTES 00/100"},
        Case{CA, M, units(3'000'000), "", "TRES MILIONS 00/100"},
        Case{CA, M, units(1'000'000'000), "", "MIL MILIONS 00/100"}),
    // Language, form, the amount in ten-thousandths and the currency word:
    // "EsM_12345678900_PESOS".
    [](const ::testing::TestParamInfo<Case>& info) {
        // Example name: ES, M, raw 12345678900 and "PESOS" give "EsM_12345678900_PESOS". Catalan
        // feminine units(2) with no currency gives "CaF_20000".
        const Case& c = info.param;
        std::string name = std::string(c.language == ES ? "Es" : "Ca") + (c.form == M ? "M" : "F") +
                           "_" + std::to_string(c.amount.raw());
        // An empty currency adds no suffix, so names stay valid identifiers.
        if (*c.currency) name += std::string("_") + c.currency;
        return name;
    });

// The largest accepted amount is raw 9'999'999'999'999'900, one row of the table. Every rejection,
// whatever its cause, carries the same message about a total below zero.
TEST(AmountInWords, RefusesOutOfRangeWithTheFormsMessage) {
    struct Bad {
        int language, form;
        Money amount;
    };
    // The cases are negatives, one ten-thousandth past the limit, a whole trillion, and language
    // or form codes of 0 and 3.
    const Bad bad[] = {
        {1, 1, raw(-1)},
        {1, 1, units(-5)},
        {1, 1, raw(9'999'999'999'999'901)},
        {1, 1, units(1'000'000'000'000)},
        {0, 1, units(1)},
        {3, 1, units(1)},
        {1, 0, units(1)},
        {1, 3, units(1)},
    };
    for (const auto& b : bad) {
        try {
            getCantidadConLetra(b.language, b.form, b.amount, "PESOS");
            // ADD_FAILURE records the failure without stopping, so the remaining bad cases still
            // run.
            ADD_FAILURE() << "accepted raw " << b.amount.raw() << " lang " << b.language
                          << " form " << b.form;
        } catch (const AmountInWordsError& e) {
            EXPECT_STREQ(e.what(),
                         "El total es menor a 0, se interrumpe la operación de generación de PDF");
        }
    }
}

// raw 12'350 is 1.235, so 23.5 cents rounds to 24. raw 19'950 is 1.995: truncated it stays 1.99,
// rounded it carries to 2.00. 9'999'950 carries 999.995 up to MIL.
TEST(AmountInWords, TicketRoundsCentsHalfUpAndCarries) {
    struct C {
        int64_t raw;
        const char* truncated;
        const char* rounded;
    };
    const C cases[] = {
        {12'300, "UN  PESOS 23/100", "UN  PESOS 23/100"},
        {12'349, "UN  PESOS 23/100", "UN  PESOS 23/100"},
        {12'350, "UN  PESOS 23/100", "UN  PESOS 24/100"},
        {19'950, "UN  PESOS 99/100", "DOS  PESOS 00/100"},
        {9'999'950, "NOVECIENTOS NOVENTA Y NUEVE  PESOS 99/100", "MIL  PESOS 00/100"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(getCantidadConLetra(1, 1, raw(c.raw), "PESOS"), c.truncated) << c.raw;
        EXPECT_EQ(getCantidadConLetra(1, 1, raw(c.raw), "PESOS", CentsRule::RoundHalfUp), c.rounded)
            << c.raw;
    }
}

// The first argument is the minimum width. The value is truncated (5.99 gives "05"), a longer
// number is not cut, width 0 adds nothing, and a value as large as 1e300 throws std::out_of_range.
TEST(AmountInWords, PadCeros) {
    EXPECT_EQ(padCeros(2, 0), "00");
    EXPECT_EQ(padCeros(2, 5.99), "05");
    EXPECT_EQ(padCeros(2, 45), "45");
    EXPECT_EQ(padCeros(2, 123), "123");
    EXPECT_EQ(padCeros(0, 7), "7");
    EXPECT_EQ(padCeros(4, 12), "0012");
    EXPECT_THROW(padCeros(2, 1e300), std::out_of_range);
}

}  // namespace
