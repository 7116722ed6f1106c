/*
 * Holds the one table that says how each reported figure is named, stored, formatted and phrased,
 * and the functions that apply it. FiguresOf flattens a recorded frame or a finished run into
 * SFigures; a layout, a list of EColumn values, then picks the columns, and ColumnNames and
 * RowText turn it into a header and a matching row. CellText and ReadCell follow the row's member
 * pointer to write a figure or read it back. An EColumn value is also the index of its row, so the
 * enum and the table must keep the same order.
 */
#include "run/report_columns.h"

#include <cinttypes>
#include <cmath>
#include <cstdlib>
#include <iterator>

#include "run/number_text.h"
#include "run/start_time.h"

namespace {

using G = EColumnGroup;
using F = EColumnFormat;

// Fills the member pointer a row does not use. The format decides which of the two is followed, so
// a row whose format and pointer disagree would go through a null one.
constexpr std::int64_t SFigures::*NO_WHOLE = nullptr;
constexpr double SFigures::*NO_REAL = nullptr;

// Statistics rows keep the six decimals the statistics line prints; metric
// rows are written to read back as the same double. Constant, so that tables
// made from it at start-up (the sweep plot's panels) never find it unmade.
constexpr SColumn TABLE[] = {
    {"frame", G::Statistics, F::Whole, &SFigures::frame, NO_REAL, 0,
     "the recorded frame: 1 is the world as seeded", nullptr, 1.0},
    {"second", G::Statistics, F::Whole, &SFigures::second, NO_REAL, 0,
     "the start second, as the window passes it to srand", nullptr, 1.0},
    {"start_utc", G::Statistics, F::UtcDate, &SFigures::second, NO_REAL, 0,
     "the start second as a UTC date", nullptr, 1.0},
    {"converged", G::Statistics, F::Whole, &SFigures::converged, NO_REAL, 0,
     "1 when the run's last line shows nobody unhappy, else 0", nullptr, 1.0},
    {"frames", G::Statistics, F::Whole, &SFigures::frames, NO_REAL, 0,
     "the run's statistics lines, the converging one included", nullptr, 1.0},
    {"likeness_percent", G::Statistics, F::SixDecimals, NO_WHOLE, &SFigures::likenessPercent, 0,
     "mean share of like neighbours over the agents, in percent, as the statistics line prints it", nullptr, 1.0},
    {"unhappy_percent", G::Statistics, F::SixDecimals, NO_WHOLE, &SFigures::unhappyPercent, 0,
     "share of the agents that are unhappy, in percent, as the statistics line prints it", nullptr, 1.0},
    {"moved", G::Statistics, F::Whole, &SFigures::moved, NO_REAL, 0,
     "agents moved by the frame's step: 0 when it failed, and on the converging frame", nullptr, 1.0},
    {"frozen", G::Statistics, F::Whole, &SFigures::frozen, NO_REAL, 0,
     "1 when the run stopped because no unhappy agent could ever move, else 0", nullptr, 1.0},

    {"steps", G::Metric, F::Whole, &SFigures::steps, NO_REAL, IN_RUN_TABLES,
     "steps taken since seeding", "%lld steps", 1.0},
    {"moves", G::Metric, F::Whole, &SFigures::moves, NO_REAL, IN_RUN_TABLES,
     "agents moved since seeding", ", %lld moves", 1.0},
    {"likeness_percent", G::Metric, F::Shortest, NO_WHOLE, &SFigures::likenessPercent, 0,
     "likeness of the statistics line, in percent", ", likeness %.4f%%", 1.0},
    {"unhappy_percent", G::Metric, F::Shortest, NO_WHOLE, &SFigures::unhappyPercent, 0,
     "unhappy share of the statistics line, in percent", ", unhappy %.4f%%", 1.0},
    {"interface_density", G::Metric, F::Shortest, NO_WHOLE, &SFigures::interfaceDensity, IN_RUN_TABLES,
     "share of the pairs of neighbouring agents whose kinds differ", ", interface density %.4f", 1.0},
    {"clusters", G::Metric, F::Whole, &SFigures::clusters, NO_REAL, IN_RUN_TABLES,
     "groups of agents of one kind joined through the neighbourhood", ", %lld clusters", 1.0},
    {"mean_cluster_size", G::Metric, F::Shortest, NO_WHOLE, &SFigures::meanClusterSize, IN_RUN_TABLES,
     "agents over clusters", " of %.1f agents on average", 1.0},
    {"largest_cluster_share", G::Metric, F::Shortest, NO_WHOLE, &SFigures::largestClusterShare, IN_RUN_TABLES,
     "the largest ratio of a cluster's agents to its kind's agents", ", the largest holding %.2f%% of its kind",
     100.0},
    {"mean_run_length", G::Metric, F::Shortest, NO_WHOLE, &SFigures::meanRunLength, 0,
     "agents over runs of one kind along the rows, empty cells ending a run", ", runs of %.2f agents on average",
     1.0},
    {"mean_run_length_skipping_empty", G::Metric, F::Shortest, NO_WHOLE, &SFigures::meanRunLengthSkippingEmpty, 0,
     "agents over runs of one kind along the rows, empty cells skipped", " (%.2f with empty cells skipped)", 1.0},
    {"dissimilarity", G::Metric, F::Shortest, NO_WHOLE, &SFigures::dissimilarity, 0,
     "multigroup dissimilarity index over blocks of 10 x 10 cells", ", dissimilarity %.4f", 1.0},
};

// Compares the number of rows only: two rows swapped would still compile, and each would be read
// under the other's enumerator.
static_assert(std::size(TABLE) == static_cast<std::size_t>(EColumn::Dissimilarity) + 1, "a row per EColumn");

// Tells which member pointer to follow. A date counts as whole because it is stored as the integer
// start second.
bool IsWhole(EColumnFormat format) { return format == F::Whole || format == F::UtcDate; }

}  // namespace

