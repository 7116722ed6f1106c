// The lab refuses a world whose EstimateBytes exceeds the memory available, so
// the estimate must bound what a world really holds for every layout of its
// state (two kinds, kinds packed in the cells or counted beside them, a
// threshold per agent, every rule's step lists, a space's table), without being so loose that
// it refuses worlds that fit. And seeding told of its progress must make the
// very same world as seeding without.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/params.h"
#include "engine/world.h"

namespace {

struct SMemoryCase {
    const char* name;
    SWorldParams params;
};

SWorldParams Model(int side, ERule rule, EDraws draws) {
    SWorldParams p;
    p.width = side;
    p.height = side;
    p.rule = rule;
    p.draws = draws;
    return p;
}

std::vector<SMemoryCase> MemoryCases() {
    std::vector<SMemoryCase> cases;
    cases.push_back({"window", Model(40, ERule::Window, EDraws::Rejection)});
    cases.push_back({"two kinds, 300, indexed", Model(300, ERule::Window, EDraws::Indexed)});
    SWorldParams crowded = Model(200, ERule::Window, EDraws::Indexed);
    crowded.vacancy = 0.02;
    crowded.threshold[0] = crowded.threshold[1] = 0.7;  // nearly every agent unhappy
    cases.push_back({"most agents unhappy", crowded});
    cases.push_back({"random rule", Model(200, ERule::Random, EDraws::Indexed)});
    cases.push_back({"random rule, rejection", Model(200, ERule::Random, EDraws::Rejection)});
    cases.push_back({"sequential rule", Model(150, ERule::Sequential, EDraws::Indexed)});
    SWorldParams satisfying = Model(150, ERule::Satisfying, EDraws::Indexed);
    satisfying.vacancy = 0.5;
    cases.push_back({"satisfying rule, half empty", satisfying});
    cases.push_back({"nearest rule", Model(120, ERule::Nearest, EDraws::Indexed)});
    SWorldParams swap = Model(150, ERule::Swap, EDraws::Indexed);
    swap.vacancy = 0.0;
    cases.push_back({"swap rule, no empty cell", swap});
    SWorldParams four = Model(200, ERule::Window, EDraws::Indexed);
    four.kinds = 4;
    four.share[0] = four.share[1] = four.share[2] = 0.25;
    cases.push_back({"four kinds packed", four});
    SWorldParams wide = four;
    wide.kinds = 3;
    wide.share[0] = wide.share[1] = 1.0 / 3;
    wide.radius = 3;  // 48 neighbours do not fit 5 bits: counted beside the cells
    cases.push_back({"three kinds counted beside", wide});
    SWorldParams uniform = Model(200, ERule::Window, EDraws::Indexed);
    uniform.thresholdDraw = EThresholdDraw::Uniform;
    uniform.drawA = 0.1;
    uniform.drawB = 0.6;
    cases.push_back({"own thresholds, uniform", uniform});
    SWorldParams mix = Model(200, ERule::Random, EDraws::Rejection);
    mix.thresholdDraw = EThresholdDraw::Mix;
    mix.mixLevels = 2;
    mix.mixThreshold[0] = 0.2;
    mix.mixThreshold[1] = 0.7;
    mix.mixShare[0] = 0.6;
    mix.mixShare[1] = 0.4;
    cases.push_back({"own thresholds, mix", mix});
    SWorldParams diamond = Model(200, ERule::Window, EDraws::Indexed);
    diamond.neighbourhood = ENeighbourhood::VonNeumann;
    diamond.radius = 2;
    diamond.wrap = true;
    cases.push_back({"von Neumann, wrap", diamond});
    SWorldParams line = Model(4, ERule::Window, EDraws::Indexed);
    line.width = 5000;
    line.height = 1;
    line.neighbourhood = ENeighbourhood::Line;
    line.radius = 4;
    cases.push_back({"line", line});
    // The hexagonal lattice's table of neighbours, and the nearest rule's
    // search over it.
    SWorldParams hexagons = Model(200, ERule::Window, EDraws::Indexed);
    hexagons.neighbourhood = ENeighbourhood::Hex;
    hexagons.radius = 2;
    hexagons.wrap = true;
    cases.push_back({"hexagons, radius 2, wrap", hexagons});
    SWorldParams nearestHexagons = Model(120, ERule::Nearest, EDraws::Indexed);
    nearestHexagons.neighbourhood = ENeighbourhood::Hex;
    cases.push_back({"hexagons, nearest rule", nearestHexagons});
    return cases;
}

TEST(WorldMemory, EstimateBoundsWhatEveryLayoutHolds) {
    for (const SMemoryCase& c : MemoryCases()) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(Validate(c.params), "");
        const std::uint64_t unchecked = CWorld::EstimateBytes(c.params, false);
        const std::uint64_t checked = CWorld::EstimateBytes(c.params, true);
        CWorld world(c.params);
        world.Seed(1714564800);
        EXPECT_LE(world.MemoryBytes(), CWorld::EstimateBytes(c.params, world.ChecksEveryStep()));
        // The steps' lists at their longest: rounds move every unhappy agent.
        for (int step = 0; step < 30 && !world.Converged(); ++step) world.Step();
        EXPECT_LE(world.MemoryBytes(), CWorld::EstimateBytes(c.params, world.ChecksEveryStep()));
        EXPECT_EQ(world.Check(), "");
        EXPECT_LE(world.MemoryBytes(), checked);
        // Not so loose that it refuses what fits: within twice what the world
        // holds (the rest is what seeding uses for a moment).
        EXPECT_LE(unchecked, 2 * world.MemoryBytes()) << unchecked << " against " << world.MemoryBytes();
    }
}

