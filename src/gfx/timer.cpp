#include "gfx/timer.h"

#include "gfx/sdl.h"

void CTimer::Start() { startCount = sdl.GetPerformanceCounter(); }

float CTimer::GetMs() const {
    constexpr double MS_PER_SECOND = 1000.0;
    // Unsigned: a counter that has wrapped past startCount still gives the
    // ticks in between, never a negative time.
    const Uint64 elapsed = sdl.GetPerformanceCounter() - startCount;
    const float ticks = static_cast<float>(elapsed);
    const Uint64 frequency = sdl.GetPerformanceFrequency();
    if (frequency == 0) return 0.0f;
    return static_cast<float>(static_cast<double>(ticks) * MS_PER_SECOND /
                              static_cast<double>(frequency));
}
