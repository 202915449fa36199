#include "core/Clock.h"

#include <ctime>

namespace travesa {

namespace {
DateTime fromTm(const std::tm& t) {
    return {t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec};
}
std::tm toTm(const DateTime& dt) {
    std::tm t{};
    t.tm_year = dt.year - 1900;
    t.tm_mon = dt.month - 1;
    t.tm_mday = dt.day;
    t.tm_hour = dt.hour;
    t.tm_min = dt.minute;
    t.tm_sec = dt.second;
    t.tm_isdst = -1;
    return t;
}
// A TimePoint counts nanoseconds in 64 bits (about the years 1678 to 2262);
// a date outside, such as one read from a document, saturates instead of
// overflowing, so it still compares as far past or far future.
TimePoint fromTimeT(std::time_t t) {
    using namespace std::chrono;
    constexpr auto most = duration_cast<seconds>(TimePoint::duration::max()).count();
    constexpr auto least = duration_cast<seconds>(TimePoint::duration::min()).count();
    if (t >= most) return TimePoint::max();
    if (t <= least) return TimePoint::min();
    return system_clock::from_time_t(t);
}
}  // namespace

DateTime toLocal(TimePoint tp) {
    std::time_t t = std::chrono::system_clock::to_time_t(tp);
    std::tm out{};
    localtime_r(&t, &out);
    return fromTm(out);
}

TimePoint fromLocal(const DateTime& dt) {
    std::tm t = toTm(dt);
    return fromTimeT(std::mktime(&t));
}

DateTime toUtc(TimePoint tp) {
    std::time_t t = std::chrono::system_clock::to_time_t(tp);
    std::tm out{};
    gmtime_r(&t, &out);
    return fromTm(out);
}

TimePoint fromUtc(const DateTime& dt) {
    std::tm t = toTm(dt);
    t.tm_isdst = 0;
    return fromTimeT(timegm(&t));
}

int daysInMonth(int year, int month) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) return 0;
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : days[month - 1];
}

bool isValidDate(int year, int month, int day) {
    return year >= 1 && year <= 9999 && day >= 1 && day <= daysInMonth(year, month);
}

const Clock& defaultClock() {
    static SystemClock c;
    return c;
}

}  // namespace travesa
