// The model's evaluation pass counts neighbours with packed counters and looks
// its likeness values up in tables; the plain pass tests every neighbour on its
// own. Over many grids, both must give the same sum to the last bit, the same
// unhappy count and the same flag in every cell.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>

#include "model/model.h"
#include "model/plain_evaluation.h"

namespace {

// Written into both flag arrays before each pass, so that a cell a pass forgets
// to write shows up as a difference.
constexpr std::uint8_t UNWRITTEN = 0xA5;

std::uint32_t Bits(float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// Runs both passes over the current grid and compares everything they yield.
void ExpectSamePass(const char* what) {
    SCOPED_TRACE(what);
    static std::uint8_t plainFlags[GRID_SIZE][GRID_SIZE];
    std::memset(content, UNWRITTEN, sizeof content);
    std::memset(plainFlags, UNWRITTEN, sizeof plainFlags);
    const Evaluation plain = PlainEvaluateAgents(plainFlags);
    const Evaluation pass = EvaluateAgents();
    EXPECT_EQ(Bits(pass.likenessSum), Bits(plain.likenessSum))
        << "sum " << pass.likenessSum << ", plain " << plain.likenessSum;
    EXPECT_EQ(pass.unhappyCount, plain.unhappyCount);
    int differences = 0;
    for (int x = 0; x < GRID_SIZE; ++x) {
        for (int y = 0; y < GRID_SIZE; ++y) {
            if (content[x][y] == plainFlags[x][y]) continue;
            if (++differences <= 5)
                ADD_FAILURE() << "flag of (" << x << ", " << y << ") is " << int{content[x][y]}
                              << ", plain pass gives " << int{plainFlags[x][y]};
        }
    }
    EXPECT_EQ(differences, 0);
}

// Fills every cell at random: empty with probability emptyShare, otherwise kind 1
// with probability kind1Share.
void FillAtRandom(std::mt19937& random, double emptyShare, double kind1Share) {
    std::bernoulli_distribution empty(emptyShare);
    std::bernoulli_distribution kind1(kind1Share);
    for (auto& column : grid)
        for (auto& cell : column)
            cell = empty(random) ? CELL_EMPTY : kind1(random) ? CELL_KIND_1 : CELL_KIND_2;
}

TEST(EvaluationEquivalenceTest, RandomGridsOfEveryDensity) {
    struct Density {
        const char* name;
        double emptyShare, kind1Share;
    };
    const Density densities[] = {
        {"the program's mix, 160 of 1600 empty", 0.1, 0.5},
        {"no empty cell", 0.0, 0.5},
        {"all kind 1", 0.0, 1.0},
        {"all kind 2", 0.0, 0.0},
        {"all empty", 1.0, 0.5},
        {"sparse", 0.97, 0.5},
        {"half empty, mostly kind 1", 0.5, 0.9},
        {"dense, mostly kind 2", 0.05, 0.1},
    };
    std::mt19937 random(20240611);
    for (const Density& d : densities) {
        SCOPED_TRACE(d.name);
        for (int i = 0; i < 50; ++i) {
            FillAtRandom(random, d.emptyShare, d.kind1Share);
            ExpectSamePass("fixed density");
        }
    }
    // And any density at all.
    std::uniform_real_distribution<double> share(0.0, 1.0);
    for (int i = 0; i < 1000; ++i) {
        FillAtRandom(random, share(random), share(random));
        ExpectSamePass("random density");
    }
}

// A lone agent has no occupied neighbour: likeness 0 and unhappy, wherever it
// stands, corners and edges included.
TEST(EvaluationEquivalenceTest, OneSingleAgentAnywhere) {
    for (int kind : {CELL_KIND_1, CELL_KIND_2}) {
        for (int x = 0; x < GRID_SIZE; ++x) {
            for (int y = 0; y < GRID_SIZE; ++y) {
                ClearGrid();
                grid[x][y] = kind;
                ExpectSamePass("one agent");
                ASSERT_EQ(EvaluateAgents().unhappyCount, 1) << "at " << x << ", " << y;
            }
        }
    }
}

// Grids as the program meets them: seeded, then changed by one relocation
// attempt per frame until nobody is unhappy, compared at every frame.
TEST(EvaluationEquivalenceTest, WholeRunsFromSeededGrids) {
    for (unsigned seed : {1u, 2u, 1735689600u}) {
        SCOPED_TRACE(seed);
        std::srand(seed);
        ClearGrid();
        SeedGrid();
        for (int frame = 0; frame < 5000; ++frame) {
            ExpectSamePass("frame");
            if (::testing::Test::HasFailure()) return;
            if (EvaluateAgents().unhappyCount == 0) break;
            AttemptRelocation();
        }
    }
}

}  // namespace
