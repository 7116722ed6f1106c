// The evaluation pass written the plain way: the model's Likeness for every
// agent (every neighbour tested against both grid edges on both axes), nothing
// precomputed, nothing shared with the model's own pass, which counts
// neighbours for all cells at once. The equivalence test holds the model's pass
// to it, and the benchmarks report the model's pass as a ratio against it.
#pragma once

#include <cstdint>

#include "model/model.h"

// Reads the global grid; writes its flags into flags, not into content, so that
// a test can compare the two passes over the same grid.
inline Evaluation PlainEvaluateAgents(std::uint8_t (&flags)[GRID_SIZE][GRID_SIZE]) {
    Evaluation result{0.0f, 0};
    for (int y = 0; y < GRID_SIZE; ++y) {
        for (int x = 0; x < GRID_SIZE; ++x) {
            flags[x][y] = 1;
            const std::int32_t kind = grid[x][y];
            if (kind == CELL_EMPTY) continue;
            const double l = Likeness(x, y, kind);
            result.likenessSum = static_cast<float>(result.likenessSum + l);
            if (l < CONTENT_THRESHOLD) {
                flags[x][y] = 0;
                ++result.unhappyCount;
            }
        }
    }
    return result;
}
