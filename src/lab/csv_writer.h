// The lab's two tables as CSV with a header row. Percentages carry the six
// decimals of the statistics line, so a row holds exactly the line's numbers.
#pragma once

#include <cstdio>
#include <vector>

#include "ensemble.h"
#include "run_record.h"

// One row per frame: frame, likeness_percent, unhappy_percent, moved (1 when the
// frame's relocation attempt moved an agent; 0 when it failed, and on the
// converging frame, which makes no attempt).
void WriteRunCsv(FILE* out, const CRunRecord& record);

// One row per start second, in the order given: second, start_utc, converged,
// frames (statistics lines, the converging one included), and the last line's
// likeness_percent and unhappy_percent.
void WriteEnsembleCsv(FILE* out, const std::vector<RunResult>& results);
