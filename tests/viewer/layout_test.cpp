// The layout for many window and grid sizes: the whole grid inside its area
// and the window, as large as fits, away from the panel.
#include <gtest/gtest.h>

#include <string>

#include "viewer/core/layout.h"
#include "output/picture.h"

namespace {

// Shared edges count as inside, so a grid that fills its area exactly passes.
bool Inside(const SRect& inner, const SRect& outer) {
    return inner.x >= outer.x && inner.y >= outer.y && inner.Right() <= outer.Right() && inner.Bottom() <= outer.Bottom();
}

// The comparisons are strict, so rectangles that merely touch do not overlap.
bool Overlap(const SRect& a, const SRect& b) {
    return a.x < b.Right() && b.x < a.Right() && a.y < b.Bottom() && b.y < a.Bottom();
}

struct SGridSize {
    int cols;
    int rows;
};
struct SWindowSize {
    int width;
    int height;
};

// Square grids from small to far larger than a window in pixels, and very wide and very tall ones,
// so that both cells of several pixels and pixels of several cells come up. Each is tried with
// every window below.
const SGridSize GRIDS[] = {{10, 10}, {40, 40}, {200, 200}, {2000, 2000}, {300, 20}, {20, 300}, {1000, 7}};
const SWindowSize WINDOWS[] = {{MIN_WINDOW_WIDTH, MIN_WINDOW_HEIGHT}, {844, 500}, {1280, 1024}, {1920, 1080},
                               {600, 1400}, {3000, 700}};

TEST(LayoutTest, TheWholeGridFitsAsLargeAsItCan) {
    for (const SGridSize& g : GRIDS)
        for (const SWindowSize& w : WINDOWS) {
            SCOPED_TRACE(std::to_string(g.cols) + " x " + std::to_string(g.rows) + " cells in " +
                         std::to_string(w.width) + " x " + std::to_string(w.height));
            const SLayout l = ComputeLayout(w.width, w.height, g.cols, g.rows);
            const SRect window{0, 0, w.width, w.height};
            const SGridGeometry& grid = l.grid;
            EXPECT_TRUE(Inside(grid.rect, l.gridArea));
            EXPECT_TRUE(Inside(l.gridArea, window));
            for (const SRect* panel : {&l.status, &l.chart, &l.notes}) {
                EXPECT_TRUE(Inside(*panel, window));
                EXPECT_FALSE(Overlap(*panel, l.gridArea));
            }
            EXPECT_FALSE(Overlap(l.status, l.chart));
            EXPECT_FALSE(Overlap(l.notes, l.chart));
            EXPECT_FALSE(Overlap(l.status, l.notes));
            // The two scales exclude each other: either a cell takes pitch pixels, or a pixel
            // stands for a block of cellsPerPixel x cellsPerPixel cells.
            if (grid.cellsPerPixel == 1) {
                // A whole number of pixels a cell, and one more would not fit.
                EXPECT_EQ(grid.rect.w, g.cols * grid.pitch);
                EXPECT_EQ(grid.rect.h, g.rows * grid.pitch);
                EXPECT_EQ(grid.gutter, GutterFor(grid.pitch));
                // Only one side has to overflow at the next pitch, as the tighter side alone sets
                // the limit.
                EXPECT_TRUE(g.cols * (grid.pitch + 1) > l.gridArea.w || g.rows * (grid.pitch + 1) > l.gridArea.h);
            } else {
                // A whole number of cells a pixel, and one fewer would not fit.
                const int k = grid.cellsPerPixel;
                // Division rounded up, so that a partly filled last block still gets its pixel:
                // 2000 cells at 3 a pixel take (2000 + 2) / 3 = 667 pixels.
                EXPECT_EQ(grid.rect.w, (g.cols + k - 1) / k);
                EXPECT_EQ(grid.rect.h, (g.rows + k - 1) / k);
                EXPECT_EQ(grid.pitch, 1);
                // At least 1, since a k of 1 went to the branch above; the divisions below rely on
                // that.
                const int fewer = k - 1;
                EXPECT_TRUE((g.cols + fewer - 1) / fewer > l.gridArea.w || (g.rows + fewer - 1) / fewer > l.gridArea.h);
            }
        }
}

TEST(LayoutTest, ThePanelGoesWhereItLeavesTheGridMoreRoom) {
    EXPECT_TRUE(ComputeLayout(1280, 800, 40, 40).panelBeside);
    EXPECT_FALSE(ComputeLayout(1280, 800, 300, 20).panelBeside);
    // A tall window for a square grid: under, as the grid is then wider.
    EXPECT_FALSE(ComputeLayout(700, 1400, 40, 40).panelBeside);
    const SLayout beside = ComputeLayout(1280, 800, 40, 40);
    const SLayout under = ComputeLayout(700, 1400, 40, 40);
    // Beside the panel the window's height limits a square grid, and above the panel its width
    // does, so each pitch follows from that side less a margin at both ends.
    EXPECT_EQ(beside.grid.pitch, (800 - 2 * MARGIN) / 40);
    EXPECT_EQ(under.grid.pitch, (700 - 2 * MARGIN) / 40);
}

TEST(LayoutTest, TheWindowsGridOpensAtTheWindowsGeometry) {
    const auto [width, height] = InitialWindowSize(40, 40, 1920, 1080);
    const SLayout l = ComputeLayout(width, height, 40, 40);
    EXPECT_TRUE(l.panelBeside);
    // 40 cells of 12 pixels make the 480 checked below.
    EXPECT_EQ(l.grid.pitch, 12);
    EXPECT_EQ(l.grid.gutter, 2);
    EXPECT_EQ(l.grid.rect.w, 480);
}

TEST(LayoutTest, TheFirstWindowFitsTheDisplayAndKeepsTheMinimum) {
    const auto [bigW, bigH] = InitialWindowSize(2000, 2000, 1280, 1024);
    EXPECT_LE(bigW, 1280);
    EXPECT_LE(bigH, 1024);
    // At 3 cells a pixel the 2000 cells take 667 pixels a side, where 2 cells a pixel would take
    // 1000.
    EXPECT_EQ(ComputeLayout(bigW, bigH, 2000, 2000).grid.cellsPerPixel, 3);
    const auto [smallW, smallH] = InitialWindowSize(10, 10, 300, 200);
    EXPECT_EQ(smallW, MIN_WINDOW_WIDTH);
    EXPECT_EQ(smallH, MIN_WINDOW_HEIGHT);
    // A wide grid opens with the panel under it.
    const auto [wideW, wideH] = InitialWindowSize(300, 20, 1920, 1080);
    EXPECT_FALSE(ComputeLayout(wideW, wideH, 300, 20).panelBeside);
}

TEST(LayoutTest, CellAtMapsEveryPixelOfACellToIt) {
    SGridGeometry pitched;
    pitched.pitch = 12;
    pitched.gutter = 2;
    // 40 cells of 12 pixels from 8 on cover pixels 8 to 487. Pixel 19 is (19 - 8) / 12 = 0, the
    // first cell, and 20 starts the second; 7 and 488 are the first pixels outside on either side.
    pitched.rect = SRect{8, 8, 480, 480};
    const struct {
        int px, py;
        std::optional<std::pair<int, int>> cell;
    } cases[] = {
        {8, 8, std::make_pair(0, 0)},     {19, 19, std::make_pair(0, 0)},  // the gutter belongs to its cell
        {20, 8, std::make_pair(1, 0)},    {487, 487, std::make_pair(39, 39)},
        {7, 8, std::nullopt},             {488, 100, std::nullopt},        {100, 488, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(CellAt(pitched, 40, 40, c.px, c.py), c.cell) << c.px << ", " << c.py;

    // Three cells a pixel over 100 x 100 cells: 34 pixels, the last covering one cell.
    SGridGeometry blocks;
    blocks.cellsPerPixel = 3;
    blocks.rect = SRect{0, 0, 34, 34};
    EXPECT_EQ(CellAt(blocks, 100, 100, 0, 0), std::make_pair(0, 0));
    // A pixel stands for a block, and the answer is the block's first cell: 5 * 3 = 15 and 7 * 3 =
    // 21.
    EXPECT_EQ(CellAt(blocks, 100, 100, 5, 7), std::make_pair(15, 21));
    EXPECT_EQ(CellAt(blocks, 100, 100, 33, 33), std::make_pair(99, 99));
    EXPECT_EQ(CellAt(blocks, 100, 100, 34, 0), std::nullopt);
}

}  // namespace

TEST(LayoutTest, HexagonsTakeTheLargestPitchThatFitsAndThePointerFindsTheirSites) {
    // Areas where either side can be the tighter one, and one of 41 x 41 that leaves hardly more
    // than a pixel a site.
    const struct {
        int areaW, areaH, cols, rows;
    } cases[] = {{600, 600, 40, 40}, {1000, 300, 40, 40}, {300, 1000, 40, 40}, {500, 60, 100, 7}, {41, 41, 40, 40}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.areaW) + " x " + std::to_string(c.areaH));
        const SGridGeometry g = FitGrid(c.areaW, c.areaH, c.cols, c.rows, ECellShape::Hexagon);
        // Stops here on failure, because the pitch checks below mean nothing when a pixel covers
        // several sites.
        ASSERT_EQ(g.cellsPerPixel, 1);
        EXPECT_EQ(g.shape, ECellShape::Hexagon);
        EXPECT_EQ(g.gutter, GutterFor(g.pitch));
        EXPECT_EQ(g.rect.w, PictureWidth(c.cols, c.rows, g.pitch, ECellShape::Hexagon));
        EXPECT_EQ(g.rect.h, PictureHeight(c.cols, c.rows, g.pitch, ECellShape::Hexagon));
        EXPECT_LE(g.rect.w, c.areaW);
        EXPECT_LE(g.rect.h, c.areaH);
        // The chosen pitch fits and the next one must not, in width or in height, which makes it
        // the largest.
        const int larger = g.pitch + 1;
        EXPECT_TRUE(PictureWidth(c.cols, c.rows, larger, ECellShape::Hexagon) > c.areaW ||
                    PictureHeight(c.cols, c.rows, larger, ECellShape::Hexagon) > c.areaH);
    }
    // Too small for a pixel a site: blocks, as for squares.
    EXPECT_EQ(FitGrid(30, 30, 40, 40, ECellShape::Hexagon).cellsPerPixel, 2);

    SGridGeometry placed = FitGrid(600, 600, 40, 40, ECellShape::Hexagon);
    // FitGrid is given only the size of the area, so the test chooses the position itself.
    // Different offsets in x and y would show up a mix-up of the two.
    placed.rect.x = 8;
    placed.rect.y = 20;
    // Works in coordinates relative to the grid's corner, hence the 8 and 20 subtracted below. The
    // loops start at the window's origin, so the points left of and above the grid, where those
    // differences are negative, must agree as well.
    const CHexGeometry hex(placed.pitch, placed.gutter);
    for (int py = 0; py < 40; ++py)
        for (int px = 0; px < 60; ++px)
            EXPECT_EQ(CellAt(placed, 40, 40, px, py), hex.CellAt(40, 40, px - 8, py - 20)) << px << ", " << py;
    EXPECT_EQ(CellAt(placed, 40, 40, 8 + placed.pitch / 2, 20 + placed.pitch / 2), std::make_pair(0, 0));
}
