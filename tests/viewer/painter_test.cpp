// The grid and the chart in a plain buffer (no SDL): the grid as the lab's
// pictures draw it, blocks of cells as their mean colour, and nothing written
// outside the canvas.
#include <gtest/gtest.h>

#include <vector>

#include "tests/gfx/canvas_buffer.h"
#include "app/frame.h"
#include "viewer/core/painter.h"
#include "output/picture.h"

namespace {

constexpr CColor MARK{1, 2, 3, 255};

CWorld SeededWorld(int cols, int rows) {
    SWorldParams params;
    params.width = cols;
    params.height = rows;
    CWorld world(params);
    world.Seed(42);
    for (int i = 0; i < 30; ++i) world.Step();
    return world;
}

TEST(PainterTest, APitchedGridIsTheLabsPictureAtItsPlace) {
    for (const int pitch : {12, 7, 3, 2, 1}) {
        SCOPED_TRACE("pitch " + std::to_string(pitch));
        const CWorld world = SeededWorld(40, 30);
        CPicture expected(40, 30, pitch);
        expected.Draw(world);
        SCanvasBuffer buffer(40 * pitch + 20, 30 * pitch + 10, MARK);
        SGridGeometry grid;
        grid.pitch = pitch;
        grid.gutter = GutterFor(pitch);
        grid.rect = SRect{5, 4, 40 * pitch, 30 * pitch};
        PaintGrid(buffer.canvas, grid, world);
        for (int y = 0; y < buffer.canvas.height; ++y)
            for (int x = 0; x < buffer.canvas.width; ++x) {
                const bool inGrid = grid.rect.Contains(x, y);
                const CColor want = inGrid ? expected.Pixel(x - 5, y - 4) : MARK;
                ASSERT_EQ(buffer.canvas.GetPixel(x, y).Word(), want.Word()) << x << ", " << y;
            }
    }
}

TEST(PainterTest, HexagonsAreTheLabsHexagonPictureAtItsPlaceCutToTheCanvas) {
    // The hexagons are drawn from the grid's shape and the cells' kinds; a
    // square world's cells serve as any lattice's. Placed inside the canvas,
    // and hanging over its top-left corner as a large grid may.
    const CWorld world = SeededWorld(40, 30);
    for (const int pitch : {12, 5, 1}) {
        CPicture expected(40, 30, pitch, ECellShape::Hexagon);
        expected.Draw(world);
        for (const SRect place : {SRect{5, 4, expected.Width(), expected.Height()},
                                  SRect{-7, -3, expected.Width(), expected.Height()}}) {
            SCOPED_TRACE("pitch " + std::to_string(pitch) + " at " + std::to_string(place.x));
            SCanvasBuffer buffer(expected.Width() + 20, expected.Height() + 10, MARK);
            SGridGeometry grid;
            grid.pitch = pitch;
            grid.gutter = GutterFor(pitch);
            grid.shape = ECellShape::Hexagon;
            grid.rect = place;
            PaintGrid(buffer.canvas, grid, world);
            for (int y = 0; y < buffer.canvas.height; ++y)
                for (int x = 0; x < buffer.canvas.width; ++x) {
                    const CColor want = place.Contains(x, y) ? expected.Pixel(x - place.x, y - place.y) : MARK;
                    ASSERT_EQ(buffer.canvas.GetPixel(x, y).Word(), want.Word()) << x << ", " << y;
                }
        }
    }
}

TEST(PainterTest, BlocksOfCellsShowTheirMeanColour) {
    // 5 x 3 cells at 2 cells a pixel: 3 x 2 pixels, the last column and row
    // covering fewer cells.
    SWorldParams params;
    params.width = 5;
    params.height = 4;  // the smallest grid the engine takes; the last row is left empty
    CWorld world(params);
    world.SetGrid({1, 2, 0, 1, 2,  //
                   1, 1, 0, 0, 2,  //
                   2, 2, 2, 1, 1,  //
                   0, 0, 0, 0, 0});
    SCanvasBuffer buffer(4, 3, MARK);
    SGridGeometry grid;
    grid.cellsPerPixel = 2;
    grid.rect = SRect{0, 0, 3, 2};
    PaintGrid(buffer.canvas, grid, world);
    const auto mean = [](std::initializer_list<int> kinds) {
        unsigned r = 0, g = 0, b = 0, n = 0;
        for (const int kind : kinds) {
            r += PALETTE.colours[kind].r;
            g += PALETTE.colours[kind].g;
            b += PALETTE.colours[kind].b;
            ++n;
        }
        return CColor(static_cast<std::uint8_t>((r + n / 2) / n), static_cast<std::uint8_t>((g + n / 2) / n),
                      static_cast<std::uint8_t>((b + n / 2) / n))
            .Word();
    };
    EXPECT_EQ(buffer.canvas.GetPixel(0, 0).Word(), mean({1, 2, 1, 1}));
    EXPECT_EQ(buffer.canvas.GetPixel(1, 0).Word(), mean({0, 1, 0, 0}));
    EXPECT_EQ(buffer.canvas.GetPixel(2, 0).Word(), mean({2, 2}));
    EXPECT_EQ(buffer.canvas.GetPixel(0, 1).Word(), mean({2, 2, 0, 0}));
    EXPECT_EQ(buffer.canvas.GetPixel(2, 1).Word(), mean({1, 0}));
    EXPECT_EQ(buffer.canvas.GetPixel(3, 0).Word(), MARK.Word());
    EXPECT_EQ(buffer.canvas.GetPixel(0, 2).Word(), MARK.Word());
}

TEST(PainterTest, AGridLargerThanTheCanvasIsCutAtItsEdges) {
    // A window made smaller than its minimum by hand: whatever fits is drawn,
    // nothing outside is touched (the sanitizer build would see it).
    const CWorld world = SeededWorld(40, 40);
    SCanvasBuffer buffer(100, 60, MARK);
    SGridGeometry grid;
    grid.pitch = 12;
    grid.gutter = 2;
    grid.rect = SRect{-6, 10, 480, 480};
    PaintGrid(buffer.canvas, grid, world);
    // Cell (1, 0)'s square starts at x = 6.
    EXPECT_EQ(buffer.canvas.GetPixel(6, 10).Word(), PALETTE.colours[world.At(1, 0).kind].Word());
    EXPECT_NE(buffer.canvas.GetPixel(99, 59).Word(), MARK.Word());
    EXPECT_EQ(buffer.canvas.GetPixel(50, 9).Word(), MARK.Word());
}

TEST(PainterTest, TheChartPlotsBothFiguresOverTheStepsAndMarksChanges) {
    SCanvasBuffer buffer(110, 60, MARK);
    const SRect plot{5, 5, 101, 51};  // 100 pixels of steps, 50 of percent
    CChartSeries series;
    series.Record(0, 50, 100);
    series.Record(50, 50, 0);
    series.Record(150, 10, 10);  // after the step on screen: not drawn
    const SChartPoint now{100, 50, 0};
    PaintChart(buffer.canvas, plot, series, now, {25, 120});
    // Likeness: a flat line at 50 % (row 5 + 50 - 25 = 30).
    for (const int x : {5, 40, 105}) EXPECT_EQ(buffer.canvas.GetPixel(x, 30).Word(), LIKENESS_COLOUR.Word()) << x;
    // Unhappy share: from 100 % at step 0 down to 0 % at step 50, then flat.
    EXPECT_EQ(buffer.canvas.GetPixel(5, 5).Word(), UNHAPPY_COLOUR.Word());
    EXPECT_EQ(buffer.canvas.GetPixel(55, 55).Word(), UNHAPPY_COLOUR.Word());
    EXPECT_EQ(buffer.canvas.GetPixel(105, 55).Word(), UNHAPPY_COLOUR.Word());
    // The change from step 25 on; the one at 120 lies beyond the step on screen.
    EXPECT_EQ(buffer.canvas.GetPixel(30, 45).Word(), CHANGE_COLOUR.Word());
    for (int x = 5; x < 106; ++x) {
        if (x == 30) continue;
        EXPECT_NE(buffer.canvas.GetPixel(x, 12).Word(), CHANGE_COLOUR.Word()) << x;
    }
    // Nothing outside the plot.
    EXPECT_EQ(buffer.canvas.GetPixel(4, 30).Word(), MARK.Word());
    EXPECT_EQ(buffer.canvas.GetPixel(106, 30).Word(), MARK.Word());
}

}  // namespace
