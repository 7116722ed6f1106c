/*
 * Carries out the viewer's actions on one run held by the timeline, and puts that run into words
 * and pictures. Whatever moves the world takes the same path: the timeline changes first,
 * FollowHistory then brings a line's rows into step, and version_ goes up. Figures compares that
 * version with the one it last computed for, so statistics and chart points are made on demand.
 * The texts are built afresh from the timeline at each call.
 */
#include "viewer/core/session.h"

#include <algorithm>
#include <cstdio>

#include "output/output_file.h"
#include "output/picture.h"
#include "output/png_writer.h"
#include "run/lab_error.h"
#include "run/model_options.h"
#include "run/number_text.h"
#include "run/start_time.h"

namespace {

std::string Percent(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f %%", value);
    return text;
}

constexpr std::int64_t CHART_EVERY_STEP_CELLS = 65536;

}  // namespace

// std::clamp needs its lower bound not above its upper one, so HistoryRowsAt has to give at least
// 64 here. A line of 20 cells still gets 64 rows.
int ViewRows(int cells) { return std::clamp(cells, 64, HistoryRowsAt(DefaultCellPitch(cells, 1))); }

CSession::CSession(const SViewOptions& options)
    : options_(options),
      timeline_(options.params, options.seed, options.changes, DEFAULT_SNAPSHOT_BUDGET, options.seedProgress),
      ladder_(options.params.NeighbourCount()),
      speed_(options.speed),
      running_(!options.paused) {
    const CWorld& world = timeline_.World();
    if (DrawsHistory(world.Params())) {
        // history_ stays null for any other world, and the rest of the class tests that pointer to
        // tell the two ways of drawing apart.
        history_ = std::make_unique<CLineHistory>(world.Width(), 1, ViewRows(world.Width()));
        FollowHistory();
    }
}

// Must run after every move of the timeline. One step forward only adds a row. A step back from 10
// to 9 finds LastStep() ahead of the timeline and drops the rows past 9 first.
void CSession::FollowHistory() {
    if (history_ == nullptr) return;
    const std::int64_t step = timeline_.Step();
    if (history_->LastStep() > step) history_->ForgetAfter(step);
    if (!history_->Whole() && step > 0) {
        // Back past rows thinned away: the run again from its seed, as the
        // timeline made it, changes and all.
        history_->Clear();
        // Begins with StartParams(), not the present world's parameters, whose thresholds may
        // already have been moved by the changes replayed below.
        CWorld again(timeline_.StartParams());
        again.Seed(timeline_.Seed());
        while (true) {
            // Changes go in before the step that uses them: one with from = 6 has to be in force
            // while the world stands at step 5. The exit test comes after Take, so both step 0 and
            // the target step get their rows.
            ApplyThresholdChanges(timeline_.Changes(), again);
            history_->Take(again);
            if (again.Steps() >= step) break;
            again.Step();
        }
    }
    // Take has to accept a step it already holds: the replay above ends on this very step, and a
    // threshold change leaves the step number as it was.
    history_->Take(timeline_.World());
}

// For a line this runs the whole run again from its seed at each call, so the cost grows with the
// step number. The history on screen is left untouched.
std::unique_ptr<CPicture> CSession::Picture() const {
    const CWorld& world = timeline_.World();
    const int pitch = DefaultCellPitch(world.Width(), world.Height());
    if (history_ == nullptr) {
        auto picture = std::make_unique<CPicture>(world.Width(), world.Height(), pitch, CellShapeOf(world.Params()));
        picture->Draw(world);
        return picture;
    }
    // The lab's picture keeps more rows than the window shows: made again.
    CLineHistory history(world.Width(), 1, HistoryRowsAt(pitch));
    CWorld again(timeline_.StartParams());
    again.Seed(timeline_.Seed());
    while (true) {
        ApplyThresholdChanges(timeline_.Changes(), again);
        history.Take(again);
        if (again.Steps() >= world.Steps()) break;
        again.Step();
    }
    auto picture = std::make_unique<CPicture>(world.Width(), history.Rows(), pitch);
    picture->DrawHistory(history);
    return picture;
}

// Convergence outranks running_ without clearing it. If a run converges while running and a
// threshold change then makes agents unhappy, it goes on by itself.
EState CSession::State() const {
    if (timeline_.World().Converged()) return EState::Converged;
    return running_ ? EState::Running : EState::Paused;
}

