// Check() is what the sanitizer build and the lab's --check lean on to prove the
// kept counts, verdicts and lists right, so it must stay quiet on a consistent
// world and name the first cell (or list) that is wrong on a corrupted one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tests/engine/engine_support.h"
#include "engine/params.h"
#include "engine/world.h"

namespace {

using engine_test::Where;
using Access = CWorldTestAccess;

// A non-square grid, so that a message with x and y swapped names another cell.
SWorldParams SmallParams() {
    SWorldParams p;
    p.width = 12;
    p.height = 9;
    p.vacancy = 0.2;
    p.threshold[0] = p.threshold[1] = 0.5;
    return p;
}

int FirstCell(const CWorld& w, const std::function<bool(const SCell&)>& fits, int after = -1) {
    const std::vector<SCell>& cells = w.Cells();
    for (int i = after + 1; i < static_cast<int>(cells.size()); ++i)
        if (fits(cells[static_cast<std::size_t>(i)])) return i;
    return -1;
}

std::string WhereIndex(const CWorld& w, int i) { return Where(i % w.Width(), i / w.Width()); }

SCell& CellAt(CWorld& w, int i) { return Access::Cells(w)[static_cast<std::size_t>(i)]; }

bool IsUnhappy(const SCell& c) { return c.kind != 0 && c.content == 0; }
bool IsContentAgent(const SCell& c) { return c.kind != 0 && c.content == 1; }

struct CorruptionCase {
    const char* name;
    // Corrupts the world and returns the text the report must contain.
    std::function<std::string(CWorld&)> corrupt;
};

// Check counts a Moore block by sliding sums, a von Neumann diamond cell by
// cell and hexagons from their table, and a wrapped grid reaches round its
// edges: each way must find the same faults.
struct CheckSetting {
    const char* name;
    ENeighbourhood shape;
    int radius;
    bool wrap;
};

const CheckSetting CHECK_SETTINGS[] = {
    {"Moore r1 bounded", ENeighbourhood::Moore, 1, false},
    {"Moore r2 wrapped", ENeighbourhood::Moore, 2, true},
    {"von Neumann r1 bounded", ENeighbourhood::VonNeumann, 1, false},
    {"von Neumann r2 wrapped", ENeighbourhood::VonNeumann, 2, true},
    {"line r1 bounded", ENeighbourhood::Line, 1, false},
    {"ring r3", ENeighbourhood::Line, 3, true},
    {"hexagons r1 bounded", ENeighbourhood::Hex, 1, false},
    {"hexagons r2 wrapped", ENeighbourhood::Hex, 2, true},
};

SWorldParams SettingParams(const CheckSetting& setting) {
    SWorldParams p = SmallParams();
    p.neighbourhood = setting.shape;
    p.radius = setting.radius;
    p.wrap = setting.wrap;
    if (setting.shape == ENeighbourhood::Line) {
        p.width = 60;
        p.height = 1;
    }
    // A wrapped hexagonal lattice needs an even number of rows.
    if (setting.shape == ENeighbourhood::Hex) p.height = 10;
    return p;
}

// The last cell before the agents that have a neighbour earlier in cell
// order: the top `radius` rows of a grid, the first `radius` cells of a line.
int BeforeNeighboured(const CWorld& w) {
    const int r = w.Params().radius;
    return w.Params().neighbourhood == ENeighbourhood::Line ? r - 1 : r * w.Width() - 1;
}

TEST(WorldCheckTest, NamesTheFirstDifferenceInTheKeptState) {
    const CorruptionCase cases[] = {
        {"a count of kind 1 one too high",
         [](CWorld& w) {
             const int i = FirstCell(w, IsContentAgent);
             SCell& c = CellAt(w, i);
             const std::string truth = std::to_string(c.count[0]);
             ++c.count[0];
             return WhereIndex(w, i) + ": kept " + std::to_string(c.count[0]) + " neighbours of kind 1, counted " +
                    truth;
         }},
        {"a count of kind 2 one too low on an empty cell",
         [](CWorld& w) {
             const int i = FirstCell(w, [](const SCell& c) { return c.kind == 0 && c.count[1] > 0; });
             SCell& c = CellAt(w, i);
             --c.count[1];
             return WhereIndex(w, i) + ": kept " + std::to_string(c.count[1]) + " neighbours of kind 2";
         }},
        {"a count of kind 2 one too high in the grid's last cell",
         [](CWorld& w) {
             const int i = w.Width() * w.Height() - 1;
             SCell& c = CellAt(w, i);
             const std::string truth = std::to_string(c.count[1]);
             ++c.count[1];
             return WhereIndex(w, i) + ": kept " + std::to_string(c.count[1]) + " neighbours of kind 2, counted " +
                    truth;
         }},
        {"an unhappy agent kept as content",
         [](CWorld& w) {
             const int i = FirstCell(w, IsUnhappy);
             CellAt(w, i).content = 1;
             return WhereIndex(w, i) + ": kept verdict 1, judged 0";
         }},
        {"an empty cell kept as unhappy",
         [](CWorld& w) {
             const int i = FirstCell(w, [](const SCell& c) { return c.kind == 0; });
             CellAt(w, i).content = 0;
             return WhereIndex(w, i) + ": kept verdict 0, judged 1";
         }},
        {"an unhappy agent pointing at another's place in the list",
         [](CWorld& w) {
             const int a = FirstCell(w, IsUnhappy);
             const int b = FirstCell(w, IsUnhappy, a);
             CellAt(w, b).slot = CellAt(w, a).slot;
             return WhereIndex(w, b) + ": list place";
         }},
        {"a content agent with a list place",
         [](CWorld& w) {
             const int i = FirstCell(w, IsContentAgent);
             CellAt(w, i).slot = 0;
             return WhereIndex(w, i) + ": list place 0 is wrong";
         }},
        {"an empty cell's place past the end of the list",
         [](CWorld& w) {
             const int i = FirstCell(w, [](const SCell& c) { return c.kind == 0; });
             CellAt(w, i).slot = static_cast<std::int32_t>(Access::Empties(w).size());
             return WhereIndex(w, i) + ": list place";
         }},
        {"two entries of the unhappy list swapped",
         [](CWorld& w) {
             std::vector<std::int32_t>& list = Access::Unhappy(w);
             std::swap(list[0], list[1]);
             return WhereIndex(w, std::min(list[0], list[1])) + ": list place";
         }},
        {"the unhappy list one entry too long",
         [](CWorld& w) {
             std::vector<std::int32_t>& list = Access::Unhappy(w);
             list.push_back(list.front());
             return "the unhappy list holds " + std::to_string(list.size()) + " agents, the grid " +
                    std::to_string(list.size() - 1);
         }},
        {"the unhappy list one entry too short",
         [](CWorld& w) {
             std::vector<std::int32_t>& list = Access::Unhappy(w);
             const int last = list.back();
             list.pop_back();
             return WhereIndex(w, last) + ": list place";
         }},
        {"the empty list one entry too long",
         [](CWorld& w) {
             Access::Empties(w).push_back(Access::Empties(w).front());
             return std::string("the empty list has the wrong length");
         }},
        {"the empty list's draws picking from one place more than it holds",
         [](CWorld& w) {
             const auto size = static_cast<std::uint32_t>(Access::Empties(w).size());
             Access::EmptyRange(w) = CPickRange(size + 1);
             return "the empty list holds " + std::to_string(size) + " cells, its draws pick from " +
                    std::to_string(size + 1);
         }},
        {"a kind beside the unhappy list that is not its agent's",
         [](CWorld& w) {
             std::vector<std::uint8_t>& kinds = Access::UnhappyKinds(w);
             const int truth = kinds[1];
             kinds[1] = static_cast<std::uint8_t>(3 - truth);
             return "the unhappy list keeps kind " + std::to_string(3 - truth) + " at place 1, its agent is of kind " +
                    std::to_string(truth);
         }},
        {"the kinds beside the unhappy list one too few",
         [](CWorld& w) {
             Access::UnhappyKinds(w).pop_back();
             return std::string("the unhappy list's kinds have the wrong length");
         }},
        {"an agent's kind changed behind the counts' back",
         [](CWorld& w) {
             // An agent below the top `radius` rows: its first neighbour in
             // cell order, in the row `radius` above, is the first cell whose
             // count is off.
             const int i = FirstCell(w, [](const SCell& c) { return c.kind == 1; }, BeforeNeighboured(w));
             CellAt(w, i).kind = 2;
             int first = i;
             w.ForNeighbours(i, [&](int n) { first = std::min(first, n); });
             return WhereIndex(w, first) + ": kept ";
         }},
        {"a code that is no kind",
         [](CWorld& w) {
             CellAt(w, 0).kind = 3;
             return Where(0, 0) + " holds code 3";
         }},
        {"a population off by one",
         [](CWorld& w) {
             ++Access::Population(w, 1);
             return std::string("the grid holds ");
         }},
    };
    for (const CheckSetting& setting : CHECK_SETTINGS) {
        SCOPED_TRACE(setting.name);
        const SWorldParams p = SettingParams(setting);
        ASSERT_EQ(Validate(p), "");
        CWorld base(p);
        base.Seed(3);
        ASSERT_EQ(base.Check(), "");
        ASSERT_GE(base.UnhappyCount(), 2);
        // Every kind of cell the cases above corrupt is there to corrupt.
        ASSERT_GE(FirstCell(base, IsContentAgent), 0);
        ASSERT_GE(FirstCell(base, [](const SCell& c) { return c.kind == 0 && c.count[1] > 0; }), 0);
        ASSERT_GE(FirstCell(base, [](const SCell& c) { return c.kind == 1; }, BeforeNeighboured(base)), 0);
        for (const CorruptionCase& c : cases) {
            SCOPED_TRACE(c.name);
            CWorld w = base;
            const std::string expected = c.corrupt(w);
            const std::string report = w.Check();
            EXPECT_NE(report.find(expected), std::string::npos)
                << "report: \"" << report << "\", expected \"" << expected << "\"";
        }
    }
}

// More kinds and thresholds of the agents' own: the counts of each kind, kept
// in the cells where they fit and beside them where not, the like and unlike
// counts kept with those beside, and the thresholds that move with the agents.
TEST(WorldCheckTest, NamesTheFirstDifferenceInAWorldOfMoreKinds) {
    struct Case {
        const char* name;
        bool besideOnly;  // a fault only a world that keeps its counts beside the cells can have
        std::function<std::string(CWorld&)> corrupt;
    };
    const Case cases[] = {
        {"an empty cell's count of the last kind one too high", false,
         [](CWorld& w) {
             const int i = FirstCell(w, [](const SCell& c) { return c.kind == 0; });
             const int kind = w.Params().kinds;
             const int truth = engine_test::PlainCountAt(w.Params(), engine_test::KindsOf(w), i % w.Width(),
                                               i / w.Width())[static_cast<std::size_t>(kind - 1)];
             const int kept = Access::AddKindCount(w, i, kind);
             return WhereIndex(w, i) + ": kept " + std::to_string(kept) + " neighbours of kind " +
                    std::to_string(kind) + ", counted " + std::to_string(truth);
         }},
        {"an agent's count of kind 1 one too high", false,
         [](CWorld& w) {
             const int i = FirstCell(w, [](const SCell& c) { return c.kind != 0; });
             const int kept = Access::AddKindCount(w, i, 1);
             return WhereIndex(w, i) + ": kept " + std::to_string(kept) + " neighbours of kind 1";
         }},
        {"like neighbours one too few", true,
         [](CWorld& w) {
             const int i = FirstCell(w, [](const SCell& c) { return c.kind != 0 && c.count[0] > 0; });
             SCell& c = CellAt(w, i);
             --c.count[0];
             return WhereIndex(w, i) + ": kept " + std::to_string(c.count[0]) + " like neighbours";
         }},
        {"a threshold left behind in an empty cell", false,
         [](CWorld& w) {
             const int i = FirstCell(w, [](const SCell& c) { return c.kind == 0; });
             Access::AgentThresholds(w)[static_cast<std::size_t>(i)] = 0.4;
             return WhereIndex(w, i) + " keeps threshold 0.4";
         }},
        {"an agent's threshold above 1", false,
         [](CWorld& w) {
             const int i = FirstCell(w, [](const SCell& c) { return c.kind != 0; });
             Access::AgentThresholds(w)[static_cast<std::size_t>(i)] = 1.5;
             return WhereIndex(w, i) + " keeps threshold 1.5";
         }},
        {"one agent of the last kind too many", false,
         [](CWorld& w) {
             ++Access::Population(w, w.Params().kinds);
             return std::string("the grid holds");
         }},
    };
    // Two kinds and three pack their counts into the cells (8 and 5 bits a
    // kind); five kinds need 4 bits for 8 neighbours and keep them beside.
    for (const int kinds : {2, 3, 5}) {
        SWorldParams p = SmallParams();
        p.kinds = kinds;
        for (int k = 0; k < kinds; ++k) p.share[k] = 1.0 / kinds;
        p.thresholdDraw = EThresholdDraw::Uniform;
        p.drawA = 0.2, p.drawB = 0.6;
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(kinds) + " kinds: " + c.name);
            CWorld w(p);
            w.Seed(5);
            ASSERT_EQ(Access::Packed(w), kinds < 5);
            if (c.besideOnly && Access::Packed(w)) continue;
            ASSERT_EQ(w.Check(), "");
            const std::string expected = c.corrupt(w);
            const std::string report = w.Check();
            EXPECT_NE(report.find(expected), std::string::npos) << "report: " << report;
        }
    }
}

