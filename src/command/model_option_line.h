// The model options on a command line: every row of the table of model options
// (run/model_options.h) declared on a command with its help, in the table's
// order. Called by every command that runs a world (replay, ensemble, sweep,
// view) as it declares its options.
#pragma once

#include <vector>

#include "run/model_options.h"

namespace CLI {
class App;
}

// Declares the rows on command, each filling its text (or flag) in text.
// --preset list prints the presets and ends the parse with CLI::Success.
void AddModelOptions(CLI::App& command, SModelOptionText& text,
                     const std::vector<SModelOption>& rows = ModelOptions());
