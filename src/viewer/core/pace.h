// How fast the viewer runs: the speed the user picks with '+' and '-', and the
// clock that says how many steps are owed at a given moment.
#pragma once

#include <cstdint>
#include <string>

constexpr double MIN_SPEED = 1.0;
// Above this a doubling gives "as fast as it goes": no machine keeps up with
// more steps a second while also drawing.
constexpr double MAX_SET_SPEED = 1048576.0;

class CSpeed {
public:
    // stepsPerSecond from MIN_SPEED to MAX_SET_SPEED; 0 for as fast as it goes.
    explicit CSpeed(double stepsPerSecond);

    // Doubles the speed; past MAX_SET_SPEED, no limit at all.
    void Faster();
    // Halves it, never below MIN_SPEED; from no limit back to the last set speed.
    void Slower();

    bool Unlimited() const { return unlimited_; }
    // Meaningless while Unlimited().
    double StepsPerSecond() const { return value_; }
    // "20 steps/s", "2.5 steps/s", "as fast as it goes".
    std::string Describe() const;

private:
    double value_;
    bool unlimited_;
};

// Steps owed since Restart at a fixed speed: step n falls due at
// start + n / speed, so the pace holds over a long run whatever each frame
// takes. A clock that falls far behind forgets the backlog rather than
// rushing to catch up.
class CStepClock {
public:
    void Restart(double now);
    // Steps due by now and not yet taken.
    std::int64_t Due(double now, double stepsPerSecond) const;
    void Took(std::int64_t steps) { taken_ += steps; }
    // When the next step falls due.
    double NextDue(double stepsPerSecond) const;
    // Restarts at now when more than `slack` seconds of steps are owed.
    void ForgiveBacklog(double now, double stepsPerSecond, double slack);

private:
    double start_ = 0.0;
    std::int64_t taken_ = 0;
};
