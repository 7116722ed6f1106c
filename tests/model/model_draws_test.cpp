#include <gtest/gtest.h>

#include <cstring>

#include "tests/model/grid_fixture.h"
#include "model/model.h"
#include "tests/model/scripted_rand.h"

namespace {

constexpr int K1 = CELL_KIND_1;
constexpr int K2 = CELL_KIND_2;

class SeedGridTest : public GridTest {};

TEST_F(SeedGridTest, PlacesEachAgentOnTheCellOfItsPairOfDraws) {
    // Pair 1: (41 % 40, 83 % 40) = (1, 3). Pair 2 hits (1, 3) again and is dropped
    // whole, so pair 3, (5, 7), takes the second agent. Then the cells in order.
    scripted_rand::Script({41, 83, 1, 43, 5, 7});
    SeedGrid();

    EXPECT_EQ(grid[1][3], K1);
    EXPECT_EQ(grid[5][7], K1);
    // Agents 2 onwards take the cells of the walk in order, skipping the two taken
    // above: agent 2 takes cell 0, agent 719 (the last of kind 1) cell 719, and
    // agent 720 (the first of kind 2) cell 720.
    EXPECT_EQ(grid[0][0], K1);
    EXPECT_EQ(grid[17][39], K1);  // cell 719
    EXPECT_EQ(grid[18][0], K2);   // cell 720
    EXPECT_EQ(CountCode(K1), AGENTS_PER_TYPE);
    EXPECT_EQ(CountCode(K2), AGENTS_PER_TYPE);
    EXPECT_EQ(CountCode(CELL_EMPTY), GRID_SIZE * GRID_SIZE - AGENT_COUNT);
}

TEST_F(SeedGridTest, DrawsTwoValuesPerTryAndNothingMore) {
    scripted_rand::Script({});
    SeedGrid();
    // The walk never hits an occupied cell, so every agent takes exactly one pair.
    EXPECT_EQ(scripted_rand::Calls(), 2 * AGENT_COUNT);
    for (int c = 0; c < GRID_SIZE * GRID_SIZE; ++c)
        EXPECT_EQ(grid[c / 40][c % 40], c < 720 ? K1 : c < 1440 ? K2 : CELL_EMPTY) << c;
}

// A destination at (10, 10) whose only occupied neighbours are two agents of kind
// 2; every flag is 1 but the movers'.
class RelocationTest : public GridTest {
protected:
    void SetUp() override {
        GridTest::SetUp();
        std::memset(content, 1, sizeof content);
        Place({{9, 9, K2}, {11, 11, K2}, {30, 30, K1}, {12, 12, K1}});
    }
};

TEST_F(RelocationTest, MoverBesideTheDestinationCountsForItself) {
    Place({{10, 11, K1}});
    content[10][11] = 0;
    // Destination: (30, 30) is occupied, then (10, 10). Mover: (12, 12) has flag 1,
    // then (10, 11).
    scripted_rand::Script({30, 30, 10, 10, 12, 12, 10, 11});
    AttemptRelocation();
    EXPECT_EQ(scripted_rand::Calls(), 8);
    // 1 of its own kind (itself) and 2 others: 1/3, so it moves.
    EXPECT_EQ(grid[10][10], K1);
    EXPECT_EQ(grid[10][11], CELL_EMPTY);
    // The flags stay as the pass left them until the next pass.
    EXPECT_EQ(content[10][11], 0);
    EXPECT_EQ(content[10][10], 1);
}

TEST_F(RelocationTest, DestinationBelowTheThresholdChangesNothing) {
    Place({{20, 20, K1}});
    content[20][20] = 0;
    std::int32_t gridBefore[GRID_SIZE][GRID_SIZE];
    std::uint8_t contentBefore[GRID_SIZE][GRID_SIZE];
    std::memcpy(gridBefore, grid, sizeof grid);
    std::memcpy(contentBefore, content, sizeof content);

    scripted_rand::Script({10, 10, 20, 20});
    AttemptRelocation();
    EXPECT_EQ(scripted_rand::Calls(), 4);  // the draws are spent all the same
    EXPECT_EQ(std::memcmp(gridBefore, grid, sizeof grid), 0);
    EXPECT_EQ(std::memcmp(contentBefore, content, sizeof content), 0);
}

TEST_F(RelocationTest, KindIsReadFromTheMoversCell) {
    // A kind-2 mover far away sees two of its own kind at (10, 10): likeness 1.
    Place({{25, 5, K2}});
    content[25][5] = 0;
    scripted_rand::Script({10, 10, 25, 5});
    AttemptRelocation();
    EXPECT_EQ(grid[10][10], K2);
    EXPECT_EQ(grid[25][5], CELL_EMPTY);
}

}  // namespace
