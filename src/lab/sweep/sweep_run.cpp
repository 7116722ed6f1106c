/*
 * Steps one seeded world to its end, measures it, and turns the result into a CSV row and back.
 * RunSweepRun yields the figures, FormatSweepRow writes them beside the run's numbers and
 * parameters, and ParseSweepRow reads such text again. Writer and reader meet by position, so the
 * header, the two column lists and the field numbers in ParseSweepRow must describe one order. The
 * reader ends by formatting what it read and comparing the texts, so a change to one side has to
 * be matched in the other.
 */
#include "lab/sweep/sweep_run.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdlib>

#include "run/model_options.h"
#include "run/number_text.h"
#include "run/lab_error.h"
#include "lab/sweep/sweep_plan.h"

namespace {

// Steps between two looks at the stop flag.
constexpr std::int64_t STOP_CHECK_STEPS = 4096;

}  // namespace

// The order must follow FormatSweepRow: fields 0 to 15 are the run and its parameters, 16 to 24
// figures, 25 noise, 26 to 28 later figures, 29 to 33 wants. The two older headers are its first
// 26 and first 25 names, so one field number means the same column in all three.
const char* const SWEEP_CSV_HEADER =
    "run,point,replicate,seed,max_steps,width,height,vacancy,share,threshold_1,threshold_2,neighbourhood,radius,"
    "wrap,rule,draws,steps,moves,converged,likeness_percent,unhappy_percent,interface_density,clusters,"
    "mean_cluster_size,largest_cluster_share,noise,mean_run_length,mean_run_length_skipping_empty,dissimilarity,kinds,shares,thresholds,max_likeness,like_count";

const char* const SWEEP_CSV_HEADER_WITHOUT_RUNS =
    "run,point,replicate,seed,max_steps,width,height,vacancy,share,threshold_1,threshold_2,neighbourhood,radius,"
    "wrap,rule,draws,steps,moves,converged,likeness_percent,unhappy_percent,interface_density,clusters,"
    "mean_cluster_size,largest_cluster_share,noise";

const char* const SWEEP_CSV_HEADER_WITHOUT_NOISE =
    "run,point,replicate,seed,max_steps,width,height,vacancy,share,threshold_1,threshold_2,neighbourhood,radius,"
    "wrap,rule,draws,steps,moves,converged,likeness_percent,unhappy_percent,interface_density,clusters,"
    "mean_cluster_size,largest_cluster_share";

SRunFigures FiguresOf(const CWorld& world) {
    SRunFigures f;
    static_cast<SMetrics&>(f) = ComputeMetrics(world);
    f.converged = world.Converged() ? 1 : 0;
    return f;
}

const std::vector<EColumn>& SweepFigureColumns() {
    static const std::vector<EColumn> columns = {EColumn::Steps,
                                                 EColumn::Moves,
                                                 EColumn::Converged,
                                                 EColumn::Likeness,
                                                 EColumn::Unhappy,
                                                 EColumn::InterfaceDensity,
                                                 EColumn::Clusters,
                                                 EColumn::MeanClusterSize,
                                                 EColumn::LargestClusterShare};
    return columns;
}

const std::vector<EColumn>& SweepLaterFigureColumns() {
    static const std::vector<EColumn> columns = {EColumn::MeanRunLength, EColumn::MeanRunLengthSkippingEmpty,
                                                 EColumn::Dissimilarity};
    return columns;
}

std::optional<SRunFigures> RunSweepRun(CWorld& world, std::uint32_t seed, std::int64_t maxSteps,
                                       const std::atomic<bool>& stop) {
    world.Seed(seed);
    while (!world.Converged() && world.Steps() < maxSteps) {
        world.Step();
        // The flag is read only at multiples of STOP_CHECK_STEPS, so a run may go on for up to
        // 4096 steps after a stop, or finish with its figures. Relaxed order is enough because no
        // other data is read on the strength of the flag.
        if (world.Steps() % STOP_CHECK_STEPS == 0 && stop.load(std::memory_order_relaxed)) return std::nullopt;
    }
    return FiguresOf(world);
}

