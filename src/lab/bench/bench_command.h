// `halvarine-lab bench`: a fixed set of runs on the engine, timed group by
// group, and one signature over all their results, so that a change that
// makes the engine faster shows at once whether it changed any run.
#pragma once

#include <memory>

#include "command/command_line.h"

struct SBenchCommandLine : SCommandLine {
    bool quick = false;  // fewer runs in every group (a signature of its own)
};

// Declares the command and its option on the lab's app.
std::shared_ptr<SBenchCommandLine> AddBenchCommand(CLI::App& app);

// Prints a line per group and the signature to standard output; returns the
// exit status (0). Inside an MPI job only the first process runs it.
int RunBenchCommand(const SBenchCommandLine& line);
