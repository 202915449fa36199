// Local and UTC dates to time points and back, and dates a time point cannot
// hold (from documents): they saturate and keep their order.
#include <gtest/gtest.h>

#include "core/Clock.h"

using namespace travesa;

TEST(Clock, DatesRoundTripAndOutOfRangeOnesSaturate) {
    const DateTime day{2026, 12, 16, 10, 30, 0};
    EXPECT_EQ(toLocal(fromLocal(day)), day);
    EXPECT_EQ(toUtc(fromUtc(day)), day);

    const struct {
        DateTime date;
        TimePoint expected;
    } cases[] = {
        {{9999, 12, 31, 23, 59, 59}, TimePoint::max()},
        {{4052, 12, 16, 10, 30, 0}, TimePoint::max()},
        {{1, 1, 1, 0, 0, 0}, TimePoint::min()},
        {{1000, 6, 1, 12, 0, 0}, TimePoint::min()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.date.year);
        EXPECT_EQ(fromLocal(c.date), c.expected);
        EXPECT_EQ(fromUtc(c.date), c.expected);
    }
    EXPECT_LT(fromLocal(DateTime{1000, 1, 1}), fromLocal(day));
    EXPECT_GT(fromLocal(DateTime{4052, 1, 1}), fromLocal(day));
}
