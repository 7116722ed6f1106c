#include "replay_command.h"

#include <cstdio>
#include <memory>
#include <stdexcept>

#include "csv_writer.h"
#include "gif_writer.h"
#include "lab_error.h"
#include "output_file.h"
#include "picture.h"
#include "png_writer.h"
#include "run_record.h"
#include "svg_plot.h"

namespace {

std::vector<CColor> PictureColours() {
    return {BACKGROUND, PALETTE.colours[0], PALETTE.colours[1], PALETTE.colours[2]};
}

std::unique_ptr<COutputFile> OpenIfAsked(const std::string& path) {
    return path.empty() ? nullptr : std::make_unique<COutputFile>(path);
}

// Records the frames and takes the pictures asked for as the window would
// present them.
class CReplayObserver : public CRunRecord {
public:
    CReplayObserver(const ReplayOptions& options, COutputFile* gifFile) : options_(options) {
        if (gifFile != nullptr) {
            gifFile_ = gifFile;
            gif_ = std::make_unique<CGifWriter>(gifFile->Stream(), WINDOW_SIZE, WINDOW_SIZE,
                                                PictureColours(), WINDOW_FRAME_CS * options.every);
        }
    }

    void OnPresented(int frame, bool moved) override {
        CRunRecord::OnPresented(frame, moved);
        if (frame == options_.pngFrame) {
            framePicture_.Draw();
            frameTaken = true;
        }
        if (gif_ != nullptr && (frame - 1) % options_.every == 0) {
            gifPicture_.Draw();
            AddToGif();
            lastGifFrame_ = frame;
        }
    }

    // After the run: the animation ends on the last presented picture even when
    // --every skipped it; grid still shows it. A run that presented nothing gets
    // the one black picture its window would have kept.
    void FinishGif(int presented) {
        if (gif_ == nullptr) return;
        if (presented > lastGifFrame_) gifPicture_.Draw();
        if (presented > lastGifFrame_ || gif_->Frames() == 0) AddToGif();
        try {
            gif_->Finish();
        } catch (const std::runtime_error& e) {
            gifFile_->Fail(e.what());
        }
    }

    const CPicture& FramePicture() const { return framePicture_; }
    bool frameTaken = false;

private:
    void AddToGif() {
        try {
            gif_->Add(gifPicture_.Pixels());
        } catch (const std::runtime_error& e) {
            gifFile_->Fail(e.what());
        }
    }

    const ReplayOptions& options_;
    COutputFile* gifFile_ = nullptr;
    std::unique_ptr<CGifWriter> gif_;
    CPicture gifPicture_;
    CPicture framePicture_;
    int lastGifFrame_ = 0;
};

void Note(const std::string& text) { std::fprintf(stderr, "halvarine-lab: %s\n", text.c_str()); }

}  // namespace

int RunReplay(const ReplayOptions& options) {
    auto csv = OpenIfAsked(options.csv);
    auto png = OpenIfAsked(options.png);
    auto gif = OpenIfAsked(options.gif);
    auto plot = OpenIfAsked(options.plot);

    CReplayObserver observer(options, gif.get());
    const RunOutcome outcome = RunModel(options.seed, options.frames, &observer);
    if (outcome.interrupted) {
        Note("interrupted after " + std::to_string(outcome.frames) + " frames; nothing written");
        return EXIT_INTERRUPTED;
    }
    const int presented = outcome.Presented();
    const std::string start = FormatUtcDate(options.seed) + " UTC (seed " + std::to_string(options.seed) + ")";

    if (png != nullptr) {
        CPicture endPicture;
        const CPicture* picture = &endPicture;
        if (options.pngFrame > 0) {
            if (!observer.frameTaken)
                throw CLabError(EXIT_USAGE, "--png-frame " + std::to_string(options.pngFrame) +
                                                ": the run presents only " + std::to_string(presented) +
                                                " pictures");
            picture = &observer.FramePicture();
        } else if (presented > 0) {
            endPicture.Draw();
        } else {
            Note("the first pass found nobody unhappy, so the window never presented a picture; "
                 "the PNG is its black buffer");
        }
        std::string error;
        if (!WritePng(png->Stream(), picture->Pixels(), picture->Width(), picture->Height(), error))
            png->Fail(error);
        png->Commit();
    }
    if (gif != nullptr) {
        observer.FinishGif(presented);
        gif->Commit();
    }
    if (csv != nullptr) {
        WriteRunCsv(csv->Stream(), observer);
        csv->Commit();
    }
    if (plot != nullptr) {
        WriteRunPlot(plot->Stream(), observer, outcome.converged, "Halvarine run started " + start);
        plot->Commit();
    }

    PrintLines(observer);
    std::fflush(stdout);
    if (!outcome.converged)
        Note("run started " + start + " has not converged after " + std::to_string(outcome.frames) +
             " frames");
    return 0;
}
