#include "lab/replay/replay_command.h"

#include <cstdio>
#include <memory>

#include "output/csv_writer.h"
#include "output/gif_writer.h"
#include "output/video_writer.h"
#include "run/lab_error.h"
#include "run/model_options.h"
#include "output/output_file.h"
#include "output/picture.h"
#include "output/png_writer.h"
#include "run/run_record.h"
#include "output/svg_plot.h"
#include "lab/sweep/sweep_run.h"
#include <fstream>

namespace {

std::vector<CColor> PictureColours() {
    return {BACKGROUND, PALETTE.colours[0], PALETTE.colours[1], PALETTE.colours[2]};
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
        : CRunRecord(options.every, options.metrics, !options.fromRow.empty()), options_(options), pitch_(pitch) {
        if (options.pngFrame > 0) framePicture_ = MakePicture();
        if (gifFile == nullptr && videoFile == nullptr) return;
        animation_ = MakePicture();
        if (gifFile != nullptr) {
            gifFile_ = gifFile;
            gifFile->Write([&](FILE* out) {
                gif_ = std::make_unique<CGifWriter>(out, animation_->Width(), animation_->Height(), PictureColours(),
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

    void OnPresented(std::int64_t frame, const CWorld& world, int moved) override {
        CRunRecord::OnPresented(frame, world, moved);
        if (frame == options_.pngFrame) {
            framePicture_->Draw(world);
            frameTaken = true;
        }
        if (animation_ != nullptr && Sampled(frame)) {
            animation_->Draw(world);
            AddPicture();
            lastAnimated_ = frame;
        }
    }

    // After the run: the animations end on the last presented picture even when
    // --every skipped it; the world still shows it. A run that presented nothing
    // gets the one black picture its window would have kept.
    void FinishAnimations(std::int64_t presented, const CWorld& world) {
        if (animation_ == nullptr) return;
        if (presented > lastAnimated_) {
            animation_->Draw(world);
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
    std::unique_ptr<CPicture> MakePicture() const {
        return std::make_unique<CPicture>(options_.params.width, options_.params.height, pitch_);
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
    std::int64_t lastAnimated_ = 0;
};

}  // namespace

namespace {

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

SSweepRow sweepRow;

}  // namespace

void LoadSweepRow(SReplayOptions& options) {
    std::string file;
    std::int64_t run = 0;
    if (!SplitRowReference(options.fromRow, file, run))
        throw CLabError(EXIT_USAGE, "--from-row: '" + options.fromRow + "' is not FILE:RUN");
    std::ifstream in(file);
    if (!in) throw CLabError(EXIT_USAGE, "--from-row: cannot read " + file);
    std::string line;
    if (!std::getline(in, line) || line != SWEEP_CSV_HEADER)
        throw CLabError(EXIT_USAGE, "--from-row: " + file + " is not a sweep's CSV");
    while (std::getline(in, line)) {
        SSweepRow row;
        if (!ParseSweepRow(line, row) || row.run != run) continue;
        sweepRow = row;
        options.params = row.params;
        options.seed = row.seed;
        // A run's figures describe the world after its last step: the line after it.
        options.frames = row.maxSteps + 1;
        return;
    }
    throw CLabError(EXIT_USAGE, "--from-row: " + file + " has no run " + std::to_string(run));
}

std::string DescribeMetrics(const SMetrics& m) {
    char text[400];
    std::snprintf(text, sizeof text,
                  "%lld steps, %lld moves, likeness %.4f%%, unhappy %.4f%%, interface density %.4f, "
                  "%lld clusters of %.1f agents on average, the largest holding %.2f%% of its kind",
                  static_cast<long long>(m.steps), static_cast<long long>(m.moves), m.likenessPercent,
                  m.unhappyPercent, m.interfaceDensity, static_cast<long long>(m.clusters), m.meanClusterSize,
                  100.0 * m.largestClusterShare);
    return text;
}

int RunReplay(const SReplayOptions& options) {
    const SWorldParams& params = options.params;
    const int pitch = options.cell > 0 ? options.cell : DefaultCellPitch(params.width, params.height);
    if (static_cast<std::int64_t>(pitch) * std::max(params.width, params.height) > MAX_PICTURE_SIDE &&
        (!options.png.empty() || !options.gif.empty() || !options.video.empty()))
        throw CLabError(EXIT_USAGE, "--cell: " + std::to_string(pitch) + " pixels a cell make a picture wider than " +
                                        std::to_string(MAX_PICTURE_SIDE) + " pixels");

    auto csv = OpenIfAsked(options.csv);
    auto png = OpenIfAsked(options.png);
    auto gif = OpenIfAsked(options.gif);
    auto plot = OpenIfAsked(options.plot);
    auto video = OpenIfAsked(options.video);

    CWorld world(params);
    if (options.check) world.SetCheckEveryStep(true);
    CReplayObserver observer(options, pitch, gif.get(), video.get());
    const SRunOutcome outcome = RunWorld(world, options.seed, options.frames, &observer, nullptr, options.changes);
    if (outcome.interrupted) {
        Note("interrupted after " + std::to_string(outcome.frames) + " frames; nothing written");
        return EXIT_INTERRUPTED;
    }
    const std::int64_t presented = outcome.Presented();
    std::string described = DescribeParams(params);
    for (const SThresholdChange& change : options.changes)
        described += (described.empty() ? "" : " ") + ChangeOption(change);
    const std::string start = FormatUtcDate(options.seed) + " UTC (seed " + std::to_string(options.seed) + ")";

    if (png != nullptr) {
        CPicture endPicture(params.width, params.height, pitch);
        const CPicture* picture = &endPicture;
        if (options.pngFrame > 0) {
            if (!observer.frameTaken)
                throw CLabError(EXIT_USAGE, "--png-frame " + std::to_string(options.pngFrame) +
                                                ": the run presents only " + std::to_string(presented) +
                                                " pictures");
            picture = &observer.FramePicture();
        } else if (presented > 0) {
            endPicture.Draw(world);
        } else {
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
    if (!outcome.converged && options.fromRow.empty())
        Note("run started " + start + " has not converged after " + std::to_string(outcome.frames) +
             " frames");
    if (!options.fromRow.empty()) {
        const SFrameRecord& last = observer.frames.back();
        const SRunFigures again{last.metrics.steps,
                                last.metrics.moves,
                                last.pass.unhappy == 0 ? 1 : 0,
                                last.metrics.likenessPercent,
                                last.metrics.unhappyPercent,
                                last.metrics.interfaceDensity,
                                last.metrics.clusters,
                                last.metrics.meanClusterSize,
                                last.metrics.largestClusterShare};
        const std::string figures = FiguresText(again);
        if (figures != FiguresText(sweepRow.figures))
            throw CLabError(EXIT_IO_ERROR, "run " + std::to_string(sweepRow.run) + " repeated gives " + figures +
                                               ", its row says " + FiguresText(sweepRow.figures));
        Note("run " + std::to_string(sweepRow.run) + " repeated: the row's figures exactly: steps,moves,converged,"
             "likeness_percent,unhappy_percent,interface_density,clusters,mean_cluster_size,largest_cluster_share = " +
             figures);
    }
    return 0;
}
