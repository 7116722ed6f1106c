// The sequential, nearest and swap rules and the noise: each held, step by
// step, to a plain twin that follows docs/engine.md from the grid alone
// (verdicts counted afresh for every question, no kept lists but the empty
// list, whose order indexed draws read), driven by a generator seeded alike;
// and hand-made grids whose outcome is known.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "tests/engine/engine_support.h"
#include "engine/libc_random.h"
#include "engine/params.h"
#include "engine/world.h"

namespace {

using engine_test::DifferenceFromPlainCount;
using engine_test::KindsOf;
using engine_test::Picture;
using engine_test::PlainContent;
using engine_test::PlainCountAt;
using engine_test::Sized;
using engine_test::WorldOf;

// The rules as docs/engine.md words them, on a plain grid of kinds.
class CPlainTwin {
public:
    CPlainTwin(const SWorldParams& p, std::vector<std::uint8_t> kinds) : p_(p), kinds_(std::move(kinds)) {
        for (std::size_t i = 0; i < kinds_.size(); ++i)
            if (kinds_[i] == 0) empties_.push_back(static_cast<int>(i));
    }

    const std::vector<std::uint8_t>& Kinds() const { return kinds_; }

    int Step() {
        int moved = 0;
        switch (p_.rule) {
            case ERule::Sequential: moved = Sequential(); break;
            case ERule::Nearest: moved = Nearest(); break;
            case ERule::Swap: moved = Swap(); break;
            default: ADD_FAILURE() << "the twin knows only the newer rules"; break;
        }
        if (p_.noise > 0.0 && static_cast<double>(random_.Next()) < p_.noise * 2147483648.0) {
            int agent;
            if (p_.draws == EDraws::Rejection) {
                agent = CellDrawnUntil([&](int c) { return kinds_[Cell(c)] != 0; });
            } else {
                do {
                    agent = random_.Below(static_cast<std::uint32_t>(kinds_.size()));
                } while (kinds_[Cell(agent)] == 0);
            }
            Move(agent, Destination());
            ++moved;
        }
        return moved;
    }

private:
    static std::size_t Cell(int i) { return static_cast<std::size_t>(i); }
    int X(int i) const { return i % p_.width; }
    int Y(int i) const { return i / p_.width; }

    bool Content(const std::vector<std::uint8_t>& kinds, int i) const {
        return kinds[Cell(i)] == 0 || PlainContent(p_, kinds[Cell(i)], PlainCountAt(p_, kinds, X(i), Y(i)));
    }
    bool Unhappy(int i) const { return kinds_[Cell(i)] != 0 && !Content(kinds_, i); }

    // The agent in cell from, standing in empty cell to instead.
    bool ContentAfterMove(int from, int to) const {
        std::vector<std::uint8_t> kinds = kinds_;
        kinds[Cell(to)] = kinds[Cell(from)];
        kinds[Cell(from)] = 0;
        return Content(kinds, to);
    }

    template <typename Fits>
    int CellDrawnUntil(Fits fits) {
        for (;;) {
            const int x = random_.Next() % p_.width;
            const int y = random_.Next() % p_.height;
            if (fits(y * p_.width + x)) return y * p_.width + x;
        }
    }

    int Destination() {
        if (p_.draws == EDraws::Rejection) return CellDrawnUntil([&](int c) { return kinds_[Cell(c)] == 0; });
        return empties_[Cell(random_.Below(static_cast<std::uint32_t>(empties_.size())))];
    }

    // The old cell takes the destination's place in the empty list.
    void Move(int from, int to) {
        *std::find(empties_.begin(), empties_.end(), to) = from;
        kinds_[Cell(to)] = kinds_[Cell(from)];
        kinds_[Cell(from)] = 0;
    }

    int Sequential() {
        std::vector<int> agents;
        for (int i = 0; i < static_cast<int>(kinds_.size()); ++i)
            if (kinds_[Cell(i)] != 0) agents.push_back(i);
        for (std::size_t i = agents.size(); i > 1; --i)
            std::swap(agents[i - 1], agents[Cell(random_.Below(static_cast<std::uint32_t>(i)))]);
        int moved = 0;
        for (const int a : agents)
            if (Unhappy(a)) {
                Move(a, Destination());
                ++moved;
            }
        return moved;
    }

    std::int64_t Distance2(int a, int b) const {
        std::int64_t dx = std::abs(X(a) - X(b)), dy = std::abs(Y(a) - Y(b));
        if (p_.wrap) {
            dx = std::min<std::int64_t>(dx, p_.width - dx);
            dy = std::min<std::int64_t>(dy, p_.height - dy);
        }
        return dx * dx + dy * dy;
    }

