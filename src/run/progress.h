// Progress on standard error: on a terminal one bar, redrawn in place at most
// ten times a second; elsewhere (a log file, a cluster job), when asked for, a
// plain line every few seconds. Nothing at all otherwise.
#pragma once

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

class CProgress {
public:
    // plainLines: write the plain lines when standard error is not a terminal.
    // unit names what is counted ("runs", "frames"); nothing is shown until
    // delay has passed, so that a short job stays silent.
    explicit CProgress(long long total, bool plainLines = false, const char* unit = "runs",
                       std::chrono::steady_clock::duration delay = {});
    // Called with the runs (units) finished so far.
    void Update(long long done);
    // Clears the bar's line so that what follows starts on a clean one.
    void Finish();
    // Finishes too, so that an error thrown past the job still starts its
    // message on a clean line.
    ~CProgress() { Finish(); }
    CProgress(const CProgress&) = delete;
    CProgress& operator=(const CProgress&) = delete;

private:
    long long total_;
    bool bar_;
    bool plain_;
    const char* unit_;
    std::chrono::steady_clock::duration delay_;
    bool shown_ = false;  // the bar has been drawn, and Finish clears it
    long long first_ = -1;  // runs done at the first update: earlier ones (a resume) do not count for the rate
    std::chrono::steady_clock::time_point start_;
    std::chrono::steady_clock::time_point last_;
};

// The seeding of one large world, on a terminal: nothing for its first second
// (most worlds are seeded sooner), then "halvarine-lab: seeding WHAT: 42%"
// redrawn in place, and the line cleared once seeding is done. Nothing at all
// when standard error is not a terminal. Give Callback() to CWorld::Seed; one
// object may see several seedings, each starting at share 0.
class CSeedingProgress {
public:
    explicit CSeedingProgress(std::string what);
    // For tests: whether out counts as a terminal, and the quiet start.
    CSeedingProgress(std::string what, bool terminal, std::chrono::milliseconds quiet, std::FILE* out);
    // Called with the share done, 0 to 1.
    void Update(double share);
    std::function<void(double)> Callback() {
        return [this](double share) { Update(share); };
    }

private:
    std::string what_;
    bool terminal_;
    std::chrono::milliseconds quiet_;
    std::FILE* out_;
    std::chrono::steady_clock::time_point start_;
    int shown_ = -1;  // the percentage on screen; -1 before the first
};
