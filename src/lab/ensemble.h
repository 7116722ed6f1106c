// Many runs of consecutive start seconds, spread over worker processes. The
// model lives in globals and draws from the C library's rand(), so each worker
// is a fork with its own copy of both; a worker sends one fixed-size record per
// finished run back through a shared pipe.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "start_time.h"

// How one run ended. Plain data of 20 bytes: written to the pipe in one write,
// which the kernel keeps whole (far below PIPE_BUF), so records of several
// workers never interleave.
struct RunResult {
    Seed seed;
    std::int32_t frames;        // statistics lines, the converging one included
    std::int32_t converged;     // 1 when the last line shows nobody unhappy
    float likenessSum;          // of the last line
    std::int32_t unhappyCount;  // of the last line
};

// One run in this process, without observer: the fast path.
RunResult RunOne(Seed seed, int maxFrames);

struct EnsembleOptions {
    Seed from = 0;
    int count = 1;      // start seconds from, from + 1, ...; from + count - 1 must be a seed
    int jobs = 1;       // worker processes, at most count are started
    int maxFrames = 1;  // lines per run before it is given up as not converged
};

struct EnsembleResult {
    std::vector<RunResult> runs;  // the finished runs, by start second
    bool interrupted = false;     // Ctrl-C stopped it: runs holds what had finished
    double seconds = 0.0;         // wall time from the first fork to the last record
};

// Runs the ensemble and calls progress(done) in this process each time records
// arrive. Stops early, terminating the workers, once Ctrl-C has been noted
// (interrupt.h). Throws CLabError when a worker cannot be started or fails.
EnsembleResult RunEnsemble(const EnsembleOptions& options, const std::function<void(int)>& progress);
