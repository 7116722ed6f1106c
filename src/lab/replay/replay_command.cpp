#include "lab/replay/replay_command.h"

#include <sys/stat.h>

#include <CLI/CLI.hpp>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "command/model_option_line.h"
#include "lab/sweep/sweep_resume.h"
#include "output/csv_writer.h"
#include "output/gif_writer.h"
#include "output/output_file.h"
#include "output/picture.h"
#include "output/png_writer.h"
#include "output/svg_plot.h"
#include "output/video_writer.h"
#include "parallel/mpi_job.h"
#include "run/interrupt.h"
#include "run/lab_error.h"
#include "run/memory_limit.h"
#include "run/progress.h"
#include "run/run_record.h"

namespace {

constexpr int MOST_CELL_PIXELS = 64;
// A replay shows its progress only once it has run this long, and looks at the
// clock only every so many frames.
constexpr auto PROGRESS_DELAY = std::chrono::seconds(1);
constexpr std::int64_t PROGRESS_FRAMES = 64;

// The gutters, the empty cells and each kind of the model.
std::vector<CColor> PictureColours(int kinds) {
    std::vector<CColor> colours = {BACKGROUND};
    for (int code = 0; code <= kinds; ++code) colours.push_back(PALETTE.colours[code]);
    return colours;
}

std::unique_ptr<COutputFile> OpenIfAsked(const std::string& path) {
    return path.empty() ? nullptr : std::make_unique<COutputFile>(path);
}

// Records the frames and takes the pictures asked for as the window would
// present them. Pictures are made only when an output wants them: on a large
// grid each is many megabytes.
class CReplayObserver : public CRunRecord {
public:
    CReplayObserver(const SReplayOptions& options, int pitch, COutputFile* gifFile, COutputFile* videoFile)
        : CRunRecord(options.every, options.metrics, !options.fromRow.empty()),
          options_(options),
          pitch_(pitch),
          progress_(options.frames, false, "frames", PROGRESS_DELAY) {
        // A line's pictures show its history, kept only when a picture is asked for.
        if (DrawsHistory(options.params) &&
            (!options.png.empty() || gifFile != nullptr || videoFile != nullptr))
            history_ = std::make_unique<CLineHistory>(options.params.width, options.every, HistoryRowsAt(pitch));
        if (options.pngFrame > 0 && history_ == nullptr) framePicture_ = MakePicture(options.params.height);
        if (gifFile == nullptr && videoFile == nullptr) return;
        // An animation's frames are as tall as the run can fill.
        animation_ = MakePicture(history_ == nullptr ? options.params.height
                                                     : HistoryRowsOfRun(options.frames, options.every, pitch));
        if (gifFile != nullptr) {
            gifFile_ = gifFile;
            gifFile->Write([&](FILE* out) {
                gif_ = std::make_unique<CGifWriter>(out, animation_->Width(), animation_->Height(),
                                                    PictureColours(options.params.kinds),
                                                    static_cast<int>(WINDOW_FRAME_CS * options.every));
            });
        }
        if (videoFile != nullptr) {
            videoFile_ = videoFile;
            videoFile->Write([&](FILE* out) {
                SVideoOptions video;
                video.scale = VideoScaleFor(pitch, animation_->Width(), animation_->Height());
                video_ = std::make_unique<CVideoWriter>(out, animation_->Width(), animation_->Height(), options.fps,
                                                        video);
            });
        }
    }

    bool OnPass(std::int64_t frame, const CWorld& world, bool last) override {
        if (frame % PROGRESS_FRAMES == 0) progress_.Update(frame);
        return CRunRecord::OnPass(frame, world, last);
    }

    void FinishProgress() { progress_.Finish(); }

    // The seeded line, the first row of a line's history.
    void OnSeeded(const CWorld& world) {
        if (history_ != nullptr) history_->Take(world);
    }

