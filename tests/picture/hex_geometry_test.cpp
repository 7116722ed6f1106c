// The hexagons' pixels against a plain twin: each pixel's centre tested
// against every site's outline (six corners, a point-in-convex-polygon test in
// doubles), the sites placed as the lattice numbers them (odd rows shifted
// right, neighbours at axial distance 1).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "picture/hex_geometry.h"

namespace {

constexpr CColor GROUND{1, 2, 3, 255};

// A colour of its own for each site of a small lattice.
CColor SiteColour(int site) { return CColor(static_cast<std::uint8_t>(40 + site), 7, 9, 255); }

// Inside or on the outline of a convex polygon listed clockwise (y down).
bool InOutline(const std::array<SPicturePoint, 6>& corners, double x, double y) {
    for (std::size_t i = 0; i < corners.size(); ++i) {
        const SPicturePoint& a = corners[i];
        const SPicturePoint& b = corners[(i + 1) % corners.size()];
        const double cross = (b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x);
        if (cross < -1e-9) return false;
    }
    return true;
}

// The lattice's distance (the brief's odd-r offset coordinates).
int HexDistance(int x1, int y1, int x2, int y2) {
    const int q1 = x1 - (y1 - (y1 & 1)) / 2;
    const int q2 = x2 - (y2 - (y2 & 1)) / 2;
    const int dq = q2 - q1;
    const int dr = y2 - y1;
    return (std::abs(dq) + std::abs(dr) + std::abs(dq + dr)) / 2;
}

struct SPitch {
    int pitch;
    int gutter;
};
// The pitches pictures use: none, one and two pixels of gutter, odd and even.
const SPitch PITCHES[] = {{1, 0}, {2, 0}, {3, 1}, {4, 1}, {5, 1}, {7, 1}, {8, 2}, {12, 2}, {13, 2}, {30, 2}};

struct SDrawn {
    std::vector<CColor> pixels;
    CPixelBuffer buffer;
};

void DrawLattice(const CHexGeometry& hex, int cols, int rows, SDrawn& drawn) {
    drawn.buffer.width = hex.PictureWidth(cols, rows);
    drawn.buffer.height = hex.PictureHeight(rows);
    drawn.pixels.assign(static_cast<std::size_t>(drawn.buffer.width) * static_cast<std::size_t>(drawn.buffer.height),
                        GROUND);
    drawn.buffer.pixels = drawn.pixels.data();
    hex.Draw(drawn.buffer, 0, 0, cols, rows, SiteColour);
}

TEST(HexGeometryTest, EveryPixelIsTheSiteWhoseOutlineHoldsItsCentre) {
    constexpr int COLS = 5;
    constexpr int ROWS = 4;
    for (const SPitch& p : PITCHES) {
        SCOPED_TRACE("pitch " + std::to_string(p.pitch));
        const CHexGeometry hex(p.pitch, p.gutter);
        SDrawn drawn;
        DrawLattice(hex, COLS, ROWS, drawn);
        std::vector<int> pixelsOf(COLS * ROWS, 0);
        int lastX = 0;
        int lastY = 0;
        for (int py = 0; py < drawn.buffer.height; ++py)
            for (int px = 0; px < drawn.buffer.width; ++px) {
                int holders = 0;
                int holder = -1;
                for (int y = 0; y < ROWS; ++y)
                    for (int x = 0; x < COLS; ++x)
                        if (InOutline(hex.Corners(x, y), px + 0.5, py + 0.5)) {
                            ++holders;
                            holder = y * COLS + x;
                        }
                // Outlines never share a pixel, so no drawing order decides one.
                ASSERT_LE(holders, 1) << px << ", " << py;
                const CColor want = holder < 0 ? GROUND : SiteColour(holder);
                ASSERT_EQ(drawn.buffer.GetPixel(px, py).Word(), want.Word()) << px << ", " << py;
                if (holder >= 0) {
                    ++pixelsOf[static_cast<std::size_t>(holder)];
                    lastX = std::max(lastX, px);
                    lastY = std::max(lastY, py);
                }
            }
        // Every site shows, and the picture is as large as its hexagons.
        for (int site = 0; site < COLS * ROWS; ++site) EXPECT_GT(pixelsOf[static_cast<std::size_t>(site)], 0) << site;
        EXPECT_EQ(lastX, drawn.buffer.width - 1);
        EXPECT_EQ(lastY, drawn.buffer.height - 1);
    }
}

TEST(HexGeometryTest, GuttersKeepNeighbouringKindsApart) {
    // Two sites of different kinds never touch side by side or above one
    // another once there is a gutter: a kind's patch keeps its outline.
    constexpr int COLS = 6;
    constexpr int ROWS = 5;
    for (const SPitch& p : PITCHES) {
        if (p.gutter == 0) continue;
        SCOPED_TRACE("pitch " + std::to_string(p.pitch));
        const CHexGeometry hex(p.pitch, p.gutter);
        SDrawn drawn;
        DrawLattice(hex, COLS, ROWS, drawn);
        const CPixelBuffer& b = drawn.buffer;
        for (int py = 0; py < b.height; ++py)
            for (int px = 0; px < b.width; ++px) {
                const std::uint32_t here = b.GetPixel(px, py).Word();
                if (here == GROUND.Word()) continue;
                if (px + 1 < b.width) {
                    const std::uint32_t right = b.GetPixel(px + 1, py).Word();
                    EXPECT_TRUE(right == here || right == GROUND.Word()) << px << ", " << py;
                }
                if (py + 1 < b.height) {
                    const std::uint32_t below = b.GetPixel(px, py + 1).Word();
                    EXPECT_TRUE(below == here || below == GROUND.Word()) << px << ", " << py;
                }
            }
    }
}

TEST(HexGeometryTest, HexagonsOfNeighboursAreThePitchApartAndOthersFurther) {
    // Odd rows shift right: (0, 1) touches (0, 0) and (1, 0); (1, 2) touches
    // (1, 1) and (2, 1). Centres of the lattice's neighbours are about a pitch
    // apart (the rows rounded to whole pixels), every other site at least
    // 1.6 pitches.
    constexpr int COLS = 5;
    constexpr int ROWS = 4;
    for (const SPitch& p : PITCHES) {
        if (p.pitch < 8) continue;  // below, rounding the row pitch distorts the shape too much to tell
        SCOPED_TRACE("pitch " + std::to_string(p.pitch));
        const CHexGeometry hex(p.pitch, p.gutter);
        auto centre = [&](int x, int y) {
            const std::array<SPicturePoint, 6> c = hex.Corners(x, y);
            return SPicturePoint{(c[0].x + c[3].x) / 2, (c[0].y + c[3].y) / 2};
        };
        for (int s = 0; s < COLS * ROWS; ++s)
            for (int t = s + 1; t < COLS * ROWS; ++t) {
                const SPicturePoint a = centre(s % COLS, s / COLS);
                const SPicturePoint b = centre(t % COLS, t / COLS);
                const double apart = std::hypot(a.x - b.x, a.y - b.y) / p.pitch;
                if (HexDistance(s % COLS, s / COLS, t % COLS, t / COLS) == 1)
                    EXPECT_NEAR(apart, 1.0, 0.06) << s << " and " << t;
                else
                    EXPECT_GT(apart, 1.6) << s << " and " << t;
            }
    }
}

TEST(HexGeometryTest, TheWindowsPitchGivesHexagonsTenWideElevenTall) {
    const CHexGeometry hex(12, 2);
    EXPECT_EQ(hex.HexWidth(), 10);
    EXPECT_EQ(hex.HexHeight(), 11);
    EXPECT_EQ(hex.RowPitch(), 10);
    // 40 x 40: 39 pitches and a hexagon across, plus the odd rows' half.
    EXPECT_EQ(hex.PictureWidth(40, 40), 39 * 12 + 10 + 6);
    EXPECT_EQ(hex.PictureHeight(40), 39 * 10 + 11);
    // One row has no shifted row to make room for.
    EXPECT_EQ(hex.PictureWidth(40, 1), 39 * 12 + 10);
}

TEST(HexGeometryTest, CellAtFindsTheSiteDrawnAtEveryPixelAndTheNearestInTheGutters) {
    constexpr int COLS = 5;
    constexpr int ROWS = 4;
    for (const SPitch& p : PITCHES) {
        SCOPED_TRACE("pitch " + std::to_string(p.pitch));
        const CHexGeometry hex(p.pitch, p.gutter);
        SDrawn drawn;
        DrawLattice(hex, COLS, ROWS, drawn);
        // A margin around the picture: nothing there.
        for (int py = -2; py < drawn.buffer.height + 2; ++py)
            for (int px = -2; px < drawn.buffer.width + 2; ++px) {
                const auto cell = hex.CellAt(COLS, ROWS, px, py);
                const bool inside = px >= 0 && py >= 0 && px < drawn.buffer.width && py < drawn.buffer.height;
                if (!inside) {
                    EXPECT_EQ(cell, std::nullopt) << px << ", " << py;
                    continue;
                }
                ASSERT_TRUE(cell.has_value()) << px << ", " << py;
                const std::uint32_t drawnWord = drawn.buffer.GetPixel(px, py).Word();
                if (drawnWord != GROUND.Word()) {
                    EXPECT_EQ(SiteColour(cell->second * COLS + cell->first).Word(), drawnWord) << px << ", " << py;
                    continue;
                }
                // A gutter: no site's centre is nearer than the one found.
                auto distance = [&](int x, int y) {
                    const SPicturePoint c = hex.Centre(x, y);
                    return std::hypot(c.x - px - 0.5, c.y - py - 0.5);
                };
                const double found = distance(cell->first, cell->second);
                for (int y = 0; y < ROWS; ++y)
                    for (int x = 0; x < COLS; ++x) EXPECT_LE(found, distance(x, y) + 1e-9) << px << ", " << py;
            }
    }
}

TEST(HexGeometryTest, StampsAreCutToTheBuffer) {
    // The viewer draws lattices larger than its area: hexagons half outside
    // keep their inside part and write nothing beyond the buffer.
    const CHexGeometry hex(12, 2);
    std::vector<CColor> pixels(20 * 9, GROUND);
    CPixelBuffer b;
    b.width = 20;
    b.height = 9;
    b.pixels = pixels.data();
    hex.Stamp(b, -5, -4, CColor(200, 0, 0));
    hex.Stamp(b, 14, 3, CColor(0, 200, 0));
    for (int py = 0; py < 9; ++py)
        for (int px = 0; px < 20; ++px) {
            CColor want = GROUND;
            const auto& spans = hex.Spans();
            auto holds = [&](int left, int top) {
                const int v = py - top;
                if (v < 0 || v >= static_cast<int>(spans.size())) return false;
                return px - left >= spans[static_cast<std::size_t>(v)].left &&
                       px - left < spans[static_cast<std::size_t>(v)].right;
            };
            if (holds(-5, -4)) want = CColor(200, 0, 0);
            if (holds(14, 3)) want = CColor(0, 200, 0);
            EXPECT_EQ(b.GetPixel(px, py).Word(), want.Word()) << px << ", " << py;
        }
}

}  // namespace
