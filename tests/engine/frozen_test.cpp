// Whether a world can still change: Frozen() against a plain search of every
// move each rule could make, counted from the grid alone, on hand-made scenes
// that turn on a single cell and on seeded worlds after every step.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tests/engine/engine_support.h"
#include "engine/params.h"
#include "engine/world.h"

namespace {

using engine_test::KindsOf;
using engine_test::Picture;
using engine_test::PlainContent;
using engine_test::PlainCountAt;
using engine_test::WorldOf;

// Whether the agent now in cell `from` would be content in cell `to` of the
// grid `kinds` (which already shows the move), judged by its own threshold.
bool ContentIn(const CWorld& w, const std::vector<std::uint8_t>& kinds, int kind, int from, int to) {
    const SWorldParams& p = w.Params();
    return PlainContent(p, kind, PlainCountAt(p, kinds, to % p.width, to / p.width),
                        w.ThresholdAt(from % p.width, from / p.width));
}

// Some move the rule would make, found by trying every one on a copy of the
// grid; false when there is none (or the rule moves unhappy agents whatever).
bool PlainlyMovable(const CWorld& w) {
    const SWorldParams& p = w.Params();
    const std::vector<std::uint8_t> kinds = KindsOf(w);
    std::vector<int> unhappy, empty;
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        if (kinds[i] == 0) empty.push_back(static_cast<int>(i));
        else if (w.Cells()[i].content == 0) unhappy.push_back(static_cast<int>(i));
    }
    if (unhappy.empty()) return false;
    if (p.noise > 0.0 || p.rule == ERule::Random || p.rule == ERule::Sequential) return true;
    for (const int a : unhappy) {
        const int kind = kinds[static_cast<std::size_t>(a)];
        if (p.rule == ERule::Swap) {
            for (const int b : unhappy) {
                const int other = kinds[static_cast<std::size_t>(b)];
                if (other == kind) continue;
                std::vector<std::uint8_t> after = kinds;
                std::swap(after[static_cast<std::size_t>(a)], after[static_cast<std::size_t>(b)]);
                if (ContentIn(w, after, kind, a, b) && ContentIn(w, after, other, b, a)) return true;
            }
            continue;
        }
        // The window judges with the mover still in its old cell; the others
        // once it has left it.
        std::vector<std::uint8_t> judged = kinds;
        if (p.rule != ERule::Window) judged[static_cast<std::size_t>(a)] = 0;
        for (const int e : empty)
            if (ContentIn(w, judged, kind, a, e)) return true;
    }
    return false;
}

SWorldParams RuleOf(ERule rule, SWorldParams p = {}) {
    p.rule = rule;
    return p;
}

struct SScene {
    const char* name;
    Picture rows;
    SWorldParams params;
    bool frozen;
};

SWorldParams Ring(double threshold) {
    SWorldParams p;
    p.neighbourhood = ENeighbourhood::Line;
    p.radius = 1;
    p.wrap = true;
    p.vacancy = 0.0;
    p.rule = ERule::Swap;
    p.threshold[0] = p.threshold[1] = threshold;
    return p;
}

SWorldParams Wanting(ERule rule, double threshold) {
    SWorldParams p = RuleOf(rule);
    p.threshold[0] = p.threshold[1] = threshold;
    return p;
}

