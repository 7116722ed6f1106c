// The model's share of a frame, and the whole frame minus SDL, on the real code.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/frame.h"
#include "model/model.h"
#include "bench/offscreen.h"
#include "model/plain_evaluation.h"

namespace {

// Any fixed seed will do: each benchmark starts from the same seeded grid.
constexpr unsigned BENCH_SEED = 1;

void Reseed() {
    std::srand(BENCH_SEED);
    ClearGrid();
    SeedGrid();
}

// The trajectories below run the model as the program does until it converges
// (some 500 to 700 frames), then start again from the seed outside the clock, so
// their figures average over whole runs: many unhappy agents early, few late.
void RestartOffTheClock(benchmark::State& state) {
    state.PauseTiming();
    Reseed();
    state.ResumeTiming();
}

// The evaluation benchmarks run over one seeded grid repeated (argument 1) and
// over 64 seeded grids in turn (argument 64). On one grid repeated, the branch
// predictor can learn the plain pass's data-dependent branches by heart, and its
// figure swings from run to run between two values; the program itself runs one
// pass per 50 ms with SDL and the system in between, so its passes meet a cold
// predictor, as the 64-grid case does. Copying a grid in (6.4 KB, well under
// 0.1 us) is counted in both figures.
class GridSet {
public:
    static constexpr int CAPACITY = 64;

    GridSet() {
        for (int i = 0; i < CAPACITY; ++i) {
            std::srand(BENCH_SEED + static_cast<unsigned>(i));
            ClearGrid();
            SeedGrid();
            std::memcpy(grids_[i], grid, sizeof grid);
        }
    }
    // Copies the next of the first count grids into grid.
    void LoadNext(int count) {
        next_ = (next_ + 1) % count;
        std::memcpy(grid, grids_[next_], sizeof grid);
    }

private:
    std::int32_t grids_[CAPACITY][GRID_SIZE][GRID_SIZE];
    int next_ = 0;
};

GridSet& Grids() {
    static GridSet grids;
    return grids;
}

void BM_EvaluateAgents(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    for (auto _ : state) {
        Grids().LoadNext(count);
        benchmark::DoNotOptimize(EvaluateAgents());
    }
}
BENCHMARK(BM_EvaluateAgents)->Arg(1)->Arg(GridSet::CAPACITY);

// The yardstick for the one above, over the same grids.
void BM_PlainEvaluation(benchmark::State& state) {
    static std::uint8_t flags[GRID_SIZE][GRID_SIZE];
    const int count = static_cast<int>(state.range(0));
    for (auto _ : state) {
        Grids().LoadNext(count);
        benchmark::DoNotOptimize(PlainEvaluateAgents(flags));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PlainEvaluation)->Arg(1)->Arg(GridSet::CAPACITY);

// One relocation attempt needs the flags of a pass over the current grid.
void BM_EvaluateAndRelocate(benchmark::State& state) {
    Reseed();
    for (auto _ : state) {
        const Evaluation pass = EvaluateAgents();
        if (pass.unhappyCount == 0) {
            RestartOffTheClock(state);
            continue;
        }
        AttemptRelocation();
    }
}
BENCHMARK(BM_EvaluateAndRelocate);

// Everything RunFrame does except presenting, sleeping and polling; the
// statistics line is formatted into a buffer that nobody prints.
void BM_FrameWithoutSdl(benchmark::State& state) {
    OffscreenCanvas offscreen(WINDOW_SIZE, WINDOW_SIZE);
    offscreen.target.Clear(BACKGROUND);
    Reseed();
    char line[128];
    for (auto _ : state) {
        const Evaluation pass = EvaluateAgents();
        std::snprintf(line, sizeof line, STATISTICS_FORMAT, LikenessPercent(pass.likenessSum),
                      UnhappyPercent(pass.unhappyCount));
        benchmark::DoNotOptimize(line);
        if (pass.unhappyCount == 0) {
            RestartOffTheClock(state);
            continue;
        }
        AttemptRelocation();
        DrawGrid(offscreen.target, PALETTE);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FrameWithoutSdl);

}  // namespace
