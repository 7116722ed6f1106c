// The evaluation pass written the plain way: every neighbour tested against
// both grid edges on both axes, nothing precomputed, nothing shared with the
// model's own pass. The equivalence test holds the model's pass to it, and the
// benchmarks report the model's pass as a ratio against it.
#pragma once

#include <cstdint>

#include "model.h"

inline double PlainLikeness(int x, int y, int kind) {
    int same = 0;
    int other = 0;
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            if (dx == 0 && dy == 0) continue;
            const int nx = x + dx;
            const int ny = y + dy;
            if (nx < 0 || nx >= GRID_SIZE || ny < 0 || ny >= GRID_SIZE) continue;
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

// Reads the global grid; writes its flags into flags, not into content, so that
// a test can compare the two passes over the same grid.
inline Evaluation PlainEvaluateAgents(std::uint8_t (&flags)[GRID_SIZE][GRID_SIZE]) {
    Evaluation result{0.0f, 0};
    for (int y = 0; y < GRID_SIZE; ++y) {
        for (int x = 0; x < GRID_SIZE; ++x) {
            flags[x][y] = 1;
            const std::int32_t kind = grid[x][y];
            if (kind == CELL_EMPTY) continue;
            const double l = PlainLikeness(x, y, kind);
            result.likenessSum = static_cast<float>(result.likenessSum + l);
            if (l < CONTENT_THRESHOLD) {
                flags[x][y] = 0;
                ++result.unhappyCount;
            }
        }
    }
    return result;
}
