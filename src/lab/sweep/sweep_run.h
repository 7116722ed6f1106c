// One run of a sweep and the row it makes. A sweep's run steps until nobody is
// unhappy or until its cap of steps, and its figures describe the world it ends
// with; unlike a replay it makes no line per step.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/metrics.h"
#include "engine/params.h"
#include "run/report_columns.h"

// A run's figures (run/report_columns.h): its metrics and whether it
// converged. In a row read back from a sweep made before the run lengths and
// the dissimilarity those three are NaN.
using SRunFigures = SFigures;

// Runs world (made for the run's parameters) from seed for at most maxSteps
// steps; nothing when stop ended it first.
std::optional<SRunFigures> RunSweepRun(CWorld& world, std::uint32_t seed, std::int64_t maxSteps,
                                       const std::atomic<bool>& stop);

// The figures of the world as it stands.
SRunFigures FiguresOf(const CWorld& world);

// The CSV: one row per run, in run order.
struct SSweepRow {
    std::int64_t run;
    std::int64_t point;
    int replicate;
    std::uint32_t seed;
    std::int64_t maxSteps;
    SWorldParams params;
    SRunFigures figures;
};

extern const char* const SWEEP_CSV_HEADER;  // without the line break
// The headers of older sweeps, whose rows --from-row still reads: before the
// noise column (as noise 0), and before the run lengths and the dissimilarity
// index; --resume refuses them.
extern const char* const SWEEP_CSV_HEADER_WITHOUT_NOISE;
extern const char* const SWEEP_CSV_HEADER_WITHOUT_RUNS;
// The manifest's "format": bumped whenever the CSV's columns change, so that a
// resume never appends rows of one layout to a file of another.
constexpr const char* SWEEP_FORMAT = "3";
// One row's text, without the line break. Numbers are written with the fewest
// digits that read back as the same double, so a row read back holds the run's
// exact figures.
std::string FormatSweepRow(const SSweepRow& row);
// The columns of the wants and kinds, the last five of a row: kinds, shares,
// thresholds (empty under a count), max_likeness, like_count (empty under a
// share), lists written F1/F2/...
std::string WantsText(const SWorldParams& params);
// Reads a row back (of any of the headers); false, with the reason in problem
// when given ("its steps is not a whole number: x"), when the text is not a
// whole, well-formed row or its columns disagree: a row reads back only when
// the row written for what was read is the text itself, so that an edited
// threshold_1 cannot contradict the thresholds, nor a number be spelt another
// way. Older rows are held to their columns.
bool ParseSweepRow(const std::string& text, SSweepRow& row, std::string* problem = nullptr);
// The name of a row's field (0 = run) in the header, "field N" past its end.
std::string SweepColumnName(std::size_t field);
// The first column where a row's text differs from the row expected there, for
// a person: "threshold_1 is 0.9 where 0.3 belongs"; empty when both are the same.
std::string RowDifference(const std::string& text, const std::string& expected);
// The figures' columns of a row: those before noise (steps to
// largest_cluster_share, converged among them), and those after it
// (mean_run_length to dissimilarity). A figure new to the row goes after the
// last column and bumps SWEEP_FORMAT.
const std::vector<EColumn>& SweepFigureColumns();
const std::vector<EColumn>& SweepLaterFigureColumns();
// The figures' fields of a row's text: the fields from steps to
// largest_cluster_share.
std::string FiguresText(const SRunFigures& figures);
// The fields after noise: mean_run_length to dissimilarity.
std::string LaterFiguresText(const SRunFigures& figures);
// True when the figures came from a row that has the later fields.
bool HasLaterFigures(const SRunFigures& figures);
