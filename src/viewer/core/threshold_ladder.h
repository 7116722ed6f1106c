// The thresholds that make different models. An agent's likeness is
// same / (same + other) over its occupied neighbours, so with n neighbours it is
// always a ratio k/m with m <= n (0 for an agent alone). A threshold acts like
// the smallest such ratio at or above it: between two neighbouring ratios every
// threshold gives every agent the same verdict. The viewer's ']' and '[' move
// to the next ratio that changes some verdict.
#pragma once

#include <optional>
#include <string>
#include <vector>

struct SRatio {
    int k = 0;  // in lowest terms, 0 <= k <= m
    int m = 1;
    double Value() const { return static_cast<double>(k) / static_cast<double>(m); }
};

class CThresholdLadder {
public:
    // neighbours: the neighbourhood's size, SWorldParams::NeighbourCount().
    explicit CThresholdLadder(int neighbours);

    // The smallest ratio at or above threshold (0 <= threshold <= 1): the
    // threshold that gives the same verdicts.
    SRatio Effective(double threshold) const;
    // The next threshold above (below) this one that changes some verdict: the
    // ratio after (before) Effective(threshold). Nothing above 1 or below 0.
    std::optional<double> Up(double threshold) const;
    std::optional<double> Down(double threshold) const;
    // The ratio that threshold is exactly, if it is one.
    std::optional<SRatio> AsRatio(double threshold) const;

    // For a person: "0.375 (3/8)" for a ratio, else the shortest decimal that
    // reads back as the same number ("0.3").
    std::string Describe(double threshold) const;

private:
    std::size_t EffectiveIndex(double threshold) const;

    std::vector<SRatio> ratios_;  // every distinct ratio, ascending, from 0/1 to 1/1
};