SFigures FiguresOf(const SFrameRecord& frame) {
    SFigures f;
    // The metrics part is copied first, since it also contains likenessPercent and unhappyPercent;
    // assigning it after the lines below would overwrite the figures taken from the pass.
    static_cast<SMetrics&>(f) = frame.metrics;
    f.frame = frame.frame;
    f.moved = frame.moved;
    f.likenessPercent = frame.pass.LikenessPercent();
    f.unhappyPercent = frame.pass.UnhappyPercent();
    return f;
}

SFigures FiguresOf(const SRunResult& run) {
    SFigures f;
    // As for a frame, the metrics go in before the two percentages that replace theirs. The frame
    // and moved fields keep their 0, as they belong to a single frame.
    static_cast<SMetrics&>(f) = run.metrics;
    f.second = run.seed;
    f.frames = run.frames;
    f.converged = run.converged != 0 ? 1 : 0;
    f.frozen = run.frozen != 0 ? 1 : 0;
    f.likenessPercent = run.LikenessPercent();
    f.unhappyPercent = run.UnhappyPercent();
    return f;
}

const std::vector<SColumn>& ReportColumns() {
    // Built once, at the first call, and not changed afterwards, so references handed out here and
    // by Column stay valid between calls.
    static const std::vector<SColumn> table(std::begin(TABLE), std::end(TABLE));
    return table;
}

const SColumn& Column(EColumn column) { return ReportColumns()[static_cast<std::size_t>(column)]; }

std::vector<EColumn> MetricColumns() {
    std::vector<EColumn> metrics;
    for (std::size_t i = 0; i < std::size(TABLE); ++i)
        if (TABLE[i].group == G::Metric) metrics.push_back(static_cast<EColumn>(i));
    return metrics;
}

namespace {

void AddRunTableMetrics(std::vector<EColumn>& layout) {
    // Likeness and unhappy share lack the flag although they are metrics: both layouts below
    // already hold them as LineLikeness and LineUnhappy, and the header would otherwise name the
    // same column twice.
    for (const EColumn c : MetricColumns())
        if ((Column(c).in & IN_RUN_TABLES) != 0) layout.push_back(c);
}

}  // namespace

std::vector<EColumn> ReplayColumns(bool metrics) {
    std::vector<EColumn> layout = {EColumn::Frame, EColumn::LineLikeness, EColumn::LineUnhappy, EColumn::Moved};
    if (metrics) AddRunTableMetrics(layout);
    return layout;
}

