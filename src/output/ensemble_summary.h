// The figures an ensemble ends with: how many runs converged, how long they took
// and how alike their neighbourhoods became.
#pragma once

#include <cstdio>
#include <vector>

#include "run/run_result.h"

struct SEnsembleSummary {
    int runs = 0;
    int converged = 0;
    int frozen = 0;  // runs that ended with nobody able to move (not converged)
    // Frames to convergence over the converged runs (statistics lines, the
    // converging one included); median and p90 by nearest rank. 0 when none
    // converged.
    int framesMin = 0;
    int framesMedian = 0;
    int framesP90 = 0;
    int framesMax = 0;
    // Likeness percent of every run's last line: mean and sample standard
    // deviation (0 for a single run).
    double likenessMean = 0.0;
    double likenessSd = 0.0;
};

SEnsembleSummary Summarise(const std::vector<SRunResult>& runs);

// Nearest-rank percentile of sorted values, p in (0, 100].
int NearestRank(const std::vector<int>& sorted, int p);

// The summary block on out, with the speed measured over seconds on jobs workers.
void PrintSummary(FILE* out, const SEnsembleSummary& summary, double seconds, int jobs);
