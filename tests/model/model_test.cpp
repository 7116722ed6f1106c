/*
 * Checks the model's likeness count, evaluation pass and statistics line against results worked
 * out by hand. The grid tests share the global grid and content arrays: a scene is written into
 * grid as [x][y], then Likeness is asked about one cell, or EvaluateAgents sets the flags in
 * content and returns the likeness sum with the unhappy count. Likeness values and sums are
 * compared for exact equality, so a change of precision or of summation order in the model fails
 * here. The statistics test needs no grid, only the two figures it passes in.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/model/grid_fixture.h"
#include "model/model.h"

namespace {

constexpr int K1 = CELL_KIND_1;
constexpr int K2 = CELL_KIND_2;

// One scene: the cell to ask about, the kind to ask for, the cells filled beforehand and the exact
// quotient same / (same + other). The kind is given apart from the cell's own content, since
// Likeness takes it as an argument.
struct LikenessCase {
    const char* name;
    int x, y, kind;
    std::vector<Placement> cells;
    double expected;
};

class LikenessTest : public GridTest {};

TEST_F(LikenessTest, CountsOnlyOccupiedNeighboursInsideTheGrid) {
    // Neighbours are the eight cells one step away, so (22, 20) and (20, 18) are out of reach of
    // (20, 20). Empty neighbours stay out of the divisor: 2 same and 5 other give 2/7, not 2/8.
    const std::vector<LikenessCase> cases = {
        {"no neighbour at all", 20, 20, K1, {}, 0.0},
        {"only empty neighbours and far agents", 20, 20, K1, {{22, 20, K1}, {20, 18, K2}}, 0.0},
        {"one of each gives one half", 20, 20, K1, {{19, 19, K1}, {21, 21, K2}}, 0.5},
        {"threshold 1/3 is content", 20, 20, K1, {{19, 20, K1}, {21, 20, K2}, {20, 21, K2}}, 1.0 / 3},
        {"2 same, 5 other is 2/7",
         20, 20, K1,
         {{19, 19, K1}, {21, 21, K1}, {20, 19, K2}, {21, 19, K2}, {19, 20, K2}, {21, 20, K2}, {19, 21, K2}},
         2.0 / 7},
        {"1 same, 3 other is 1/4", 20, 20, K2, {{19, 19, K2}, {20, 19, K1}, {21, 19, K1}, {20, 21, K1}}, 0.25},
        {"same kind only is 1", 20, 20, K2, {{19, 19, K2}, {21, 21, K2}, {20, 21, K2}}, 1.0},
        {"all eight of the other kind", 20, 20, K1,
         {{19, 19, K2}, {20, 19, K2}, {21, 19, K2}, {19, 20, K2}, {21, 20, K2}, {19, 21, K2}, {20, 21, K2}, {21, 21, K2}},
         0.0},
        // The corner sees three cells; agents on the far edges never count.
        {"top-left corner", 0, 0, K1,
         {{1, 0, K1}, {1, 1, K2}, {39, 0, K2}, {0, 39, K2}, {39, 39, K2}, {39, 1, K2}, {1, 39, K2}}, 0.5},
        {"bottom-right corner", 39, 39, K2, {{38, 38, K2}, {0, 0, K1}, {0, 38, K1}, {38, 0, K1}}, 1.0},
        // Cell (x, 0) lies right after (x - 1, 39) in memory: the range test must use both coordinates.
        {"top of a column ignores the end of the previous one", 5, 0, K1,
         {{5, 1, K1}, {3, 39, K2}, {4, 39, K2}, {5, 39, K2}, {6, 39, K2}}, 1.0},
        {"bottom of a column ignores the start of the next one", 5, 39, K1,
         {{5, 38, K1}, {4, 0, K2}, {5, 0, K2}, {6, 0, K2}, {7, 0, K2}}, 1.0},
        {"left edge ignores the last column", 0, 20, K1, {{0, 21, K1}, {39, 19, K2}, {39, 20, K2}, {39, 21, K2}}, 1.0},
    };
    for (const LikenessCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The asked cell must not count itself, whatever it holds. With one neighbour of each
        // kind, counting it would turn 1/2 into 2/3 when it holds the asked kind and 1/3 when it
        // holds the other.
        for (int self : {CELL_EMPTY, K1, K2}) {
            SCOPED_TRACE("cell itself holds " + std::to_string(self));
            ClearGrid();
            for (const Placement& p : c.cells) grid[p.x][p.y] = p.code;
            grid[c.x][c.y] = self;
            // Exact equality holds because the expected value is the same double division of small
            // counts; a quotient rounded to float would already differ for 1/3 and 2/7.
            EXPECT_EQ(Likeness(c.x, c.y, c.kind), c.expected);
        }
    }
}

class EvaluateTest : public GridTest {};

// Scenes with their exact results. Flags are checked cell by cell against the rule
// "0 exactly for an occupied cell whose agent is unhappy".
TEST_F(EvaluateTest, SegregatedHalvesAreAllContentWithAnExactSum) {
    // Each block is 18 columns of 40 agents, 1440 in all. Column 18 stays empty and keeps the
    // kinds out of each other's reach, so every agent scores exactly 1 and the float sum has no
    // rounding error.
    FillColumns(0, 17, K1);
    FillColumns(19, 36, K2);
    const Evaluation pass = EvaluateAgents();
    EXPECT_EQ(pass.unhappyCount, 0);
    EXPECT_EQ(pass.likenessSum, 1440.0f);
    for (int x = 0; x < GRID_SIZE; ++x)
        for (int y = 0; y < GRID_SIZE; ++y) EXPECT_EQ(content[x][y], 1) << x << "," << y;
}

TEST_F(EvaluateTest, StripesLeaveOnlyTheOuterColumnsContent) {
    // 36 columns of 40 cells hold all 1440 agents. An inner agent sees 2 of its own kind and 6 of
    // the other, 1/4, which is below 0.3; the 34 inner columns give 34 * 40 = 1360 unhappy.
    for (int x = 0; x <= 35; ++x) FillColumns(x, x, x % 2 == 0 ? K1 : K2);
    const Evaluation pass = EvaluateAgents();
    EXPECT_EQ(pass.unhappyCount, 1360);
    for (int x = 0; x < GRID_SIZE; ++x)
        for (int y = 0; y < GRID_SIZE; ++y) {
            const bool unhappyAgent = x >= 1 && x <= 34;
            EXPECT_EQ(content[x][y], unhappyAgent ? 0 : 1) << x << "," << y;
        }

    // The agents' likeness in closed form: outer columns 0.4 (1/3 on the top and
    // bottom rows), inner columns 1/4 (1/5 on the top and bottom rows).
    auto likenessAt = [](int x, int y) {
        // A top or bottom row loses three neighbours: an inner agent keeps 1 same and 4 other,
        // 1/5, and an outer one 1 same and 2 other, 1/3.
        const bool edgeRow = y == 0 || y == GRID_SIZE - 1;
        if (x == 0 || x == 35) return edgeRow ? 1.0 / 3 : 0.4;
        return edgeRow ? 0.2 : 0.25;
    };
    // The sum is single precision, each addition rounded, in row order. Summing by
    // columns or in double gives other last digits on this grid.
    float rowOrder = 0.0f, columnOrder = 0.0f;
    double exact = 0.0;
    for (int y = 0; y < GRID_SIZE; ++y)
        for (int x = 0; x <= 35; ++x) {
            // The addition itself runs in double; only its result is rounded to float, once per
            // agent.
            rowOrder = static_cast<float>(rowOrder + likenessAt(x, y));
            exact += likenessAt(x, y);
        }
    for (int x = 0; x <= 35; ++x)
        for (int y = 0; y < GRID_SIZE; ++y) columnOrder = static_cast<float>(columnOrder + likenessAt(x, y));
    // These two guards show that the grid can tell the summation orders and precisions apart; if
    // they were equal, the final comparison would prove nothing about either.
    ASSERT_NE(rowOrder, columnOrder);
    ASSERT_NE(rowOrder, static_cast<float>(exact));
    EXPECT_EQ(pass.likenessSum, rowOrder);
}

TEST_F(EvaluateTest, SingleAgentIsUnhappyAndTheDivisorStaysAllAgents) {
    // An agent without neighbours has likeness 0, so it counts as unhappy. The percentage is still
    // taken of 1440, not of the one agent present: 100 / 1440 is about 0.069.
    Place({{12, 30, K2}});
    const Evaluation pass = EvaluateAgents();
    EXPECT_EQ(pass.unhappyCount, 1);
    EXPECT_EQ(pass.likenessSum, 0.0f);
    EXPECT_EQ(content[12][30], 0);
    EXPECT_DOUBLE_EQ(UnhappyPercent(pass.unhappyCount), 100.0 / 1440);
}

TEST_F(EvaluateTest, EveryPassRewritesAllFlags) {
    // Stale flags from an earlier pass: all 0, as before the first pass.
    Place({{3, 3, K1}, {3, 4, K1}, {10, 10, K2}});
    // The two adjacent agents have likeness 1 and the lone one 0. The pass must therefore write 1
    // into 1599 cells, empty ones included, and leave a single 0 at (10, 10).
    const Evaluation pass = EvaluateAgents();
    EXPECT_EQ(pass.unhappyCount, 1);
    int zeroFlags = 0;
    for (int x = 0; x < GRID_SIZE; ++x)
        for (int y = 0; y < GRID_SIZE; ++y) zeroFlags += content[x][y] == 0;
    EXPECT_EQ(zeroFlags, 1);
    EXPECT_EQ(content[10][10], 0);
    EXPECT_EQ(content[3][3], 1);
    EXPECT_EQ(content[0][0], 1);
}

TEST_F(EvaluateTest, SeededGridFlagsMatchTheUnhappyCount) {
    for (unsigned seed : {1u, 1766000000u, 1781000000u}) {
        SCOPED_TRACE(seed);
        std::srand(seed);
        ClearGrid();
        SeedGrid();
        // Random placement must still give exact numbers of each kind; a wrong population stops
        // the test before its flags are judged.
        ASSERT_EQ(CountCode(K1), AGENTS_PER_TYPE);
        ASSERT_EQ(CountCode(K2), AGENTS_PER_TYPE);
        ASSERT_EQ(CountCode(CELL_EMPTY), GRID_SIZE * GRID_SIZE - AGENT_COUNT);
        const Evaluation pass = EvaluateAgents();
        int zeroFlags = 0;
        for (int x = 0; x < GRID_SIZE; ++x)
            for (int y = 0; y < GRID_SIZE; ++y) {
                // The flag is worked out again from Likeness, cell by cell. The comparison is
                // strict, so a likeness of exactly 0.3 is content.
                const bool unhappy = grid[x][y] != CELL_EMPTY && Likeness(x, y, grid[x][y]) < 0.3;
                EXPECT_EQ(content[x][y], unhappy ? 0 : 1) << x << "," << y;
                zeroFlags += content[x][y] == 0;
            }
        EXPECT_EQ(zeroFlags, pass.unhappyCount);
        // Without an unhappy agent the flag checks would never exercise the 0 case.
        EXPECT_GT(pass.unhappyCount, 0);
    }
}

// Inputs of one PrintStatistics call and the whole line expected from it. Both figures are shares
// of 1440: a sum of 720 prints 50 % and 72 unhappy agents print 5 %.
struct LineCase {
    float likenessSum;
    int unhappy;
    const char* line;
};

TEST(StatisticsTest, PrintsBothPercentagesInDoublePrecision) {
    // 265 and 1000 unhappy print 18.402779 and 69.444443 when computed in single
    // precision; 1234.5678f prints 85.733871, not the 85.733875 of 1234.5678.
    const LineCase cases[] = {
        {1440.0f, 0, "likeness: 100.000000% unhappy: 0.000000%\n"},
        {0.0f, 1, "likeness: 0.000000% unhappy: 0.069444%\n"},
        {720.0f, 72, "likeness: 50.000000% unhappy: 5.000000%\n"},
        {1000.25f, 265, "likeness: 69.461806% unhappy: 18.402778%\n"},
        {1234.5678f, 1000, "likeness: 85.733871% unhappy: 69.444444%\n"},
        {700.0f, 1360, "likeness: 48.611111% unhappy: 94.444444%\n"},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.line);
        // Capture starts anew for each case, so the comparison covers the output of one call,
        // newline included.
        testing::internal::CaptureStdout();
        PrintStatistics(c.likenessSum, c.unhappy);
        std::fflush(stdout);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.line);
    }
}

}  // namespace
