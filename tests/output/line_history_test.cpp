// A line's history and its space-time picture against a plain twin: a world
// stepped by hand, its cells copied at every step, and the rows and pixels of
// each step's picture worked out from those copies alone.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "output/line_history.h"
#include "output/picture.h"

namespace {

SWorldParams Line(int cells, ERule rule) {
    SWorldParams p;
    p.width = cells;
    p.height = 1;
    p.neighbourhood = ENeighbourhood::Line;
    p.radius = 2;
    p.wrap = true;
    p.vacancy = 0.2;
    p.threshold[0] = p.threshold[1] = 0.6;
    p.rule = rule;
    return p;
}

// The kinds of every cell at every step of a run of at most `steps` steps.
std::vector<std::vector<std::uint8_t>> LineAtEveryStep(const SWorldParams& params, std::uint32_t seed, int steps) {
    CWorld world(params);
    world.Seed(seed);
    std::vector<std::vector<std::uint8_t>> lines;
    while (true) {
        std::vector<std::uint8_t> line;
        for (const SCell& c : world.Cells()) line.push_back(c.kind);
        lines.push_back(line);
        if (static_cast<int>(lines.size()) > steps || world.Converged()) break;
        world.Step();
    }
    return lines;
}

// The steps the picture of `step` shows: 0, p, 2p, ... and step itself, the
// pace p the least of every, 2 every, 4 every, ... that keeps them to `most`.
std::vector<std::int64_t> RowSteps(std::int64_t step, std::int64_t every, int most) {
    for (std::int64_t pace = every;; pace *= 2) {
        std::vector<std::int64_t> steps;
        for (std::int64_t s = 0; s <= step; s += pace) steps.push_back(s);
        if (steps.back() != step) steps.push_back(step);
        if (static_cast<int>(steps.size()) <= most) return steps;
    }
}

bool SameColour(CColor a, CColor b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }

// The number of pixels of `picture` that differ from the twin's picture of
// those rows (their steps into lines), pitch pixels a cell.
int WrongPixels(const CPicture& picture, const std::vector<std::int64_t>& rows,
                const std::vector<std::vector<std::uint8_t>>& lines, int pitch) {
    const int cells = static_cast<int>(lines[0].size());
    const int size = pitch - GutterFor(pitch);
    EXPECT_EQ(picture.Width(), cells * pitch);
    int wrong = 0;
    for (int y = 0; y < picture.Height(); ++y)
        for (int x = 0; x < picture.Width(); ++x) {
            const std::size_t row = static_cast<std::size_t>(y / pitch);
            CColor want = BACKGROUND;
            if (row < rows.size() && x % pitch < size && y % pitch < size)
                want = PALETTE.colours[lines[static_cast<std::size_t>(rows[row])][static_cast<std::size_t>(x / pitch)]];
            wrong += SameColour(picture.Pixel(x, y), want) ? 0 : 1;
        }
    return wrong;
}

struct SHistoryCase {
    const char* name;
    ERule rule;
    std::int64_t every;
    int most;  // rows a picture shows at most: small, so that the pace doubles
    int pitch;
};

class LineHistoryTest : public ::testing::TestWithParam<SHistoryCase> {};

// Step by step as replay takes rows (every multiple of every, and each
// pictured step), against the twin: the rows' steps and kinds, one picture
// drawn a step at a time (scrolling and thinning as it goes) and a fresh one
// drawn once at each step.
TEST_P(LineHistoryTest, EveryStepsPictureIsTheTwins) {
    const SHistoryCase& c = GetParam();
    const SWorldParams params = Line(24, c.rule);
    const std::vector<std::vector<std::uint8_t>> lines = LineAtEveryStep(params, 1714564800u, 60);
    ASSERT_GT(lines.size(), 12u) << "pick a model that runs longer";
    const std::int64_t last = static_cast<std::int64_t>(lines.size()) - 1;

    CWorld world(params);
    world.Seed(1714564800u);
    CLineHistory history(params.width, c.every, c.most);
    history.Take(world);
    // As tall as the run can fill, as an animation's frames are.
    const int height = static_cast<int>(std::min<std::int64_t>(HistoryRows(last, c.every), c.most));
    CPicture growing(params.width, height, c.pitch);
    for (std::int64_t step = 1; step <= last; ++step) {
        world.Step();
        if (step % c.every == 0 || step % 5 == 1) history.Take(world);
        if (step % 5 != 1 && step != last) continue;
        history.Take(world);
        const std::vector<std::int64_t> want = RowSteps(step, c.every, c.most);
        ASSERT_EQ(history.Rows(), static_cast<int>(want.size())) << "step " << step;
        for (int r = 0; r < history.Rows(); ++r) {
            ASSERT_EQ(history.RowStep(r), want[static_cast<std::size_t>(r)]) << "step " << step << ", row " << r;
            const std::vector<std::uint8_t>& line = lines[static_cast<std::size_t>(want[static_cast<std::size_t>(r)])];
            EXPECT_EQ(std::vector<std::uint8_t>(history.Row(r), history.Row(r) + params.width), line)
                << "step " << step << ", row " << r;
        }
        growing.DrawHistory(history);
        EXPECT_EQ(WrongPixels(growing, want, lines, c.pitch), 0) << "drawn a step at a time, step " << step;
        CPicture once(params.width, history.Rows(), c.pitch);
        once.DrawHistory(history);
        EXPECT_EQ(WrongPixels(once, want, lines, c.pitch), 0) << "drawn once, step " << step;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Lines, LineHistoryTest,
    ::testing::Values(SHistoryCase{"EveryStepRoomForAll", ERule::Window, 1, 1024, 3},
                      SHistoryCase{"EveryStepThinned", ERule::Window, 1, 9, 12},
                      SHistoryCase{"EveryThirdThinned", ERule::Window, 3, 6, 1},
                      SHistoryCase{"ManyMovesAStep", ERule::Random, 1, 5, 8}),
    [](const ::testing::TestParamInfo<SHistoryCase>& info) { return std::string(info.param.name); });

// Going back gives the rows the run had at that step; back past rows thinned
// away, the history says it must be taken again from step 0.
TEST(LineHistoryBackTest, BackIsAsStraightAheadOrAsksForTheRunAgain) {
    const SWorldParams params = Line(24, ERule::Window);
    std::vector<CWorld> worlds;
    CWorld world(params);
    world.Seed(1714564800u);
    worlds.push_back(world);
    for (int step = 1; step <= 30 && !world.Converged(); ++step) {
        world.Step();
        worlds.push_back(world);
    }
    ASSERT_EQ(worlds.size(), 31u) << "pick a seed whose run lasts 30 steps";
    const auto history = [&](std::int64_t upTo) {
        CLineHistory h(params.width, 1, 10);
        for (std::int64_t s = 0; s <= upTo; ++s) h.Take(worlds[static_cast<std::size_t>(s)]);
        return h;
    };
    const auto steps = [](const CLineHistory& h) {
        std::vector<std::int64_t> s;
        for (int r = 0; r < h.Rows(); ++r) s.push_back(h.RowStep(r));
        return s;
    };
    // Steps 9 and 8 keep the pace of step 9 (1 and 1): ten rows, then nine.
    CLineHistory back = history(9);
    back.ForgetAfter(8);
    EXPECT_TRUE(back.Whole());
    back.Take(worlds[8]);
    EXPECT_EQ(steps(back), steps(history(8)));
    // Step 30 shows every 4th step; step 13 needs every 2nd, gone for room.
    back = history(30);
    back.ForgetAfter(13);
    EXPECT_FALSE(back.Whole());
    // Step 28 keeps step 30's pace: its rows are all there.
    back = history(30);
    back.ForgetAfter(28);
    ASSERT_TRUE(back.Whole());
    back.Take(worlds[28]);
    EXPECT_EQ(steps(back), steps(history(28)));
}

// A picture drawn before the run went back and another way is drawn again
// where the rows changed, though their steps are the same.
TEST(LineHistoryBackTest, APictureFollowsAnotherFuture) {
    const SWorldParams params = Line(24, ERule::Window);
    CWorld world(params);
    world.Seed(1714564800u);
    CLineHistory history(params.width, 1, 64);
    history.Take(world);
    for (int step = 1; step <= 9; ++step) {
        world.Step();
        history.Take(world);
    }
    CPicture picture(params.width, 10, 4);
    picture.DrawHistory(history);
    // Steps 6 to 9 of another run stand for the other future.
    history.ForgetAfter(5);
    CWorld other(params);
    other.Seed(99u);
    for (int step = 1; step <= 9; ++step) {
        other.Step();
        if (step > 5) history.Take(other);
    }
    picture.DrawHistory(history);
    CPicture fresh(params.width, 10, 4);
    fresh.DrawHistory(history);
    int wrong = 0;
    for (int y = 0; y < fresh.Height(); ++y)
        for (int x = 0; x < fresh.Width(); ++x) wrong += SameColour(picture.Pixel(x, y), fresh.Pixel(x, y)) ? 0 : 1;
    EXPECT_EQ(wrong, 0);
}

TEST(LineHistoryRowsTest, RowsOfARunAndAPitch) {
    struct {
        std::int64_t steps, every;
        int pitch, rows;
    } cases[] = {
        {0, 1, 1, 1},         // the seeded line alone
        {10, 1, 12, 11},      // steps 0 to 10
        {10, 3, 12, 5},       // 0, 3, 6, 9 and 10
        {9, 3, 12, 4},        // 0, 3, 6, 9
        {5000, 1, 1, 1024},   // the most a picture shows
        {5000, 1, 64, 256},   // 256 rows of 64 pixels: the largest side
    };
    for (const auto& c : cases)
        EXPECT_EQ(HistoryRowsOfRun(c.steps, c.every, c.pitch), c.rows) << c.steps << " steps every " << c.every;
}

}  // namespace
