#include "viewer/core/pace.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "run/number_text.h"
#include "viewer/core/threshold_ladder.h"

CSpeed::CSpeed(double stepsPerSecond)
    : value_(stepsPerSecond > 0.0 ? std::clamp(stepsPerSecond, MIN_SPEED, MAX_SET_SPEED) : MAX_SET_SPEED),
      unlimited_(stepsPerSecond <= 0.0) {}

void CSpeed::Faster() {
    if (unlimited_) return;
    if (value_ * 2.0 > MAX_SET_SPEED) {
        unlimited_ = true;
        return;
    }
    value_ *= 2.0;
}

void CSpeed::Slower() {
    if (unlimited_) {
        unlimited_ = false;
        return;
    }
    value_ = std::max(MIN_SPEED, value_ / 2.0);
}

std::string CSpeed::Describe() const {
    if (unlimited_) return "as fast as it goes";
    // Whole numbers in full (320, not 3.2e+02); halving 20 gives 2.5 and 1.25.
    return ShortestNumber(value_) + " steps/s";
}

void CStepClock::Restart(double now) {
    start_ = now;
    taken_ = 0;
}

std::int64_t CStepClock::Due(double now, double stepsPerSecond) const {
    const double owed = std::floor((now - start_) * stepsPerSecond);
    return std::max<std::int64_t>(0, static_cast<std::int64_t>(owed) - taken_);
}

double CStepClock::NextDue(double stepsPerSecond) const {
    return start_ + static_cast<double>(taken_ + 1) / stepsPerSecond;
}

void CStepClock::ForgiveBacklog(double now, double stepsPerSecond, double slack) {
    if (static_cast<double>(Due(now, stepsPerSecond)) > slack * stepsPerSecond) Restart(now);
}
