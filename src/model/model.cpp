#include "model.h"

#include <cstdio>
#include <cstdlib>

std::int32_t grid[GRID_SIZE][GRID_SIZE];
std::uint8_t content[GRID_SIZE][GRID_SIZE];

namespace {

bool InGrid(int v) { return v >= 0 && v < GRID_SIZE; }

// One coordinate from the generator; two calls make a cell, x first.
int DrawCoordinate() { return std::rand() % GRID_SIZE; }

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
    Evaluation result{0.0f, 0};
    for (int y = 0; y < GRID_SIZE; ++y) {
        for (int x = 0; x < GRID_SIZE; ++x) {
            content[x][y] = 1;
            const std::int32_t kind = grid[x][y];
            if (kind == CELL_EMPTY) continue;
            const double l = Likeness(x, y, kind);
            // The sum is single precision: each addition is rounded back to float.
            result.likenessSum = static_cast<float>(result.likenessSum + l);
            if (l < CONTENT_THRESHOLD) {
                content[x][y] = 0;
                ++result.unhappyCount;
            }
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
