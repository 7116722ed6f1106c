// Drawing into a 480 x 480 buffer: the grid as a frame draws it, and the
// canvas's line and outline primitives.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "app/frame.h"
#include "model/model.h"
#include "bench/offscreen.h"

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

// Lines from the centre to every 8th pixel of the border, all 16 octant kinds
// included; items are pixels drawn.
void BM_DrawLineFan(benchmark::State& state) {
    OffscreenCanvas offscreen(WINDOW_SIZE, WINDOW_SIZE);
    constexpr int CENTRE = WINDOW_SIZE / 2;
    constexpr int LAST = WINDOW_SIZE - 1;
    constexpr int STEP = 8;
    struct Point {
        int x, y;
    };
    std::vector<Point> ends;
    for (int i = 0; i < WINDOW_SIZE; i += STEP) {
        ends.push_back({i, 0});
        ends.push_back({LAST, i});
        ends.push_back({LAST - i, LAST});
        ends.push_back({0, LAST - i});
    }
    std::int64_t pixelsPerFan = 0;
    for (const Point& end : ends)
        pixelsPerFan += std::max(std::abs(end.x - CENTRE), std::abs(end.y - CENTRE)) + 1;
    const CColor white{255, 255, 255};
    for (auto _ : state) {
        for (const Point& end : ends) offscreen.target.DrawLine(CENTRE, CENTRE, end.x, end.y, white);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * pixelsPerFan);
    state.counters["lines"] = static_cast<double>(ends.size());
}
BENCHMARK(BM_DrawLineFan);

// An outline for every cell, from the numbers DrawGrid gives FillRect (so one
// pixel into the gutter), and concentric outlines every 4 pixels across the
// whole canvas; items are outline pixels.
void BM_DrawRectOutlines(benchmark::State& state) {
    OffscreenCanvas offscreen(WINDOW_SIZE, WINDOW_SIZE);
    struct Rect {
        int x1, y1, x2, y2;
    };
    std::vector<Rect> rects;
    for (int y = 0; y < GRID_SIZE; ++y)
        for (int x = 0; x < GRID_SIZE; ++x)
            rects.push_back({x * CELL_PITCH, y * CELL_PITCH, x * CELL_PITCH + CELL_SIZE,
                             y * CELL_PITCH + CELL_SIZE});
    for (int i = 0; i < WINDOW_SIZE / 2; i += 4)
        rects.push_back({i, i, WINDOW_SIZE - 1 - i, WINDOW_SIZE - 1 - i});
    std::int64_t pixelsPerSet = 0;
    for (const Rect& r : rects) pixelsPerSet += 2 * (r.x2 - r.x1 + 1) + 2 * (r.y2 - r.y1 - 1);
    const CColor white{255, 255, 255};
    for (auto _ : state) {
        for (const Rect& r : rects) offscreen.target.DrawRect(r.x1, r.y1, r.x2, r.y2, white);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * pixelsPerSet);
    state.counters["outlines"] = static_cast<double>(rects.size());
}
BENCHMARK(BM_DrawRectOutlines);

}  // namespace
