/*
 * Draws a text bar on standard error from the running count, timing redraws and the average rate
 * with the steady clock.
 */
#include "progress.h"

#include <unistd.h>

#include <cstdio>
#include <string>

namespace {

constexpr int BAR_WIDTH = 40;
constexpr auto REDRAW_INTERVAL = std::chrono::milliseconds(100);

}  // namespace

// Backdating last_ by one interval lets the first Update draw at once.
CProgress::CProgress(int total)
    : total_(total),
      shown_(isatty(STDERR_FILENO) != 0),
      start_(std::chrono::steady_clock::now()),
      last_(start_ - REDRAW_INTERVAL) {}

void CProgress::Update(int done) {
    if (!shown_) return;
    const auto now = std::chrono::steady_clock::now();
    // The final count skips the throttle, so the bar ends full.
    if (now - last_ < REDRAW_INTERVAL && done != total_) return;
    last_ = now;
    // Widened before multiplying to avoid int overflow; 3 of 7 runs fill 120 / 7 = 17 cells.
    const int filled = total_ > 0 ? static_cast<int>(static_cast<long long>(done) * BAR_WIDTH / total_) : 0;
    const double seconds = std::chrono::duration<double>(now - start_).count();
    const std::string bar = std::string(static_cast<std::size_t>(filled), '#') +
                            std::string(static_cast<std::size_t>(BAR_WIDTH - filled), '.');
    std::fprintf(stderr, "\r[%s] %d/%d runs, %.0f/s ", bar.c_str(), done, total_,
                 seconds > 0 ? done / seconds : 0.0);
    std::fflush(stderr);
}

void CProgress::Finish() {
    if (!shown_) return;
    // Returns to column one, then erases to the line's end.
    std::fprintf(stderr, "\r\033[K");
    std::fflush(stderr);
}
