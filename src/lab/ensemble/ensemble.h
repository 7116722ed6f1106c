// Many runs of consecutive start seconds, spread over worker threads. Each
// worker owns one world and takes the next start second when it finishes one,
// so fast and slow runs balance; the results are sorted by second at the end,
// so they never depend on how many workers ran them or in what order.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/params.h"
#include "run/run_result.h"

struct SEnsembleOptions {
    Seed from = 0;
    int count = 1;      // start seconds from, from + 1, ...; from + count - 1 must be a seed
    int jobs = 1;       // worker threads, at most count are started
    int maxFrames = 1;  // lines per run before it is given up as not converged
    SWorldParams params;
    bool metrics = false;
    bool check = false;  // recount every world after every step
};

struct SEnsembleResult {
    std::vector<SRunResult> runs;  // the finished runs, by start second
    bool interrupted = false;     // Ctrl-C stopped it: runs holds what had finished
    double seconds = 0.0;         // wall time from the first worker's start to the last result
};

// Runs the ensemble and calls progress(done) on this thread as runs finish.
// Stops early once Ctrl-C has been noted (interrupt.h): the runs under way are
// dropped, the finished ones returned.
SEnsembleResult RunEnsemble(const SEnsembleOptions& options, const std::function<void(int)>& progress);