std::vector<EColumn> EnsembleColumns(bool metrics) {
    std::vector<EColumn> layout = {EColumn::Second,     EColumn::StartUtc,     EColumn::Converged,
                                   EColumn::Frames,     EColumn::LineLikeness, EColumn::LineUnhappy};
    if (metrics) AddRunTableMetrics(layout);
    // frozen came after the metric columns, so that every older column kept its place.
    layout.push_back(EColumn::Frozen);
    return layout;
}

std::string ColumnNames(const std::vector<EColumn>& layout) {
    std::string names;
    // The comma goes before every name but the first, so there is none at the end, and an empty
    // layout gives an empty text.
    for (std::size_t i = 0; i < layout.size(); ++i) names += (i == 0 ? "" : ",") + std::string(Column(layout[i]).name);
    return names;
}

std::string CellText(const SColumn& column, const SFigures& figures) {
    switch (column.format) {
        case F::Whole: return std::to_string(figures.*column.whole);
        case F::UtcDate: return FormatUtcDate(static_cast<Seed>(figures.*column.whole));
        case F::Shortest:
        case F::SixDecimals: break;
    }
    const double value = figures.*column.real;
    // The empty cell stands for a figure that does not apply, and ReadCell turns it back into NaN.
    // The test comes before both real formats, so that neither writes "nan" into a table.
    if (std::isnan(value)) return {};
    if (column.format == F::Shortest) return ShortestNumber(value);
    // The largest double has 309 digits before the point; with a sign, the point and six decimals
    // that makes 317 characters, which fit.
    char text[400];
    std::snprintf(text, sizeof text, "%f", value);
    return text;
}

std::string RowText(const std::vector<EColumn>& layout, const SFigures& figures) {
    std::string row;
    for (std::size_t i = 0; i < layout.size(); ++i) {
        // Commas depend on the position and not on the cell's text, so an empty cell still takes
        // its place and the row lines up with ColumnNames: 5, NaN, 7 gives "5,,7".
        if (i > 0) row += ',';
        row += CellText(Column(layout[i]), figures);
    }
    return row;
}

bool ReadCell(const SColumn& column, const std::string& text, SFigures& figures) {
    // Nothing is lost by refusing dates: StartUtc shows the same figure as the Second column,
    // which can be read back.
    if (column.format == F::UtcDate) return false;
    // Whole columns are settled before the test for an empty text, so an empty cell is an error
    // for them and is accepted as NaN only in a real column.
    if (IsWhole(column.format)) return ParseWholeNumber(text, figures.*column.whole);
    if (text.empty()) {
        figures.*column.real = std::nan("");
        return true;
    }
    return ParseNumber(text, figures.*column.real);
}

double ColumnValue(const SColumn& column, const SFigures& figures) {
    // The conversion is exact for whole figures up to 2^53 in magnitude; beyond that a double may
    // round them.
    return IsWhole(column.format) ? static_cast<double>(figures.*column.whole) : figures.*column.real;
}

bool Applies(const SColumn& column, const SFigures& figures) {
    return IsWhole(column.format) || !std::isnan(figures.*column.real);
}

std::string MetricsLine(const SFigures& figures) {
    std::string line;
    // The table's order shapes the sentence: each phrase brings its own leading comma or space,
    // and some continue the one before, as " of %.1f agents on average" follows ", %lld clusters".
    // Moving a row changes how the line reads.
    for (const EColumn c : MetricColumns()) {
        const SColumn& column = Column(c);
        if (column.phrase == nullptr || !Applies(column, figures)) continue;
        char part[200];
        // The phrase is itself the printf format, so its conversion has to suit the column: %lld
        // for whole figures, a floating one for real figures. The scale turns a share into
        // percent: a largest_cluster_share of 0.25 times 100 prints as 25.00%.
        if (IsWhole(column.format))
            std::snprintf(part, sizeof part, column.phrase, static_cast<long long>(figures.*column.whole));
        else
            std::snprintf(part, sizeof part, column.phrase, column.phraseScale * figures.*column.real);
        line += part;
    }
    return line;
}
