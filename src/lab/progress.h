// The ensemble's progress bar: one line on standard error, redrawn in place at
// most ten times a second, and only when standard error is a terminal.
#pragma once

#include <chrono>

class CProgress {
public:
    explicit CProgress(int total);
    // Called with the runs finished so far.
    void Update(int done);
    // Clears the bar's line so that what follows starts on a clean one.
    void Finish();

private:
    int total_;
    bool shown_;
    std::chrono::steady_clock::time_point start_;
    std::chrono::steady_clock::time_point last_;
};
