#pragma once
// Time comes from a Clock so month tables, folio dates, certificate expiry and
// the 72-hour stamping rule can be tested with a fixed time.
#include <chrono>
#include <optional>
#include <string>

namespace travesa {

using TimePoint = std::chrono::system_clock::time_point;

// A civil date and time in the machine's local time zone.
struct DateTime {
    int year = 1899, month = 12, day = 30;
    int hour = 0, minute = 0, second = 0;
    auto operator<=>(const DateTime&) const = default;
};

DateTime toLocal(TimePoint tp);
// A date beyond what a TimePoint holds gives TimePoint::min() or max().
TimePoint fromLocal(const DateTime& dt);
DateTime toUtc(TimePoint tp);
TimePoint fromUtc(const DateTime& dt);

bool isValidDate(int year, int month, int day);
int daysInMonth(int year, int month);

class Clock {
public:
    virtual ~Clock() = default;
    virtual TimePoint now() const = 0;
    DateTime localNow() const { return toLocal(now()); }
};

class SystemClock final : public Clock {
public:
    TimePoint now() const override { return std::chrono::system_clock::now(); }
};

// The process-wide clock used by code that is created without one.
const Clock& defaultClock();

}  // namespace travesa
