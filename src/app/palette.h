// The colours and the cell geometry of every picture Halvarine makes: the
// window's frame, the lab's PNG, GIF and video pictures, and the viewer's grid.
// Constants only, so that a headless program can draw the window's picture
// without linking the window.
#pragma once

#include "gfx/canvas.h"

constexpr int CELL_PITCH = 12;  // left edge of one cell's square to the next
constexpr int CELL_SIZE = 10;   // side of a square; the other 2 pixels are gutter

// Written once into the whole buffer at set-up; the gutters keep it for good.
constexpr CColor BACKGROUND{0, 0, 0, 255};

// Colours indexed by a cell's code: empty, kind 1, kind 2.
struct Palette {
    CColor colours[3];
};
constexpr Palette PALETTE{{
    CColor{70, 70, 70, 255},  // empty: dark grey
    CColor{220, 0, 0, 255},   // kind 1: red
    CColor{0, 150, 0, 255},   // kind 2: green
}};

