// The ensemble's summary figures, from runs made up to show each case.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "output/ensemble_summary.h"

namespace {

// Builds a run from the figures the summary tests vary; the last field simply follows converged, 0
// if it is set and 10 if not.
SRunResult Result(Seed seed, int frames, bool converged, float likenessSum) {
    return SRunResult{seed, frames, converged ? 1 : 0, likenessSum, converged ? 0 : 10};
}

TEST(EnsembleSummaryTest, FramesOfConvergedRunsOnlyLikenessOfAll) {
    // Likeness sums of 1080, 1152 and 1224 are 75 %, 80 % and 85 % of 1440.
    const std::vector<SRunResult> runs = {
        Result(1, 500, true, 1080.0f), Result(2, 700, true, 1152.0f), Result(3, 100000, false, 1224.0f),
        Result(4, 600, true, 1152.0f)};
    // The converged frames are 500, 600 and 700; the 100000 of the unconverged run would otherwise
    // be the maximum. The likeness deviations are -5, 0, 5 and 0, whose squares add up to 50,
    // divided by n - 1 = 3.
    const SEnsembleSummary s = Summarise(runs);
    EXPECT_EQ(s.runs, 4);
    EXPECT_EQ(s.converged, 3);
    EXPECT_EQ(s.framesMin, 500);
    EXPECT_EQ(s.framesMedian, 600);
    EXPECT_EQ(s.framesP90, 700);
    EXPECT_EQ(s.framesMax, 700);
    EXPECT_DOUBLE_EQ(s.likenessMean, 80.0);
    EXPECT_NEAR(s.likenessSd, std::sqrt(50.0 / 3.0), 1e-9);
}

TEST(EnsembleSummaryTest, NoConvergedRunAndASingleRun) {
    // With no converged run the median is 0, and with a single run the deviation is 0 where n - 1
    // would divide by zero.
    const SEnsembleSummary none = Summarise({Result(1, 50, false, 720.0f)});
    EXPECT_EQ(none.converged, 0);
    EXPECT_EQ(none.framesMedian, 0);
    EXPECT_DOUBLE_EQ(none.likenessMean, 50.0);
    EXPECT_EQ(none.likenessSd, 0.0);
}

TEST(EnsembleSummaryTest, NearestRank) {
    // The rank is p % of the count, rounded up, with no interpolation: p50 of four values is the
    // 2nd, p1 of ten the 1st. An empty list gives 0.
    const std::vector<int> ten = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    const struct {
        std::vector<int> values;
        int p;
        int expected;
    } cases[] = {{ten, 50, 5}, {ten, 90, 9}, {ten, 100, 10}, {ten, 1, 1},
                 {{7}, 90, 7},  {{1, 2, 3}, 50, 2}, {{1, 2, 3, 4}, 50, 2}, {{}, 50, 0}};
    for (const auto& c : cases) EXPECT_EQ(NearestRank(c.values, c.p), c.expected) << "p" << c.p;
}

}  // namespace