    int Nearest() {
        std::vector<int> movers;
        for (int i = 0; i < static_cast<int>(kinds_.size()); ++i)
            if (Unhappy(i)) movers.push_back(i);
        int moved = 0;
        for (const int m : movers) {
            if (!Unhappy(m)) continue;
            std::vector<int> best;
            std::int64_t least = -1;
            for (int e = 0; e < static_cast<int>(kinds_.size()); ++e) {
                if (kinds_[Cell(e)] != 0 || !ContentAfterMove(m, e)) continue;
                const std::int64_t d = Distance2(m, e);
                if (least < 0 || d < least) best.clear(), least = d;
                if (d == least) best.push_back(e);
            }
            if (best.empty()) continue;
            Move(m, best.size() == 1 ? best[0] : best[Cell(random_.Below(static_cast<std::uint32_t>(best.size())))]);
            ++moved;
        }
        return moved;
    }

    // Rejection draws only: indexed draws read the unhappy list's order.
    int Swap() {
        bool unhappyOf[3] = {false, false, false};
        for (int i = 0; i < static_cast<int>(kinds_.size()); ++i)
            if (Unhappy(i)) unhappyOf[kinds_[Cell(i)]] = true;
        if (!unhappyOf[1] || !unhappyOf[2]) return 0;
        const int a = CellDrawnUntil([&](int c) { return Unhappy(c); });
        const int b = CellDrawnUntil([&](int c) { return Unhappy(c) && kinds_[Cell(c)] != kinds_[Cell(a)]; });
        std::vector<std::uint8_t> after = kinds_;
        std::swap(after[Cell(a)], after[Cell(b)]);
        if (!Content(after, a) || !Content(after, b)) return 0;
        kinds_ = after;
        return 2;
    }

    SWorldParams p_;
    std::vector<std::uint8_t> kinds_;
    std::vector<int> empties_;
    CLibcRandom random_;  // seeded as a new world's is, and SetGrid leaves it so
};

// A random grid with exactly the parameters' numbers of empty cells and agents.
std::vector<std::uint8_t> RandomGrid(const SWorldParams& p, std::uint32_t seed) {
    std::vector<std::uint8_t> kinds(static_cast<std::size_t>(p.Cells()), 0);
    for (std::int64_t i = 0; i < p.Agents(); ++i)
        kinds[static_cast<std::size_t>(i)] = i < p.KindOne() ? 1 : 2;
    std::mt19937 shuffle(seed);
    std::shuffle(kinds.begin(), kinds.end(), shuffle);
    return kinds;
}

std::string SettingName(const SWorldParams& p) {
    return std::string(RuleName(p.rule)) + " " + DrawsName(p.draws) + " " + NeighbourhoodName(p.neighbourhood) +
           " r" + std::to_string(p.radius) + (p.wrap ? " wrapped" : " bounded") + " vacancy " +
           std::to_string(p.vacancy) + " noise " + std::to_string(p.noise);
}

// Every setting of the newer rules against the twin, step by step: the same
// moves and the same grid after every step, with the kept state proved by
// Check() and by the plain count.
TEST(VariantRulesTest, EachRuleStepsAsItsPlainTwin) {
    struct SShape {
        ENeighbourhood neighbourhood;
        int radius;
    };
    for (ERule rule : {ERule::Sequential, ERule::Nearest, ERule::Swap})
        for (EDraws draws : {EDraws::Rejection, EDraws::Indexed})
            for (SShape shape : {SShape{ENeighbourhood::Moore, 1}, SShape{ENeighbourhood::VonNeumann, 2}})
                for (bool wrap : {false, true})
                    for (double noise : {0.0, 0.3})
                        for (double vacancy : {0.0, 0.2}) {
                            // The twin cannot follow indexed swap draws (they read the
                            // unhappy list's order); the hand-made grids below cover them.
                            if (rule == ERule::Swap && draws == EDraws::Indexed) continue;
                            if (vacancy == 0.0 && (rule != ERule::Swap || noise > 0.0)) continue;
                            SWorldParams p;
                            p.width = 11;
                            p.height = 9;
                            p.vacancy = vacancy;
                            p.share = 0.45;
                            p.threshold[0] = 0.5;
                            p.threshold[1] = 0.4;
                            p.neighbourhood = shape.neighbourhood;
                            p.radius = shape.radius;
                            p.wrap = wrap;
                            p.rule = rule;
                            p.draws = draws;
                            p.noise = noise;
                            SCOPED_TRACE(SettingName(p));
                            ASSERT_EQ(Validate(p), "");
                            for (std::uint32_t grid : {1u, 2u, 3u}) {
                                SCOPED_TRACE("grid " + std::to_string(grid));
                                const std::vector<std::uint8_t> kinds = RandomGrid(p, grid);
                                CWorld w(p);
                                w.SetGrid(kinds);
                                CPlainTwin twin(p, kinds);
                                for (int step = 1; step <= 40 && !w.Converged(); ++step) {
                                    SCOPED_TRACE("step " + std::to_string(step));
                                    const int moved = w.Step();
                                    ASSERT_EQ(moved, twin.Step());
                                    ASSERT_EQ(KindsOf(w), twin.Kinds());
                                    ASSERT_EQ(w.Check(), "");
                                    ASSERT_EQ(DifferenceFromPlainCount(w), "");
                                }
                            }
                        }
}

// Indexed swap draws, which the twin does not follow: every exchange swaps two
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
            SCOPED_TRACE(SettingName(p));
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