TEST(FrozenTest, ScenesTurnOnOneCell) {
    // Kind 1 at the top left is alone among 2s and wants a fifth of its
    // neighbours alike. The only empty cell, next to it, has one 1 of five
    // around: itself.
    const Picture besideItself = {
        "12222",
        ".2222",
        "22222",
        "22222",
    };
    // The same, and an empty cell far off beside two 1s.
    const Picture withRoom = {
        "12222",
        ".2222",
        "22211",
        "2222.",
    };
    const SWorldParams noisy = [] {
        SWorldParams p = Wanting(ERule::Satisfying, 0.2);
        p.noise = 0.01;
        return p;
    }();
    // Rings, one neighbour on each side, content with one of two alike: a 1
    // between two 2s is unhappy.
    const Picture loneOne = {"1222222222"};
    const Picture twoLoners = {"1222222122"};
    // A ring where a 1 and a 2 each sit among the other kind and would be
    // content in the other's place.
    const Picture swappable = {"1121222121122212"};
    const std::vector<SScene> scenes = {
        // Once moved, the 1 would have no like neighbour in the empty cell.
        {"satisfying: the only cell is its own neighbour's", besideItself, Wanting(ERule::Satisfying, 0.2), true},
        {"nearest: the same", besideItself, Wanting(ERule::Nearest, 0.2), true},
        // The window counts the mover at the cell it has not left yet.
        {"window: the mover counted where it stands", besideItself, Wanting(ERule::Window, 0.2), false},
        {"window: not even so", besideItself, Wanting(ERule::Window, 0.3), true},
        {"satisfying: a far cell fits", withRoom, Wanting(ERule::Satisfying, 0.2), false},
        {"nearest: a far cell fits", withRoom, Wanting(ERule::Nearest, 0.2), false},
        {"random moves whatever fits", besideItself, Wanting(ERule::Random, 0.2), false},
        {"sequential moves whatever fits", besideItself, Wanting(ERule::Sequential, 0.2), false},
        {"noise can move anyone", besideItself, noisy, false},
        {"converged is not frozen", {"11.22", "11.22", "11.22", "11.22"}, Wanting(ERule::Satisfying, 0.5), false},
        {"swap: one kind unhappy", loneOne, Ring(0.5), true},
        {"swap: two 1s, no 2 unhappy", twoLoners, Ring(0.5), true},
        {"swap: a pair that both gain", swappable, Ring(0.5), false},
    };
    for (const SScene& s : scenes) {
        SCOPED_TRACE(s.name);
        CWorld w = WorldOf(s.rows, s.params);
        ASSERT_EQ(PlainlyMovable(w), !s.frozen && !w.Converged()) << "the scene is drawn wrong";
        EXPECT_EQ(w.Frozen(), s.frozen);
    }
}

// A frozen world is one no step changes: many steps leave every cell and the
// unhappy list as they were, and move nobody.
TEST(FrozenTest, StepsLeaveAFrozenWorldAlone) {
    const std::vector<SScene> scenes = {
        {"satisfying", {"12222", ".2222", "22222", "22222"}, Wanting(ERule::Satisfying, 0.2), true},
        {"window, no cell fits", {"12222", "2222.", "22222", "22222"}, Wanting(ERule::Window, 0.5), true},
        {"swap ring", {"1222222222"}, Ring(0.5), true},
    };
    for (const SScene& s : scenes) {
        SCOPED_TRACE(s.name);
        CWorld w = WorldOf(s.rows, s.params);
        ASSERT_TRUE(w.Frozen());
        const std::vector<std::uint8_t> before = KindsOf(w);
        const std::int64_t unhappy = w.UnhappyCount();
        for (int step = 0; step < 2000; ++step) ASSERT_EQ(w.Step(), 0);
        EXPECT_EQ(KindsOf(w), before);
        EXPECT_EQ(w.UnhappyCount(), unhappy);
        EXPECT_TRUE(w.Frozen());
    }
}

// Thresholds of their own. The 1 on the right, next to the empty cell, wants
// 0.3 and would have 1 of 7 alike there once moved. The 1 at the top left,
// far off, would have 2 of 8: whether it moves turns on its own threshold.
TEST(FrozenTest, ThresholdsOfTheirOwnJudgedByEachAgent) {
    SWorldParams p = Wanting(ERule::Satisfying, 0.5);
    p.thresholdDraw = EThresholdDraw::Uniform;
    p.drawA = 0.0;
    p.drawB = 1.0;
    const Picture rows = {
        "12222",
        "22222",
        "222.1",
        "22221",
    };
    const SWorldParams sized = engine_test::Sized(rows, p);
    for (const auto& [farThreshold, frozen] : std::vector<std::pair<double, bool>>{{0.9, true}, {0.25, false}}) {
        SCOPED_TRACE(farThreshold);
        std::vector<double> thresholds(20, 0.25);
        thresholds[0] = farThreshold;
        thresholds[14] = 0.3;  // 1 of 4 alike where it stands
        CWorld w(sized);
        w.SetGrid(KindsOf(rows), thresholds);
        ASSERT_FALSE(w.Converged());
        ASSERT_EQ(PlainlyMovable(w), !frozen);
        EXPECT_EQ(w.Frozen(), frozen);
    }
}

