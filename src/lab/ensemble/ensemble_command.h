// `halvarine-lab ensemble`: many consecutive start seconds, a summary on
// standard output and, on request, a table and a histogram.
#pragma once

#include <string>

#include "engine/params.h"

struct SEnsembleCommandOptions {
    std::string from;  // a start second: number or UTC date
    int count = 1;
    int jobs = 1;
    int maxFrames = 100000;
    SWorldParams params;
    bool metrics = false;
    bool check = false;
    std::string csv;
    std::string plot;
};

// Returns the exit status (EXIT_INTERRUPTED after Ctrl-C, with the finished
// runs written); throws CLabError on bad input or a failed write.
int RunEnsembleCommand(const SEnsembleCommandOptions& options);
