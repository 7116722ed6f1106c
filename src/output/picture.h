// A world's picture without a window: a CCanvas whose buffer is owned here,
// cleared to the background as the window's set-up does, each cell a square in
// its palette colour on a fixed pitch. At the window's settings (pitch 12,
// squares of 10) its pixels are the ones the window presents.
#pragma once

#include <vector>

#include "app/palette.h"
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

class CPicture {
public:
    CPicture(int cols, int rows, int pitch);
    CPicture(const CPicture&) = delete;
    CPicture& operator=(const CPicture&) = delete;

    // Redraws every cell of the world.
    void Draw(const CWorld& world);
    // The rows a line's history shows, one grid row each from the top, the
    // rest of the picture background. Redraws only what changed since the
    // last call: new rows, and a shift when the oldest have gone.
    void DrawHistory(const CLineHistory& history);

    int Width() const { return canvas_.width; }
    int Height() const { return canvas_.height; }
    const CColor* Pixels() const { return canvas_.pixels; }
    CColor Pixel(int x, int y) const { return canvas_.GetPixel(x, y); }

private:
    int pitch_;
    int size_;  // side of a cell's square
    std::vector<CColor> buffer_;
    CCanvas canvas_;  // no window, renderer or texture: only the buffer fields are set
    std::vector<std::int64_t> drawnSteps_;  // the history's rows on the picture, by step
    std::uint64_t drawnGeneration_ = 0;
};
