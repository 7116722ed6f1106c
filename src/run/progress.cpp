/*
 * Draws throttled progress for two kinds of long work. CProgress takes a count of finished units,
 * and Update turns it into a rate and a remaining time, shown as a bar on a terminal or as a plain
 * line elsewhere. CSeedingProgress takes a share and redraws a percentage after a quiet start.
 * Both remember whether something is on screen, so that a line is erased only when one was drawn.
 */
#include "run/progress.h"

#include <unistd.h>

#include <cstdio>
#include <string>
#include <utility>

#include "run/lab_error.h"

namespace {

constexpr int BAR_WIDTH = 40;
constexpr auto REDRAW_INTERVAL = std::chrono::milliseconds(100);
constexpr auto LINE_INTERVAL = std::chrono::seconds(5);

std::string Duration(double seconds) {
    char text[32];
    if (seconds < 90)
        std::snprintf(text, sizeof text, "%.0f s", seconds);
    else if (seconds < 5400)
        std::snprintf(text, sizeof text, "%.0f min", seconds / 60);
    else
        std::snprintf(text, sizeof text, "%.1f h", seconds / 3600);
    return text;
}

}  // namespace

CProgress::CProgress(long long total, bool plainLines, const char* unit, std::chrono::steady_clock::duration delay)
    : total_(total),
      bar_(isatty(STDERR_FILENO) != 0),
      plain_(plainLines && !bar_),
      unit_(unit),
      delay_(delay),
      start_(std::chrono::steady_clock::now()),
      last_(start_) {
    // Setting the last draw one interval back lets the first Update draw the bar at once when
    // there is no delay; plain lines wait a full interval first.
    if (bar_) last_ = start_ - REDRAW_INTERVAL;
}

void CProgress::Update(long long done) {
    if (!bar_ && !plain_) return;
    // With 40 of 100 done at the first call and 60 done 10 seconds after the start, the rate is 20
    // / 10 = 2 per second and 20 s are left.
    if (first_ < 0) first_ = done;
    const auto now = std::chrono::steady_clock::now();
    if (now - start_ < delay_) return;
    // The bar's final update is exempt from the interval, so the full count is drawn even right
    // after another redraw.
    if (now - last_ < (bar_ ? std::chrono::duration_cast<std::chrono::steady_clock::duration>(REDRAW_INTERVAL)
                            : std::chrono::duration_cast<std::chrono::steady_clock::duration>(LINE_INTERVAL)) &&
        !(bar_ && done == total_))
        return;
    last_ = now;
    const double seconds = std::chrono::duration<double>(now - start_).count();
    const double rate = seconds > 0 ? static_cast<double>(done - first_) / seconds : 0.0;
    const std::string left = rate > 0 ? ", about " + Duration(static_cast<double>(total_ - done) / rate) + " left" : "";
    if (plain_) {
        char line[96];
        std::snprintf(line, sizeof line, "%lld of %lld %s, %.1f per second", done, total_, unit_, rate);
        Note(line + (done < total_ ? left : ""));
        std::fflush(stderr);
        return;
    }
    // Rounds down: 50 of 120 fills 16 of the 40 places. Relies on done staying between 0 and
    // total_, so that neither run of characters gets a negative length.
    const int filled = total_ > 0 ? static_cast<int>(done * BAR_WIDTH / total_) : 0;
    const std::string bar = std::string(static_cast<std::size_t>(filled), '#') +
                            std::string(static_cast<std::size_t>(BAR_WIDTH - filled), '.');
    std::fprintf(stderr, "\r[%s] %lld/%lld %s, %.0f/s%s ", bar.c_str(), done, total_, unit_, rate,
                 done < total_ ? left.c_str() : "");
    std::fflush(stderr);
    shown_ = true;
}

void CProgress::Finish() {
    // Resetting the flag makes a second call do nothing, so the destructor may follow an explicit
    // Finish.
    if (!shown_) return;
    shown_ = false;
    std::fprintf(stderr, "\r\033[K");
    std::fflush(stderr);
}

CSeedingProgress::CSeedingProgress(std::string what)
    : CSeedingProgress(std::move(what), isatty(STDERR_FILENO) != 0, std::chrono::seconds(1), stderr) {}

CSeedingProgress::CSeedingProgress(std::string what, bool terminal, std::chrono::milliseconds quiet, std::FILE* out)
    : what_(std::move(what)), terminal_(terminal), quiet_(quiet), out_(out), start_(std::chrono::steady_clock::now()) {}

void CSeedingProgress::Update(double share) {
    if (!terminal_) return;
    if (share <= 0.0) start_ = std::chrono::steady_clock::now();  // a new seeding (a viewer's restart)
    if (share >= 1.0) {
        if (shown_ >= 0) std::fprintf(out_, "\r\033[K");
        std::fflush(out_);
        // Back to -1, so that the next seeding draws its first percentage even if it equals the
        // last one shown here.
        shown_ = -1;
        return;
    }
    if (std::chrono::steady_clock::now() - start_ < quiet_) return;
    const int percent = static_cast<int>(share * 100);
    // Updates arriving within one whole percent write nothing: 0.421 and 0.428 both give 42.
    if (percent == shown_) return;
    shown_ = percent;
    std::fprintf(out_, "\rhalvarine-lab: seeding %s: %d%%", what_.c_str(), percent);
    std::fflush(out_);
}
