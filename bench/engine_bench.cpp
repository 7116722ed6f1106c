// The engine's speed and memory: whole runs at the window's settings, steps of
// a million-cell world, and what such a world holds.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "bench/peak_memory.h"
#include "engine/world.h"

namespace {

// The lab's first start second (2024-05-01 12:00:00 UTC); each repetition
// runs the same consecutive seconds from it, so that repetitions compare.
constexpr std::uint32_t FIRST_SEED = 1714564800u;
constexpr int BIG_SIDE = 1000;

SWorldParams BigWorld() {
    SWorldParams p;
    p.width = p.height = BIG_SIDE;
    p.rule = ERule::Window;
    p.draws = EDraws::Indexed;
    return p;
}

// One iteration is one whole run as the window makes it, from a new world:
// making and seeding it included, since every run of an ensemble pays for
// them (about 3 and 30 us of some 160). Items are runs.
void BM_ExactRuns(benchmark::State& state) {
    const SWorldParams window;
    std::uint32_t seed = FIRST_SEED;
    std::int64_t steps = 0;
    for (auto _ : state) {
        CWorld world(window);
        world.Seed(seed++);
        while (!world.Converged()) world.Step();
        steps += world.Steps();
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["steps_per_run"] =
        benchmark::Counter(static_cast<double>(steps), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ExactRuns);

// One iteration is one relocation attempt of the window's rule on a 1000 x
// 1000 grid with indexed draws. A run converges after some 360000 attempts;
// the next seed is then placed off the clock (some 15 ms), so the figure
// averages whole runs: many unhappy agents early, few late. Items are attempts.
// Counts the moves as well: how many attempts end in one differs between
// models, and a move costs several times an attempt that fails.
void Attempts(benchmark::State& state, const SWorldParams& params) {
    CWorld world(params);
    std::uint32_t seed = 1;
    world.Seed(seed);
    std::int64_t moves = 0;
    for (auto _ : state) {
        if (world.Converged()) {
            state.PauseTiming();
            world.Seed(++seed);
            state.ResumeTiming();
        }
        moves += world.Step();
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["moves_per_attempt"] =
        benchmark::Counter(static_cast<double>(moves), benchmark::Counter::kAvgIterations);
}

void BM_IndexedAttempts1000(benchmark::State& state) { Attempts(state, BigWorld()); }
BENCHMARK(BM_IndexedAttempts1000);

// The same with K kinds of equal shares, each content with 0.3 alike.
SWorldParams KindsWorld(int kinds) {
    SWorldParams p = BigWorld();
    p.kinds = kinds;
    for (int k = 0; k < kinds; ++k) p.share[k] = 1.0 / kinds;
    return p;
}

void BM_KindsAttempts1000(benchmark::State& state) { Attempts(state, KindsWorld(static_cast<int>(state.range(0)))); }
BENCHMARK(BM_KindsAttempts1000)->DenseRange(3, 8);

// Two kinds, each agent's threshold its own, uniform from 0.2 to 0.4.
SWorldParams OwnThresholds() {
    SWorldParams p = BigWorld();
    p.thresholdDraw = EThresholdDraw::Uniform;
    p.drawA = 0.2;
    p.drawB = 0.4;
    return p;
}

void BM_OwnThresholdAttempts1000(benchmark::State& state) { Attempts(state, OwnThresholds()); }
BENCHMARK(BM_OwnThresholdAttempts1000);

// The nearest rule's search on a 1000 x 1000 grid (vacancy 0.1, indexed
// seeding): one iteration is one round, from a seeded world, reseeded off the
// clock once it converges or after 20 rounds, so the figure averages the first
// rounds, where most agents move. Items are moves, each one search that found
// its cell (the searches that find none in these worlds are few, and each
// counted only by its time). The argument is the threshold in percent.
void BM_NearestRounds1000(benchmark::State& state) {
    SWorldParams p = BigWorld();
    p.rule = ERule::Nearest;
    p.threshold[0] = p.threshold[1] = static_cast<double>(state.range(0)) / 100.0;
    CWorld world(p);
    std::uint32_t seed = FIRST_SEED;
    world.Seed(seed);
    std::int64_t moves = 0;
    for (auto _ : state) {
        if (world.Converged() || world.Steps() == 20) {
            state.PauseTiming();
            world.Seed(++seed);
            state.ResumeTiming();
        }
        moves += world.Step();
    }
    state.SetItemsProcessed(moves);
    state.counters["moves_per_round"] =
        benchmark::Counter(static_cast<double>(moves), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_NearestRounds1000)->Arg(30)->Arg(50)->Unit(benchmark::kMillisecond);

// A search that finds nothing looks at every cell: 1000 x 1000, kind 1
// everywhere but one empty cell in ten and one agent of kind 2 in the middle,
// which no empty cell can content at threshold 0.5. One iteration is one
// round, that one agent's whole search; the world does not change.
void BM_NearestSearchFindingNothing1000(benchmark::State& state) {
    SWorldParams p = BigWorld();
    p.rule = ERule::Nearest;
    p.threshold[0] = p.threshold[1] = 0.5;
    std::vector<std::uint8_t> kinds(static_cast<std::size_t>(BIG_SIDE) * BIG_SIDE, 1);
    for (std::size_t i = 5; i < kinds.size(); i += 10) kinds[i] = 0;
    kinds[static_cast<std::size_t>(BIG_SIDE / 2) * BIG_SIDE + BIG_SIDE / 2] = 2;
    CWorld world(p);
    world.SetGrid(kinds);
    for (auto _ : state) benchmark::DoNotOptimize(world.Step());
    if (world.Moves() != 0) state.SkipWithError("the lone agent found a cell");
}
BENCHMARK(BM_NearestSearchFindingNothing1000)->Unit(benchmark::kMillisecond);

// The machine's side of the 1000 x 1000 figure: the time of one load that
// misses, through a buffer of the given megabytes (a world of a million cells
// holds 8 MB of cells and about 1 MB of lists). Each load's address comes from
// the one before, in a random cycle over every cache line, so no load can
// start early. The figure is the counter ns_per_load; no budget, since it is
// the host's, but the attempts a second follow it.
void BM_MemoryLatency(benchmark::State& state) {
    constexpr std::size_t LINE = 64 / sizeof(std::uint32_t);
    const std::size_t lines = static_cast<std::size_t>(state.range(0)) * (1 << 20) / 64;
    std::vector<std::uint32_t> order(lines);
    std::iota(order.begin(), order.end(), 0u);
    std::shuffle(order.begin(), order.end(), std::mt19937(1));
    std::vector<std::uint32_t> next(lines * LINE);
    for (std::size_t i = 0; i < lines; ++i)
        next[order[i] * LINE] = static_cast<std::uint32_t>(order[(i + 1) % lines] * LINE);
    constexpr int LOADS = 1 << 16;
    std::uint32_t at = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        for (int k = 0; k < LOADS; ++k) at = next[at];
        benchmark::DoNotOptimize(at);
    }
    const std::chrono::duration<double, std::nano> spent = std::chrono::steady_clock::now() - start;
    state.counters["ns_per_load"] = spent.count() / (static_cast<double>(state.iterations()) * LOADS);
}
BENCHMARK(BM_MemoryLatency)->Arg(4)->Arg(8)->Arg(128);

// How far the resident memory of a fresh process rises while it makes,
// seeds and runs a 1000 x 1000 world to convergence, in bytes a cell; -1 where
// the system does not tell.
double PeakResidentBytesPerCell(std::uint32_t seed) {
    const double rise = PeakResidentRise([seed] {
        CWorld world(BigWorld());
        world.Seed(seed);
        while (!world.Converged()) world.Step();
    });
    return rise < 0.0 ? rise : rise / (static_cast<double>(BIG_SIDE) * BIG_SIDE);
}

// What a 1000 x 1000 world holds after a whole run: the capacities of its
// buffers, which never shrink, so the largest of the run. The figure is the
// counter bytes_per_cell; peak_rss_per_cell is the same world measured from
// outside (the rise of a fresh process's peak resident memory, the brief
// buffers of seeding included). The time is not a budget.
void BM_WorldBytesPerCell1000(benchmark::State& state) {
    std::uint32_t seed = 1;
    double bytes = 0.0;
    for (auto _ : state) {
        CWorld world(BigWorld());
        world.Seed(seed++);
        while (!world.Converged()) world.Step();
        bytes = static_cast<double>(world.MemoryBytes());
    }
    state.counters["bytes_per_cell"] = bytes / (static_cast<double>(BIG_SIDE) * BIG_SIDE);
    const double peak = PeakResidentBytesPerCell(seed);
    if (peak >= 0.0) state.counters["peak_rss_per_cell"] = peak;
}
BENCHMARK(BM_WorldBytesPerCell1000)->Iterations(1)->Unit(benchmark::kMillisecond);

// What a 1000 x 1000 world of another variant holds once seeded and stepped a
// million attempts (its buffers then near their largest): /K K kinds, /2 two
// kinds with thresholds of their own. The figure is bytes_per_cell.
void BM_VariantBytesPerCell1000(benchmark::State& state) {
    const int kinds = static_cast<int>(state.range(0));
    const SWorldParams params = kinds == 2 ? OwnThresholds() : KindsWorld(kinds);
    double bytes = 0.0;
    for (auto _ : state) {
        CWorld world(params);
        world.Seed(1);
        for (int i = 0; i < 1000000 && !world.Converged(); ++i) world.Step();
        bytes = static_cast<double>(world.MemoryBytes());
    }
    state.counters["bytes_per_cell"] = bytes / (static_cast<double>(BIG_SIDE) * BIG_SIDE);
}
BENCHMARK(BM_VariantBytesPerCell1000)->Arg(3)->Arg(4)->Arg(5)->Arg(8)->Arg(2)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
