// CTimer against scripted counter and frequency readings of the fake SDL.
#include <gtest/gtest.h>

#include <vector>

#include "tests/fakes/fake_sdl.h"
#include "gfx/timer.h"

namespace {

using fake_sdl::Call;
using fake_sdl::Fn;

class TimerTest : public ::testing::Test {
protected:
    void SetUp() override { fake_sdl::Reset(); }

    // Starts at counter start and reads once at counter now and frequency.
    float Measure(Uint64 start, Uint64 now, Uint64 frequency) {
        // Start takes the first reading and GetMs the second, so the elapsed ticks are now -
        // start.
        fake_sdl::ScriptCounter({start, now});
        fake_sdl::ScriptFrequency({frequency});
        timer.Start();
        return timer.GetMs();
    }

    CTimer timer;
};

TEST_F(TimerTest, ConvertsElapsedTicksToMilliseconds) {
    struct Case {
        const char* name;
        Uint64 start, now, frequency;
        float ms;
    };
    // The subtraction is unsigned. A counter that wrapped from 0xFFFFFFFFFFFFFFF0 to 0x10 gives
    // 0x20, or 32 ticks, which at 1000000 per second is 0.032 ms. A counter one tick below the
    // start gives 2^64 - 1 ticks, a huge time and not a negative one. 2^24 + 3 ticks round up to
    // 2^24 + 4 as a float.
    const Case cases[] = {
        {"no tick", 5000, 5000, 10000000, 0.0f},
        {"one second", 123, 10000123, 10000000, 1000.0f},
        {"one tick", 7, 8, 10000000, 0.0001f},
        {"2^24 ticks", 0, 16777216, 1000000, 16777.216796875f},
        // 2^24 + 1 is not a float: the ticks round to 2^24 before scaling.
        {"2^24 + 1 ticks", 0, 16777217, 1000000, 16777.216796875f},
        {"2^24 + 3 ticks", 0, 16777219, 1000000, 16777.220703125f},
        {"counter one tick below start", 1000, 999, 10000000, 1844674360770560.0f},
        {"counter wrapped past zero", 0xFFFFFFFFFFFFFFF0u, 0x10, 1000000, 0.032f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Compared exactly, not within a tolerance, so a change in the order or precision of the
        // float steps can fail here.
        EXPECT_EQ(Measure(c.start, c.now, c.frequency), c.ms);
    }
}

TEST_F(TimerTest, ReadsCounterThenFrequencyOnEveryCall) {
    fake_sdl::ScriptCounter({100, 200, 400});
    fake_sdl::ScriptFrequency({1000, 2000});
    timer.Start();
    EXPECT_EQ(timer.startCount, 100u);
    EXPECT_EQ(timer.GetMs(), 100.0f);  // 100 ticks at 1000 per second
    EXPECT_EQ(timer.GetMs(), 150.0f);  // 300 ticks at 2000: both read anew
    EXPECT_EQ(fake_sdl::Log(), (std::vector<Call>{
                                   Call::Of(Fn::GetPerformanceCounter),
                                   Call::Of(Fn::GetPerformanceCounter),
                                   Call::Of(Fn::GetPerformanceFrequency),
                                   Call::Of(Fn::GetPerformanceCounter),
                                   Call::Of(Fn::GetPerformanceFrequency),
                               }));
    // GetMs leaves the start alone, which is why the second time runs from 100 again and not from
    // the reading of 200.
    EXPECT_EQ(timer.startCount, 100u);
}

TEST_F(TimerTest, StartAgainRestartsTheMeasurement) {
    // The second Start takes 3000, so the time is 5000 - 3000 = 2000 ticks at 1000 per second.
    // Measured from the first Start it would be 5000 ms.
    fake_sdl::ScriptCounter({0, 3000, 5000});
    fake_sdl::ScriptFrequency({1000});
    timer.Start();
    timer.Start();
    EXPECT_EQ(timer.GetMs(), 2000.0f);
}

TEST_F(TimerTest, NeverStartedMeasuresFromCounterZero) {
    // The start count is zero from construction, so a forgotten Start gives a defined result: the
    // counter's whole value as time.
    EXPECT_EQ(timer.startCount, 0u);
    fake_sdl::ScriptCounter({2500});
    fake_sdl::ScriptFrequency({1000});
    EXPECT_EQ(timer.GetMs(), 2500.0f);
}

TEST_F(TimerTest, ZeroFrequencyGivesZero) {
    // A plain float division would give infinity here, and not a number for 0 / 0 in the next
    // line. Both have to come out as zero.
    EXPECT_EQ(Measure(0, 1000, 0), 0.0f);
    EXPECT_EQ(Measure(0, 0, 0), 0.0f);
}

}  // namespace
