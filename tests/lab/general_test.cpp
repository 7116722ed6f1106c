// The lab away from the window's settings: any grid, rule and neighbourhood,
// thinned output, pictures of any size, metric columns, and the check mode. The
// oracle is the engine driven frame by frame in the window's order.
#include <gtest/gtest.h>

#include <algorithm>

#include <cinttypes>
#include <cstdio>
#include <string>
#include <vector>

#include "lab/ensemble/ensemble.h"
#include "app/frame.h"
#include "tests/lab/lab_support.h"
#include "engine/metrics.h"
#include "engine/world.h"

namespace {

// What one engine run yields, frame by frame. lines, moved and metrics grow together, one entry
// each per frame, so index i is frame i + 1 in all three; the tests rely on this when they pair
// them with CSV rows.
struct EngineRun {
    std::vector<std::string> lines;  // every frame's statistics line, without its line break
    std::vector<int> moved;          // every frame's moves
    std::vector<SMetrics> metrics;   // every frame's, before its step
    std::vector<std::uint8_t> finalKinds;
    bool converged = false;
    bool frozen = false;
};

// Six decimals, the default of %f, are part of the comparison: the tests match this text against
// the lab's output as strings, so a change of format here breaks them all.
std::string Line(const SStatistics& s) {
    char text[80];
    std::snprintf(text, sizeof text, "likeness: %f%% unhappy: %f%%", s.LikenessPercent(), s.UnhappyPercent());
    return text;
}

// Plays one world to convergence, a frozen state or maxFrames, whichever comes first. Each frame
// is recorded before its step, so its line and metrics describe the state the step starts from.
// converged is set only when a frame begins on a converged world: if the step of the very last
// frame brings convergence about, it stays false.
EngineRun RunOnEngine(const SWorldParams& params, Seed seed, int maxFrames) {
    EngineRun run;
    CWorld world(params);
    world.Seed(seed);
    // A frozen world is looked for after a streak of steps without a move
    // (docs/engine.md, "Frozen"): one round of the nearest rule, else as many
    // steps as the grid has cells, at least 1024, doubled after each no.
    const std::int64_t firstLook = params.rule == ERule::Nearest ? 1 : std::max<std::int64_t>(1024, params.Cells());
    std::int64_t still = 0, look = firstLook;
    for (int frame = 1; frame <= maxFrames; ++frame) {
        run.lines.push_back(Line(world.Statistics()));
        run.metrics.push_back(ComputeMetrics(world));
        // frozen was set by the previous frame's step, so a frozen world still gets one closing
        // frame. If the step of frame 5 leads to a yes, frame 6 is recorded with 0 moves and the
        // run has six lines.
        if (world.Converged() || run.frozen) {
            run.converged = world.Converged();
            // The closing frame takes no step, but it needs its entry to keep moved as long as
            // lines.
            run.moved.push_back(0);
            break;
        }
        run.moved.push_back(world.Step());
        // Length of the current streak of steps without a move; a single move sets it back to 0,
        // and look with it to its first value.
        still = run.moved.back() == 0 ? still + 1 : 0;
        if (still == 0) {
            look = firstLook;
        } else if (still >= look) {
            // A streak that starts at 1024 is looked at when it is 1024, 2048 and 4096 steps long;
            // under the nearest rule at 1, 2 and 4. Doubling before the answer is known does no
            // harm, since a yes ends the run at the next frame.
            look *= 2;
            run.frozen = world.Frozen();
        }
    }
    // Read after the loop: when maxFrames ends the run, the last step has been taken, so these
    // kinds are one step later than the last line and metrics. The picture tests compare the lab's
    // end picture with this state.
    for (const SCell& c : world.Cells()) run.finalKinds.push_back(c.kind);
    return run;
}

// One world described twice, as the lab's arguments and as the engine's parameters. The two must
// be changed together. Whatever a case leaves out of both rests on the lab's defaults agreeing
// with those of SWorldParams.
struct ModelCase {
    std::vector<std::string> args;
    SWorldParams params;
};

// A few worlds far from the window's: other sizes (not square, to catch x and y
// swapped), wants, neighbourhoods, edges, rules and draws.
std::vector<ModelCase> Cases() {
    // Some tests pick the first and second case by index, so new cases belong at the end.
    std::vector<ModelCase> cases;
    {
        ModelCase c{{"--size", "30x20", "--threshold", "0.5", "--rule", "satisfying"}, {}};
        c.params.width = 30;
        c.params.height = 20;
        // A single --threshold value holds for both kinds, whereas the next case gives each kind
        // its own.
        c.params.threshold[0] = c.params.threshold[1] = 0.5;
        c.params.rule = ERule::Satisfying;
        cases.push_back(c);
    }
    {
        ModelCase c{{"--size", "25", "--vacancy", "0.2", "--share", "0.3", "--threshold", "0.4,0.6",
                     "--neighbourhood", "von-neumann", "--radius", "2", "--wrap", "--rule", "random", "--draws",
                     "indexed"},
                    {}};
        c.params.width = c.params.height = 25;
        c.params.vacancy = 0.2;
        c.params.share[0] = 0.3;
        c.params.threshold[0] = 0.4;
        c.params.threshold[1] = 0.6;
        c.params.neighbourhood = ENeighbourhood::VonNeumann;
        c.params.radius = 2;
        c.params.wrap = true;
        c.params.rule = ERule::Random;
        c.params.draws = EDraws::Indexed;
        cases.push_back(c);
    }
    {
        ModelCase c{{"--size", "64x48", "--draws", "indexed", "--radius", "2"}, {}};
        c.params.width = 64;
        c.params.height = 48;
        c.params.draws = EDraws::Indexed;
        c.params.radius = 2;
        cases.push_back(c);
    }
    {
        ModelCase c{{"--size", "30", "--kinds", "3", "--share", "0.5,0.3", "--threshold", "0.3,0.4,0.5",
                     "--max-likeness", "0.9", "--rule", "sequential", "--draws", "indexed"},
                    {}};
        c.params.width = c.params.height = 30;
        c.params.kinds = 3;
        // --share names two of the three shares; the third is what remains, 1 - 0.5 - 0.3 = 0.2.
        c.params.share[0] = 0.5, c.params.share[1] = 0.3, c.params.share[2] = 0.2;
        c.params.threshold[0] = 0.3, c.params.threshold[1] = 0.4, c.params.threshold[2] = 0.5;
        // The one --max-likeness value applies to each kind, so the whole array is filled,
        // whatever the number of kinds in use.
        for (double& m : c.params.maxLikeness) m = 0.9;
        c.params.rule = ERule::Sequential;
        c.params.draws = EDraws::Indexed;
        cases.push_back(c);
    }
    {
        ModelCase c{{"--size", "24x20", "--threshold", "mix:0.2@0.6,0.7@0.4", "--wrap", "--rule", "nearest"}, {}};
        c.params.width = 24;
        c.params.height = 20;
        // Each part of the mix is a threshold, then @, then its share: 0.2 for 0.6 of the agents
        // and 0.7 for 0.4 of them. The shares add up to 1 over mixLevels entries.
        c.params.thresholdDraw = EThresholdDraw::Mix;
        c.params.mixLevels = 2;
        c.params.mixThreshold[0] = 0.2, c.params.mixShare[0] = 0.6;
        c.params.mixThreshold[1] = 0.7, c.params.mixShare[1] = 0.4;
        c.params.wrap = true;
        c.params.rule = ERule::Nearest;
        cases.push_back(c);
    }
    {
        ModelCase c{{"--size", "20", "--kinds", "4", "--like-count", "2", "--rule", "swap", "--vacancy", "0"}, {}};
        c.params.width = c.params.height = 20;
        c.params.kinds = 4;
        // Without --share the kinds are equally common: a quarter each for four kinds.
        for (double& share : c.params.share) share = 0.25;
        c.params.likeCount = 2;
        c.params.rule = ERule::Swap;
        // A vacancy of 0 leaves no empty cell, the full grid on which agents can only trade
        // places.
        c.params.vacancy = 0.0;
        cases.push_back(c);
    }
    return cases;
}

// Takes a by value, so it can append to its own copy and leave the caller's list alone. The
// command name has to come first, which is why the tests pass it in a and the case's options in b.
std::vector<std::string> Joined(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class GeneralReplayTest : public ScratchTest {};

// Compares the lab with the engine over at most 300 frames. That is short of the 1024 steps
// without a move at which the other rules are first looked at, so only the nearest case can end as
// frozen here.
TEST_F(GeneralReplayTest, LinesAndRowsAreTheEnginesFrames) {
    for (const ModelCase& c : Cases()) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        const EngineRun run = RunOnEngine(c.params, 77u, 300);
        const LabResult lab =
            RunLab(Joined({"replay", "--seed", "77", "--frames", "300", "--csv", Path("run.csv")}, c.args));
        ASSERT_EQ(lab.status, 0) << lab.err;
        EXPECT_EQ(SplitLines(lab.out), run.lines);
        const std::vector<std::string> rows = SplitLines(ReadText(Path("run.csv")));
        // One header line and one row per frame. It has to be an ASSERT, because the loop below
        // indexes rows by frame.
        ASSERT_EQ(rows.size(), run.lines.size() + 1);
        for (std::size_t i = 0; i < run.moved.size(); ++i)
            EXPECT_EQ(SplitFields(rows[i + 1])[3], std::to_string(run.moved[i])) << "frame " << i + 1;
        // Both sides are truth values, so the test fails if the message is missing and also if it
        // appears without cause. It is due only when the frame limit ended the run.
        EXPECT_EQ(lab.err.find("has not converged") != std::string::npos, !run.converged && !run.frozen) << lab.err;
        EXPECT_EQ(lab.err.find("is frozen") != std::string::npos, run.frozen) << lab.err;
    }
}

TEST_F(GeneralReplayTest, EveryKeepsFramesOneKPlusOneAndTheLast) {
    const WindowRun window = RunAsWindow(1714564800u, 100000);
    const std::vector<std::string> all = SplitLines(window.lines);
    // Frames 1, 8, 15 and so on are kept, those with remainder 1 by 7. Were the last frame one of
    // them, the push_back after the loop would list it twice and the rule that the last frame is
    // always kept would go untested.
    ASSERT_NE(all.size() % 7, 1u) << "pick a run whose last frame --every 7 would skip";
    const LabResult lab = RunLab({"replay", "--seed", "1714564800", "--every", "7", "--csv", Path("run.csv"),
                                  "--gif", Path("run.gif")});
    ASSERT_EQ(lab.status, 0) << lab.err;
    std::vector<std::string> expected;
    std::vector<std::string> frames;
    for (std::size_t i = 0; i < all.size(); i += 7) {
        expected.push_back(all[i]);
        frames.push_back(std::to_string(i + 1));
    }
    expected.push_back(all.back());
    frames.push_back(std::to_string(all.size()));
    EXPECT_EQ(SplitLines(lab.out), expected);
    const std::vector<std::string> rows = SplitLines(ReadText(Path("run.csv")));
    ASSERT_EQ(rows.size(), frames.size() + 1);
    for (std::size_t i = 0; i < frames.size(); ++i) EXPECT_EQ(SplitFields(rows[i + 1])[0], frames[i]);
    // With 20 frames, 19 / 7 = 2 gives frames 8 and 15; the 2 added stands for frame 1 and the
    // last frame, so four pictures.
    EXPECT_EQ(static_cast<int>(ReadGif(Path("run.gif")).size()), (window.presented - 1) / 7 + 2);
}

// The picture of a grid on a pitch: a square of pitch - gutter pixels per cell,
// black gutters right and below.
void ExpectPicture(const Image& image, const std::vector<std::uint8_t>& kinds, int cols, int pitch, int gutter) {
    // kinds is row by row, cell (x, y) at y * cols + x, so the height follows from its size. The
    // two size checks also keep that index in range; when one fails it leaves only this helper,
    // and the calling test goes on.
    const int rows = static_cast<int>(kinds.size()) / cols;
    ASSERT_EQ(image.width, cols * pitch);
    ASSERT_EQ(image.height, rows * pitch);
    int wrong = 0;
    for (int py = 0; py < image.height; ++py)
        for (int px = 0; px < image.width; ++px) {
            const int x = px / pitch;
            const int y = py / pitch;
            // With pitch 12 and gutter 2, offsets 0 to 9 in a cell are the square, 10 and 11 the
            // gutter. A gutter of 0 makes the whole cell square.
            const bool inSquare = px % pitch < pitch - gutter && py % pitch < pitch - gutter;
            const CColor colour = inSquare ? PALETTE.colours[kinds[static_cast<std::size_t>(y * cols + x)]] : BACKGROUND;
            // Wrong pixels are counted and reported once, since a check per pixel could print a
            // million failures for the largest grid.
            wrong += image.At(px, py) != colour.Word();
        }
    EXPECT_EQ(wrong, 0);
}

TEST_F(GeneralReplayTest, PicturesKeepAnyGridReadable) {
    struct PictureCase {
        std::vector<std::string> args;
        int cols, rows, pitch, gutter;
    };
    // Without --cell the expected pitch fits 960 divided by the longer side, held to 12 at most:
    // 960 / 30 = 32 becomes 12, 960 / 100 gives 9, and 960 / 200 gives 4.
    const PictureCase cases[] = {
        {{"--size", "30x20"}, 30, 20, 12, 2},                 // small grids keep the window's geometry
        {{"--size", "100"}, 100, 100, 9, 2},                  // 960 / 100 pixels a cell
        {{"--size", "200x150"}, 200, 150, 4, 1},              // a 1-pixel gutter on small cells
        {{"--size", "100", "--cell", "2"}, 100, 100, 2, 0},   // no gutter at 2 pixels
        {{"--size", "1000", "--cell", "1"}, 1000, 1000, 1, 0},
    };
    for (const PictureCase& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        SWorldParams params;
        params.width = c.cols;
        params.height = c.rows;
        params.draws = EDraws::Indexed;
        const EngineRun run = RunOnEngine(params, 5u, 20);
        const LabResult lab = RunLab(Joined({"replay", "--seed", "5", "--frames", "20", "--draws", "indexed",
                                             "--png", Path("end.png")},
                                            c.args));
        ASSERT_EQ(lab.status, 0) << lab.err;
        ExpectPicture(ReadPng(Path("end.png")), run.finalKinds, c.cols, c.pitch, c.gutter);
    }
}

// Eight kinds, each in its own colour: the PNG and the GIF's last picture
// (whose colour table then needs sixteen entries) show every cell as it is.
TEST_F(GeneralReplayTest, EveryKindIsDrawnInItsColour) {
    // Eight kind colours and the black gutter are at least nine colours. A GIF colour table's size
    // is a power of two, so eight entries are too few and sixteen come next.
    SWorldParams params;
    params.width = 30;
    params.height = 20;
    params.kinds = 8;
    for (double& share : params.share) share = 0.125;
    const EngineRun run = RunOnEngine(params, 5u, 20);
    // Kind 0, the empty cell, counts too. A kind absent from the final grid could be drawn in a
    // wrong colour without the test noticing, so a change of seed or size must keep all nine
    // values present.
    for (int kind = 0; kind <= 8; ++kind)
        ASSERT_NE(std::count(run.finalKinds.begin(), run.finalKinds.end(), kind), 0) << "no cell holds kind " << kind;
    const LabResult lab = RunLab({"replay", "--seed", "5", "--frames", "20", "--size", "30x20", "--kinds", "8",
                                  "--png", Path("end.png"), "--gif", Path("run.gif")});
    ASSERT_EQ(lab.status, 0) << lab.err;
    ExpectPicture(ReadPng(Path("end.png")), run.finalKinds, 30, 12, 2);
    const std::vector<GifFrame> frames = ReadGif(Path("run.gif"));
    ASSERT_FALSE(frames.empty());
    ExpectPicture(frames.back().composed, run.finalKinds, 30, 12, 2);
}

// Checks the thinned CSV rows and then the closing summary against the engine's metrics. If the
// run lasts all 40 frames, the rows are frames 1, 11, 21, 31 and 40.
TEST_F(GeneralReplayTest, MetricColumnsAreTheEnginesFiguresAtEachRow) {
    const ModelCase c = Cases()[1];
    const EngineRun run = RunOnEngine(c.params, 9u, 40);
    const LabResult lab = RunLab(Joined(
        {"replay", "--seed", "9", "--frames", "40", "--every", "10", "--metrics", "--csv", Path("run.csv")}, c.args));
    ASSERT_EQ(lab.status, 0) << lab.err;
    const std::vector<std::string> rows = SplitLines(ReadText(Path("run.csv")));
    EXPECT_EQ(rows[0],
              "frame,likeness_percent,unhappy_percent,moved,steps,moves,interface_density,clusters,"
              "mean_cluster_size,largest_cluster_share");
    ASSERT_GE(rows.size(), 3u);
    for (std::size_t i = 1; i < rows.size(); ++i) {
        const std::vector<std::string> f = SplitFields(rows[i]);
        ASSERT_EQ(f.size(), 10u) << rows[i];
        // The row's own frame number, counted from 1, finds its metrics; the row index would not
        // do, as --every leaves frames out.
        const SMetrics& m = run.metrics[std::stoul(f[0]) - 1];
        EXPECT_EQ(std::stoll(f[4]), m.steps);
        EXPECT_EQ(std::stoll(f[5]), m.moves);
        // The fewest digits that read back as the same double are written.
        EXPECT_EQ(std::stod(f[6]), m.interfaceDensity);
        EXPECT_EQ(std::stoll(f[7]), m.clusters);
        EXPECT_EQ(std::stod(f[8]), m.meanClusterSize);
        EXPECT_EQ(std::stod(f[9]), m.largestClusterShare);
    }
    // Standard error's first line: the last line's metrics, in the format
    // docs/engine.md gives field by field.
    const SMetrics& last = run.metrics.back();
    char expected[600];
    // The casts give %lld the long long it requires, whatever integer type the fields have. The
    // largest cluster's share is a fraction in the CSV but a percentage here, so 0.25 reads
    // 25.00%.
    std::snprintf(expected, sizeof expected,
                  "halvarine-lab: at the last line, frame %lld: %lld steps, %lld moves, likeness %.4f%%, unhappy "
                  "%.4f%%, interface density %.4f, %lld clusters of %.1f agents on average, the largest holding "
                  "%.2f%% of its kind, runs of %.2f agents on average (%.2f with empty cells skipped), dissimilarity "
                  "%.4f",
                  static_cast<long long>(run.lines.size()), static_cast<long long>(last.steps),
                  static_cast<long long>(last.moves), last.likenessPercent, last.unhappyPercent, last.interfaceDensity,
                  static_cast<long long>(last.clusters), last.meanClusterSize, 100.0 * last.largestClusterShare,
                  last.meanRunLength, last.meanRunLengthSkippingEmpty, last.dissimilarity);
    ASSERT_FALSE(SplitLines(lab.err).empty());
    EXPECT_EQ(SplitLines(lab.err)[0], expected);
}

// Runs the same seed with and without --check: the output must be identical, and the checked run
// must end with status 0.
TEST_F(GeneralReplayTest, CheckModeChangesNothingButTheCost) {
    for (const ModelCase& c : Cases()) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        const LabResult plain = RunLab(Joined({"replay", "--seed", "3", "--frames", "200"}, c.args));
        const LabResult checked = RunLab(Joined({"replay", "--seed", "3", "--frames", "200", "--check"}, c.args));
        EXPECT_EQ(checked.status, 0) << checked.err;
        EXPECT_EQ(checked.out, plain.out);
    }
}

