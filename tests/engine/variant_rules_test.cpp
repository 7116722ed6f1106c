// The sequential, nearest and swap rules and the noise on grids whose outcome
// is known. Step by step, draw by draw, they are held to the reference world
// with every other rule (reference_equivalence_test.cpp); these grids are made
// to show one behaviour each, whatever the reference reads from the page.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "tests/engine/engine_support.h"
#include "engine/params.h"
#include "engine/world.h"

namespace {

using engine_test::DifferenceFromPlainCount;
using engine_test::KindsOf;
using engine_test::Picture;
using engine_test::Sized;
using engine_test::WorldOf;

// Indexed swaps, seeded, with empty cells and without: every exchange swaps two
// unhappy agents of different kinds that are both content afterwards, and
// nothing else changes.
TEST(VariantRulesTest, IndexedSwapsExchangeOnlyPairsThatBothLikeIt) {
    for (double vacancy : {0.0, 0.15})
        for (bool wrap : {false, true}) {
            SWorldParams p;
            p.width = 12;
            p.height = 10;
            p.vacancy = vacancy;
            p.threshold[0] = p.threshold[1] = 0.5;
            p.wrap = wrap;
            p.rule = ERule::Swap;
            p.draws = EDraws::Indexed;
            SCOPED_TRACE(std::string("vacancy ") + std::to_string(vacancy) + (wrap ? ", wrapped" : ", bounded"));
            CWorld w(p);
            w.Seed(7);
            int exchanges = 0;
            for (int step = 0; step < 3000 && !w.Converged(); ++step) {
                const std::vector<SCell> before = w.Cells();
                const int moved = w.Step();
                ASSERT_EQ(w.Check(), "");
                std::vector<std::size_t> changed;
                for (std::size_t i = 0; i < before.size(); ++i)
                    if (before[i].kind != w.Cells()[i].kind) changed.push_back(i);
                if (moved == 0) {
                    ASSERT_TRUE(changed.empty());
                    continue;
                }
                ASSERT_EQ(moved, 2);
                ASSERT_EQ(changed.size(), 2u);
                const SCell &a = before[changed[0]], &b = before[changed[1]];
                EXPECT_TRUE(a.kind != 0 && b.kind != 0 && a.kind != b.kind);
                EXPECT_EQ(a.content, 0);
                EXPECT_EQ(b.content, 0);
                EXPECT_EQ(w.Cells()[changed[0]].content, 1);
                EXPECT_EQ(w.Cells()[changed[1]].content, 1);
                ++exchanges;
            }
            EXPECT_GT(exchanges, 10);
            ASSERT_EQ(DifferenceFromPlainCount(w), "");
        }
}

// The destination of the one unhappy agent of kind 2 in a nearest round.
struct SNearestCase {
    const char* name;
    Picture picture;
    bool wrap;
    std::set<int> destinations;  // cell numbers it may end in; empty: it stays
};

// Kind 1 never moves (threshold 0), kind 2 wants a quarter. The mover M, at
// cell (1, 1) among kind 1, is the only unhappy agent; the others of its kind
// stand in blocks, content, and make the empty cells beside them fit.
TEST(VariantRulesTest, NearestTakesTheNearestFittingCell) {
    const SNearestCase cases[] = {
        // A fitting cell in ring 3 at (4, 4), squared distance 18, and one in ring
        // 4 at (5, 1), squared distance 16: the farther ring holds the nearer cell.
        {"the nearer cell lies in a farther ring",
         {"111111222222",
          "12111.222222",
          "111111222222",
          "111111111111",
          "1111.1111111",
          "111122111111",
          "111122111111"},
         false,
         {1 * 12 + 5}},
        // The cell at (11, 1) lies 2 away round the torus, (4, 1) 3 away across;
        // without the torus (4, 1) is the nearer.
        {"round the torus, wrapped",
         {"111111111111",
          "1211.221122.",
          "111112211221",
          "111111111111",
          "111111111111",
          "111111111111"},
         true,
         {1 * 12 + 11}},
        {"round the torus, bounded",
         {"111111111111",
          "1211.221122.",
          "111112211221",
          "111111111111",
          "111111111111",
          "111111111111"},
         false,
         {1 * 12 + 4}},
        // Two fitting cells at the same distance, (4, 1) and (1, 4): either.
        {"a tie",
         {"111112211",
          "1211.2211",
          "111111111",
          "111111111",
          "1.1111111",
          "221111111",
          "221111111"},
         false,
         {1 * 9 + 4, 4 * 9 + 1}},
        // No empty cell has a neighbour of kind 2 but for M's own: it stays.
        {"no fitting cell",
         {"111111111",
          "12.111.11",
          "111111111",
          "11.111111",
          "111111111"},
         false,
         {}},
    };
    for (const SNearestCase& c : cases) {
        SCOPED_TRACE(c.name);
        SWorldParams p;
        p.rule = ERule::Nearest;
        p.threshold[0] = 0.0;
        p.threshold[1] = 0.25;
        p.wrap = c.wrap;
        const SWorldParams sized = Sized(c.picture, p);
        const int mover = 1 * sized.width + 1;
        std::set<int> reached;
        // Seeding first leaves each world's generator somewhere else, so that
        // a tie is drawn from different numbers.
        for (std::uint32_t seed = 1; seed <= 24; ++seed) {
            CWorld w(sized);
            w.Seed(seed);
            w.SetGrid(KindsOf(c.picture));
            ASSERT_EQ(w.At(1, 1).content, 0);
            const std::vector<std::uint8_t> before = KindsOf(w);
            w.Step();
            ASSERT_EQ(w.Check(), "");
            const std::vector<std::uint8_t> after = KindsOf(w);
            if (c.destinations.empty()) {
                EXPECT_EQ(after, before);
                break;
            }
            ASSERT_EQ(after[static_cast<std::size_t>(mover)], 0);
            int changed = 0;
            for (std::size_t i = 0; i < after.size(); ++i) changed += after[i] != before[i];
            ASSERT_EQ(changed, 2) << "only the mover moves";
            int to = -1;
            for (const int d : c.destinations)
                if (after[static_cast<std::size_t>(d)] == 2) to = d;
            ASSERT_NE(to, -1) << "the mover went elsewhere";
            reached.insert(to);
        }
        if (!c.destinations.empty()) {
            EXPECT_EQ(reached, c.destinations) << "each nearest cell, over the seeds";
        }
    }
}

// Swaps on grids where the answer is known, under both draw modes.
TEST(VariantRulesTest, SwapExchangesOnlyWhenBothWouldBeContent) {
    struct SCase {
        const char* name;
        Picture picture;
        Picture after;  // the grid after the first step
        bool converged;
    };
    const SCase cases[] = {
        // No empty cell: the one unhappy pair, neighbours of each other, sorts the town.
        {"vacancy 0", {"1122", "1212", "1122", "1122"}, {"1122", "1122", "1122", "1122"}, true},
        // The pairs (1, 1) with (2, 1) and (3, 1) with (2, 1): in the first, the
        // agent of kind 1 would be content at (1, 1) but the other not at (2, 1);
        // in the second neither. Nothing ever moves.
        {"refused", {".1...", ".212.", ".....", "....."}, {".1...", ".212.", ".....", "....."}, false},
        // Only kind 2 is unhappy: no pair at all.
        {"one kind unhappy", {"111.", "1211", "111.", "1111"}, {"111.", "1211", "111.", "1111"}, false},
    };
    for (const SCase& c : cases)
        for (EDraws draws : {EDraws::Rejection, EDraws::Indexed}) {
            SCOPED_TRACE(std::string(c.name) + " " + DrawsName(draws));
            SWorldParams p;
            p.rule = ERule::Swap;
            p.draws = draws;
            p.vacancy = 0.0;
            p.threshold[0] = p.threshold[1] = 0.5;
            CWorld w = WorldOf(c.picture, p);
            ASSERT_FALSE(w.Converged());
            w.Step();
            ASSERT_EQ(w.Check(), "");
            EXPECT_EQ(KindsOf(w), KindsOf(c.after));
            EXPECT_EQ(w.Converged(), c.converged);
            for (int step = 0; step < 200 && !w.Converged(); ++step) w.Step();
            EXPECT_EQ(KindsOf(w), KindsOf(c.after)) << "a later step moved someone";
            EXPECT_EQ(w.Moves(), c.converged ? 2 : 0);
        }
}

// A sequential round judges each agent at its turn: in a town where nobody is
// unhappy but one agent, only that agent moves.
TEST(VariantRulesTest, SequentialMovesOnlyTheUnhappyAtTheirTurn) {
    for (EDraws draws : {EDraws::Rejection, EDraws::Indexed}) {
        SCOPED_TRACE(DrawsName(draws));
        SWorldParams p;
        p.rule = ERule::Sequential;
        p.draws = draws;
        p.threshold[0] = 0.0;
        p.threshold[1] = 0.5;
        CWorld w = WorldOf({"111111", "121111", "111..1", "111..1"}, p);
        EXPECT_EQ(w.Step(), 1);
        ASSERT_EQ(w.Check(), "");
        EXPECT_EQ(w.At(1, 1).kind, 0);
        EXPECT_EQ(w.Population(2), 1);
    }
}

// Noise 1 moves one agent in every step, on top of the rule's moves (here a
// swap rule that can exchange nobody); noise 0 draws nothing, while any noise
// above 0 draws once a step, even one too small ever to move anyone.
TEST(VariantRulesTest, NoiseMovesOneAgentAStepAndZeroDrawsNothing) {
    for (EDraws draws : {EDraws::Rejection, EDraws::Indexed}) {
        SCOPED_TRACE(DrawsName(draws));
        SWorldParams p;
        // Kind 1 is never unhappy, so the swap rule finds no pair, ever, and
        // the lone agent of kind 2 never has a like neighbour.
        p.rule = ERule::Swap;
        p.draws = draws;
        p.noise = 1.0;
        p.threshold[0] = 0.0;
        p.threshold[1] = 0.5;
        CWorld w = WorldOf({"111.", "1211", "111.", "1111"}, p);
        for (int step = 0; step < 50; ++step) {
            ASSERT_FALSE(w.Converged());
            const std::vector<std::uint8_t> before = KindsOf(w);
            ASSERT_EQ(w.Step(), 1);
            ASSERT_EQ(w.Check(), "");
            const std::vector<std::uint8_t> after = KindsOf(w);
            int emptied = 0, filled = 0;
            for (std::size_t i = 0; i < before.size(); ++i) {
                emptied += before[i] != 0 && after[i] == 0;
                filled += before[i] == 0 && after[i] != 0;
                EXPECT_FALSE(before[i] != 0 && after[i] != 0 && before[i] != after[i]);
            }
            EXPECT_EQ(emptied, 1);
            EXPECT_EQ(filled, 1);
        }
    }
    // (The nearest rule draws only for ties: no draw to shift.)
    for (ERule rule : {ERule::Window, ERule::Random, ERule::Satisfying, ERule::Sequential}) {
        SWorldParams quiet;
        quiet.rule = rule;
        quiet.threshold[0] = quiet.threshold[1] = 0.5;
        SWorldParams faint = quiet;
        faint.noise = 1e-12;
        SCOPED_TRACE(RuleName(rule));
        CWorld a(quiet), b(faint);
        a.Seed(5);
        b.Seed(5);
        bool differ = false;
        for (int step = 0; step < 400 && !a.Converged() && !b.Converged() && !differ; ++step) {
            a.Step();
            b.Step();
            differ = KindsOf(a) != KindsOf(b);
        }
        EXPECT_TRUE(differ) << "a noise draw should shift every later draw";
    }
}

}  // namespace
