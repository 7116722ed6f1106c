// The colours and the cell geometry of every picture Halvarine makes: the
// window's frame, the lab's PNG, GIF and video pictures, the viewer's grid, the
// browser's and Python's. Constants only, so that a headless program draws the
// window's picture without linking the window.
#pragma once

#include "picture/pixel_buffer.h"

constexpr int CELL_PITCH = 12;  // left edge of one cell's square to the next
constexpr int CELL_SIZE = 10;   // side of a square; the other 2 pixels are gutter

// Written once into the whole buffer at set-up; the gutters keep it for good.
constexpr CColor BACKGROUND{0, 0, 0, 255};

// Kinds of agents a picture can show: codes 1 to PALETTE_KINDS.
constexpr int PALETTE_KINDS = 8;

// Colours indexed by a cell's code: empty, kind 1, kind 2, ... The window's
// model has two kinds, red and green; kinds 3 to 8 were chosen to stay apart
// from each other, from those two and from the empty cells' grey for the
// common colour-vision deficiencies too (docs/engine.md, "Colours"). Red and
// green themselves, the window's, are the one pair a deuteranope sees close.
struct Palette {
    CColor colours[PALETTE_KINDS + 1];
};
constexpr Palette PALETTE{{
    CColor{70, 70, 70, 255},     // empty: dark grey
    CColor{220, 0, 0, 255},      // kind 1: red
    CColor{0, 150, 0, 255},      // kind 2: green
    CColor{0, 64, 224, 255},     // kind 3: blue
    CColor{224, 224, 160, 255},  // kind 4: cream
    CColor{160, 0, 160, 255},    // kind 5: purple
    CColor{96, 224, 224, 255},   // kind 6: cyan
    CColor{160, 224, 64, 255},   // kind 7: lime
    CColor{160, 128, 128, 255},  // kind 8: rose
}};

// The colours' names, by the same codes, for texts that name a kind's colour.
constexpr const char* KIND_NAMES[PALETTE_KINDS + 1] = {"empty", "red",  "green", "blue", "cream",
                                                       "purple", "cyan", "lime",  "rose"};
