// Many runs of consecutive start seconds, spread over worker threads. Each
// worker owns one world and takes the next start second when it finishes one,
// so fast and slow runs balance; the results are sorted by second at the end,
// so they never depend on how many workers ran them or in what order.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

#include "metrics.h"
#include "model.h"
#include "params.h"
#include "start_time.h"

// How one run ended.
struct RunResult {
    Seed seed;
    std::int32_t frames;        // statistics lines, the converging one included
    std::int32_t converged;     // 1 when the last line shows nobody unhappy
    double likenessSum;         // of the last line (the window's single-precision sum at its settings)
    std::int32_t unhappyCount;  // of the last line
    std::int64_t agents = AGENT_COUNT;
    bool hasMetrics = false;
    SMetrics metrics{};  // of the world at the end, when asked for

    double LikenessPercent() const { return likenessSum * 100.0 / static_cast<double>(agents); }
    double UnhappyPercent() const { return unhappyCount * 100.0 / static_cast<double>(agents); }
};

// One run of the window's model in this process, without observer.
RunResult RunOne(Seed seed, int maxFrames);
// One run of world (its parameters) from seed. With stop given, a run cut
// short by it returns with interrupted set.
RunResult RunOne(CWorld& world, Seed seed, std::int64_t maxFrames, bool metrics,
                 const std::atomic<bool>* stop = nullptr, bool* interrupted = nullptr);

struct EnsembleOptions {
    Seed from = 0;
    int count = 1;      // start seconds from, from + 1, ...; from + count - 1 must be a seed
    int jobs = 1;       // worker threads, at most count are started
    int maxFrames = 1;  // lines per run before it is given up as not converged
    SWorldParams params;
    bool metrics = false;
    bool check = false;  // recount every world after every step
};

struct EnsembleResult {
    std::vector<RunResult> runs;  // the finished runs, by start second
    bool interrupted = false;     // Ctrl-C stopped it: runs holds what had finished
    double seconds = 0.0;         // wall time from the first worker's start to the last result
};

// Runs the ensemble and calls progress(done) on this thread as runs finish.
// Stops early once Ctrl-C has been noted (interrupt.h): the runs under way are
// dropped, the finished ones returned.
EnsembleResult RunEnsemble(const EnsembleOptions& options, const std::function<void(int)>& progress);