    void OnPresented(std::int64_t frame, const CWorld& world, int moved) override {
        CRunRecord::OnPresented(frame, world, moved);
        if (history_ != nullptr && world.Steps() % options_.every == 0) history_->Take(world);
        if (frame == options_.pngFrame) {
            if (history_ != nullptr) {
                history_->Take(world);
                framePicture_ = MakePicture(history_->Rows());
            }
            Draw(*framePicture_, world);
            frameTaken = true;
        }
        if (animation_ != nullptr && Sampled(frame)) {
            Draw(*animation_, world);
            AddPicture();
            lastAnimated_ = frame;
        }
    }

    // The picture at the end: the world, or a line's history up to its last step.
    std::unique_ptr<CPicture> EndPicture(const CWorld& world) {
        if (history_ != nullptr) history_->Take(world);
        std::unique_ptr<CPicture> picture =
            MakePicture(history_ == nullptr ? options_.params.height : history_->Rows());
        Draw(*picture, world);
        return picture;
    }

    // After the run: the animations end on the last presented picture even when
    // --every skipped it; the world still shows it. A run that presented nothing
    // gets the one black picture its window would have kept.
    void FinishAnimations(std::int64_t presented, const CWorld& world) {
        if (animation_ == nullptr) return;
        if (presented > lastAnimated_) {
            Draw(*animation_, world);
            AddPicture();
        } else if ((gif_ != nullptr && gif_->Frames() == 0) || (video_ != nullptr && video_->Frames() == 0)) {
            AddPicture();
        }
        if (gif_ != nullptr) gifFile_->Write([&](FILE*) { gif_->Finish(); });
        if (video_ != nullptr) videoFile_->Write([&](FILE*) { video_->Finish(); });
    }

    const CPicture& FramePicture() const { return *framePicture_; }
    bool frameTaken = false;

private:
    std::unique_ptr<CPicture> MakePicture(int rows) const {
        return std::make_unique<CPicture>(options_.params.width, rows, pitch_, CellShapeOf(options_.params));
    }

    // The world drawn, or for a line its history with the world's step as its last row.
    void Draw(CPicture& picture, const CWorld& world) {
        if (history_ == nullptr) {
            picture.Draw(world);
            return;
        }
        history_->Take(world);
        picture.DrawHistory(*history_);
    }

    // A writer's failure becomes its file's (COutputFile::Write): one line
    // naming the file, status 1.
    void AddPicture() {
        if (gif_ != nullptr) gifFile_->Write([&](FILE*) { gif_->Add(animation_->Pixels()); });
        if (video_ != nullptr) videoFile_->Write([&](FILE*) { video_->Add(animation_->Pixels()); });
    }

    const SReplayOptions& options_;
    int pitch_;
    COutputFile* gifFile_ = nullptr;
    std::unique_ptr<CGifWriter> gif_;
    COutputFile* videoFile_ = nullptr;
    std::unique_ptr<CVideoWriter> video_;
    std::unique_ptr<CPicture> animation_;  // the picture the GIF and the video take
    std::unique_ptr<CPicture> framePicture_;
    std::unique_ptr<CLineHistory> history_;  // a line's rows, when a picture shows them
    std::int64_t lastAnimated_ = 0;
    CProgress progress_;  // on a terminal only, once the run has taken a while
};

// "FILE:RUN", split at the last colon.
bool SplitRowReference(const std::string& text, std::string& file, std::int64_t& run) {
    const std::size_t colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == text.size()) return false;
    const std::string number = text.substr(colon + 1);
    if (number.find_first_not_of("0123456789") != std::string::npos || number.size() > 18) return false;
    file = text.substr(0, colon);
    run = std::stoll(number);
    return true;
}

