// A world's picture from its sites' kinds: squares as the window draws them,
// hexagons on the hexagonal lattice, each pixel checked against the sites'
// outlines, and the kinds alone drawn as the world itself is.
#include <gtest/gtest.h>

#include <vector>

#include "output/picture.h"

namespace {

// Inside or on a convex outline listed clockwise (y down).
bool InOutline(const std::array<SPicturePoint, 6>& corners, double x, double y) {
    for (std::size_t i = 0; i < corners.size(); ++i) {
        const SPicturePoint& a = corners[i];
        // The modulo closes the outline: after corner 5 the next corner is corner 0, so the last
        // edge is tested too.
        const SPicturePoint& b = corners[(i + 1) % corners.size()];
        // The cross product of the edge and the vector from a to the point. With y down and
        // clockwise corners it is positive inside: for the edge (0, 0) to (1, 0) and the point
        // (0.5, 0.5) it is 0.5. The small negative bound keeps points on an edge inside despite
        // rounding.
        if ((b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x) < -1e-9) return false;
    }
    return true;
}

std::vector<std::uint8_t> SomeKinds(int sites, int kinds) {
    std::vector<std::uint8_t> k(static_cast<std::size_t>(sites));
    // Fixed values from 0 to kinds, both included, so a failure repeats. With kinds = 3 they start
    // 0, 3, 2, 2, 1; the i / 3 term keeps them from simply cycling with i.
    for (int i = 0; i < sites; ++i) k[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>((i * 7 + i / 3) % (kinds + 1));
    return k;
}

TEST(PictureTest, HexagonsShowEachSitesKindInsideItsOutlineAndTheBackgroundElsewhere) {
    constexpr int COLS = 7;
    constexpr int ROWS = 6;
    const std::vector<std::uint8_t> kinds = SomeKinds(COLS * ROWS, 3);
    for (const int pitch : {12, 7, 4, 2, 1}) {
        SCOPED_TRACE("pitch " + std::to_string(pitch));
        CPicture picture(COLS, ROWS, pitch, ECellShape::Hexagon);
        picture.Draw(kinds);
        // Built from the same pitch and gutter as the picture, so its corners serve as the measure
        // for each pixel. The size is asserted first because the loops below run over the
        // picture's own width and height.
        const CHexGeometry hex(pitch, GutterFor(pitch));
        ASSERT_EQ(picture.Width(), hex.PictureWidth(COLS, ROWS));
        ASSERT_EQ(picture.Height(), hex.PictureHeight(ROWS));
        EXPECT_EQ(picture.Width(), PictureWidth(COLS, ROWS, pitch, ECellShape::Hexagon));
        EXPECT_EQ(picture.Height(), PictureHeight(COLS, ROWS, pitch, ECellShape::Hexagon));
        for (int py = 0; py < picture.Height(); ++py)
            for (int px = 0; px < picture.Width(); ++px) {
                // Background stands unless an outline holds the pixel's centre, hence the 0.5:
                // pixel (0, 0) is tested at (0.5, 0.5). Every site is tried, which is slow but
                // needs no assumption about which hexagon lies near.
                CColor want = BACKGROUND;
                for (int site = 0; site < COLS * ROWS; ++site)
                    if (InOutline(hex.Corners(site % COLS, site / COLS), px + 0.5, py + 0.5))
                        want = PALETTE.colours[kinds[static_cast<std::size_t>(site)]];
                ASSERT_EQ(picture.Pixel(px, py).Word(), want.Word()) << px << ", " << py;
            }
    }
}

TEST(PictureTest, TheKindsAloneDrawWhatTheWorldDraws) {
    SWorldParams params;
    params.width = 9;
    params.height = 6;
    params.kinds = 3;
    CWorld world(params);
    world.Seed(7);
    std::vector<std::uint8_t> kinds;
    // Copied in the order of Cells(), because Draw takes a kind's place in the vector as its site.
    for (const SCell& c : world.Cells()) kinds.push_back(c.kind);
    for (const ECellShape shape : {ECellShape::Square, ECellShape::Hexagon}) {
        CPicture fromWorld(9, 6, 5, shape);
        fromWorld.Draw(world);
        CPicture fromKinds(9, 6, 5, shape);
        fromKinds.Draw(kinds);
        ASSERT_EQ(fromWorld.Width(), fromKinds.Width());
        for (int py = 0; py < fromWorld.Height(); ++py)
            for (int px = 0; px < fromWorld.Width(); ++px)
                ASSERT_EQ(fromWorld.Pixel(px, py).Word(), fromKinds.Pixel(px, py).Word()) << px << ", " << py;
    }
}

TEST(PictureTest, OnlyTheHexagonalLatticeIsDrawnInHexagons) {
    const struct {
        ENeighbourhood neighbourhood;
        ECellShape shape;
    } cases[] = {{ENeighbourhood::Moore, ECellShape::Square},
                 {ENeighbourhood::VonNeumann, ECellShape::Square},
                 {ENeighbourhood::Hex, ECellShape::Hexagon}};
    for (const auto& c : cases) {
        SWorldParams params;
        params.neighbourhood = c.neighbourhood;
        EXPECT_EQ(CellShapeOf(params), c.shape) << NeighbourhoodName(c.neighbourhood);
    }
    // Squares keep the window's size: a pitch a cell each way.
    EXPECT_EQ(PictureWidth(40, 30, 12, ECellShape::Square), 480);
    // The last row keeps its full pitch, with no gutter taken off: 30 * 12 = 360, as 40 * 12 = 480
    // across.
    EXPECT_EQ(PictureHeight(40, 30, 12, ECellShape::Square), 360);
}

}  // namespace
