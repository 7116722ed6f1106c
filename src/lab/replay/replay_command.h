// `halvarine-lab replay`: one start second's run, its lines on standard output
// and, on request, its table, picture, animation and plot.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/metrics.h"
#include "engine/params.h"
#include "lab/sweep/sweep_run.h"
#include "command/command_line.h"
#include "run/model_options.h"
#include "run/start_time.h"
#include "run/threshold_change.h"

constexpr int WINDOW_FRAME_CS = 5;  // the window's 50 ms per frame, in GIF hundredths

struct SReplayOptions {
    Seed seed = 0;
    SWorldParams params;
    std::int64_t frames = DEFAULT_FRAME_CAP;  // lines before the run is given up
    std::int64_t every = 1;                   // lines, rows and GIF pictures: every N-th, and the last
    int cell = 0;                             // picture pixels per cell; 0 picks one for the grid's size
    bool metrics = false;                     // metric columns in the CSV, final figures on standard error
    bool check = false;                       // recount the whole world after every step
    std::string csv;
    std::string png;
    std::int64_t pngFrame = 0;  // 0: the picture the window shows at the end
    std::string gif;
    std::string video;  // H.264 in MP4, one frame per kept picture
    int fps = 20;       // the window's pace, one picture per 50 ms
    std::string plot;
    std::string ownThresholds;  // every agent's threshold just after seeding
    // Thresholds changed during the run, sorted by step (as the viewer plans them).
    std::vector<SThresholdChange> changes;
    // A sweep's row to repeat, "FILE:RUN": its parameters, seed and cap replace
    // the options, and its figures are compared with the run's at the end.
    std::string fromRow;
    SSweepRow row{};  // the row itself, once read (LoadSweepRow)
};

// The command line as given: the options above, and the start second, model
// and changes as typed.
struct SReplayCommandLine : SCommandLine {
    SReplayOptions options;
    std::string at;
    std::int64_t seed = -1;
    SModelOptionText model;
    std::vector<std::string> changes;  // "STEP:F" or "STEP:F1,F2"
};

// Declares the command and its options on the lab's app.
std::shared_ptr<SReplayCommandLine> AddReplayCommand(CLI::App& app);

// Checks the command line and replays. Returns the exit status; throws
// CLabError on bad input or a failed write, having written nothing to
// standard output and left no file.
int RunReplayCommand(const SReplayCommandLine& line);

// Lines of a row file longer than this are refused: a sweep's row is some
// hundreds of bytes.
constexpr std::size_t MOST_ROW_FILE_LINE = std::size_t{1} << 20;

// Reads run `run` of a sweep's CSV into options (parameters, seed, cap, the
// row), a line at a time up to the run's. Throws CLabError (usage, one line)
// when the file is not a regular file or a pipe, a line is longer than
// MOST_ROW_FILE_LINE, the header or a row on the way is not a sweep's (a row
// whose columns contradict each other included: ParseSweepRow), or the run is
// not there.
void LoadSweepRow(SReplayOptions& options);

// The replay itself, of options as checked; the same exit status and errors.
int RunReplay(const SReplayOptions& options);

// The metrics of a run's end as one line for a person.
std::string DescribeMetrics(const SMetrics& metrics);
