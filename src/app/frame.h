// The order of one frame, and the picture it draws: shared by the program's
// main and by the tests and tools that run the same frame without a window.
#pragma once

#include <cstdint>

#include "picture/palette.h"
#include "gfx/canvas.h"
#include "model/model.h"

constexpr int WINDOW_SIZE = GRID_SIZE * CELL_PITCH;
constexpr std::uint32_t FRAME_DELAY_MS = 50;
constexpr const char* WINDOW_TITLE = "Halvarine";

// Overwrites every cell's square with its palette colour, rows outer; the
// gutters are left alone.
void DrawGrid(CCanvas& target, const Palette& palette);

// One frame of the running phase: quit test, evaluation, statistics line,
// relocation attempt, redraw, present, 50 ms sleep, one poll. Returns false when
// the frame loop ends: on a quit request, or after printing the line of a pass
// that found nobody unhappy (nothing is drawn then).
bool RunFrame(const Palette& palette);
