// Drawing into a 480 x 480 buffer, as a frame does.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "frame.h"
#include "model.h"
#include "offscreen.h"

namespace {

// Every cell's square, 1600 FillRects over a freshly seeded grid.
void BM_DrawGrid(benchmark::State& state) {
    OffscreenCanvas offscreen(WINDOW_SIZE, WINDOW_SIZE);
    std::srand(1);
    ClearGrid();
    SeedGrid();
    for (auto _ : state) {
        DrawGrid(offscreen.target, PALETTE);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_DrawGrid);

}  // namespace