std::string FiguresText(const SRunFigures& f) { return RowText(SweepFigureColumns(), f); }

std::string LaterFiguresText(const SRunFigures& f) { return RowText(SweepLaterFigureColumns(), f); }

// ParseSweepRow leaves this figure NaN in rows without the later fields, so testing one of the
// three is enough.
bool HasLaterFigures(const SRunFigures& f) { return !std::isnan(f.meanRunLength); }

std::string FormatSweepRow(const SSweepRow& r) {
    const SWorldParams& p = r.params;
    return std::to_string(r.run) + "," + std::to_string(r.point) + "," + std::to_string(r.replicate) + "," +
           std::to_string(r.seed) + "," + std::to_string(r.maxSteps) + "," + std::to_string(p.width) + "," +
           std::to_string(p.height) + "," + ShortestNumber(p.vacancy) + "," + ShortestNumber(p.share[0]) + "," +
           ShortestNumber(p.threshold[0]) + "," + ShortestNumber(p.threshold[1]) + "," +
           NeighbourhoodName(p.neighbourhood) + "," + std::to_string(p.radius) + "," + (p.wrap ? "1" : "0") +
           "," + RuleName(p.rule) + "," + DrawsName(p.draws) + "," + FiguresText(r.figures) + "," +
           ShortestNumber(p.noise) + "," + LaterFiguresText(r.figures) + "," + WantsText(p);
}

// Makes five fields in either case, since an unused one keeps its comma. A likeCount of 3 leaves
// thresholds empty and puts 3 last; a negative one fills thresholds and leaves the last field
// empty. Lists use a slash because a comma would split them into further columns.
std::string WantsText(const SWorldParams& p) {
    return std::to_string(p.kinds) + "," + SharesText(p, "/") + "," + (p.likeCount >= 0 ? "" : ThresholdText(p, "/")) +
           "," + MaxLikenessText(p, "/") + "," + (p.likeCount >= 0 ? std::to_string(p.likeCount) : "");
}

namespace {

bool Refuse(std::string* problem, const std::string& why) {
    if (problem != nullptr) *problem = why;
    return false;
}

}  // namespace

std::string SweepColumnName(std::size_t field) {
    const std::vector<std::string> names = SplitText(SWEEP_CSV_HEADER, ',');
    return field < names.size() ? names[field] : "field " + std::to_string(field + 1);
}

// Compares the shared fields before the counts: 1,2 against 1,2,3 agrees on two fields and is then
// reported as having 2 where 3 belong.
std::string RowDifference(const std::string& text, const std::string& expected) {
    const std::vector<std::string> have = SplitText(text, ',');
    const std::vector<std::string> want = SplitText(expected, ',');
    for (std::size_t i = 0; i < std::min(have.size(), want.size()); ++i)
        if (have[i] != want[i])
            return SweepColumnName(i) + " is " + ShownText(have[i]) + " where " + ShownText(want[i]) + " belongs";
    if (have.size() != want.size())
        return "it has " + std::to_string(have.size()) + " fields where " + std::to_string(want.size()) + " belong";
    return {};
}

