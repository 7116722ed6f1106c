// `halvarine-lab ensemble`: many consecutive start seconds, a summary on
// standard output and, on request, a table and a histogram.
#pragma once

#include <memory>
#include <string>

#include "lab/ensemble/ensemble.h"
#include "command/command_line.h"
#include "run/model_options.h"

struct SEnsembleCommandLine : SCommandLine {
    std::string from;  // a start second: number or UTC date
    int count = 1;
    int jobs = 1;
    int maxFrames = DEFAULT_FRAME_CAP;
    SModelOptionText model;
    bool metrics = false;
    bool check = false;
    std::string csv;
    std::string plot;
};

// Declares the command and its options on the lab's app.
std::shared_ptr<SEnsembleCommandLine> AddEnsembleCommand(CLI::App& app);

// Returns the exit status (InterruptStatus() after Ctrl-C, SIGTERM or SIGHUP,
// with the finished runs written); throws CLabError on bad input, a failed
// write or two outputs on one file.
int RunEnsembleCommand(const SEnsembleCommandLine& line);

// The runs the command line names, checked as the command checks them: the
// model, the first second and the count. Throws CLabError (usage).
SEnsembleOptions PlanEnsemble(const SEnsembleCommandLine& line);