const char* CSession::StateName() const {
    switch (State()) {
        case EState::Running: return "running";
        case EState::Paused: return "paused";
        case EState::Converged: return "converged";
    }
    return "";
}

void CSession::Say(const std::string& message, const std::string& detail, bool error) {
    message_ = message;
    messageDetail_ = detail;
    messageIsError_ = error;
}

void CSession::Act(EAction action) {
    switch (action) {
        case EAction::TogglePause:
            running_ = !running_;
            break;
        case EAction::StepForward:
            // Stepping by hand pauses the run even when no step can be made.
            running_ = false;
            if (timeline_.Forward()) {
                FollowHistory();
                ++version_;
            }
            else
                Say("converged: nobody is unhappy, so there is no next step");
            break;
        case EAction::StepBack:
            running_ = false;
            // The chart keeps its later points here, unlike in MoveThreshold: stepping back leaves
            // the future as it was, and stepping forward again reaches the same figures.
            if (timeline_.Back()) {
                FollowHistory();
                ++version_;
            }
            else
                Say("step 0: the run starts here");
            break;
        case EAction::Faster: speed_.Faster(); break;
        case EAction::Slower: speed_.Slower(); break;
        case EAction::ThresholdUp: MoveThreshold(true); break;
        case EAction::ThresholdDown: MoveThreshold(false); break;
        // The seed is 32 bits wide and unsigned, so the one after 4294967295 is 0.
        case EAction::RestartNextSeed: Restart(timeline_.Seed() + 1); break;
        case EAction::RestartSameSeed: Restart(timeline_.Seed()); break;
        case EAction::Save:
        case EAction::Quit:
        case EAction::None: break;
    }
}

bool CSession::RunStep() {
    if (!WantsSteps()) return false;
    // The result can be ignored: WantsSteps is false for a converged world, the one case in which
    // Forward refuses.
    timeline_.Forward();
    FollowHistory();
    ++version_;
    // At high speeds a frame shows one step of many: small worlds put the
    // others on the chart too, as far as it keeps them. Larger ones chart
    // the steps that frames show, their figures costing a look at every cell.
    if (timeline_.World().Params().Cells() <= CHART_EVERY_STEP_CELLS && chart_.Keeps(timeline_.Step())) Figures();
    // Tested for equality after the step, so a resumed run goes on past pauseAt, while one taken
    // back before it pauses there again. Zero means no such step.
    if (options_.pauseAt > 0 && timeline_.Step() == options_.pauseAt) running_ = false;
    return true;
}

void CSession::MoveThreshold(bool up) {
    const SWorldParams& params = timeline_.World().Params();
    // A count, or a threshold of each agent's own, has no rung to move to.
    if (params.likeCount >= 0) {
        Say("the agents count like neighbours (--like-count): no threshold to move");
        return;
    }
    if (params.PerAgentThresholds()) {
        Say("each agent has its own threshold: no threshold to move");
        return;
    }
    const double* now = params.threshold;
    double next[MAX_KINDS];
    // Copied in full, because the loop writes only the kinds that can move. With thresholds 1 and
    // 0.5, going up leaves the first at 1 and raises the second.
    std::copy(now, now + MAX_KINDS, next);
    for (int kind = 0; kind < params.kinds; ++kind) {
        const std::optional<double> moved = up ? ladder_.Up(now[kind]) : ladder_.Down(now[kind]);
        if (moved) next[kind] = *moved;
    }
    // Up and Down return strictly higher or lower values, so equality here means that no kind
    // moved.
    if (std::equal(next, next + params.kinds, now)) {
        Say(up ? "the threshold is already 1, its highest" : "the threshold is already 0, its lowest");
        return;
    }
    const std::int64_t step = timeline_.Step();
    timeline_.ChangeThreshold(next);
    // Points up to this step remain true; later ones belong to the future just replaced. The new
    // version below then has this step's figures worked out again, since the threshold decides who
    // is unhappy.
    chart_.ForgetAfter(step);
    FollowHistory();
    ++version_;
    Say("threshold " + Thresholds(next) + " from step " + std::to_string(step + 1));
}

