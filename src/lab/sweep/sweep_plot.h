// A sweep's picture as SVG. One varying option: three panels against it (final
// likeness, unhappy share, steps to convergence), each the mean over the
// replicates with its 95 % confidence band. Two: two heatmaps (mean likeness,
// mean steps) with their colour scales. Each mark carries its numbers as data-*
// attributes and a tooltip, so the file can be read back as well as looked at.
#pragma once

#include <cstdio>
#include <vector>

#include "lab/sweep/sweep_plan.h"
#include "lab/sweep/sweep_summary.h"

// Precondition: one or two options vary.
void WriteSweepPlot(FILE* out, const SSweepPlan& plan, const std::vector<SPointSummary>& points);
