// `halvarine-lab view`: one run in a resizable window, stepped both ways at a
// chosen pace, with its figures, chart and threshold changes beside it.
#pragma once

#include "viewer/core/view_options.h"

// Runs the window until the user quits (exit status 0). SDL failures, no
// display among them, end the process through CSDL's fatal line.
int RunView(const SViewOptions& options);