// A sweep's CSV read a line at a time, so that memory stays small whatever the
// file holds: a regular file or a pipe, lines of at most MOST_ROW_FILE_LINE
// bytes. Anything else is refused (status 2) before a byte is read: a device
// such as /dev/zero would never end.
class CRowFile {
public:
    explicit CRowFile(const std::string& path) : path_(path) {
        struct stat info {};
        if (stat(path.c_str(), &info) != 0)
            throw CLabError(EXIT_USAGE, "--from-row: cannot read " + ShownText(path) + ": " + std::strerror(errno));
        if (S_ISDIR(info.st_mode))
            throw CLabError(EXIT_USAGE, "--from-row: " + ShownText(path) + " is a directory, not a sweep's CSV");
        if (!S_ISREG(info.st_mode) && !S_ISFIFO(info.st_mode)) Unreadable();
        in_ = std::fopen(path.c_str(), "rb");
        if (in_ == nullptr)
            throw CLabError(EXIT_USAGE, "--from-row: cannot read " + ShownText(path) + ": " + std::strerror(errno));
        // The name may have changed what it points to since it was looked at.
        if (fstat(fileno(in_), &info) != 0 || (!S_ISREG(info.st_mode) && !S_ISFIFO(info.st_mode))) {
            std::fclose(in_);
            Unreadable();
        }
    }
    ~CRowFile() { std::fclose(in_); }
    CRowFile(const CRowFile&) = delete;
    CRowFile& operator=(const CRowFile&) = delete;

    // The next line without its break; false at the end of the file.
    bool Next(std::string& line) {
        line.clear();
        int c = 0;
        while ((c = getc_unlocked(in_)) != EOF && c != '\n') {
            if (line.size() == MOST_ROW_FILE_LINE)
                throw CLabError(EXIT_USAGE, "--from-row: line " + std::to_string(number_ + 1) + " of " +
                                                ShownText(path_) + " is longer than " +
                                                std::to_string(MOST_ROW_FILE_LINE >> 20) +
                                                " MiB: not a sweep's row");
            line += static_cast<char>(c);
        }
        if (std::ferror(in_))
            throw CLabError(EXIT_USAGE, "--from-row: cannot read " + ShownText(path_) + ": " + std::strerror(errno));
        if (c == EOF && line.empty()) return false;
        ++number_;
        return true;
    }
    // The line Next gave last, from 1.
    std::int64_t Number() const { return number_; }

private:
    [[noreturn]] void Unreadable() const {
        throw CLabError(EXIT_USAGE, "--from-row: " + ShownText(path_) +
                                        " is neither a regular file nor a pipe, so not a sweep's CSV");
    }

    std::string path_;
    FILE* in_ = nullptr;
    std::int64_t number_ = 0;
};

}  // namespace

void LoadSweepRow(SReplayOptions& options) {
    std::string file;
    std::int64_t run = 0;
    if (!SplitRowReference(options.fromRow, file, run))
        throw CLabError(EXIT_USAGE, "--from-row: '" + ShownText(options.fromRow) + "' is not FILE:RUN");
    CRowFile rows(file);
    std::string line;
    if (!rows.Next(line)) throw CLabError(EXIT_USAGE, "--from-row: " + ShownText(file) + " is empty, not a sweep's CSV");
    if (line != SWEEP_CSV_HEADER && line != SWEEP_CSV_HEADER_WITHOUT_RUNS && line != SWEEP_CSV_HEADER_WITHOUT_NOISE)
        throw CLabError(EXIT_USAGE, "--from-row: " + ShownText(file) + " is not a sweep's CSV (its first line is not "
                                                                      "a sweep's header)");
    std::int64_t last = -1;
    while (rows.Next(line)) {
        // Rows are read in order up to the run's: a damaged one on the way is
        // named, not passed over, since it may be the run asked for.
        SSweepRow row;
        std::string problem;
        if (!ParseSweepRow(line, row, &problem))
            throw CLabError(EXIT_USAGE, "--from-row: line " + std::to_string(rows.Number()) + " of " +
                                            ShownText(file) + " is not a sweep's row: " + problem);
        last = row.run;
        if (row.run != run) continue;
        const std::string against = RowAgainstManifest(file, row);
        if (!against.empty()) throw CLabError(EXIT_USAGE, "--from-row: " + against);
        options.row = row;
        options.params = row.params;
        options.seed = row.seed;
        // A run's figures describe the world after its last step: the line after it.
        options.frames = row.maxSteps + 1;
        return;
    }
    throw CLabError(EXIT_USAGE, "--from-row: " + ShownText(file) + " has no run " + std::to_string(run) +
                                    (last < 0 ? std::string(": it holds no row") : ": its last row is run " +
                                                                                      std::to_string(last)));
}