// Seeding a world again holds no more than the first time.
TEST(WorldMemory, ReseedingKeepsTheBound) {
    SWorldParams p = Model(300, ERule::Random, EDraws::Indexed);
    CWorld world(p);
    for (std::uint32_t seed = 1; seed <= 3; ++seed) {
        world.Seed(seed);
        for (int step = 0; step < 5 && !world.Converged(); ++step) world.Step();
    }
    EXPECT_LE(world.MemoryBytes(), CWorld::EstimateBytes(p, world.ChecksEveryStep()));
}

// The window's model at 1000 x 1000, as docs/performance.md gives it: the
// bound stays within the 16 bytes a cell the engine is built to.
TEST(WorldMemory, EstimateOfTheWindowsModelAtAMillionCells) {
    const SWorldParams p = Model(1000, ERule::Window, EDraws::Indexed);
    EXPECT_LE(CWorld::EstimateBytes(p, false), std::uint64_t{16} * 1000 * 1000);
    EXPECT_GE(CWorld::EstimateBytes(p, false), std::uint64_t{8} * 1000 * 1000);  // the cells alone
}

// The largest worlds pass 4 GB, which a browser's 32-bit size_t cannot hold.
TEST(WorldMemory, EstimatePastFourGigabytes) {
    SWorldParams p = Model(MAX_SIDE, ERule::Random, EDraws::Indexed);
    p.kinds = MAX_KINDS;
    for (int k = 0; k < MAX_KINDS; ++k) p.share[k] = 1.0 / MAX_KINDS;
    p.radius = MAX_RADIUS;
    p.thresholdDraw = EThresholdDraw::Uniform;
    p.drawB = 1.0;
    ASSERT_EQ(Validate(p), "");
    // Cells, kinds' counts, own thresholds and the random rule's lists alone.
    EXPECT_GT(CWorld::EstimateBytes(p, false), std::uint64_t{28} * MAX_SIDE * MAX_SIDE);
}

struct SProgressCase {
    const char* name;
    SWorldParams params;
};

TEST(WorldSeedProgress, SameWorldAndARisingShareEndingAtOne) {
    SWorldParams window;
    SWorldParams rejection = Model(250, ERule::Window, EDraws::Rejection);
    SWorldParams indexed = Model(250, ERule::Random, EDraws::Indexed);
    SWorldParams kinds = Model(120, ERule::Window, EDraws::Rejection);
    kinds.kinds = 3;
    kinds.share[0] = kinds.share[1] = 0.3;
    SWorldParams own = Model(120, ERule::Window, EDraws::Indexed);
    own.thresholdDraw = EThresholdDraw::Normal;
    own.drawA = 0.4;
    own.drawB = 0.1;
    const SProgressCase cases[] = {{"window", window},
                                   {"rejection", rejection},
                                   {"indexed", indexed},
                                   {"three kinds", kinds},
                                   {"own thresholds", own}};
    for (const SProgressCase& c : cases) {
        SCOPED_TRACE(c.name);
        CWorld plain(c.params);
        plain.Seed(1234567);
        CWorld told(c.params);
        std::vector<double> shares;
        told.Seed(1234567, [&shares](double share) { shares.push_back(share); });
        ASSERT_GE(shares.size(), 10u);
        EXPECT_LE(shares.size(), 250u);
        EXPECT_EQ(shares.front(), 0.0);
        EXPECT_EQ(shares.back(), 1.0);
        for (std::size_t i = 1; i < shares.size(); ++i) EXPECT_LE(shares[i - 1], shares[i]) << "call " << i;
        // The same cells, thresholds and generator: the runs go on alike.
        for (int step = 0; step < 50; ++step) {
            ASSERT_EQ(plain.Converged(), told.Converged());
            if (plain.Converged()) break;
            ASSERT_EQ(plain.Step(), told.Step()) << "step " << step;
        }
        ASSERT_EQ(plain.Cells().size(), told.Cells().size());
        for (std::size_t i = 0; i < plain.Cells().size(); ++i)
            ASSERT_EQ(plain.Cells()[i].kind, told.Cells()[i].kind) << "cell " << i;
        for (int x = 0; x < plain.Width(); x += 7)
            EXPECT_EQ(plain.ThresholdAt(x, 3), told.ThresholdAt(x, 3));
        EXPECT_EQ(plain.Statistics().likenessSum, told.Statistics().likenessSum);
    }
}

}  // namespace
