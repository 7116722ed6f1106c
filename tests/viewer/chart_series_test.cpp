// The chart's points: replaced at the same step, dropped after a turn, and
// thinned past the cap without losing the ends.
#include <gtest/gtest.h>

#include <vector>

#include "viewer/core/chart_series.h"

namespace {

std::vector<std::int64_t> Steps(const CChartSeries& series) {
    std::vector<std::int64_t> steps;
    for (const SChartPoint& p : series.Points()) steps.push_back(p.step);
    return steps;
}

TEST(ChartSeriesTest, KeepsOnePointAStepInStepOrder) {
    CChartSeries series;
    series.Record(0, 50, 20);
    series.Record(2, 52, 18);
    series.Record(1, 51, 19);  // seen late, after stepping back
    series.Record(2, 52, 30);  // a new threshold at step 2: new verdicts
    EXPECT_EQ(Steps(series), (std::vector<std::int64_t>{0, 1, 2}));
    EXPECT_EQ(series.Points()[2].unhappy, 30);
    series.ForgetAfter(0);
    EXPECT_EQ(Steps(series), (std::vector<std::int64_t>{0}));
    series.Clear();
    EXPECT_TRUE(series.Points().empty());
}

TEST(ChartSeriesTest, PastTheCapEveryOtherPointGoesAndNewOnesMustLieFurtherApart) {
    CChartSeries series(8);
    for (std::int64_t step = 0; step <= 8; ++step) series.Record(step, 1, 1);
    // Nine points were too many: 0, 2, 4, 6, 8 stay.
    EXPECT_EQ(Steps(series), (std::vector<std::int64_t>{0, 2, 4, 6, 8}));
    EXPECT_EQ(series.Gap(), 2);
    series.Record(9, 1, 1);
    series.Record(10, 1, 1);
    series.Record(11, 1, 1);
    EXPECT_EQ(Steps(series), (std::vector<std::int64_t>{0, 2, 4, 6, 8, 10}));
    // Between two kept points only when far enough from both.
    EXPECT_FALSE(series.Keeps(5));
    series.Record(5, 1, 1);
    EXPECT_EQ(Steps(series), (std::vector<std::int64_t>{0, 2, 4, 6, 8, 10}));
    EXPECT_TRUE(series.Keeps(4)) << "a point at a kept step is replaced";
    EXPECT_FALSE(series.Keeps(11));
    EXPECT_TRUE(series.Keeps(12));
    // A long run stays within the cap.
    for (std::int64_t step = 12; step < 100000; ++step) series.Record(step, 1, 1);
    EXPECT_LE(series.Points().size(), 8u);
    EXPECT_EQ(series.Points().front().step, 0);
}

TEST(ChartSeriesTest, ThinningKeepsTheLastPoint) {
    CChartSeries series(4);
    for (const std::int64_t step : {0, 1, 2, 3}) series.Record(step, 1, 1);
    series.Record(4, 1, 1);
    // Five points, every other from the first: 0, 2, 4.
    EXPECT_EQ(Steps(series), (std::vector<std::int64_t>{0, 2, 4}));
    CChartSeries even(5);
    for (const std::int64_t step : {0, 1, 2, 3, 4, 5}) even.Record(step, 1, 1);
    // 0, 2, 4 by stride, and 5, the newest.
    EXPECT_EQ(Steps(even), (std::vector<std::int64_t>{0, 2, 4, 5}));
}

}  // namespace
