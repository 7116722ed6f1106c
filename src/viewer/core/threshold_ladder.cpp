/*
 * Treats thresholds as rungs on a sorted list of the fractions k/m that a likeness can equal. The
 * constructor fills the list once; EffectiveIndex finds a threshold's rung by binary search, and
 * the other methods read that rung or its neighbour.
 */
#include "viewer/core/threshold_ladder.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <numeric>

#include "run/number_text.h"

// Needs at least one neighbour, or the list stays empty and the lookups have no rung. The gcd test
// drops repeats such as 2/4, and lets zero in only as 0/1. Three neighbours give 0, 1/3, 1/2, 2/3,
// 1.
CThresholdLadder::CThresholdLadder(int neighbours) {
    for (int m = 1; m <= neighbours; ++m)
        for (int k = 0; k <= m; ++k)
            if (std::gcd(k, m) == 1) ratios_.push_back(SRatio{k, m});
    // Compared as doubles: each is k / m correctly rounded, which is also what
    // an agent's likeness is, so equal values are equal ratios.
    std::sort(ratios_.begin(), ratios_.end(), [](const SRatio& a, const SRatio& b) { return a.Value() < b.Value(); });
}

std::size_t CThresholdLadder::EffectiveIndex(double threshold) const {
    const auto at = std::lower_bound(ratios_.begin(), ratios_.end(), threshold,
                                     [](const SRatio& r, double t) { return r.Value() < t; });
    // Thresholds above 1 do not pass Validate; the last ratio is 1 itself.
    return at == ratios_.end() ? ratios_.size() - 1 : static_cast<std::size_t>(at - ratios_.begin());
}

SRatio CThresholdLadder::Effective(double threshold) const { return ratios_[EffectiveIndex(threshold)]; }

// With three neighbours, 0.4 acts as 1/2, so Up gives 2/3 and Down 1/3.
std::optional<double> CThresholdLadder::Up(double threshold) const {
    const std::size_t i = EffectiveIndex(threshold);
    if (i + 1 >= ratios_.size()) return std::nullopt;
    return ratios_[i + 1].Value();
}

std::optional<double> CThresholdLadder::Down(double threshold) const {
    const std::size_t i = EffectiveIndex(threshold);
    if (i == 0) return std::nullopt;
    return ratios_[i - 1].Value();
}

std::optional<SRatio> CThresholdLadder::AsRatio(double threshold) const {
    const SRatio& effective = Effective(threshold);
    if (effective.Value() != threshold) return std::nullopt;
    return effective;
}

std::string CThresholdLadder::Describe(double threshold) const {
    const std::optional<SRatio> ratio = AsRatio(threshold);
    if (!ratio || ratio->m == 1) return ShortestNumber(threshold);
    char text[64];
    std::snprintf(text, sizeof text, "%.4g (%d/%d)", threshold, ratio->k, ratio->m);
    return text;
}

