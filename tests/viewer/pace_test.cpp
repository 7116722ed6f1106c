// The speed ladder and the step clock.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "viewer/core/pace.h"

namespace {

TEST(SpeedTest, HalvesDownToOneAndDoublesBackUp) {
    CSpeed speed(20);
    std::vector<std::string> seen;
    for (int i = 0; i < 6; ++i) {
        speed.Slower();
        seen.push_back(speed.Describe());
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"10 steps/s", "5 steps/s", "2.5 steps/s", "1.25 steps/s", "1 steps/s",
                                              "1 steps/s"}));
    speed.Faster();
    speed.Faster();
    EXPECT_EQ(speed.StepsPerSecond(), 4.0);
    EXPECT_FALSE(speed.Unlimited());
}

TEST(SpeedTest, PastTheLastDoublingThereIsNoLimitAndSlowerComesBack) {
    CSpeed speed(MAX_SET_SPEED / 2);
    speed.Faster();
    EXPECT_EQ(speed.StepsPerSecond(), MAX_SET_SPEED);
    EXPECT_FALSE(speed.Unlimited());
    speed.Faster();
    EXPECT_TRUE(speed.Unlimited());
    EXPECT_EQ(speed.Describe(), "as fast as it goes");
    speed.Faster();
    EXPECT_TRUE(speed.Unlimited());
    speed.Slower();
    EXPECT_FALSE(speed.Unlimited());
    EXPECT_EQ(speed.StepsPerSecond(), MAX_SET_SPEED);
}

TEST(SpeedTest, ZeroAsksForNoLimit) {
    const CSpeed speed(0);
    EXPECT_TRUE(speed.Unlimited());
}

// Times in quarters of a second, exact in binary, at 4 steps a second.
TEST(StepClockTest, StepsFallDueAtTheirTimesWhateverWasTakenLate) {
    CStepClock clock;
    clock.Restart(100.0);
    EXPECT_EQ(clock.Due(100.0, 4), 0);
    EXPECT_EQ(clock.Due(100.2, 4), 0);
    EXPECT_EQ(clock.Due(100.25, 4), 1);
    EXPECT_EQ(clock.NextDue(4), 100.25);
    // Taken late, at 100.5: two were due; the third still falls due at 100.75.
    EXPECT_EQ(clock.Due(100.5, 4), 2);
    clock.Took(2);
    EXPECT_EQ(clock.Due(100.5, 4), 0);
    EXPECT_EQ(clock.NextDue(4), 100.75);
    EXPECT_EQ(clock.Due(101.0, 4), 2);
}

TEST(StepClockTest, ABacklogBeyondTheSlackIsForgiven) {
    CStepClock clock;
    clock.Restart(0.0);
    // A quarter of a second behind at 4 steps a second: one step, kept.
    clock.ForgiveBacklog(0.25, 4, 0.25);
    EXPECT_EQ(clock.Due(0.25, 4), 1);
    // Ten seconds behind (the process was stopped): starts afresh.
    clock.ForgiveBacklog(10.0, 4, 0.25);
    EXPECT_EQ(clock.Due(10.0, 4), 0);
    EXPECT_EQ(clock.NextDue(4), 10.25);
}

}  // namespace
