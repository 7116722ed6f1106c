// The program's run for a given start second, replayed with the model library
// alone: the same set-up and the same frame order, without a window. Gives the
// statistics lines the program must print and the grid each picture must show.
#pragma once

#include <array>
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "tests/window/harness.h"
#include "model/model.h"

// Cell codes indexed [x][y], like grid.
using GridCells = std::array<std::array<std::int32_t, GRID_SIZE>, GRID_SIZE>;

struct SModelRun {
    // One statistics line per frame, without the newline; the last one is the
    // converging frame's when converged is true.
    std::vector<std::string> lines;
    // grids[n]: the grid after n frames' relocation attempts, so grids[0] is the
    // seeded grid and grids[n] the picture presented at the end of frame n.
    std::vector<GridCells> grids;
    bool converged = false;
};

// Seeds rand with the second, sets the grid up and runs at most maxFrames
// frames, stopping after the converging frame's line.
SModelRun ReplayRun(std::time_t second, int maxFrames);

// How many lines a run prints up to and including the converging one; 0 when it
// has not converged within maxFrames. Cheaper than ReplayRun: keeps no grids.
int LinesUntilConverged(std::time_t second, int maxFrames);

// The picture the program draws for a grid: 10 x 10 squares on a 12-pixel
// pitch in the palette colours, black gutters, as 0xRRGGBB.
CImage ExpectedPicture(const GridCells& cells);

// Reads a grid back from a picture: every square must be one palette colour
// and every gutter pixel black. On failure, error names the first bad pixel.
bool DecodePicture(const CImage& image, GridCells* cells, std::string* error);
