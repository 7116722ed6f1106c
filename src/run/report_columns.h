// The figures a run reports and the one table of the columns they are written
// in. Every report is made from it: the CSV of the replay and of the ensemble,
// the sweep's row and summary, the Python module's metrics and tables, and the
// replay's line of metrics on standard error. A new metric is a field of
// SMetrics, its name in EColumn and its row in the table (docs/architecture.md,
// "Report columns").
//
// A figure that does not apply to a world's space holds NaN. Its column is
// still there, so that one header serves every space (a sweep may mix them):
// its cell is empty, its phrase is left out of the metrics line, and Python
// shows None. Whole figures (counts) apply everywhere.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/metrics.h"
#include "run/run_record.h"
#include "run/run_result.h"

// What one row of a report can show: the world's metrics (zero where not
// taken) and what the run around them knows. Plain bytes: a sweep's figures
// cross from worker processes to the first.
struct SFigures : SMetrics {
    std::int64_t frame = 0;      // the recorded frame (replay)
    std::int64_t frames = 0;     // statistics lines, the converging one included (ensemble)
    std::int64_t second = 0;     // the start second (ensemble)
    std::int64_t moved = 0;      // moves made by the frame's step (replay)
    std::int64_t converged = 0;  // 1 when the last line shows nobody unhappy
    std::int64_t frozen = 0;     // 1 when nobody unhappy could ever move again
};

// A recorded frame: its line's likeness and unhappy share whether or not the
// record took metrics (they are the metrics' own two figures when it did).
SFigures FiguresOf(const SFrameRecord& frame);
// The end of one run of an ensemble.
SFigures FiguresOf(const SRunResult& run);

// How a column's cell is written.
enum class EColumnFormat {
    Whole,        // an integer in decimal
    Shortest,     // ShortestNumber: the fewest digits that read back as the same double
    SixDecimals,  // "%f", the statistics line's: the row holds exactly the line's numbers
    UtcDate,      // the start second as "YYYY-MM-DD HH:MM:SS"
};

enum class EColumnGroup {
    Statistics,  // of one statistics line or of a run's end: frame, likeness, outcome
    Metric,      // one figure of SMetrics; the Python metrics, the sweep's summary and the metrics line take every one
};

// Where a metric appears besides the reports that take every metric.
enum : unsigned {
    IN_RUN_TABLES = 1u,  // the metric columns of replay --csv --metrics and ensemble --csv --metrics
};

struct SColumn {
    const char* name;  // the CSV's column, the Python key
    EColumnGroup group;
    EColumnFormat format;
    // The figure read and written: whole for Whole and UtcDate, real otherwise.
    std::int64_t SFigures::*whole;
    double SFigures::*real;
    unsigned in;              // IN_... flags
    const char* description;  // one line for a person (docs, Python's table)
    // The metric's part of the metrics line: a printf format of its value
    // (long long for whole figures, double for real ones) with what joins it
    // to the part before; nullptr when it has none.
    const char* phrase;
    double phraseScale;  // the real value is multiplied by this in the phrase
};

enum class EColumn {
    // Statistics and outcome.
    Frame,
    Second,
    StartUtc,
    Converged,
    Frames,
    LineLikeness,
    LineUnhappy,
    Moved,
    Frozen,
    // Metrics, in SMetrics's order.
    Steps,
    Moves,
    Likeness,
    Unhappy,
    InterfaceDensity,
    Clusters,
    MeanClusterSize,
    LargestClusterShare,
    MeanRunLength,
    MeanRunLengthSkippingEmpty,
    Dissimilarity,
};

// The table: one row per EColumn, in its order.
const std::vector<SColumn>& ReportColumns();
const SColumn& Column(EColumn column);
// The metric rows, in the table's order.
std::vector<EColumn> MetricColumns();

// The layouts of the reports that are not a sweep's (the sweep's row is a
// versioned file format: lab/sweep/sweep_run.h).
std::vector<EColumn> ReplayColumns(bool metrics);
std::vector<EColumn> EnsembleColumns(bool metrics);

// The names of a layout joined by commas; a row's cells the same way.
std::string ColumnNames(const std::vector<EColumn>& layout);
std::string CellText(const SColumn& column, const SFigures& figures);
std::string RowText(const std::vector<EColumn>& layout, const SFigures& figures);
// Reads a cell as CellText writes it into figures: false when the text is not
// one (an empty cell reads as NaN in a real column, as nothing in a whole one).
// UtcDate cells are not read back.
bool ReadCell(const SColumn& column, const std::string& text, SFigures& figures);
// A real figure as a double; a whole one converted.
double ColumnValue(const SColumn& column, const SFigures& figures);
// True unless the figure is NaN: it does not apply to the world's space.
bool Applies(const SColumn& column, const SFigures& figures);

// The metrics in one line for a person: "538 steps, 331 moves, likeness
// 73.7837%, ..."; the replay's --metrics note.
std::string MetricsLine(const SFigures& figures);
