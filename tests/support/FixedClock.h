#pragma once
// A Clock that says what the test tells it.
#include "core/Clock.h"

namespace travesa::test {

class FixedClock : public Clock {
public:
    explicit FixedClock(TimePoint t = {}) : t_(t) {}
    explicit FixedClock(const DateTime& local) : t_(fromLocal(local)) {}
    TimePoint now() const override { return t_; }
    void set(TimePoint t) { t_ = t; }
    void set(const DateTime& local) { t_ = fromLocal(local); }
    void advance(std::chrono::seconds s) { t_ += s; }

private:
    TimePoint t_;
};

}  // namespace travesa::test