// Check recounts in buffers the world keeps from one call to the next. A
// check that stopped at a difference halfway through the grid leaves partial
// sums behind; the next one must start afresh, and find the next difference.
TEST(WorldCheckTest, EachCheckStartsAfreshInTheBuffersTheLastOneLeft) {
    for (const CheckSetting& setting : CHECK_SETTINGS) {
        SCOPED_TRACE(setting.name);
        CWorld w(SettingParams(setting));
        w.Seed(5);
        const int middle = w.Width() * w.Height() / 2;
        ++CellAt(w, middle).count[0];
        EXPECT_NE(w.Check().find(WhereIndex(w, middle) + ": kept "), std::string::npos);
        --CellAt(w, middle).count[0];
        EXPECT_EQ(w.Check(), "");
        for (int step = 0; step < 10 && !w.Converged(); ++step) {
            w.Step();
            ASSERT_EQ(w.Check(), "") << "after step " << step + 1;
        }
        const int last = w.Width() * w.Height() - 1;
        ++CellAt(w, last).count[1];
        EXPECT_NE(w.Check().find(WhereIndex(w, last) + ": kept "), std::string::npos);
    }
}

TEST(WorldCheckTest, QuietOnConsistentWorldsHoweverTheyWereMade) {
    for (EDraws draws : {EDraws::Rejection, EDraws::Indexed}) {
        SCOPED_TRACE(DrawsName(draws));
        SWorldParams p = SmallParams();
        p.draws = draws;
        CWorld w(p);
        w.Seed(11);
        EXPECT_EQ(w.Check(), "");
        EXPECT_EQ(engine_test::DifferenceFromPlainCount(w), "");
        w.SetThreshold(0, 0.8);
        EXPECT_EQ(w.Check(), "");
        EXPECT_EQ(engine_test::DifferenceFromPlainCount(w), "");
        w.SetGrid(engine_test::KindsOf({
            "1122..211221",
            "............",
            "222222222222",
            "111111111111",
            "1.2.1.2.1.2.",
            "212121212121",
            "............",
            "11111.22222.",
            "2..........1",
        }));
        EXPECT_EQ(w.Check(), "");
        EXPECT_EQ(engine_test::DifferenceFromPlainCount(w), "");
    }
}

// The corner has at most three neighbours, so one count too many still reads
// inside the verdict tables and the step runs on until the check.
TEST(WorldCheckDeathTest, CheckingEveryStepAbortsOnACorruptedWorld) {
    CWorld w(SmallParams());
    w.Seed(3);
    w.SetCheckEveryStep(true);
    ASSERT_FALSE(w.Converged());
    w.Step();  // a consistent world steps on
    ASSERT_FALSE(w.Converged());
    ++CellAt(w, 0).count[0];
    EXPECT_DEATH(w.Step(), "check failed after step 2: cell \\(0, 0\\): kept");
}

}  // namespace
