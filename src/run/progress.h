// Progress on standard error: on a terminal one bar, redrawn in place at most
// ten times a second; elsewhere (a log file, a cluster job), when asked for, a
// plain line every few seconds. Nothing at all otherwise.
#pragma once

#include <chrono>

class CProgress {
public:
    // plainLines: write the plain lines when standard error is not a terminal.
    explicit CProgress(long long total, bool plainLines = false);
    // Called with the runs finished so far.
    void Update(long long done);
    // Clears the bar's line so that what follows starts on a clean one.
    void Finish();

private:
    long long total_;
    bool bar_;
    bool plain_;
    long long first_ = -1;  // runs done at the first update: earlier ones (a resume) do not count for the rate
    std::chrono::steady_clock::time_point start_;
    std::chrono::steady_clock::time_point last_;
};
