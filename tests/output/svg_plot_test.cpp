// The SVG pieces on their own, and the charts made of them read back: the
// histogram's bars hold every converged run once.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "output/svg.h"
#include "output/svg_plot.h"
#include "tests/support/files.h"

namespace {

TEST(SvgTest, NiceStepsCutASpanIntoRoundParts) {
    // The step is the smallest round one that needs no more than `most` parts: 101 in steps of 10
    // would take 11, so it becomes 20, and 1200 / 8 = 150 becomes 200. It does not go below 1,
    // even for 3 / 8, and an empty or negative span gives 1 as well.
    const struct {
        double span;
        int most;
        double step;
    } cases[] = {{100, 10, 10}, {101, 10, 20}, {37, 8, 5}, {1200, 8, 200}, {3, 8, 1}, {0, 8, 1}, {-5, 8, 1}};
    for (const auto& c : cases) EXPECT_EQ(NiceStep(c.span, c.most), c.step) << c.span << " in " << c.most;
}

TEST(SvgTest, StepsReachTheEndDespiteRounding) {
    // Both ends count, so ten steps of 10 make 11 values.
    EXPECT_EQ(Steps(0, 100, 10).size(), 11u);
    EXPECT_EQ(Steps(0, 100, 10).back(), 100);
    // 0.1 added ten times is a hair under 1 and still counts as 1.
    EXPECT_EQ(Steps(0, 1, 0.1).size(), 11u);
    // A start beyond the end gives an empty list.
    EXPECT_EQ(Steps(5, 4, 1).size(), 0u);
}

TEST(SvgTest, AreasMapDataOntoThePageUpwards) {
    SPlotArea linear;
    linear.left = 70;
    linear.top = 50;
    linear.width = 700;
    linear.height = 340;
    linear.x0 = 0;
    linear.x1 = 200;
    linear.y0 = 0;
    linear.y1 = 100;
    // The left edge is 70 and the width 700, so 100 of 200 lands at 70 + 350 = 420. Y runs the
    // other way, from the bottom edge at 50 + 340 = 390 up to 50.
    EXPECT_EQ(linear.X(0), 70);
    EXPECT_EQ(linear.X(100), 420);
    EXPECT_EQ(linear.X(200), 770);
    EXPECT_EQ(linear.Y(0), 390);
    EXPECT_EQ(linear.Y(100), 50);
    EXPECT_EQ(linear.Y(-20), 390) << "below the range: the bottom edge";

    // The copy keeps the page rectangle and changes just the data ranges, which must be above zero
    // for a logarithm.
    SPlotArea log = linear;
    log.x0 = 10;
    log.x1 = 1000;
    log.y0 = 1;
    log.y1 = 100;
    log.logX = log.logY = true;
    EXPECT_DOUBLE_EQ(log.X(100), 420);  // halfway between 10 and 1000
    EXPECT_DOUBLE_EQ(log.Y(10), 220);
    EXPECT_DOUBLE_EQ(log.Y(100), 50);
}

TEST(SvgTest, TextIsEscaped) {
    // The ampersands of the inserted entities must not be escaped again, or "&lt;" would come out
    // as "&amp;lt;".
    EXPECT_EQ(SvgEscape("a < b & \"c\" > d"), "a &lt; b &amp; &quot;c&quot; &gt; d");
}

SRunResult Result(Seed seed, int frames, bool converged, float likenessSum) {
    // Filled by position, so the values must stay in the order of SRunResult's fields.
    return SRunResult{seed, frames, converged ? 1 : 0, likenessSum, converged ? 0 : 10};
}

class SvgPlotTest : public ScratchTest {};

TEST_F(SvgPlotTest, HistogramCountsEachConvergedRunOnce) {
    std::vector<SRunResult> runs;
    for (int frames : {500, 505, 512, 519, 700}) runs.push_back(Result(0, frames, true, 1000.0f));
    // This run belongs in the note and in no bar. Counted in, it would also move the median off
    // 512, the middle of the five converged runs.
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
        // Takes away each converged run within the bar's range, both ends included, so a correct
        // bar ends at 0.
        for (const SRunResult& run : runs)
            if (run.converged && run.frames >= from && run.frames <= to) --count;
        EXPECT_EQ(count, 0) << "bar " << from << "-" << to;
    }
    // Bars that overlapped could each pass the check above; the total shows that no run was missed
    // or counted twice.
    EXPECT_EQ(counted, 5);
    EXPECT_NE(svg.find(">frames to convergence</text>"), std::string::npos);
    EXPECT_NE(svg.find(">runs</text>"), std::string::npos);
    EXPECT_NE(svg.find("median 512"), std::string::npos);
    EXPECT_NE(svg.find("1 not converged"), std::string::npos);
}

}  // namespace
