// The order of one frame, and the picture it draws: shared by the program's
// main and by the tests and tools that run the same frame without a window.
#pragma once

#include <cstdint>

#include "../gfx/canvas.h"
#include "../model/model.h"

constexpr int CELL_PITCH = 12;  // left edge of one cell's square to the next
constexpr int CELL_SIZE = 10;   // side of a square; the other 2 pixels are gutter
constexpr int WINDOW_SIZE = GRID_SIZE * CELL_PITCH;
constexpr std::uint32_t FRAME_DELAY_MS = 50;
constexpr const char* WINDOW_TITLE = "Halvarine";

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

// Overwrites every cell's square with its palette colour, rows outer; the
// gutters are left alone.
void DrawGrid(CCanvas& target, const Palette& palette);

// One frame of the running phase: quit test, evaluation, statistics line,
// relocation attempt, redraw, present, 50 ms sleep, one poll. Returns false when
// the frame loop ends: on a quit request, or after printing the line of a pass
// that found nobody unhappy (nothing is drawn then).
bool RunFrame(const Palette& palette);
