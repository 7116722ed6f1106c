#include "web/web_run.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "output/csv_writer.h"
#include "output/picture.h"
#include "output/png_writer.h"
#include "run/run.h"
#include "run/run_record.h"
#include "run/run_result.h"
#include "viewer/core/painter.h"

namespace {

// What write puts on a stream, as bytes: the lab's writers take a FILE*.
std::string Written(const std::function<void(FILE*)>& write) {
    char* data = nullptr;
    std::size_t size = 0;
    FILE* stream = open_memstream(&data, &size);
    if (stream == nullptr) return {};
    write(stream);
    std::fclose(stream);
    std::string bytes(data, size);
    std::free(data);
    return bytes;
}

// The canvas's pixels (blue, green, red, alpha in memory) turned, in place,
// into ImageData's order (red, green, blue, alpha): one word a pixel, its
// first and third bytes swapped.
void ToRgba(std::vector<CColor>& pixels, int width, int height, SRgbaImage& image) {
    for (CColor& c : pixels) {
        std::uint32_t word;
        std::memcpy(&word, &c, sizeof word);
        word = (word & 0xff00ff00u) | (word >> 16 & 0xffu) | (word & 0xffu) << 16;
        std::memcpy(static_cast<void*>(&c), &word, sizeof word);
    }
    image.width = width;
    image.height = height;
    image.bytes = reinterpret_cast<const std::uint8_t*>(pixels.data());
    image.size = pixels.size() * sizeof(CColor);
}

// A pixel buffer over buf of width x height pixels, cleared to colour, as a
// CPicture's is.
CPixelBuffer CanvasOver(std::vector<CColor>& buffer, int width, int height, CColor colour) {
    buffer.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), colour);
    CPixelBuffer canvas;
    canvas.width = width;
    canvas.height = height;
    canvas.pixels = buffer.data();
    return canvas;
}

}  // namespace

namespace {

// A page opened at a step runs there as `halvarine-lab view --pause-at STEP`
// does, charting the steps on the way.
SViewOptions Opening(const SWebOptions& options) {
    SViewOptions view = options.view;
    if (options.step > 0) {
        view.paused = false;
        view.pauseAt = options.step;
    }
    return view;
}

}  // namespace

CWebRun::CWebRun(const SWebOptions& options) : options_(options), session_(Opening(options)) {
    if (options.step > 0)
        while (session_.RunStep()) {
        }
}

std::int64_t CWebRun::Run(std::int64_t most) {
    std::int64_t taken = 0;
    while (taken < most && session_.RunStep()) ++taken;
    return taken;
}

void CWebRun::SetThreshold(double threshold) {
    // The session moves thresholds a rung at a time; the page may pick any
    // rung, so it walks there, each move replacing the change of this step.
    const CThresholdLadder& ladder = session_.Ladder();
    for (;;) {
        const double* now = session_.Timeline().World().Params().threshold;
        const bool up = now[0] < threshold || now[1] < threshold;
        const bool down = now[0] > threshold || now[1] > threshold;
        if (!up && !down) return;
        // Moving both kinds the same way: a kind already past the target waits.
        const std::optional<double> next0 = up ? ladder.Up(now[0]) : ladder.Down(now[0]);
        const std::optional<double> next1 = up ? ladder.Up(now[1]) : ladder.Down(now[1]);
        const bool moves0 = next0 && (up ? *next0 <= threshold : *next0 >= threshold);
        const bool moves1 = next1 && (up ? *next1 <= threshold : *next1 >= threshold);
        if (!moves0 && !moves1) return;
        session_.Act(up ? EAction::ThresholdUp : EAction::ThresholdDown);
        const double* after = session_.Timeline().World().Params().threshold;
        if (after[0] == now[0] && after[1] == now[1]) return;
    }
}

