// The ensemble's summary figures and its histogram, from runs made up to show
// each case.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "output/ensemble_summary.h"
#include "output/svg_plot.h"
#include "tests/support/files.h"

namespace {

SRunResult Result(Seed seed, int frames, bool converged, float likenessSum) {
    return SRunResult{seed, frames, converged ? 1 : 0, likenessSum, converged ? 0 : 10};
}

TEST(EnsembleSummaryTest, FramesOfConvergedRunsOnlyLikenessOfAll) {
    // Likeness sums of 1080, 1152 and 1224 are 75 %, 80 % and 85 % of 1440.
    const std::vector<SRunResult> runs = {
        Result(1, 500, true, 1080.0f), Result(2, 700, true, 1152.0f), Result(3, 100000, false, 1224.0f),
        Result(4, 600, true, 1152.0f)};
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
    const SEnsembleSummary none = Summarise({Result(1, 50, false, 720.0f)});
    EXPECT_EQ(none.converged, 0);
    EXPECT_EQ(none.framesMedian, 0);
    EXPECT_DOUBLE_EQ(none.likenessMean, 50.0);
    EXPECT_EQ(none.likenessSd, 0.0);
}

TEST(EnsembleSummaryTest, NearestRank) {
    const std::vector<int> ten = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    const struct {
        std::vector<int> values;
        int p;
        int expected;
    } cases[] = {{ten, 50, 5}, {ten, 90, 9}, {ten, 100, 10}, {ten, 1, 1},
                 {{7}, 90, 7},  {{1, 2, 3}, 50, 2}, {{1, 2, 3, 4}, 50, 2}, {{}, 50, 0}};
    for (const auto& c : cases) EXPECT_EQ(NearestRank(c.values, c.p), c.expected) << "p" << c.p;
}

class HistogramTest : public ScratchTest {};

TEST_F(HistogramTest, CountsEachConvergedRunOnce) {
    std::vector<SRunResult> runs;
    for (int frames : {500, 505, 512, 519, 700}) runs.push_back(Result(0, frames, true, 1000.0f));
    runs.push_back(Result(0, 900, false, 1000.0f));
    FILE* out = std::fopen(Path("h.svg").c_str(), "w");
    WriteHistogramPlot(out, runs, "title");
    std::fclose(out);
    const std::string svg = ReadText(Path("h.svg"));
    // Each bar carries its range and count as a tooltip: "<title>from-to: count</title>".
    int counted = 0;
    for (std::size_t at = svg.find("<title>"); at != std::string::npos; at = svg.find("<title>", at + 1)) {
        int from = 0, to = 0, count = 0;
        ASSERT_EQ(std::sscanf(svg.c_str() + at, "<title>%d-%d: %d</title>", &from, &to, &count), 3);
        counted += count;
        for (const SRunResult& run : runs)
            if (run.converged && run.frames >= from && run.frames <= to) --count;
        EXPECT_EQ(count, 0) << "bar " << from << "-" << to;
    }
    EXPECT_EQ(counted, 5);
    EXPECT_NE(svg.find(">frames to convergence</text>"), std::string::npos);
    EXPECT_NE(svg.find(">runs</text>"), std::string::npos);
    EXPECT_NE(svg.find("median 512"), std::string::npos);
    EXPECT_NE(svg.find("1 not converged"), std::string::npos);
}

}  // namespace
