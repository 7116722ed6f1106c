// `halvarine-lab bench`: a fixed set of runs on the engine, timed group by
// group, and one signature over all their results, so that a change that
// makes the engine faster shows at once whether it changed any run.
#pragma once

struct SBenchOptions {
    bool quick = false;  // fewer runs in every group (a signature of its own)
};

// Prints a line per group and the signature to standard output; returns the
// exit status (0).
int RunBenchCommand(const SBenchOptions& options);
