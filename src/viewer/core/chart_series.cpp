#include "viewer/core/chart_series.h"

#include <algorithm>

CChartSeries::CChartSeries(std::size_t cap) : cap_(cap < 2 ? 2 : cap) {}

void CChartSeries::Clear() {
    points_.clear();
    gap_ = 1;
}

std::vector<SChartPoint>::const_iterator CChartSeries::Place(std::int64_t step) const {
    return std::lower_bound(points_.begin(), points_.end(), step,
                            [](const SChartPoint& p, std::int64_t s) { return p.step < s; });
}

bool CChartSeries::Keeps(std::int64_t step) const {
    const auto at = Place(step);
    if (at != points_.end() && at->step == step) return true;
    if (at != points_.begin() && step - std::prev(at)->step < gap_) return false;
    return at == points_.end() || at->step - step >= gap_;
}

void CChartSeries::Record(std::int64_t step, double likeness, double unhappy) {
    if (!Keeps(step)) return;
    const SChartPoint point{step, likeness, unhappy};
    const auto at = points_.begin() + (Place(step) - points_.cbegin());
    if (at != points_.end() && at->step == step) {
        *at = point;
        return;
    }
    points_.insert(at, point);
    if (points_.size() <= cap_) return;
    // Every other point goes, the first and the last stay.
    std::vector<SChartPoint> kept;
    kept.reserve(points_.size() / 2 + 2);
    for (std::size_t i = 0; i < points_.size(); i += 2) kept.push_back(points_[i]);
    if (kept.back().step != points_.back().step) kept.push_back(points_.back());
    points_.swap(kept);
    gap_ *= 2;
}

void CChartSeries::ForgetAfter(std::int64_t step) {
    points_.erase(std::upper_bound(points_.begin(), points_.end(), step,
                                   [](std::int64_t s, const SChartPoint& p) { return s < p.step; }),
                  points_.end());
}
