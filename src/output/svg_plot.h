// The replay's and the ensemble's charts as plain SVG text, made of the pieces
// in svg.h: a run's curves and an ensemble's histogram. Both share one frame:
// title, labelled axes with round ticks.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "run/run_result.h"
#include "run/run_record.h"

// Likeness and unhappy share, in percent, against the frame number; the
// converging frame is marked with a dashed line.
void WriteRunPlot(FILE* out, const CRunRecord& record, bool converged, const std::string& title);

// How many runs converged after how many frames, in bins of a round width,
// with the median marked; runs that did not converge are counted in the legend.
void WriteHistogramPlot(FILE* out, const std::vector<SRunResult>& runs, const std::string& title);