const SRgbaImage& CWebRun::PaintGrid(int width, int height) {
    const CWorld& world = session_.Timeline().World();
    grid_ = FitGrid(width, height, session_.PictureCols(), session_.PictureRows(), CellShapeOf(world.Params()));
    CPixelBuffer canvas = CanvasOver(gridPixels_, grid_.rect.w, grid_.rect.h, WINDOW_COLOUR);
    // A line is shown as its history, a row a step.
    if (session_.History() != nullptr)
        ::PaintHistory(canvas, grid_, *session_.History());
    else
        ::PaintGrid(canvas, grid_, world);
    ToRgba(gridPixels_, grid_.rect.w, grid_.rect.h, gridImage_);
    return gridImage_;
}

const SRgbaImage& CWebRun::PaintChart(int width, int height) {
    const SStatistics& figures = session_.Figures();
    const CTimeline& timeline = session_.Timeline();
    CPixelBuffer canvas = CanvasOver(chartPixels_, width, height, WINDOW_COLOUR);
    std::vector<std::int64_t> changes;
    for (const SThresholdChange& change : timeline.Changes()) changes.push_back(change.from);
    const SChartPoint latest{timeline.Step(), figures.LikenessPercent(), figures.UnhappyPercent()};
    ::PaintChart(canvas, SRect{0, 0, width, height}, session_.Chart(), latest, changes);
    ToRgba(chartPixels_, width, height, chartImage_);
    return chartImage_;
}

std::vector<std::string> CWebRun::CellLines(int x, int y) const {
    return session_.CellLines(CellAt(grid_, session_.PictureCols(), session_.PictureRows(), x, y));
}

std::string CWebRun::StatisticsLine() {
    const SStatistics& figures = session_.Figures();
    std::string line = Written([&](FILE* out) { PrintLine(out, figures); });
    if (!line.empty() && line.back() == '\n') line.pop_back();
    return line;
}

std::vector<std::uint8_t> CWebRun::Png() {
    const std::unique_ptr<CPicture> picture = session_.Picture();
    SPngInfo info;
    info.srgb = false;
    const std::string step = std::to_string(session_.Timeline().Step());
    info.texts = {
        {"Title", "Halvarine seed " + std::to_string(session_.Timeline().Seed()) + ", step " + step},
        {"Description", session_.Story()},
        {"Software", "Halvarine in the browser"},
    };
    const std::string bytes =
        Written([&](FILE* out) { WritePng(out, picture->Pixels(), picture->Width(), picture->Height(), info); });
    return {bytes.begin(), bytes.end()};
}

std::string CWebRun::Csv() const {
    const CTimeline& timeline = session_.Timeline();
    const std::int64_t step = timeline.Step();
    // The changes the step on screen has seen: later ones are a future not taken yet.
    std::vector<SThresholdChange> seen;
    for (const SThresholdChange& c : timeline.Changes())
        if (c.from <= step + 1) seen.push_back(c);
    CWorld world(timeline.StartParams());
    CRunRecord record;
    RunWorld(world, timeline.Seed(), step + 1, &record, nullptr, seen);
    return Written([&](FILE* out) { WriteRunCsv(out, record); });
}

std::string CWebRun::Query() const {
    return WebQuery(options_.view, session_.Timeline().Changes(), session_.Timeline().Step());
}

std::vector<double> CWebRun::Rungs() const {
    std::vector<double> rungs = {0.0};
    while (std::optional<double> next = session_.Ladder().Up(rungs.back())) rungs.push_back(*next);
    return rungs;
}

std::string EnsembleCsv(const SWorldParams& params, std::uint32_t from, std::int64_t count, std::int64_t maxFrames) {
    CWorld world(params);
    std::vector<SRunResult> runs;
    for (std::int64_t i = 0; i < count; ++i)
        runs.push_back(*RunOne(world, from + static_cast<Seed>(i), maxFrames, false));
    return Written([&](FILE* out) { WriteEnsembleCsv(out, runs); });
}
