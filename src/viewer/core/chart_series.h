// The figures behind the viewer's live chart: mean likeness and unhappy share
// (percent) at the steps seen so far. The chart draws the points up to the step
// on screen. A run of millions of steps keeps at most a few thousand points:
// when they grow past the cap, every other one goes and new ones must lie
// twice as far apart.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct SChartPoint {
    std::int64_t step = 0;
    double likeness = 0.0;  // percent
    double unhappy = 0.0;   // percent
};

class CChartSeries {
public:
    explicit CChartSeries(std::size_t cap = 4096);

    void Clear();
    // The figures at step. A point already at that step is replaced (a new
    // threshold changes the verdicts, not the grid); a new one is kept only
    // when it lies at least Gap() steps from the points around it.
    void Record(std::int64_t step, double likeness, double unhappy);
    // Whether Record(step, ...) would keep a point: to skip working out
    // figures that would be thrown away.
    bool Keeps(std::int64_t step) const;
    // Drops the points after step: the run has taken another turn there.
    void ForgetAfter(std::int64_t step);

    const std::vector<SChartPoint>& Points() const { return points_; }
    std::int64_t Gap() const { return gap_; }

private:
    std::vector<SChartPoint>::const_iterator Place(std::int64_t step) const;

    std::size_t cap_;
    std::int64_t gap_ = 1;
    std::vector<SChartPoint> points_;  // by step, ascending
};
