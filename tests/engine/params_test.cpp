// Parameters: which ones make a world, what a refusal says, the counts derived
// from them, and which ones are the window's.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "model/model.h"
#include "engine/params.h"

namespace {

// The tests below each start from a default SWorldParams and change only what a case needs, so
// they lean on the defaults pinned here: a valid 40 x 40 grid that IsWindowModel() accepts.
// Changed settings then go through Validate, which returns an empty string for a world it accepts
// and a message starting with the option's name for one it refuses, or through the count methods,
// whose results are compared with numbers worked out by hand.
TEST(ParamsTest, DefaultsAreTheWindowsModel) {
    const SWorldParams p;
    EXPECT_EQ(Validate(p), "");
    EXPECT_TRUE(p.IsWindowModel());
    // The expected counts come from the constants in model/model.h, so a change to either the
    // constants or the defaults of SWorldParams alone fails here.
    EXPECT_EQ(p.Cells(), GRID_SIZE * GRID_SIZE);
    EXPECT_EQ(p.Empties(), GRID_SIZE * GRID_SIZE - AGENT_COUNT);
    EXPECT_EQ(p.Agents(), AGENT_COUNT);
    EXPECT_EQ(p.KindOne(), AGENTS_PER_TYPE);
    EXPECT_EQ(p.KindTwo(), AGENTS_PER_TYPE);
    // A square of radius 1 without its centre: 3 x 3 - 1 = 8.
    EXPECT_EQ(p.NeighbourCount(), 8);
}

// One named edit to a default SWorldParams. A row states only how it differs from the defaults;
// the tests for single settings and for limits share this type.
struct ParamsCase {
    const char* name;
    std::function<void(SWorldParams&)> change;
};

// IsWindowModel() must look at each of these settings. A new setting that takes a world away from
// the window's model needs a row here, or nothing in this test notices when the comparison leaves
// it out.
TEST(ParamsTest, ChangingAnyOneSettingLeavesTheWindowsModel) {
    // The numbers sit close to the defaults, such as 41 for 40 and 0.31 for 0.3, so a loose
    // comparison would show as well as a missing one.
    const ParamsCase cases[] = {
        {"width", [](SWorldParams& p) { p.width = 41; }},
        {"height", [](SWorldParams& p) { p.height = 39; }},
        {"vacancy", [](SWorldParams& p) { p.vacancy = 0.11; }},
        {"share", [](SWorldParams& p) { p.share[0] = 0.6; }},
        {"threshold of kind 1", [](SWorldParams& p) { p.threshold[0] = 0.31; }},
        {"threshold of kind 2", [](SWorldParams& p) { p.threshold[1] = 0.29; }},
        {"neighbourhood", [](SWorldParams& p) { p.neighbourhood = ENeighbourhood::VonNeumann; }},
        {"radius", [](SWorldParams& p) { p.radius = 2; }},
        {"wrap", [](SWorldParams& p) { p.wrap = true; }},
        {"rule", [](SWorldParams& p) { p.rule = ERule::Satisfying; }},
        {"draws", [](SWorldParams& p) { p.draws = EDraws::Indexed; }},
    };
    for (const ParamsCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh object for each case keeps one change from carrying into the next, which would
        // hide a setting that is not compared.
        SWorldParams p;
        c.change(p);
        // The changed world must still be valid, so that the answer below comes from the setting
        // being different and not from its being out of range.
        EXPECT_EQ(Validate(p), "");
        EXPECT_FALSE(p.IsWindowModel());
    }
}

// An edit that must be refused, with two demands on the message: the option it opens with and a
// text found somewhere in it, often the offending value as the message prints it.
struct RejectCase {
    const char* name;
    std::function<void(SWorldParams&)> change;
    const char* prefix;  // the option the message must start with
    const char* mentions;
};

TEST(ParamsTest, RefusalsNameTheOptionAtFault) {
    // Rows that set several fields do so to keep the other rules satisfied, so that just one thing
    // is wrong. Keep that when adding a row, or the message may name another option.
    const RejectCase cases[] = {
        {"width 3", [](SWorldParams& p) { p.width = 3; }, "--size", "3x40"},
        {"height 3", [](SWorldParams& p) { p.height = 3; }, "--size", "40x3"},
        {"width 10001", [](SWorldParams& p) { p.width = 10001; }, "--size", "10001"},
        {"height 10001", [](SWorldParams& p) { p.height = 10001; }, "--size", "10001"},
        {"negative width", [](SWorldParams& p) { p.width = -40; }, "--size", "-40"},
        {"vacancy 0", [](SWorldParams& p) { p.vacancy = 0.0; }, "--vacancy", "not 0"},
        {"vacancy 1", [](SWorldParams& p) { p.vacancy = 1.0; }, "--vacancy", "not 1"},
        {"vacancy not a number", [](SWorldParams& p) { p.vacancy = std::nan(""); }, "--vacancy", "nan"},
        {"share 0", [](SWorldParams& p) { p.share[0] = 0.0; }, "--share", "not 0"},
        {"share 1", [](SWorldParams& p) { p.share[0] = 1.0; }, "--share", "not 1"},
        {"threshold of kind 1 below 0", [](SWorldParams& p) { p.threshold[0] = -0.1; }, "--threshold", "-0.1"},
        {"threshold of kind 2 above 1", [](SWorldParams& p) { p.threshold[1] = 1.1; }, "--threshold", "1.1"},
        {"radius 0", [](SWorldParams& p) { p.radius = 0; }, "--radius", "not 0"},
        {"radius 6", [](SWorldParams& p) { p.radius = 6; }, "--radius", "not 6"},
        {"radius 2 on a 4 wide grid",
         [](SWorldParams& p) {
             p.width = 4;
             // The neighbourhood spans 2 x 2 + 1 = 5 cells, one more than the width of 4. The
             // radius is blamed, not the size, since 4 is an accepted width.
             p.radius = 2;
         },
         "--radius", "4x40"},
        {"radius 3 on a 6 high grid",
         [](SWorldParams& p) {
             p.height = 6;
             // The same rule for the height: radius 3 needs 2 x 3 + 1 = 7 rows and there are 6.
             p.radius = 3;
         },
         "--radius", "40x6"},
        // 16 cells at 1%: 0.16 empty cells rounds to none.
        {"no empty cell",
         [](SWorldParams& p) {
             p.width = p.height = 4;
             p.vacancy = 0.01;
         },
         "--vacancy", "no empty cell"},
        // 16 cells at 90% empty leave 2 agents; 10% of them rounds to none of kind 1.
        {"no agent of kind 1",
         [](SWorldParams& p) {
             p.width = p.height = 4;
             p.vacancy = 0.9;
             // A share of 0.1 is in range by itself; it fails here because 0.1 x 2 = 0.2 agents.
             // That is why the message opens with --vacancy and not --share.
             p.share[0] = 0.1;
         },
         "--vacancy", "kind 1"},
        {"no agent of kind 2",
         [](SWorldParams& p) {
             p.width = p.height = 4;
             p.vacancy = 0.9;
             // The mirror case: 0.9 x 2 = 1.8 rounds to 2, so kind 1 takes both agents and the
             // rest, kind 2, is 0.
             p.share[0] = 0.9;
         },
         "--vacancy", "kind 2"},
        {"the line on a grid taller than one cell",
         [](SWorldParams& p) { p.neighbourhood = ENeighbourhood::Line; },
         "--neighbourhood", "40x40"},
        {"moore on a grid one cell tall", [](SWorldParams& p) { p.height = 1; }, "--size", "needs --neighbourhood line"},
        {"von Neumann on a grid one cell tall",
         [](SWorldParams& p) {
             p.height = 1;
             // The row above meets the same refusal with the default shape. This one sets the
             // shape, and the message has to name it.
             p.neighbourhood = ENeighbourhood::VonNeumann;
         },
         "--size", "not von-neumann"},
        {"a line of 3 cells",
         [](SWorldParams& p) {
             p.neighbourhood = ENeighbourhood::Line;
             p.width = 3;
             p.height = 1;
         },
         "--size", "not 3"},
        {"a line of 10001 cells",
         [](SWorldParams& p) {
             p.neighbourhood = ENeighbourhood::Line;
             p.width = 10001;
             p.height = 1;
         },
         "--size", "not 10001"},
        {"the line's radius 128",
         [](SWorldParams& p) {
             p.neighbourhood = ENeighbourhood::Line;
             // A width of 1000 leaves ample room for the 2 x 128 + 1 = 257 cells this radius
             // spans, so the refusal can come only from the line's own limit of 127.
             p.width = 1000;
             p.height = 1;
             p.radius = 128;
         },
         "--radius", "1 to 127 for the line, not 128"},
        {"a ring of 2r cells",
         [](SWorldParams& p) {
             p.neighbourhood = ENeighbourhood::Line;
             p.width = 20;
             p.height = 1;
             // On a ring of 20 the cell 10 steps to the left is also the cell 10 steps to the
             // right, and would count twice. With 2 x 10 + 1 = 21 cells all neighbours are
             // distinct.
             p.radius = 10;
             p.wrap = true;
         },
         "--radius", "at least 21"},
        {"every cell empty after rounding",
         [](SWorldParams& p) {
             p.width = p.height = 4;
             // 0.99 x 16 = 15.84 rounds to 16 empty cells, which leaves nobody to place.
             p.vacancy = 0.99;
         },
         "--vacancy", "no agent"},
        {"a wrapped hexagonal lattice of an odd number of rows",
         [](SWorldParams& p) {
             p.neighbourhood = ENeighbourhood::Hex;
             // Wrapping is what makes 41 rows wrong: LimitsThemselvesAreAccepted takes the same 41
             // rows when the lattice is bounded.
             p.height = 41;
             p.wrap = true;
         },
         "--wrap", "even number of rows"},
        {"hexagons of radius 3 on a 6 high lattice",
         [](SWorldParams& p) {
             p.neighbourhood = ENeighbourhood::Hex;
             p.height = 6;
             p.radius = 3;
         },
         "--radius", "at least 7"},
        {"hexagons one row tall",
         [](SWorldParams& p) {
             p.neighbourhood = ENeighbourhood::Hex;
             p.height = 1;
         },
         "--size", "needs --neighbourhood line"},
        {"more hexagon neighbours in all than 32 bits count",
         [](SWorldParams& p) {
             p.neighbourhood = ENeighbourhood::Hex;
             p.width = p.height = 10000;
             // Radius 4 gives 3 x 4 x 5 = 60 neighbours a cell, and 10000 x 10000 cells make
             // 6000000000 in all, past the 4294967295 that 32 bits hold. The same lattice at
             // radius 1 is accepted below.
             p.radius = 4;
         },
         "--size", "6000000000"},
        {"1 kind", [](SWorldParams& p) { p.kinds = 1; }, "--kinds", "not 1"},
        {"9 kinds", [](SWorldParams& p) { p.kinds = 9; }, "--kinds", "not 9"},
        {"3 kinds whose first two shares take everything",
         [](SWorldParams& p) {
             p.kinds = 3;
             // The last kind's share is what the others leave, here 1 - 0.6 - 0.4 = 0. This is
             // caught from the shares themselves, before any rounding, so --share is blamed.
             p.share[0] = 0.6, p.share[1] = 0.4;
         },
         "--share", "nothing for kind 3"},
        // 16 cells, 14 agents: 0.48 x 14 = 6.72 and 0.5 x 14 = 7 round to 7 and 7, none left for kind 3.
        {"3 kinds, the last left empty by rounding",
         [](SWorldParams& p) {
             p.width = p.height = 4;
             p.vacancy = 0.1;
             p.kinds = 3;
             // The shares leave 0.02 for kind 3, so they pass as shares; only the rounded counts
             // run out, and the message opens with --vacancy.
             p.share[0] = 0.48, p.share[1] = 0.5;
         },
         "--vacancy", "kind 3"},
        {"a threshold of kind 3 above 1",
         [](SWorldParams& p) {
             p.kinds = 3;
             p.share[0] = p.share[1] = 0.3;
             // Index 2 is kind 3, since the arrays count from 0 and the kinds from 1. The two
             // shares of 0.3 leave 0.4 for it, so the threshold is the only fault.
             p.threshold[2] = 1.5;
         },
         "--threshold", "1.5"},
        {"a most below the threshold",
         [](SWorldParams& p) { p.maxLikeness[1] = 0.2; }, "--max-likeness", "kind 2"},
        {"a most above 1", [](SWorldParams& p) { p.maxLikeness[0] = 1.2; }, "--max-likeness", "1.2"},
        {"a count above the neighbourhood", [](SWorldParams& p) { p.likeCount = 9; }, "--like-count", "8 neighbours"},
        {"a count and drawn thresholds",
         [](SWorldParams& p) {
             // A count of 2 is well within the 8 neighbours, so what is refused is the pairing
             // with drawn thresholds.
             p.likeCount = 2;
             p.thresholdDraw = EThresholdDraw::Uniform;
             p.drawB = 0.5;
         },
         "--like-count", "not both"},
        {"uniform from above its top",
         [](SWorldParams& p) {
             p.thresholdDraw = EThresholdDraw::Uniform;
             // Both ends lie between 0 and 1; only their order is wrong. The message must repeat
             // the setting in the option's own form, uniform:0.6:0.4.
             p.drawA = 0.6, p.drawB = 0.4;
         },
         "--threshold", "uniform:0.6:0.4"},
        {"normal with a negative deviation",
         [](SWorldParams& p) {
             p.thresholdDraw = EThresholdDraw::Normal;
             p.drawA = 0.3, p.drawB = -0.1;
         },
         "--threshold", "normal:0.3:-0.1"},
        {"a mix whose shares sum to 0.9",
         [](SWorldParams& p) {
             p.thresholdDraw = EThresholdDraw::Mix;
             p.mixLevels = 2;
             p.mixThreshold[0] = 0.2, p.mixShare[0] = 0.5;
             p.mixThreshold[1] = 0.7, p.mixShare[1] = 0.4;
         },
         "--threshold", "sum to 0.9"},
        {"a mix with a level above 1",
         [](SWorldParams& p) {
             p.thresholdDraw = EThresholdDraw::Mix;
             p.mixLevels = 1;
             // The single share of 1.0 makes the sum right, which leaves the level of 1.5 as the
             // fault.
             p.mixThreshold[0] = 1.5, p.mixShare[0] = 1.0;
         },
         "--threshold", "1.5"},
    };
    for (const RejectCase& c : cases) {
        SCOPED_TRACE(c.name);
        SWorldParams p;
        c.change(p);
        const std::string message = Validate(p);
        // rfind with position 0 can match only at the start, so this asks whether the message
        // begins with the option. An empty message, meaning the world was accepted, gives npos and
        // fails too.
        EXPECT_EQ(message.rfind(c.prefix, 0), 0u) << message;
        EXPECT_NE(message.find(c.mentions), std::string::npos) << message;
    }
}

// The other side of the refusals: values on the very edge must pass, so a limit moved by one in
// either direction fails in one of the two tests.
TEST(ParamsTest, LimitsThemselvesAreAccepted) {
    const ParamsCase cases[] = {
        {"smallest grid", [](SWorldParams& p) { p.width = p.height = 4; }},
        {"largest grid", [](SWorldParams& p) { p.width = p.height = 10000; }},
        {"thresholds 0 and 1",
         [](SWorldParams& p) {
             // A threshold may be exactly 0 or 1, unlike the vacancy and the share, which are
             // refused at both ends.
             p.threshold[0] = 0.0;
             p.threshold[1] = 1.0;
         }},
        {"radius 5 on an 11 x 11 grid",
         [](SWorldParams& p) {
             p.width = p.height = 11;
             // The largest radius on the smallest square that holds it: 2 x 5 + 1 = 11.
             p.radius = 5;
         }},
        {"the shortest line", [](SWorldParams& p) {
             p.neighbourhood = ENeighbourhood::Line;
             p.width = 4;
             p.height = 1;
             // The default vacancy would not do: 0.1 x 4 = 0.4 rounds to no empty cell. At 0.25
             // there is 1 empty cell and 3 agents, enough for both kinds.
             p.vacancy = 0.25;
         }},
        {"the line's largest radius on the shortest ring for it",
         [](SWorldParams& p) {
             p.neighbourhood = ENeighbourhood::Line;
             p.width = 255;
             p.height = 1;
             // 2 x 127 + 1 = 255, so every cell neighbours all the others once.
             p.radius = 127;
             p.wrap = true;
         }},
        {"the longest line", [](SWorldParams& p) {
             p.neighbourhood = ENeighbourhood::Line;
             p.width = 10000;
             p.height = 1;
         }},
        {"a wrapped hexagonal lattice of the fewest rows for radius 3",
         [](SWorldParams& p) {
             p.neighbourhood = ENeighbourhood::Hex;
             p.width = 7;
             // Radius 3 needs 7 rows, but a wrapped lattice needs an even number, so the fewest is
             // 8; the width has no such rule and stays at 7.
             p.height = 8;
             p.radius = 3;
             p.wrap = true;
         }},
        {"a bounded hexagonal lattice of an odd number of rows",
         [](SWorldParams& p) {
             p.neighbourhood = ENeighbourhood::Hex;
             p.height = 41;
         }},
        {"the largest hexagonal lattice of radius 1",
         [](SWorldParams& p) {
             p.neighbourhood = ENeighbourhood::Hex;
             p.width = p.height = 10000;
             p.wrap = true;
         }},
        {"one empty cell and one agent of kind 2",
         [](SWorldParams& p) {
             p.width = p.height = 4;
             p.vacancy = 0.05;  // 0.8 rounds to 1 empty cell
             p.share[0] = 0.95;    // 14.25 of 15 rounds to 14 of kind 1
         }},
    };
    for (const ParamsCase& c : cases) {
        SCOPED_TRACE(c.name);
        SWorldParams p;
        c.change(p);
        EXPECT_EQ(Validate(p), "");
    }
}

// The order of rounding matters: the empty cells first, then kind 1's share of the agents left,
// then kind 2 as the remainder. Rounding both kinds by themselves could create an agent: 15 at a
// share of 0.5 would give 8 and 8.
TEST(ParamsTest, CountsRoundToTheNearestWholeCell) {
    struct CountCase {
        int width, height;
        double vacancy, share;
        std::int64_t empties, kindOne, kindTwo;
    };
    const CountCase cases[] = {
        {40, 40, 0.1, 0.5, 160, 720, 720},
        {4, 4, 0.05, 0.95, 1, 14, 1},
        {10, 7, 0.25, 0.3, 18, 16, 36},    // 17.5 empties round up; 0.3 x 52 = 15.6
        {12, 9, 0.2, 0.4, 22, 34, 52},     // 21.6 empties; 0.4 x 86 = 34.4
        {1000, 1000, 0.02, 0.5, 20000, 490000, 490000},
    };
    for (const CountCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        SWorldParams p;
        p.width = c.width;
        p.height = c.height;
        p.vacancy = c.vacancy;
        p.share[0] = c.share;
        EXPECT_EQ(p.Empties(), c.empties);
        EXPECT_EQ(p.KindOne(), c.kindOne);
        EXPECT_EQ(p.KindTwo(), c.kindTwo);
        // Whatever the rounding did, agents and empty cells together must fill the grid exactly.
        EXPECT_EQ(p.Agents() + p.Empties(), p.Cells());
    }
}

// Every kind but the last its rounded share, the last the rest.
TEST(ParamsTest, KindsTakeTheirRoundedSharesAndTheLastTheRest) {
    // shares holds one entry fewer than kinds, because the last kind has no share of its own to
    // give; counts holds one for each kind.
    struct SKindsCase {
        int kinds;
        std::vector<double> shares;
        std::vector<std::int64_t> counts;
    };
    // 40 x 40 at vacancy 0.1: 1440 agents.
    const SKindsCase cases[] = {
        {2, {0.5}, {720, 720}},
        {3, {1.0 / 3, 1.0 / 3}, {480, 480, 480}},
        {3, {0.5, 0.3}, {720, 432, 288}},
        {4, {0.1, 0.2, 0.3}, {144, 288, 432, 576}},
        {8, {0.125, 0.125, 0.125, 0.125, 0.125, 0.125, 0.125}, {180, 180, 180, 180, 180, 180, 180, 180}},
        {3, {0.3337, 0.3337}, {481, 481, 478}},  // 480.53 rounds up twice; the last takes what is left
    };
    for (const SKindsCase& c : cases) {
        SWorldParams p;
        p.kinds = c.kinds;
        // The last kind's entry in share is left as it was. With 0.5 and 0.3 set, kind 3 must
        // still get 1440 - 720 - 432 = 288, whatever that entry says.
        for (std::size_t k = 0; k < c.shares.size(); ++k) p.share[k] = c.shares[k];
        ASSERT_EQ(Validate(p), "") << c.kinds << " kinds";
        // KindCount takes kinds from 1, while the expected counts are indexed from 0.
        for (int k = 1; k <= c.kinds; ++k)
            EXPECT_EQ(p.KindCount(k), c.counts[static_cast<std::size_t>(k - 1)]) << c.kinds << " kinds, kind " << k;
    }
}

TEST(ParamsTest, NeighbourCountsOfEachShape) {
    struct ShapeCase {
        ENeighbourhood shape;
        int radius, count;
    };
    const ShapeCase cases[] = {
        {ENeighbourhood::Moore, 1, 8},       {ENeighbourhood::Moore, 2, 24},      {ENeighbourhood::Moore, 5, 120},
        {ENeighbourhood::VonNeumann, 1, 4},  {ENeighbourhood::VonNeumann, 2, 12}, {ENeighbourhood::VonNeumann, 3, 24},
        {ENeighbourhood::VonNeumann, 5, 60}, {ENeighbourhood::Line, 1, 2},       {ENeighbourhood::Line, 127, 254},
        {ENeighbourhood::Hex, 1, 6},         {ENeighbourhood::Hex, 2, 18},        {ENeighbourhood::Hex, 3, 36},
        {ENeighbourhood::Hex, 5, 90},
    };
    for (const ShapeCase& c : cases) {
        SWorldParams p;
        p.neighbourhood = c.shape;
        // Validate is left out on purpose of the count: a line of radius 127 on the default 40 x
        // 40 grid is no valid world, yet its neighbour count depends only on shape and radius.
        p.radius = c.radius;
        EXPECT_EQ(p.NeighbourCount(), c.count) << NeighbourhoodName(c.shape) << " radius " << c.radius;
    }
}

}  // namespace
