// CTimer: a stopwatch over SDL's high-resolution performance counter, read
// through the global sdl. Nothing in the program creates one; it is there for
// measuring work by hand and in tools.
#pragma once

#include <cstdint>

class CTimer {
public:
    // Counter ticks at the last Start; 0 for a timer never started, so GetMs
    // then measures from counter zero.
    std::uint64_t startCount = 0;

    // Notes the counter: GetMs measures from here until the next Start.
    void Start();
    // Milliseconds since Start. Reads the counter and then its frequency on
    // every call. The elapsed ticks are rounded to float (24 significant bits)
    // before scaling; a counter below startCount counts as having wrapped.
    // Returns 0 when SDL reports a frequency of 0.
    float GetMs() const;
};