void CSession::Restart(std::uint32_t seed) {
    timeline_.Restart(seed);
    chart_.Clear();
    // FollowHistory compares step numbers only, so without this it could keep the old seed's row
    // for step 0.
    if (history_ != nullptr) history_->Clear();
    FollowHistory();
    ++version_;
    Say("seed " + std::to_string(seed) + " from step 0");
}

// figuresVersion_ starts at the largest value, so the first call computes. The returned reference
// is to a member that a later call overwrites once the version has moved.
const SStatistics& CSession::Figures() {
    if (figuresVersion_ != version_) {
        figures_ = timeline_.World().Statistics();
        figuresVersion_ = version_;
        chart_.Record(timeline_.Step(), figures_.LikenessPercent(), figures_.UnhappyPercent());
    }
    return figures_;
}

std::string CSession::Thresholds(const double* threshold) const {
    // The kind of rule comes from the options, which stay fixed for the session; only the values
    // in threshold vary. A like count is tested first and hides any threshold.
    const SWorldParams& p = options_.params;
    // A most of likeness, when any kind has one.
    const std::string most = MaxLikenessText(p) == "1" ? "" : ", at most " + MaxLikenessText(p, " / ");
    if (p.likeCount >= 0) return "at least " + std::to_string(p.likeCount) + " alike" + most;
    if (p.PerAgentThresholds()) return "each its own, " + ThresholdText(p) + most;
    const int kinds = p.kinds;
    if (std::all_of(threshold, threshold + kinds, [&](double t) { return t == threshold[0]; }))
        return ladder_.Describe(threshold[0]) + most;
    std::string text;
    for (int k = 0; k < kinds; ++k) text += (k == 0 ? "" : " / ") + ladder_.Describe(threshold[k]);
    return text + most;
}

std::vector<std::string> CSession::StatusLines() {
    const CWorld& world = timeline_.World();
    const SWorldParams& p = world.Params();
    const SStatistics& figures = Figures();
    const std::int64_t step = timeline_.Step();

    std::string rule = std::string("rule ") + RuleName(p.rule) + ", " + NeighbourhoodName(p.neighbourhood) + " r" +
                       std::to_string(p.radius) + ", " + std::to_string(p.width) + " \u00d7 " +
                       std::to_string(p.height);
    if (p.wrap) rule += ", torus";
    if (p.kinds != 2) rule += ", " + std::to_string(p.kinds) + " kinds";
    if (p.draws != EDraws::Rejection) rule += std::string(", ") + DrawsName(p.draws) + " draws";
    if (p.noise > 0.0) rule += ", noise " + ShortestNumber(p.noise);

    // The change in force, if any: the last one that a step up to the next has used.
    std::string threshold = "threshold " + Thresholds(p.threshold);
    std::string changes;
    // The last match wins, which relies on the changes being in ascending order. At step 5 a
    // change from step 6 is already in force, while one from step 7 appears only in the list of
    // changes.
    for (const SThresholdChange& c : timeline_.Changes()) {
        if (c.from <= step + 1) threshold = "threshold " + Thresholds(c.threshold) + " from step " + std::to_string(c.from);
        changes += (changes.empty() ? "" : ", ") + Thresholds(c.threshold) + " at " + std::to_string(c.from);
    }

    char vacancy[96];
    // Kind 0 is the empty cell. The casts match %lld whatever type the platform uses for 64-bit
    // integers.
    std::snprintf(vacancy, sizeof vacancy, "vacancy %s: %lld empty cells", ShortestNumber(p.vacancy).c_str(),
                  static_cast<long long>(world.Population(0)));
    char unhappy[96];
    std::snprintf(unhappy, sizeof unhappy, "unhappy %s (%lld agents)", Percent(figures.UnhappyPercent()).c_str(),
                  static_cast<long long>(figures.unhappy));

    return {
        "seed " + std::to_string(timeline_.Seed()) + "  (" + FormatUtcDate(timeline_.Seed()) + " UTC)",
        "step " + std::to_string(step),
        std::string("state ") + StateName(),
        rule,
        threshold,
        "changes: " + (changes.empty() ? std::string("none") : changes),
        vacancy,
        "likeness " + Percent(figures.LikenessPercent()),
        unhappy,
        "speed " + speed_.Describe(),
    };
}

