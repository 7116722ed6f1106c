// Everything the viewer knows and decides, without SDL: the run (a timeline
// that steps both ways), whether it runs, its speed, its threshold changes, the
// chart's figures, the last message, and every text the window, its title,
// saved pictures and standard output show. The window loop (viewer.cpp) feeds
// it actions and time, and draws what it says.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "output/line_history.h"
#include "output/picture.h"
#include "viewer/core/chart_series.h"
#include "viewer/core/keymap.h"
#include "viewer/core/pace.h"
#include "viewer/core/threshold_ladder.h"
#include "viewer/core/timeline.h"
#include "viewer/core/view_options.h"

enum class EState { Running, Paused, Converged };

// Rows of a line's history the viewer shows: as many as the line has cells,
// a square of cells, within 64 and a picture's most at the line's pitch.
int ViewRows(int cells);

struct SSaved {
    bool ok = false;
    std::string path;
};

class CSession {
public:
    explicit CSession(const SViewOptions& options);

    // Acts on a key's action. Save and Quit are the window loop's to act on.
    void Act(EAction action);
    // One step of a running run; pauses on reaching the step asked for with
    // --pause-at. False, with nothing done, when the run does not want steps.
    bool RunStep();
    bool WantsSteps() const { return State() == EState::Running; }
    EState State() const;

    // Writes the picture of the step on screen, at the lab's picture pitch,
    // into folder as halvarine-<seed>-<step>.png, with the run's story in its
    // Description chunk; sets the message either way.
    SSaved Save(const std::string& folder);

    // The lab's picture of the step on screen, at the lab's pitch: what Save
    // writes, and replay --png --png-frame STEP of the same run.
    std::unique_ptr<CPicture> Picture() const;
    // What the window shows in the grid's place: the world, or for a line its
    // history (a row a step, at most ViewRows(width) of them), which this
    // keeps up with every step, forward or back.
    int PictureCols() const { return timeline_.World().Width(); }
    int PictureRows() const { return history_ != nullptr ? history_->MostRows() : timeline_.World().Height(); }
    const CLineHistory* History() const { return history_.get(); }

    // The figures of the world on screen (computed once per step or change)
    // and, as a side effect, their point on the chart.
    const SStatistics& Figures();

    // Texts: STATUS_LINES lines, the window's title, the two lines about the
    // cell under the pointer, and the line for standard output at the end.
    std::vector<std::string> StatusLines();
    std::string Title() const;
    std::vector<std::string> CellLines(std::optional<std::pair<int, int>> cell) const;
    std::string Summary() const;
    // The run so far as one line: seed, step, every threshold and the step it
    // took effect, and the command that repeats it.
    std::string Story() const;
    // The command line that repeats this run up to the step on screen.
    std::string RepeatCommand() const;

    // The last thing said to the user: a saved file, a key that could not act.
    const std::string& Message() const { return message_; }
    const std::string& MessageDetail() const { return messageDetail_; }
    bool MessageIsError() const { return messageIsError_; }

    const CTimeline& Timeline() const { return timeline_; }
    const CSpeed& Speed() const { return speed_; }
    const CThresholdLadder& Ladder() const { return ladder_; }
    const CChartSeries& Chart() const { return chart_; }
    // Bumped whenever the world or its thresholds change: the picture and the
    // figures must be drawn again.
    std::uint64_t Version() const { return version_; }

private:
    void Say(const std::string& message, const std::string& detail = "", bool error = false);
    void MoveThreshold(bool up);
    void Restart(std::uint32_t seed);
    // The history after the timeline has moved: rows forgotten past the step,
    // the run taken again from step 0 when rows dropped for room are needed.
    void FollowHistory();
    std::string Thresholds(const double* threshold) const;
    const char* StateName() const;

    SViewOptions options_;
    CTimeline timeline_;
    CThresholdLadder ladder_;
    CSpeed speed_;
    CChartSeries chart_;
    std::unique_ptr<CLineHistory> history_;  // a line's rows on screen
    bool running_;
    std::uint64_t version_ = 0;
    std::uint64_t figuresVersion_ = ~std::uint64_t{0};
    SStatistics figures_;
    std::string message_;
    std::string messageDetail_;
    bool messageIsError_ = false;
};