std::string DescribeMetrics(const SMetrics& m) {
    SFigures figures;
    static_cast<SMetrics&>(figures) = m;
    return MetricsLine(figures);
}

int RunReplay(const SReplayOptions& options) {
    const SWorldParams& params = options.params;
    const int pitch = options.cell > 0 ? options.cell : DefaultCellPitch(params.width, params.height);
    if (static_cast<std::int64_t>(pitch) * std::max(params.width, params.height) > MAX_PICTURE_SIDE &&
        (!options.png.empty() || !options.gif.empty() || !options.video.empty()))
        throw CLabError(EXIT_USAGE, "--cell: " + std::to_string(pitch) + " pixels a cell make a picture wider than " +
                                        std::to_string(MAX_PICTURE_SIDE) + " pixels");

    // The pictures a replay holds at once: the PNG's, the one it keeps for
    // --png-frame, and an animation's current and last one.
    // A line's picture is its history, a row a step kept.
    const std::int64_t pictureCells =
        DrawsHistory(params) ? std::int64_t{params.width} * HistoryRowsOfRun(options.frames, options.every, pitch)
                             : params.Cells();
    const std::uint64_t pictureBytes = std::uint64_t{4} * static_cast<std::uint64_t>(pictureCells) *
                                       static_cast<std::uint64_t>(pitch) * static_cast<std::uint64_t>(pitch);
    const std::uint64_t pictures = (options.png.empty() ? 0 : 1) + (options.pngFrame > 0 ? 1 : 0) +
                                   (options.gif.empty() ? 0 : 2) + (options.video.empty() ? 0 : 2);
    RequireMemoryFor(params, 1, pictures * pictureBytes, options.check, "a smaller --size");

    auto csv = OpenIfAsked(options.csv);
    auto png = OpenIfAsked(options.png);
    auto gif = OpenIfAsked(options.gif);
    auto plot = OpenIfAsked(options.plot);
    auto video = OpenIfAsked(options.video);
    auto ownThresholds = OpenIfAsked(options.ownThresholds);

    CWorld world(params);
    if (options.check) world.SetCheckEveryStep(true);
    CReplayObserver observer(options, pitch, gif.get(), video.get());
    // The thresholds are taken between the seeding and frame 1, before a change
    // planned for step 1 replaces them. A sweep's run goes on to its cap however
    // still the world stands, and its row is repeated the same way.
    {
        CSeedingProgress seeding("the " + std::to_string(params.width) + " x " + std::to_string(params.height) + " world");
        world.Seed(options.seed, seeding.Callback());
    }
    observer.OnSeeded(world);
    if (ownThresholds != nullptr) ownThresholds->Write([&](FILE* out) { WriteAgentThresholdsCsv(out, world); });
    const SRunOutcome outcome =
        RunFrames(world, options.frames, &observer, nullptr, options.changes, options.fromRow.empty());
    observer.FinishProgress();
    if (outcome.interrupted) {
        Note("interrupted after " + std::to_string(outcome.frames) + " frames; nothing written");
        return InterruptStatus();
    }
    const std::int64_t presented = outcome.Presented();
    std::string described = DescribeParams(params);
    for (const SThresholdChange& change : options.changes)
        described += (described.empty() ? "" : " ") + ChangeOption(change);
    const std::string start = FormatUtcDate(options.seed) + " UTC (seed " + std::to_string(options.seed) + ")";

    if (png != nullptr) {
        std::unique_ptr<CPicture> endPicture;
        const CPicture* picture = nullptr;
        if (options.pngFrame > 0) {
            if (!observer.frameTaken)
                throw CLabError(EXIT_USAGE, "--png-frame " + std::to_string(options.pngFrame) +
                                                ": the run presents only " + std::to_string(presented) +
                                                " pictures");
            picture = &observer.FramePicture();
        } else if (presented > 0) {
            endPicture = observer.EndPicture(world);
            picture = endPicture.get();
        } else {
            endPicture = std::make_unique<CPicture>(params.width, params.height, pitch, CellShapeOf(params));
            picture = endPicture.get();
            Note("the first pass found nobody unhappy, so the window never presented a picture; "
                 "the PNG is its black buffer");
        }
        png->Write([&](FILE* out) { WritePng(out, picture->Pixels(), picture->Width(), picture->Height()); });
        png->Commit();
    }
    observer.FinishAnimations(presented, world);
    if (gif != nullptr) gif->Commit();
    if (video != nullptr) video->Commit();
    if (csv != nullptr) {
        WriteRunCsv(csv->Stream(), observer);
        csv->Commit();
    }
    if (ownThresholds != nullptr) ownThresholds->Commit();
    if (plot != nullptr) {
        WriteRunPlot(plot->Stream(), observer, outcome.converged,
                     "Halvarine run started " + start + (described.empty() ? "" : ", " + described));
        plot->Commit();
    }

    PrintLines(observer);
    std::fflush(stdout);
    if (options.metrics && !observer.frames.empty())
        Note("at the last line, frame " + std::to_string(outcome.frames) + ": " +
             DescribeMetrics(observer.frames.back().metrics));
    if (outcome.frozen)
        Note("run started " + start + " is frozen: no unhappy agent can move under its rule since step " +
             std::to_string(outcome.frozenSince) + "; stopped after " + std::to_string(outcome.frames) + " frames");
    else if (!outcome.converged && options.fromRow.empty())
        Note("run started " + start + " has not converged after " + std::to_string(outcome.frames) +
             " frames");
    if (!options.fromRow.empty()) {
        const SFrameRecord& last = observer.frames.back();
        SRunFigures again;
        static_cast<SMetrics&>(again) = last.metrics;
        again.converged = last.pass.unhappy == 0 ? 1 : 0;
        // A row of an older sweep has no run lengths or dissimilarity to compare.
        const bool later = HasLaterFigures(options.row.figures);
        const auto text = [later](const SRunFigures& f) {
            return FiguresText(f) + (later ? "," + LaterFiguresText(f) : std::string());
        };
        const std::string figures = text(again);
        if (figures != text(options.row.figures))
            throw CLabError(EXIT_IO_ERROR, "run " + std::to_string(options.row.run) + " repeated gives " + figures +
                                               ", its row says " + text(options.row.figures));
        Note("run " + std::to_string(options.row.run) + " repeated: the row's figures exactly: " +
             ColumnNames(SweepFigureColumns()) +
             (later ? "," + ColumnNames(SweepLaterFigureColumns()) : std::string()) + " = " + figures);
    }
    return 0;
}

