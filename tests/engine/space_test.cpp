// The spaces' neighbour sets against plain recounts: the hexagonal lattice's
// sites within R steps from axial coordinates (the reference world's distance,
// which knows nothing of the table), the order of each list, their sizes in the
// interior, symmetry, the six steps the nearest rule searches by, and where
// odd rows are drawn.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/params.h"
#include "engine/space.h"
#include "tests/engine/reference_world.h"

namespace {

SWorldParams Hexagons(int width, int height, int radius, bool wrap) {
    SWorldParams p;
    p.neighbourhood = ENeighbourhood::Hex;
    p.width = width;
    p.height = height;
    p.radius = radius;
    p.wrap = wrap;
    return p;
}

std::vector<int> NeighboursOf(const CSpace& space, int site) {
    std::vector<int> out;
    space.ForNeighbours(site, [&](int n) { out.push_back(n); });
    return out;
}

TEST(SpaceTest, HexagonNeighboursAreTheSitesWithinTheRadiusInSiteOrder) {
    struct SCase {
        int width, height, radius;
        bool wrap;
    };
    // Odd and even widths and heights, the smallest lattices each radius may
    // wrap (2r + 1 across, the next even number of rows), and a tall one,
    // whose copies round the torus lie far to the side.
    const SCase cases[] = {
        {9, 8, 1, false}, {9, 8, 1, true},  {12, 11, 2, false}, {12, 10, 2, true}, {5, 6, 2, true},
        {7, 8, 3, true},  {11, 12, 3, false}, {6, 20, 2, true}, {11, 12, 5, true},
    };
    for (const SCase& c : cases) {
        const SWorldParams p = Hexagons(c.width, c.height, c.radius, c.wrap);
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " radius " +
                     std::to_string(c.radius) + (c.wrap ? " wrapped" : " bounded"));
        ASSERT_EQ(Validate(p), "");
        const CSpace space(p);
        ASSERT_TRUE(space.FromTable());
        EXPECT_EQ(space.MaxNeighbours(), 3 * c.radius * (c.radius + 1));
        for (int site = 0; site < space.Sites(); ++site) {
            const std::vector<int> got = NeighboursOf(space, site);
            std::vector<int> within, oneStep;
            for (int other = 0; other < space.Sites(); ++other) {
                const std::int64_t d = CReferenceWorld::HexDistance(p, site, other);
                if (other != site && d <= c.radius) within.push_back(other);
                if (other != site && d == 1) oneStep.push_back(other);
            }
            ASSERT_EQ(got, within) << "site (" << site % c.width << ", " << site / c.width << ")";
            const int x = site % c.width, y = site / c.width;
            const bool interior = x >= c.radius && x < c.width - c.radius && y >= c.radius && y < c.height - c.radius;
            if (c.wrap || interior) {
                EXPECT_EQ(static_cast<int>(got.size()), space.MaxNeighbours()) << "site (" << x << ", " << y << ")";
            }
            for (int other = 0; other < space.Sites(); ++other) {
                const bool listed = std::binary_search(got.begin(), got.end(), other);
                ASSERT_EQ(space.Adjacent(site, other), listed) << site << " and " << other;
                ASSERT_EQ(space.Adjacent(other, site), listed) << other << " and " << site;
            }
            std::vector<int> steps;
            space.ForSteps(site, [&](int n) { steps.push_back(n); });
            std::sort(steps.begin(), steps.end());
            ASSERT_EQ(steps, oneStep) << "the steps from site (" << x << ", " << y << ")";
        }
    }
}

// Each pair of neighbours is seen once from one of its ends, on the grid as on
// the hexagonal lattice: the clusters are joined from these.
TEST(SpaceTest, EveryPairOfNeighboursIsSeenOnceFromOneEnd) {
    SWorldParams vonNeumann;
    vonNeumann.neighbourhood = ENeighbourhood::VonNeumann;
    vonNeumann.radius = 2;
    vonNeumann.width = 9;
    vonNeumann.height = 7;
    SWorldParams line;
    line.neighbourhood = ENeighbourhood::Line;
    line.width = 12;
    line.height = 1;
    line.radius = 3;
    SWorldParams moore;
    moore.width = 8;
    moore.height = 6;
    moore.radius = 2;
    for (const bool wrap : {false, true})
        for (SWorldParams p : {moore, vonNeumann, line, Hexagons(9, 8, 2, false)}) {
            p.wrap = wrap;
            SCOPED_TRACE(std::string(NeighbourhoodName(p.neighbourhood)) + (wrap ? " wrapped" : " bounded"));
            ASSERT_EQ(Validate(p), "");
            const CSpace space(p);
            std::vector<std::vector<int>> seen(static_cast<std::size_t>(space.Sites()),
                                               std::vector<int>(static_cast<std::size_t>(space.Sites()), 0));
            for (int a = 0; a < space.Sites(); ++a)
                space.ForPairsFrom(a, [&](int b) {
                    ++seen[static_cast<std::size_t>(std::min(a, b))][static_cast<std::size_t>(std::max(a, b))];
                });
            for (int a = 0; a < space.Sites(); ++a)
                for (int b = a + 1; b < space.Sites(); ++b)
                    ASSERT_EQ(seen[static_cast<std::size_t>(a)][static_cast<std::size_t>(b)],
                              space.Adjacent(a, b) ? 1 : 0)
                        << a << " and " << b;
        }
}

TEST(SpaceTest, OddRowsOfHexagonsAreDrawnHalfACellToTheRight) {
    const CSpace hexagons(Hexagons(6, 4, 1, false));
    EXPECT_EQ(hexagons.Position(0), std::make_pair(0.5, 0.5));
    EXPECT_EQ(hexagons.Position(6), std::make_pair(1.0, 1.5));
    EXPECT_EQ(hexagons.Position(13), std::make_pair(1.5, 2.5));
    const CSpace grid{SWorldParams{}};
    EXPECT_EQ(grid.Position(41), std::make_pair(1.5, 1.5));
}

}  // namespace
