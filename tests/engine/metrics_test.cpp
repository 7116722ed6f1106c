// The segregation figures on small grids whose answers are worked out by hand,
// then on seeded worlds of every neighbourhood against a plain flood fill.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/engine/engine_support.h"
#include "engine/metrics.h"
#include "engine/params.h"
#include "engine/world.h"

namespace {

using engine_test::PlainNeighbours;
using engine_test::Picture;
using engine_test::WorldOf;

struct SExpected {
    double interfaceDensity;
    std::int64_t clusters;
    double meanClusterSize;
    double largestClusterShare;
    double likenessPercent;
    double unhappyPercent;
};

struct MetricsCase {
    const char* name;
    Picture picture;
    ENeighbourhood shape;
    bool wrap;
    SExpected expected;
};

constexpr auto MOORE = ENeighbourhood::Moore;
constexpr auto VON_NEUMANN = ENeighbourhood::VonNeumann;
constexpr auto LINE = ENeighbourhood::Line;
constexpr auto HEX = ENeighbourhood::Hex;

const Picture CHECKERBOARD = {"1212", "2121", "1212", "2121"};
const Picture HALVES = {"111222", "111222", "111222", "111222"};
// Kind 1 down both side edges; kind 2 in two pairs that meet only across the
// top and bottom edges, and only diagonally.
const Picture EDGE_COLUMNS = {
    "1.2..1",
    "1.2..1",
    "1....1",
    "1..2.1",
    "1..2.1",
};
const Picture CORNERS = {
    "1...2",
    ".....",
    ".....",
    ".....",
    "2...1",
};
const Picture CORNER_PAIR = {"12..", "....", "....", "...1"};

TEST(MetricsTest, HandWorkedGrids) {
    const MetricsCase cases[] = {
        // Bounded checkerboard: 24 side-by-side pairs differ, 18 diagonal ones
        // agree; corners see 1 like of 3, edges 2 of 5, the middle 4 of 8.
        {"checkerboard, Moore", CHECKERBOARD, MOORE, false, {24.0 / 42, 2, 8.0, 1.0, 98.0 / 15 / 16 * 100, 0.0}},
        {"checkerboard, von Neumann", CHECKERBOARD, VON_NEUMANN, false, {1.0, 16, 1.0, 1.0 / 8, 0.0, 100.0}},
        {"checkerboard on a torus, Moore", CHECKERBOARD, MOORE, true, {0.5, 2, 8.0, 1.0, 50.0, 0.0}},
        {"checkerboard on a torus, von Neumann", CHECKERBOARD, VON_NEUMANN, true, {1.0, 16, 1.0, 1.0 / 8, 0.0, 100.0}},
        // 68 pairs, 10 across the middle; the middle columns' agents see 3 of 5
        // on the top and bottom rows and 5 of 8 between.
        {"halves, Moore", HALVES, MOORE, false, {10.0 / 68, 2, 12.0, 1.0, 20.9 / 24 * 100, 0.0}},
        {"halves, von Neumann", HALVES, VON_NEUMANN, false, {4.0 / 38, 2, 12.0, 1.0, (16.0 + 4 * (2.0 / 3 + 0.75)) / 24 * 100, 0.0}},
        // On a torus the halves meet twice: 24 of 96 pairs; every agent beside
        // a seam sees 5 like of 8 (von Neumann: 3 of 4).
        {"halves on a torus, Moore", HALVES, MOORE, true, {0.25, 2, 12.0, 1.0, 75.0, 0.0}},
        {"halves on a torus, von Neumann", HALVES, VON_NEUMANN, true, {8.0 / 48, 2, 12.0, 1.0, 20.0 / 24 * 100, 0.0}},
        {"edge columns, Moore", EDGE_COLUMNS, MOORE, false, {0.0, 4, 3.5, 0.5, 100.0, 0.0}},
        {"edge columns, von Neumann", EDGE_COLUMNS, VON_NEUMANN, false, {0.0, 4, 3.5, 0.5, 100.0, 0.0}},
        // Wrapped, the side columns touch, and so do the two pairs of kind 2,
        // diagonally across the top edge.
        {"edge columns on a torus, Moore", EDGE_COLUMNS, MOORE, true, {0.0, 2, 7.0, 1.0, 100.0, 0.0}},
        {"edge columns on a torus, von Neumann", EDGE_COLUMNS, VON_NEUMANN, true, {0.0, 3, 14.0 / 3, 1.0, 100.0, 0.0}},
        // No two agents neighbour: no pairs at all, and everyone unhappy.
        {"corners", CORNERS, MOORE, false, {0.0, 4, 1.0, 0.5, 0.0, 100.0}},
        // Wrapped, all four corners neighbour each other: each sees 1 like of 3.
        {"corners on a torus", CORNERS, MOORE, true, {4.0 / 6, 2, 2.0, 1.0, 100.0 / 3, 0.0}},
        {"corner pair", CORNER_PAIR, MOORE, false, {1.0, 3, 1.0, 1.0, 0.0, 100.0}},
        // Wrapped, the lone agent at the far corner joins the one at the origin.
        {"corner pair on a torus", CORNER_PAIR, MOORE, true, {0.5, 2, 1.5, 1.0, 50.0, 100.0 / 3}},
        // 5 pairs of neighbours, 2 mixed; the lone 2 after the gap sees one 1.
        {"a line", {"1122.211"}, LINE, false, {0.4, 4, 1.75, 2.0 / 3, 4.5 / 7 * 100, 100.0 / 7}},
        // Round the ring the two pairs of 1s at the ends meet: one more pair,
        // and one cluster of every 1.
        {"a ring", {"1122.211"}, LINE, true, {1.0 / 3, 3, 7.0 / 3, 1.0, 4.5 / 7 * 100, 100.0 / 7}},
        // Row 1 is shifted right: the 1 below touches the 2 above and to its
        // right, not the 1 above and to its left, which the square grid
        // would join to it.
        {"hexagons: a diagonal that is no neighbour", {".1.2.", "..1..", ".....", "....."}, HEX, false,
         {1.0, 3, 1.0, 1.0, 0.0, 100.0}},
    };
    for (const MetricsCase& c : cases) {
        SCOPED_TRACE(c.name);
        SWorldParams p;
        p.neighbourhood = c.shape;
        p.wrap = c.wrap;
        const CWorld w = WorldOf(c.picture, p);
        const SMetrics m = ComputeMetrics(w);
        EXPECT_DOUBLE_EQ(m.interfaceDensity, c.expected.interfaceDensity);
        EXPECT_EQ(m.clusters, c.expected.clusters);
        EXPECT_DOUBLE_EQ(m.meanClusterSize, c.expected.meanClusterSize);
        EXPECT_DOUBLE_EQ(m.largestClusterShare, c.expected.largestClusterShare);
        EXPECT_NEAR(m.likenessPercent, c.expected.likenessPercent, 1e-9);
        EXPECT_NEAR(m.unhappyPercent, c.expected.unhappyPercent, 1e-9);
        EXPECT_EQ(m.steps, 0);
        EXPECT_EQ(m.moves, 0);
    }
}

// Two halves with an empty column between: at radius 1 they never meet, at
// radius 2 each agent beside the gap sees the other kind across it.
TEST(MetricsTest, LargerRadiusReachesAcrossAGap) {
    const Picture gap = {"11.22", "11.22", "11.22", "11.22", "11.22"};
    SWorldParams p;
    p.radius = 2;
    const SMetrics radiusOne = ComputeMetrics(WorldOf(gap, SWorldParams{}));
    const SMetrics radiusTwo = ComputeMetrics(WorldOf(gap, p));
    EXPECT_EQ(radiusOne.interfaceDensity, 0.0);
    EXPECT_GT(radiusTwo.interfaceDensity, 0.0);
    EXPECT_EQ(radiusOne.clusters, 2);
    EXPECT_EQ(radiusTwo.clusters, 2);
}

// Runs along rows, worked out by hand. Each grid with both edges: bounded,
// and wrapped, where every row is a ring.
TEST(MetricsTest, RunLengthsOfHandWorkedRows) {
    struct SRunCase {
        const char* name;
        Picture picture;
        bool wrap;
        double gapsBreak;  // agents over runs, empty cells breaking them
        double gapsSkipped;
    };
    const SRunCase cases[] = {
        {"alternating line", {"12121212"}, false, 1.0, 1.0},
        {"alternating ring", {"12121212"}, true, 1.0, 1.0},
        // 11 | 11 | 22 | 2 with the gaps; 1111 | 222 without.
        {"a line with gaps", {"11.1122.2"}, false, 7.0 / 4, 7.0 / 2},
        // Round the ring the last 2 joins the first: 22 | 11 | 11 | 22 with
        // the gaps, 2222 | 1111 without them; as a line the first 2 stands alone.
        {"a ring with gaps", {"211.1122.2"}, true, 8.0 / 4, 8.0 / 2},
        {"the same cells as a line", {"211.1122.2"}, false, 8.0 / 5, 8.0 / 3},
        // A run of 2s round the end of the ring: 2 2 | 1 1 | 2 with the gap at 4.
        {"a run of 2s across the ring's end", {"2.11.22"}, true, 5.0 / 2, 5.0 / 2},
        {"the same as a line", {"2.11.22"}, false, 5.0 / 3, 5.0 / 3},
        // One kind all round: a ring has no place where a run begins, and holds one.
        {"a ring of one kind", {"11111111"}, true, 8.0, 8.0},
        {"a line of one kind", {"11111111"}, false, 8.0, 8.0},
        {"a ring of one kind with gaps", {"1.1.1.1."}, true, 1.0, 4.0},
        // Rows are counted apart; on a torus each is a ring of its own.
        {"rows of a torus", {"1122", "2211", "1.21", "...."}, true, 11.0 / 6, 11.0 / 6},
        {"rows of a bounded grid", {"1122", "2211", "1.21", "...."}, false, 11.0 / 7, 11.0 / 7},
        {"no agent", {"....", "....", "....", "...."}, false, 0.0, 0.0},
    };
    for (const SRunCase& c : cases) {
        SCOPED_TRACE(c.name);
        const SRunLengths r = ComputeRunLengths(engine_test::KindsOf(c.picture), static_cast<int>(c.picture[0].size()),
                                                static_cast<int>(c.picture.size()), c.wrap);
        EXPECT_DOUBLE_EQ(r.meanRunLength, c.gapsBreak);
        EXPECT_DOUBLE_EQ(r.meanRunLengthSkippingEmpty, c.gapsSkipped);
        if (c.picture.size() == 1 || c.picture.size() == 4) {
            // The same through a world, which the lab measures.
            SWorldParams p;
            p.neighbourhood = c.picture.size() == 1 ? LINE : MOORE;
            p.wrap = c.wrap;
            if (c.name == std::string("no agent")) continue;
            const SMetrics m = ComputeMetrics(WorldOf(c.picture, p));
            EXPECT_DOUBLE_EQ(m.meanRunLength, c.gapsBreak);
            EXPECT_DOUBLE_EQ(m.meanRunLengthSkippingEmpty, c.gapsSkipped);
        }
    }
}

// The dissimilarity index on grids worked out by hand with the two-group
// form, D = 1/2 sum over blocks of |a_j / A - b_j / B|, and with three kinds
// from the multigroup form.
TEST(MetricsTest, DissimilarityOfHandWorkedGrids) {
    // Two blocks of 10 x 4: the left holds 30 of kind 1 and 10 of kind 2, the
    // right 10 and 20 and 10 empty cells. A = 40, B = 30.
    const Picture twoBlocks = {
        "11111111111111111111",
        "11111111112222222222",
        "11111111112222222222",
        "2222222222..........",
    };
    EXPECT_NEAR(ComputeMetrics(WorldOf(twoBlocks)).dissimilarity,
                0.5 * (std::abs(30.0 / 40 - 10.0 / 30) + std::abs(10.0 / 40 - 20.0 / 30)), 1e-12);
    // A line of 25: two whole blocks of one kind each and a partial block of
    // five cells at the end, three of kind 1 and one of kind 2. A = 13, B = 11.
    SWorldParams line;
    line.neighbourhood = LINE;
    EXPECT_NEAR(ComputeMetrics(WorldOf({"111111111122222222221.112"}, line)).dissimilarity,
                0.5 * (10.0 / 13 + 10.0 / 11 + std::abs(3.0 / 13 - 1.0 / 11)), 1e-12);
    // Kinds 1, 2 and 8 in two blocks of 10: shares 1/2, 1/4, 1/4, so
    // I = 1/4 + 2 x 3/16 = 5/8; each block is off by 1/4 in two kinds, 10 x 1/2
    // a block, and D = 10 / (2 x 20 x 5/8) = 0.4.
    const std::vector<std::uint8_t> three = {1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 8, 8, 8, 8, 8, 1, 1, 1, 1, 1};
    EXPECT_NEAR(ComputeDissimilarity(three, 20, 1, 10), 0.4, 1e-12);
    // Blocks that each hold the whole grid's mix, and a grid of one kind.
    EXPECT_NEAR(ComputeDissimilarity({1, 2, 0, 1, 2, 1, 2, 0}, 4, 2, 2), 0.0, 1e-12);
    EXPECT_EQ(ComputeDissimilarity({1, 1, 0, 1}, 4, 1, 2), 0.0);
    // Every block of one kind: complete segregation.
    EXPECT_NEAR(ComputeDissimilarity({1, 1, 2, 2, 8, 0}, 6, 1, 2), 1.0, 1e-12);
}

// On seeded worlds with partial blocks at the right and bottom edges (and on
// a line), the index equals the two-group form summed over the same blocks.
TEST(MetricsTest, DissimilarityIsTheTwoGroupIndexOnSeededWorlds) {
    struct SGridCase {
        int width, height;
        ENeighbourhood shape;
    };
    for (const SGridCase& g : {SGridCase{37, 23, MOORE}, SGridCase{95, 1, LINE}}) {
        SWorldParams p;
        p.width = g.width;
        p.height = g.height;
        p.neighbourhood = g.shape;
        p.vacancy = 0.2;
        p.share[0] = 0.35;
        p.threshold[0] = p.threshold[1] = 0.5;
        p.rule = ERule::Random;
        CWorld w(p);
        w.Seed(7);
        for (int round = 0; round < 3; ++round) {
            SCOPED_TRACE(std::to_string(g.width) + "x" + std::to_string(g.height) + " after round " +
                         std::to_string(round));
            const std::vector<std::uint8_t> kinds = engine_test::KindsOf(w);
            const int across = (g.width + DISSIMILARITY_BLOCK - 1) / DISSIMILARITY_BLOCK;
            const int down = (g.height + DISSIMILARITY_BLOCK - 1) / DISSIMILARITY_BLOCK;
            std::vector<double> ones(static_cast<std::size_t>(across * down)), twos(ones.size());
            for (int y = 0; y < g.height; ++y)
                for (int x = 0; x < g.width; ++x) {
                    const auto block =
                        static_cast<std::size_t>(y / DISSIMILARITY_BLOCK * across + x / DISSIMILARITY_BLOCK);
                    const int kind = kinds[static_cast<std::size_t>(y * g.width + x)];
                    (kind == 1 ? ones : twos)[block] += kind != 0;
                }
            const double a = static_cast<double>(w.Population(1)), b = static_cast<double>(w.Population(2));
            double d = 0.0;
            for (std::size_t j = 0; j < ones.size(); ++j) d += std::abs(ones[j] / a - twos[j] / b);
            EXPECT_NEAR(ComputeMetrics(w).dissimilarity, d / 2, 1e-12);
            if (w.Converged()) break;
            w.Step();
        }
    }
}

// The wants and kinds under which the world keeps its counts one way or the
// other (a count of each kind, or like and unlike: see SCell).
struct SFloodFillWants {
    const char* name;
    void (*apply)(SWorldParams& p);
};

TEST(MetricsTest, AgreeWithAPlainFloodFillOnSeededWorlds) {
    const SFloodFillWants wantsCases[] = {
        {"two kinds, a threshold per kind", [](SWorldParams&) {}},
        {"three kinds",
         [](SWorldParams& p) {
             p.kinds = 3;
             p.share[0] = 0.4, p.share[1] = 0.35;
             p.threshold[2] = 0.5;
         }},
        {"a threshold per agent",
         [](SWorldParams& p) {
             p.thresholdDraw = EThresholdDraw::Uniform;
             p.drawA = 0.3, p.drawB = 0.7;
         }},
    };
    for (const SFloodFillWants& wants : wantsCases)
    for (ENeighbourhood shape : {MOORE, VON_NEUMANN, HEX})
        for (int radius : {1, 2})
            for (bool wrap : {false, true}) {
                SWorldParams p;
                p.width = 17;
                p.height = shape == HEX ? 12 : 11;  // a wrapped hexagonal lattice has an even number of rows
                p.vacancy = 0.25;
                p.share[0] = 0.4;
                p.threshold[0] = p.threshold[1] = 0.5;
                p.neighbourhood = shape;
                p.radius = radius;
                p.wrap = wrap;
                p.rule = ERule::Random;
                wants.apply(p);
                SCOPED_TRACE(std::string(wants.name) + ", " + NeighbourhoodName(shape) + " r" +
                             std::to_string(radius) + (wrap ? " wrapped" : " bounded"));
                CWorld w(p);
                w.Seed(static_cast<std::uint32_t>(radius * 10 + wrap));
                // A few rounds apart, from mixed to partly sorted.
                for (int round = 0; round < 4; ++round) {
                    SCOPED_TRACE("after round " + std::to_string(round));
                    const std::vector<std::uint8_t> kinds = engine_test::KindsOf(w);
                    std::int64_t pairs = 0, mixed = 0, agents = 0, clusters = 0;
                    std::int64_t perKind[MAX_KINDS + 1] = {};
                    double largest = 0.0;
                    for (std::uint8_t k : kinds) ++perKind[k];
                    std::vector<bool> seen(kinds.size(), false);
                    for (std::size_t i = 0; i < kinds.size(); ++i) {
                        if (kinds[i] == 0) continue;
                        ++agents;
                        for (std::size_t n : PlainNeighbours(p, i)) {
                            if (kinds[n] == 0) continue;
                            ++pairs;
                            mixed += kinds[n] != kinds[i];
                        }
                        if (seen[i]) continue;
                        ++clusters;
                        std::int64_t size = 0;
                        std::vector<std::size_t> stack = {i};
                        seen[i] = true;
                        while (!stack.empty()) {
                            const std::size_t c = stack.back();
                            stack.pop_back();
                            ++size;
                            for (std::size_t n : PlainNeighbours(p, c))
                                if (!seen[n] && kinds[n] == kinds[i]) {
                                    seen[n] = true;
                                    stack.push_back(n);
                                }
                        }
                        largest = std::max(largest, static_cast<double>(size) / static_cast<double>(perKind[kinds[i]]));
                    }
                    const SMetrics m = ComputeMetrics(w);
                    EXPECT_DOUBLE_EQ(m.interfaceDensity, static_cast<double>(mixed) / static_cast<double>(pairs));
                    EXPECT_EQ(m.clusters, clusters);
                    EXPECT_DOUBLE_EQ(m.meanClusterSize, static_cast<double>(agents) / static_cast<double>(clusters));
                    EXPECT_DOUBLE_EQ(m.largestClusterShare, largest);
                    EXPECT_EQ(m.likenessPercent, w.Statistics().LikenessPercent());
                    EXPECT_EQ(m.unhappyPercent, w.Statistics().UnhappyPercent());
                    EXPECT_EQ(m.steps, w.Steps());
                    EXPECT_EQ(m.moves, w.Moves());
                    if (w.Converged()) break;
                    w.Step();
                }
            }
}

}  // namespace