std::shared_ptr<SReplayCommandLine> AddReplayCommand(CLI::App& app) {
    auto line = std::make_shared<SReplayCommandLine>();
    SReplayOptions& options = line->options;
    CLI::App* command = app.add_subcommand(
        "replay", "Replay one start second: the window's statistics lines, on request a table, pictures, video, a plot");
    line->command = command;
    AddStartOptions(*command, line->at, line->seed, "Start second as the number the window passes to srand");
    command->add_option("--from-row", options.fromRow, "Repeat run RUN of a sweep's CSV and check its figures")
        ->type_name("FILE:RUN");
    AddModelOptions(*command, line->model);
    CLI::Option* frames = command->add_option("--frames", options.frames, "Most frames to run")
                              ->transform(WholeNumber(1, MOST_FRAMES))
                              ->capture_default_str();
    command->add_option("--max-steps", options.frames, "The same: most steps (frames) to run")
        ->transform(WholeNumber(1, MOST_FRAMES))
        ->excludes(frames);
    CLI::Option* png =
        AddFileOption(*command, "--png", options.png, "Write the window's picture at the end as PNG", EFileFormat::PNG);
    command->add_option("--png-frame", options.pngFrame, "With --png: the picture presented at the end of frame K")
        ->transform(WholeNumber(1, MOST_FRAMES))
        ->needs(png);
    AddFileOption(*command, "--gif", options.gif, "Write the presented pictures as an animated GIF", EFileFormat::GIF);
    AddFileOption(*command, "--video", options.video, "Write the presented pictures as H.264 video (MP4)",
                  EFileFormat::MP4);
    command->add_option("--fps", options.fps, "With --video: pictures per second")
        ->transform(WholeNumber(1, MAX_FPS))
        ->capture_default_str();
    command
        ->add_option("--every", options.every,
                     "Every N-th line, CSV row, GIF and video picture (1, N+1, 2N+1, ... and the last)")
        ->transform(WholeNumber(1, MOST_FRAMES));
    AddFileOption(*command, "--csv", options.csv, "Write one row per frame as CSV", EFileFormat::CSV);
    AddFileOption(*command, "--plot", options.plot, "Write likeness and unhappy share per frame as SVG",
                  EFileFormat::SVG);
    AddFileOption(*command, "--own-thresholds", options.ownThresholds,
                  "Write each agent's threshold as drawn at seeding, one row per agent, as CSV", EFileFormat::CSV);
    command->add_option("--cell", options.cell, "Picture pixels per cell (default: fits the grid's size)")
        ->type_name("PX")
        ->transform(WholeNumber(1, MOST_CELL_PIXELS));
    command->add_flag("--metrics", options.metrics,
                      "Metric columns in the CSV, and the last line's metrics on standard error");
    command->add_flag("--check", options.check, "Recount the whole world after every step; stop on a difference");
    command
        ->add_option("--change", line->changes,
                     "From step STEP on, threshold F (F1,F2: one per kind); may be given many times")
        ->type_name("STEP:F");
    return line;
}

