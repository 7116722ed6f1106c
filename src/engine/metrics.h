// Figures that describe how segregated a world is (README, "Metrics"). Each is
// computed from the grid on request; nothing here is kept between steps.
#pragma once

#include <cstdint>

#include "engine/world.h"

struct SMetrics {
    std::int64_t steps = 0;
    std::int64_t moves = 0;
    double likenessPercent = 0.0;  // the statistics line's two figures
    double unhappyPercent = 0.0;
    // Of the pairs of neighbouring agents, the share whose kinds differ.
    double interfaceDensity = 0.0;
    // Groups of same-kind agents joined through the neighbourhood.
    std::int64_t clusters = 0;
    double meanClusterSize = 0.0;
    // The largest cluster's agents over all agents of its kind.
    double largestClusterShare = 0.0;
};

SMetrics ComputeMetrics(const CWorld& world);
