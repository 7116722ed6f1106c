#include "model/model.h"

#include <cstdio>
#include <cstdlib>
#include <initializer_list>

std::int32_t grid[GRID_SIZE][GRID_SIZE];
std::uint8_t content[GRID_SIZE][GRID_SIZE];

namespace {

bool InGrid(int v) { return v >= 0 && v < GRID_SIZE; }

// One coordinate from the generator; two calls make a cell, x first.
int DrawCoordinate() { return std::rand() % GRID_SIZE; }

// The evaluation pass runs in every frame, so it counts the neighbours of all
// cells at once instead of calling Likeness 1440 times. Each code becomes two
// packed counters, kind 1 in the low nibble and kind 2 in the high one; adding
// the packed codes of the eight neighbours gives both counts in one byte (each
// at most 8, so no nibble carries into the next).
constexpr int NIBBLE_BITS = 4;
constexpr int NIBBLE_MASK = 0xF;
constexpr int PACKED_COUNTS = 256;

// 0 -> 0x00, 1 -> 0x01, 2 -> 0x10, without a branch or a table, so that the
// packing of whole columns vectorises.
std::uint8_t PackCode(std::int32_t code) {
    return static_cast<std::uint8_t>((code & 1) | (code & 2) << (NIBBLE_BITS - 1));
}

constexpr int SameCount(int kind, int packed) {
    return kind == CELL_KIND_1 ? packed & NIBBLE_MASK : packed >> NIBBLE_BITS;
}
constexpr int OtherCount(int kind, int packed) {
    return kind == CELL_KIND_1 ? packed >> NIBBLE_BITS : packed & NIBBLE_MASK;
}

// The likeness and the content flag of an agent, by its code and the packed
// counts of its neighbours. Row 0 (empty cells) is never read.
struct Verdicts {
    double likeness[3][PACKED_COUNTS] = {};
    std::uint8_t flag[3][PACKED_COUNTS] = {};
};

constexpr Verdicts MakeVerdicts() {
    Verdicts v;
    for (int packed = 0; packed < PACKED_COUNTS; ++packed) {
        for (int kind : {CELL_KIND_1, CELL_KIND_2}) {
            const int same = SameCount(kind, packed);
            const int occupied = same + OtherCount(kind, packed);
            // The same division as Likeness, so the same double.
            const double l =
                occupied == 0 ? 0.0 : static_cast<double>(same) / static_cast<double>(occupied);
            v.likeness[kind][packed] = l;
            v.flag[kind][packed] = l < CONTENT_THRESHOLD ? 0 : 1;
        }
    }
    return v;
}

constexpr Verdicts VERDICTS = MakeVerdicts();

// Packed codes with a one-cell empty border (indexed [x + 1][y + 1]), so that
// every cell's neighbours can be read without a range test. The border is never
// written and stays 0.
std::uint8_t packedGrid[GRID_SIZE + 2][GRID_SIZE + 2];
// Sums of the packed codes of cells (x, y - 1), (x, y) and (x, y + 1), indexed
// [x + 1][y]; the columns either side of the grid sum the border, 0.
std::uint8_t columnTriples[GRID_SIZE + 2][GRID_SIZE];
// Packed neighbour counts of each cell, indexed [x][y] like grid.
std::uint8_t neighbourCounts[GRID_SIZE][GRID_SIZE];

void CountNeighbours() {
    for (int x = 0; x < GRID_SIZE; ++x)
        for (int y = 0; y < GRID_SIZE; ++y) packedGrid[x + 1][y + 1] = PackCode(grid[x][y]);
    for (int px = 0; px < GRID_SIZE + 2; ++px)
        for (int y = 0; y < GRID_SIZE; ++y)
            columnTriples[px][y] = static_cast<std::uint8_t>(
                packedGrid[px][y] + packedGrid[px][y + 1] + packedGrid[px][y + 2]);
    // The 3 x 3 block minus the cell itself; the cell's own counter is part of
    // the block's, so the subtraction never borrows across nibbles.
    for (int x = 0; x < GRID_SIZE; ++x)
        for (int y = 0; y < GRID_SIZE; ++y)
            neighbourCounts[x][y] =
                static_cast<std::uint8_t>(columnTriples[x][y] + columnTriples[x + 1][y] +
                                          columnTriples[x + 2][y] - packedGrid[x + 1][y + 1]);
}

}  // namespace

void ClearGrid() {
    for (auto& column : grid)
        for (auto& cell : column) cell = CELL_EMPTY;
}

void SeedGrid() {
    for (int i = 0; i < AGENT_COUNT; ++i) {
        int x, y;
        do {
            x = DrawCoordinate();
            y = DrawCoordinate();
        } while (grid[x][y] != CELL_EMPTY);
        grid[x][y] = i < AGENTS_PER_TYPE ? CELL_KIND_1 : CELL_KIND_2;
    }
}

double Likeness(int x, int y, int kind) {
    int same = 0;
    int other = 0;
    for (int dx = -1; dx <= 1; ++dx) {
        for (int dy = -1; dy <= 1; ++dy) {
            if (dx == 0 && dy == 0) continue;
            const int nx = x + dx;
            const int ny = y + dy;
            if (!InGrid(nx) || !InGrid(ny)) continue;
            const std::int32_t code = grid[nx][ny];
            if (code == CELL_EMPTY) continue;
            if (code == kind)
                ++same;
            else
                ++other;
        }
    }
    if (same + other == 0) return 0.0;
    return static_cast<double>(same) / static_cast<double>(same + other);
}

Evaluation EvaluateAgents() {
    CountNeighbours();
    Evaluation result{0.0f, 0};
    for (int y = 0; y < GRID_SIZE; ++y) {
        for (int x = 0; x < GRID_SIZE; ++x) {
            const std::int32_t kind = grid[x][y];
            // Skipping empty cells keeps the chain of dependent additions below at
            // one per agent; the test does not wait for the sum, so a mispredicted
            // branch costs little next to that chain.
            if (kind == CELL_EMPTY) {
                content[x][y] = 1;
                continue;
            }
            const int packed = neighbourCounts[x][y];
            // The sum is single precision: each addition is rounded back to float.
            result.likenessSum =
                static_cast<float>(result.likenessSum + VERDICTS.likeness[kind][packed]);
            const std::uint8_t flag = VERDICTS.flag[kind][packed];
            content[x][y] = flag;
            result.unhappyCount += 1 - flag;
        }
    }
    return result;
}

double LikenessPercent(float likenessSum) {
    return static_cast<double>(likenessSum) * 100.0 / AGENT_COUNT;
}

double UnhappyPercent(int unhappyCount) {
    return static_cast<double>(unhappyCount) * 100.0 / AGENT_COUNT;
}

void PrintStatistics(float likenessSum, int unhappyCount) {
    std::printf(STATISTICS_FORMAT, LikenessPercent(likenessSum), UnhappyPercent(unhappyCount));
}

void AttemptRelocation() {
    int x, y;
    do {
        x = DrawCoordinate();
        y = DrawCoordinate();
    } while (grid[x][y] != CELL_EMPTY);

    int mx, my;
    do {
        mx = DrawCoordinate();
        my = DrawCoordinate();
    } while (content[mx][my] != 0);

    const std::int32_t kind = grid[mx][my];
    if (Likeness(x, y, kind) >= CONTENT_THRESHOLD) {
        grid[x][y] = kind;
        grid[mx][my] = CELL_EMPTY;
    }
}
