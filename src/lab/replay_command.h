// `halvarine-lab replay`: one start second's run, its lines on standard output
// and, on request, its table, picture, animation and plot.
#pragma once

#include <string>

#include "start_time.h"

constexpr int DEFAULT_FRAME_CAP = 100000;
constexpr int WINDOW_FRAME_CS = 5;  // the window's 50 ms per frame, in GIF hundredths

struct ReplayOptions {
    Seed seed = 0;
    int frames = DEFAULT_FRAME_CAP;
    std::string csv;
    std::string png;
    int pngFrame = 0;  // 0: the picture the window shows at the end
    std::string gif;
    int every = 1;
    std::string plot;
};

// Returns the exit status; throws CLabError on bad input or a failed write,
// having written nothing to standard output and left no file.
int RunReplay(const ReplayOptions& options);