int RunReplayCommand(const SReplayCommandLine& line) {
    // Inside an MPI job one process replays; the others have nothing to do.
    if (MpiRank() != 0) return 0;
    SReplayOptions options = line.options;
    RefuseSharedOutputs({{"--csv", options.csv},
                         {"--png", options.png},
                         {"--gif", options.gif},
                         {"--video", options.video},
                         {"--plot", options.plot},
                         {"--own-thresholds", options.ownThresholds}});
    options.params = MakeParams(line.model);
    options.changes = ParseThresholdChanges(line.changes);
    CheckThresholdChanges(options.changes, options.params);
    if (!options.fromRow.empty()) {
        const bool framesGiven = line.command->count("--frames") + line.command->count("--max-steps") > 0;
        if (!line.at.empty() || line.seed >= 0 || line.model.Given() || framesGiven || !line.changes.empty())
            throw CLabError(EXIT_USAGE, "--from-row: the row gives the model, the seed and the cap");
        LoadSweepRow(options);
        return RunReplay(options);
    }
    if (line.at.empty() == (line.seed < 0))
        throw CLabError(EXIT_USAGE, "replay: give the start second as either --at DATE or --seed N");
    options.seed = line.at.empty() ? static_cast<Seed>(line.seed) : ParseUtcDate(line.at).value();
    return RunReplay(options);
}