// Checks the field count, the whole numbers, the model, the figures and then the round trip. r is
// filled along the way, so after a false return it may hold part of the refused row.
bool ParseSweepRow(const std::string& text, SSweepRow& r, std::string* problem) {
    const std::vector<std::string> f = SplitText(text, ',');
    // Rows of sweeps made before the noise column hold 25 fields, those made
    // before the run lengths, the dissimilarity and the wants 26.
    if (f.size() != 25 && f.size() != 26 && f.size() != 34)
        return Refuse(problem, "it has " + std::to_string(f.size()) +
                                   " fields, a sweep's row 34 (25 or 26 in sweeps of formats 1 and 2)");
    std::int64_t n[8];
    // Width, height and radius (5, 6 and 12) are only checked here; the model takes their text
    // below.
    const int wholeFields[] = {0, 1, 2, 3, 4, 5, 6, 12};
    for (int i = 0; i < 8; ++i) {
        const auto field = static_cast<std::size_t>(wholeFields[i]);
        if (!ParseWholeNumber(f[field], n[i]))
            return Refuse(problem, "its " + SweepColumnName(field) + " is not a whole number: " + ShownText(f[field]));
    }
    r.run = n[0];
    r.point = n[1];
    r.replicate = static_cast<int>(n[2]);
    // A seed beyond 32 bits wraps, 4294967297 to 1, and the row written again then shows 1 where
    // the text has the larger number, so it is refused.
    r.seed = static_cast<std::uint32_t>(n[3]);
    r.maxSteps = n[4];
    SModelOptionText model;
    model.size = f[5] + "x" + f[6];
    model.vacancy = f[7];
    model.share = f[8];
    model.threshold = f[9] + "," + f[10];
    model.neighbourhood = f[11];
    model.radius = f[12];
    // Text other than 1 reads as no wrap; a cell holding yes would be written again as 0 and so
    // fail the comparison at the end.
    model.wrap = f[13] == "1";
    model.rule = f[14];
    model.draws = f[15];
    if (f.size() >= 26) {
        if (f[25].empty()) return Refuse(problem, "its noise is empty");
        model.noise = f[25];
    }
    // The lists replace the share and the two thresholds taken above, whose columns then count
    // only in the final comparison. Slashes become commas, 0.3/0.5 to 0.3,0.5, the same form in
    // which threshold_1 and threshold_2 were joined.
    if (f.size() == 34) {
        const auto lists = [](std::string text) {
            std::replace(text.begin(), text.end(), '/', ',');
            return text;
        };
        model.kinds = f[29];
        model.share = lists(f[30]);
        model.threshold = lists(f[31]);
        model.maxLikeness = lists(f[32]);
        model.likeCount = f[33];
        if (model.likeCount.empty() == model.threshold.empty())
            return Refuse(problem, "it needs exactly one of thresholds and like_count");
    }
    try {
        r.params = MakeParams(model);
    } catch (const std::exception& e) {
        return Refuse(problem, "its model is refused: " + ShownText(e.what()));
    }
    // The figures' columns: from steps on, and after noise in rows that have them.
    SRunFigures figures;
    const double none = std::nan("");
    figures.meanRunLength = figures.meanRunLengthSkippingEmpty = figures.dissimilarity = none;
    std::vector<std::pair<std::size_t, EColumn>> cells;
    // Fields 16 to 24 take the nine figures; 25 is noise, already read, so the later ones start at
    // 26.
    std::size_t next = 16;
    for (const EColumn c : SweepFigureColumns()) cells.emplace_back(next++, c);
    next = 26;  // after noise
    if (f.size() == 34)
        for (const EColumn c : SweepLaterFigureColumns()) cells.emplace_back(next++, c);
    for (const auto& [field, c] : cells) {
        const SColumn& column = Column(c);
        if (!ReadCell(column, f[field], figures))
            return Refuse(problem, "its " + SweepColumnName(field) + " is not a" +
                                       (column.format == EColumnFormat::Whole ? " whole number: " : " number: ") +
                                       ShownText(f[field]));
    }
    r.figures = figures;
    // The parameters are written twice (share and threshold_1, threshold_2
    // beside the lists of the wants) and every number in one spelling: the row
    // this program would write for what was read must be the text itself, or
    // a column was edited and the row contradicts itself.
    std::vector<std::string> again = SplitText(FormatSweepRow(r), ',');
    // FormatSweepRow writes 34 fields even for an older row; cutting to the row's own 25 or 26
    // leaves out the columns it never had.
    again.resize(f.size());
    for (std::size_t i = 0; i < f.size(); ++i)
        if (f[i] != again[i])
            return Refuse(problem, "its " + SweepColumnName(i) + " is " + ShownText(f[i]) +
                                       ", which disagrees with the rest of the row (" + again[i] + ")");
    return true;
}