class GeneralEnsembleTest : public ScratchTest {};

// Run i must be the single run of seed 500 + i, at that position in the result, with one worker or
// three. The values are checked through RunEnsemble; the command run afterwards is checked for its
// header, its row count and the width of its first row.
TEST_F(GeneralEnsembleTest, RowsAreSingleRunsWhateverTheWorkers) {
    const ModelCase c = Cases()[0];
    SEnsembleOptions options;
    options.from = 500u;
    options.count = 6;
    options.maxFrames = 400;
    options.params = c.params;
    options.metrics = true;
    options.jobs = 1;
    const SEnsembleResult alone = RunEnsemble(options, [](int) {});
    options.jobs = 3;
    const SEnsembleResult shared = RunEnsemble(options, [](int) {});
    ASSERT_EQ(alone.runs.size(), 6u);
    ASSERT_EQ(shared.runs.size(), 6u);
    for (std::size_t i = 0; i < 6; ++i) {
        const EngineRun run = RunOnEngine(c.params, 500u + static_cast<Seed>(i), 400);
        // Both results are held against the engine, not merely against each other, so an error
        // common to one and three workers shows as well.
        for (const SRunResult& got : {alone.runs[i], shared.runs[i]}) {
            EXPECT_EQ(got.frames, static_cast<int>(run.lines.size()));
            EXPECT_EQ(got.converged != 0, run.converged);
            EXPECT_EQ(got.frozen != 0, run.frozen);
            char line[80];
            std::snprintf(line, sizeof line, "likeness: %f%% unhappy: %f%%", got.LikenessPercent(),
                          got.UnhappyPercent());
            EXPECT_EQ(line, run.lines.back());
            EXPECT_EQ(got.metrics.interfaceDensity, run.metrics.back().interfaceDensity);
            EXPECT_EQ(got.metrics.clusters, run.metrics.back().clusters);
            EXPECT_EQ(got.metrics.moves, run.metrics.back().moves);
        }
    }

    const LabResult lab = RunLab(Joined({"ensemble", "--from", "500", "--count", "6", "--max-frames", "400",
                                         "--metrics", "--csv", Path("runs.csv")},
                                        c.args));
    ASSERT_EQ(lab.status, 0) << lab.err;
    const std::vector<std::string> rows = SplitLines(ReadText(Path("runs.csv")));
    // The header and six runs.
    ASSERT_EQ(rows.size(), 7u);
    EXPECT_EQ(rows[0], "second,start_utc,converged,frames,likeness_percent,unhappy_percent,steps,moves,"
                       "interface_density,clusters,mean_cluster_size,largest_cluster_share,frozen");
    EXPECT_EQ(SplitFields(rows[1]).size(), 13u);
}

}  // namespace
