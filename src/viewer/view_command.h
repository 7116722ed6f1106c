// `halvarine-lab view`: its options on the lab's command line, and their check.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "command/command_line.h"
#include "run/model_options.h"
#include "viewer/core/view_options.h"

struct SViewCommandLine : SCommandLine {
    SModelOptionText model;
    std::string at;
    std::int64_t seed = -1;
    std::string speed;
    bool paused = false;
    std::int64_t pauseAt = 0;
    std::vector<std::string> changes;  // "FROM:F" or "FROM:F1,F2"
};

// Declares the command and its options on the lab's app.
std::shared_ptr<SViewCommandLine> AddViewCommand(CLI::App& app);

// The options the command line names; the seed is the current second unless
// --seed or --at gives one. Throws CLabError (usage) naming the first problem.
SViewOptions MakeViewOptions(const SViewCommandLine& line);

// Opens the window on those options (viewer.h); returns the exit status.
int RunViewCommand(const SViewCommandLine& line);
