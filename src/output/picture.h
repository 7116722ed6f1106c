// A world's picture without a window: a pixel buffer whose memory is owned here,
// cleared to the background as the window's set-up does, each cell a square in
// its palette colour on a fixed pitch, or, on the hexagonal lattice, a hexagon
// (picture/hex_geometry.h). At the window's settings (pitch 12, squares of 10)
// its pixels are the ones the window presents.
#pragma once

#include <cstdint>
#include <vector>

#include "picture/hex_geometry.h"
#include "picture/palette.h"
#include "engine/world.h"
#include "output/line_history.h"

static_assert(PALETTE_KINDS >= MAX_KINDS, "a colour for every kind a model can have");

// The largest picture side the lab makes, in pixels.
constexpr int MAX_PICTURE_SIDE = 16384;

// A pitch that keeps a picture of a cols x rows grid near 960 pixels a side at
// most, and never above the window's 12.
int DefaultCellPitch(int cols, int rows);
// The gutter between squares on a pitch: the window's 2 pixels while cells are
// large, 1 on small ones, none at 1 or 2 pixels a cell.
int GutterFor(int pitch);

// How a space's sites are drawn.
enum class ECellShape { Square, Hexagon };
ECellShape CellShapeOf(const SWorldParams& params);

// The picture's size in pixels for a cols x rows space on a pitch.
int PictureWidth(int cols, int rows, int pitch, ECellShape shape);
int PictureHeight(int cols, int rows, int pitch, ECellShape shape);

class CPicture {
public:
    CPicture(int cols, int rows, int pitch, ECellShape shape = ECellShape::Square);
    CPicture(const CPicture&) = delete;
    CPicture& operator=(const CPicture&) = delete;

    // Redraws every cell of the world, which has the picture's cols x rows.
    void Draw(const CWorld& world);
    // The same from the sites' kinds alone (0 empty), cols x rows of them in
    // site order.
    void Draw(const std::vector<std::uint8_t>& kinds);
    // The rows a line's history shows, one grid row each from the top, the
    // rest of the picture background. Redraws only what changed since the
    // last call: new rows, and a shift when the oldest have gone.
    void DrawHistory(const CLineHistory& history);

    int Width() const { return canvas_.width; }
    int Height() const { return canvas_.height; }
    const CColor* Pixels() const { return canvas_.pixels; }
    CColor Pixel(int x, int y) const { return canvas_.GetPixel(x, y); }

private:
    template <class KindOf>
    void DrawSites(KindOf kindOf);

    int cols_;
    int rows_;
    int pitch_;
    ECellShape shape_;
    int size_;  // side of a cell's square
    CHexGeometry hex_;
    std::vector<CColor> buffer_;
    CPixelBuffer canvas_;  // over buffer_
    std::vector<std::int64_t> drawnSteps_;  // the history's rows on the picture, by step
    std::uint64_t drawnGeneration_ = 0;
};