std::string CSession::Title() const {
    return "Halvarine view - seed " + std::to_string(timeline_.Seed()) + " - step " +
           std::to_string(timeline_.Step()) + " - threshold " + Thresholds(timeline_.World().Params().threshold) +
           " - " + StateName();
}

// Returns two lines in every case, the second empty when there is nothing to add. A given cell
// must lie inside the picture.
std::vector<std::string> CSession::CellLines(std::optional<std::pair<int, int>> cell) const {
    if (!cell) return {"point at a cell to see its agent", ""};
    // A line's history shows the cell's column: the cell as it is now.
    const int x = cell->first;
    const int y = history_ != nullptr ? 0 : cell->second;
    const CWorld& world = timeline_.World();
    const SCell& c = world.At(x, y);
    const std::string where = "cell (" + std::to_string(x) + ", " + std::to_string(y) + "): ";
    if (c.kind == 0) return {where + "empty", ""};
    int same = 0, other = 0;
    world.CountsAt(x, y, same, other);
    const SWorldParams& p = world.Params();
    std::string first = where + "kind " + std::to_string(c.kind) + " (" + KIND_NAMES[c.kind] + "), " +
                        (c.content != 0 ? "content" : "unhappy");
    // An agent's own threshold, when agents have one each.
    if (p.PerAgentThresholds()) first += ", wants " + ShortestNumber(world.ThresholdAt(x, y));
    // An agent without occupied neighbours would otherwise read as "0 of 0".
    if (same + other == 0) return {first, "likeness 0: no occupied neighbour"};
    char second[96];
    std::snprintf(second, sizeof second, "likeness %.4g: %d of %d neighbours alike", world.LikenessAt(x, y), same,
                  same + other);
    return {first, second};
}

// Starts from the original parameters and adds the changes as options, so a threshold moved by key
// is repeated at its own step.
std::string CSession::RepeatCommand() const {
    const std::int64_t step = timeline_.Step();
    std::string command = "halvarine-lab view --seed " + std::to_string(timeline_.Seed());
    const std::string model = DescribeParams(options_.params);
    if (!model.empty()) command += " " + model;
    for (const SThresholdChange& c : timeline_.Changes()) {
        // Changes made after stepping back, still ahead, change nothing on screen.
        if (c.from > step + 1) continue;
        command += " " + ChangeOption(c);
    }
    // Step 0 needs --paused, because RunStep takes a pauseAt of 0 as none.
    command += step > 0 ? " --pause-at " + std::to_string(step) : std::string(" --paused");
    return command;
}

std::string CSession::Story() const {
    const std::int64_t step = timeline_.Step();
    std::string story = "seed " + std::to_string(timeline_.Seed()) + " (" + FormatUtcDate(timeline_.Seed()) +
                        " UTC), step " + std::to_string(step) + "; threshold " + Thresholds(options_.params.threshold);
    for (const SThresholdChange& c : timeline_.Changes())
        if (c.from <= step + 1) story += ", " + Thresholds(c.threshold) + " from step " + std::to_string(c.from);
    return story + "; repeat: " + RepeatCommand();
}

std::string CSession::Summary() const { return std::string("view: ") + StateName() + ", " + Story(); }

SSaved CSession::Save(const std::string& folder) {
    const std::unique_ptr<CPicture> picture = Picture();
    const std::string name =
        "halvarine-" + std::to_string(timeline_.Seed()) + "-" + std::to_string(timeline_.Step()) + ".png";
    SSaved saved;
    saved.path = folder + "/" + name;
    SPngInfo info;
    info.srgb = false;
    info.texts = {
        {"Title", "Halvarine seed " + std::to_string(timeline_.Seed()) + ", step " + std::to_string(timeline_.Step())},
        {"Description", Story()},
        {"Software", "halvarine-lab view"},
    };
    // Written aside and renamed when whole, as the lab's files are: a failed
    // save leaves nothing.
    try {
        COutputFile file(saved.path);
        file.Write([&](FILE* out) { WritePng(out, picture->Pixels(), picture->Width(), picture->Height(), info); });
        file.Commit();
        // Set only after Commit has returned, so a failed save gives back the path with ok still
        // false.
        saved.ok = true;
        Say("saved " + name, "in " + folder);
    } catch (const CLabError& e) {
        Say("could not save " + name, e.what(), true);
    }
    return saved;
}
