// The replay's and the ensemble's tables as CSV with a header row, their
// columns and cells as the table of report columns makes them
// (run/report_columns.h). Percentages carry the six decimals of the statistics
// line, so a row holds exactly the line's numbers; metric columns, when asked
// for, carry the fewest digits that read back as the same double
// (ShortestNumber), as the sweep's rows do.
#pragma once

#include <cstdio>
#include <vector>

#include "engine/world.h"
#include "run/run_result.h"
#include "run/run_record.h"

// One row per recorded frame: frame, likeness_percent, unhappy_percent, moved
// (the moves of the frame's step: 0 when it failed, and on the converging frame,
// which makes none), then the metric columns when the record took metrics.
void WriteRunCsv(FILE* out, const CRunRecord& record);

// One row per start second, in the order given: second, start_utc, converged,
// frames (statistics lines, the converging one included), and the last line's
// likeness_percent and unhappy_percent; then the metric columns when asked for.
void WriteEnsembleCsv(FILE* out, const std::vector<SRunResult>& results, bool metrics = false);

// One row per agent, in cell order: x, y, kind and the threshold the agent is
// judged by (its own where thresholds are drawn, else its kind's) with the
// fewest digits that read back as the same double. The replay writes it of the
// world just seeded, so the rows are the thresholds drawn at seeding.
void WriteAgentThresholdsCsv(FILE* out, const CWorld& world);

