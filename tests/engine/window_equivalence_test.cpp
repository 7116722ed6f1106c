// At the window's settings a world seeded with a second must run exactly as the
// window does from that second: the same placements, the same move in every
// frame, the same statistics line to the last digit, the same frame of
// convergence. The model library is the window's own code, so it is the oracle.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "model/model.h"
#include "engine/params.h"
#include "engine/world.h"

namespace {

// Runs seen so far converge within a thousand frames; the cap only keeps a run
// that never converges from hanging the test.
constexpr int FRAME_CAP = 20000;

#ifdef HALVARINE_ENGINE_ALWAYS_CHECK
// Every step recounts the whole world in this build, and the sanitizer slows
// every step: the full sets would take minutes.
constexpr std::uint32_t FULL_SEEDS = 100;
constexpr int SPREAD_SEEDS = 200;
#else
constexpr std::uint32_t FULL_SEEDS = 300;
constexpr int SPREAD_SEEDS = 2000;
#endif

std::string Line(double likenessPercent, double unhappyPercent) {
    char text[96];
    std::snprintf(text, sizeof text, STATISTICS_FORMAT, likenessPercent, unhappyPercent);
    return text;
}

// The first cell where the model's grid or flags and the world's differ.
std::string FirstCellDifference(const CWorld& w) {
    for (int y = 0; y < GRID_SIZE; ++y)
        for (int x = 0; x < GRID_SIZE; ++x) {
            const SCell& c = w.At(x, y);
            if (grid[x][y] != c.kind || content[x][y] != c.content)
                return "cell (" + std::to_string(x) + ", " + std::to_string(y) + "): model " +
                       std::to_string(grid[x][y]) + "/" + std::to_string(content[x][y]) + ", engine " +
                       std::to_string(c.kind) + "/" + std::to_string(c.content);
        }
    return {};
}

enum class ECompare { EveryCell, Lines };

// Runs the window's frames (evaluate, print, stop or attempt one move) on the
// model and the matching steps on a world, comparing every frame.
testing::AssertionResult SameRun(std::uint32_t seed, ECompare compare) {
    // The world is seeded first: the first seeding in a process checks the C
    // library's generator against the engine's, reseeding it on the way.
    CWorld w{SWorldParams{}};
    w.Seed(seed);
    std::srand(seed);
    ClearGrid();
    SeedGrid();

    int frame = 1;
    for (; frame <= FRAME_CAP; ++frame) {
        const Evaluation e = EvaluateAgents();
        const SStatistics s = w.Statistics();
        if (compare == ECompare::EveryCell) {
            if (static_cast<double>(e.likenessSum) != s.likenessSum || e.unhappyCount != s.unhappy)
                return testing::AssertionFailure()
                       << "seed " << seed << ", frame " << frame << ": model sum " << e.likenessSum << " unhappy "
                       << e.unhappyCount << ", engine sum " << s.likenessSum << " unhappy " << s.unhappy;
            const std::string difference = FirstCellDifference(w);
            if (!difference.empty())
                return testing::AssertionFailure() << "seed " << seed << ", frame " << frame << ": " << difference;
        } else {
            const std::string model = Line(LikenessPercent(e.likenessSum), UnhappyPercent(e.unhappyCount));
            const std::string engine = Line(s.LikenessPercent(), s.UnhappyPercent());
            if (model != engine)
                return testing::AssertionFailure() << "seed " << seed << ", frame " << frame << ": model " << model
                                                   << "engine " << engine;
        }
        if (e.unhappyCount == 0) break;
        AttemptRelocation();
        w.Step();
    }
    if (w.Converged() != (frame <= FRAME_CAP))
        return testing::AssertionFailure() << "seed " << seed << ": convergence differs at frame " << frame;
    // A world counts steps, the window frames: the last frame attempts nothing.
    if (frame <= FRAME_CAP && w.Steps() != frame - 1)
        return testing::AssertionFailure() << "seed " << seed << ": " << w.Steps() << " steps in " << frame
                                           << " frames";
    for (int y = 0; y < GRID_SIZE; ++y)
        for (int x = 0; x < GRID_SIZE; ++x)
            if (grid[x][y] != w.At(x, y).kind)
                return testing::AssertionFailure() << "seed " << seed << ": final grids differ at (" << x << ", " << y
                                                   << ")";
    return testing::AssertionSuccess();
}

TEST(WindowEquivalenceTest, EveryCellOfEveryFrameOverConsecutiveSeconds) {
    const std::uint32_t first = 1714564800u;  // 2024-05-01 12:00:00 UTC
    int failures = 0;
    for (std::uint32_t seed = first; seed < first + FULL_SEEDS && failures < 5; ++seed) {
        const testing::AssertionResult same = SameRun(seed, ECompare::EveryCell);
        if (!same) {
            ++failures;
            ADD_FAILURE() << same.message();
        }
    }
}

TEST(WindowEquivalenceTest, EveryCellAtTheEdgesOfTheSeedRange) {
    for (std::uint32_t seed : {0u, 1u, 2147483647u, 2147483648u, 4294967295u}) EXPECT_TRUE(SameRun(seed, ECompare::EveryCell));
}

TEST(WindowEquivalenceTest, StatisticsLinesAndConvergenceAcrossTheSeedRange) {
    std::vector<std::uint32_t> seeds = {0u, 1u, 2u, 2147483647u, 2147483648u, 4294967294u, 4294967295u};
    std::mt19937 spread(1971);
    for (int i = 0; i < SPREAD_SEEDS; ++i) seeds.push_back(static_cast<std::uint32_t>(spread()));
    int failures = 0;
    for (std::size_t i = 0; i < seeds.size() && failures < 5; ++i) {
        const testing::AssertionResult same = SameRun(seeds[i], ECompare::Lines);
        if (!same) {
            ++failures;
            ADD_FAILURE() << same.message();
        }
    }
}

}  // namespace