// Seeded worlds of every rule that can freeze, small and wanting much, so that
// many of their states are frozen: after every step Frozen() says what a
// search of every move says.
TEST(FrozenTest, AgreesWithEverySearchAfterEveryStep) {
    struct SSetting {
        const char* name;
        SWorldParams params;
    };
    const auto with = [](ERule rule, EDraws draws, auto change) {
        SWorldParams p;
        p.width = p.height = 8;
        p.vacancy = 0.08;
        p.rule = rule;
        p.draws = draws;
        p.threshold[0] = p.threshold[1] = 0.6;
        change(p);
        return p;
    };
    const auto none = [](SWorldParams&) {};
    const std::vector<SSetting> settings = {
        {"window", with(ERule::Window, EDraws::Rejection, none)},
        {"satisfying", with(ERule::Satisfying, EDraws::Indexed, none)},
        {"nearest wrapped", with(ERule::Nearest, EDraws::Indexed, [](SWorldParams& p) { p.wrap = true; })},
        {"satisfying, a most", with(ERule::Satisfying, EDraws::Indexed,
                                    [](SWorldParams& p) {
                                        p.threshold[0] = p.threshold[1] = 0.3;
                                        p.maxLikeness[0] = p.maxLikeness[1] = 0.5;
                                    })},
        {"satisfying, three kinds", with(ERule::Satisfying, EDraws::Indexed,
                                         [](SWorldParams& p) {
                                             p.kinds = 3;
                                             p.share[0] = p.share[1] = 1.0 / 3;
                                             p.threshold[2] = 0.6;
                                         })},
        {"window, thresholds of their own", with(ERule::Window, EDraws::Indexed,
                                                 [](SWorldParams& p) {
                                                     p.thresholdDraw = EThresholdDraw::Uniform;
                                                     p.drawA = 0.4;
                                                     p.drawB = 0.9;
                                                 })},
        {"nearest, thresholds of their own", with(ERule::Nearest, EDraws::Indexed,
                                                  [](SWorldParams& p) {
                                                      p.thresholdDraw = EThresholdDraw::Uniform;
                                                      p.drawA = 0.4;
                                                      p.drawB = 0.9;
                                                  })},
        {"swap, no empty cell", with(ERule::Swap, EDraws::Indexed,
                                     [](SWorldParams& p) {
                                         p.vacancy = 0.0;
                                         p.threshold[0] = p.threshold[1] = 0.5;
                                     })},
        {"swap, three kinds", with(ERule::Swap, EDraws::Rejection,
                                   [](SWorldParams& p) {
                                       p.kinds = 3;
                                       p.share[0] = p.share[1] = 1.0 / 3;
                                       p.threshold[0] = p.threshold[1] = p.threshold[2] = 0.4;
                                   })},
        {"swap, thresholds of their own", with(ERule::Swap, EDraws::Indexed,
                                               [](SWorldParams& p) {
                                                   p.vacancy = 0.0;
                                                   p.thresholdDraw = EThresholdDraw::Uniform;
                                                   p.drawA = 0.3;
                                                   p.drawB = 0.7;
                                               })},
        {"satisfying on hexagons, wrapped", with(ERule::Satisfying, EDraws::Indexed,
                                                 [](SWorldParams& p) {
                                                     p.neighbourhood = ENeighbourhood::Hex;
                                                     p.wrap = true;
                                                 })},
        {"swap on hexagons of radius 2", with(ERule::Swap, EDraws::Indexed,
                                              [](SWorldParams& p) {
                                                  p.neighbourhood = ENeighbourhood::Hex;
                                                  p.width = 9;
                                                  p.radius = 2;
                                                  p.vacancy = 0.0;
                                                  p.threshold[0] = p.threshold[1] = 0.5;
                                              })},
        {"swap ring", with(ERule::Swap, EDraws::Indexed,
                           [](SWorldParams& p) {
                               p.width = 60;
                               p.height = 1;
                               p.neighbourhood = ENeighbourhood::Line;
                               p.radius = 3;
                               p.wrap = true;
                               p.vacancy = 0.0;
                               p.threshold[0] = p.threshold[1] = 0.5;
                           })},
    };
    for (const SSetting& s : settings) {
        SCOPED_TRACE(s.name);
        ASSERT_EQ(Validate(s.params), "");
        int frozenSeen = 0, movableSeen = 0;
        for (std::uint32_t seed = 1; seed <= 12; ++seed) {
            CWorld w(s.params);
            w.Seed(seed);
            for (int step = 0; step < 150 && !w.Converged(); ++step) {
                const bool movable = PlainlyMovable(w);
                ASSERT_EQ(w.Frozen(), !movable) << "seed " << seed << ", step " << w.Steps();
                frozenSeen += !movable;
                movableSeen += movable;
                w.Step();
            }
        }
        // Both answers must have come up for the comparison to mean anything.
        EXPECT_GT(frozenSeen, 0);
        EXPECT_GT(movableSeen, 0);
    }
}

}  // namespace
