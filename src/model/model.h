// The neighbourhood model: two kinds of agents on a 40 x 40 grid, the likeness
// measure, the random set-up and the one-move-per-frame relocation rule.
//
// Pure model: no display code. All randomness comes from the C library's rand(),
// which the program seeds once before calling SeedGrid; the model never seeds it.
#pragma once

#include <cstdint>

constexpr int GRID_SIZE = 40;
constexpr int AGENTS_PER_TYPE = 720;
constexpr int AGENT_COUNT = 2 * AGENTS_PER_TYPE;
constexpr double CONTENT_THRESHOLD = 0.3;

// Cell codes held in grid.
constexpr std::int32_t CELL_EMPTY = 0;
constexpr std::int32_t CELL_KIND_1 = 1;
constexpr std::int32_t CELL_KIND_2 = 2;

// Both arrays are indexed [x][y]: column first, then row, so one column is
// contiguous in memory. Cell (0, 0) is the top-left one.
// grid: 0 empty, 1 or 2 the kind of the agent standing there.
extern std::int32_t grid[GRID_SIZE][GRID_SIZE];
// content: written by EvaluateAgents only. 0 marks an occupied cell whose agent
// the latest pass found unhappy, 1 every other cell. A move does not refresh it.
extern std::uint8_t content[GRID_SIZE][GRID_SIZE];

// What one evaluation pass yields for the statistics line.
struct Evaluation {
    float likenessSum;  // single precision, summed one agent at a time in row order
    int unhappyCount;
};

// Empties every cell of grid; content is left as it is.
void ClearGrid();

// Places 720 agents of kind 1, then 720 of kind 2, each on a random empty cell:
// x = rand() % 40 then y = rand() % 40, the pair redrawn whole while the cell is
// occupied. Expects an empty grid.
void SeedGrid();

// Share of agents of the given kind among the occupied cells around (x, y): the up
// to eight neighbours, no wrap-around. The cell itself is never looked at. 0 when
// no neighbour is occupied.
double Likeness(int x, int y, int kind);

// Judges every agent against the current grid, rows outer and columns inner,
// rewrites every content flag and returns the likeness sum and the unhappy count.
Evaluation EvaluateAgents();

// The statistics line, in percent of all AGENT_COUNT agents (double precision,
// multiplication first).
constexpr const char* STATISTICS_FORMAT = "likeness: %f%% unhappy: %f%%\n";
double LikenessPercent(float likenessSum);
double UnhappyPercent(int unhappyCount);

// Writes the statistics line of one pass to standard output with one printf.
void PrintStatistics(float likenessSum, int unhappyCount);

// One relocation attempt: draws an empty destination, then an agent whose flag is
// 0, and moves it there if its likeness at the destination, judged while it still
// stands in its old cell, is at least CONTENT_THRESHOLD. Leaves content alone.
// Precondition: the latest pass found an unhappy agent and grid has not changed
// since; otherwise the search for a mover never ends.
void AttemptRelocation();
