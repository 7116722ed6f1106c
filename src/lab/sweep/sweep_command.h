// `halvarine-lab sweep`: every combination of the model options given as lists
// or ranges, times a number of replicates; one CSV row per run, appended in run
// order as runs finish, so that an interrupted sweep can be resumed; a summary
// per point and a plot at the end.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "lab/sweep/sweep_plan.h"
#include "lab/sweep/sweep_run.h"
#include "parallel/parallel.h"
#include "command/command_line.h"

struct SSweepCommandLine : SCommandLine {
    SSweepText text;
    int jobs = 1;
    std::string csv;
    std::string summary;
    std::string plot;
    bool resume = false;
    bool check = false;  // recount every world after every step
};

// Declares the command and its options on the lab's app.
std::shared_ptr<SSweepCommandLine> AddSweepCommand(CLI::App& app);

// Returns the exit status (InterruptStatus() after Ctrl-C, SIGTERM or SIGHUP,
// with the finished rows in the CSV); throws CLabError on bad input, a failed
// write or two outputs on one file (the manifest counts as one). The command
// line as typed is kept in the manifest for people to read.
int RunSweepCommand(const SSweepCommandLine& line);

// Runs the plan's runs parallel.first on, each worker keeping its world while
// its runs stay on one point; deliver gets each run's figures in run order
// (sweep_run.h), progress the runs done. check: every world recounts itself
// after every step. Stops between runs after Ctrl-C (interrupt.h).
SParallelResults<SRunFigures> RunSweepPlan(const SSweepPlan& plan, const SParallelPlan& parallel, bool check,
                                           const std::function<void(std::int64_t, const SRunFigures&)>& deliver,
                                           const std::function<void(std::int64_t)>& progress);

// The manifest kept beside a sweep's CSV: FILE.csv -> FILE.csv.sweep.json.
std::string ManifestPath(const std::string& csv);
