// The browser edition's run: the viewer's session (timeline, ladder, pace,
// chart, texts) with what the page asks of it, in plain types for the
// bindings (exports.cpp). Pictures are drawn by the viewer's painter into
// buffers handed to the page as RGBA bytes, at the page's device pixels.
// Called from one Web Worker, one call at a time.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "picture/pixel_buffer.h"
#include "viewer/core/layout.h"
#include "viewer/core/session.h"
#include "web/web_options.h"

// Pixels for a canvas's ImageData: red, green, blue, alpha per pixel, in a
// buffer the run owns until it paints that picture again.
struct SRgbaImage {
    int width = 0;
    int height = 0;
    const std::uint8_t* bytes = nullptr;
    std::size_t size = 0;
};

class CWebRun {
public:
    explicit CWebRun(const SWebOptions& options);

    CSession& Session() { return session_; }
    const SWebOptions& Options() const { return options_; }

    // Steps a running run, at most `most` steps; the steps taken.
    std::int64_t Run(std::int64_t most);
    // Both kinds' thresholds from the next step on, as ']' and '[' change them.
    void SetThreshold(double threshold);

    // The grid as large as fits width x height device pixels (the viewer's
    // geometry), and the geometry used, for CellAt.
    const SRgbaImage& PaintGrid(int width, int height);
    // The chart over width x height device pixels.
    const SRgbaImage& PaintChart(int width, int height);
    // The viewer's two lines about the cell at device pixel (x, y) of the last
    // grid painted; the pointer's line when no cell is there.
    std::vector<std::string> CellLines(int x, int y) const;

    // The statistics line of the world on screen, as replay prints it.
    std::string StatisticsLine();
    // The lab's picture of the step on screen at its default pitch, as a PNG.
    std::vector<std::uint8_t> Png();
    // What `halvarine-lab replay --csv` writes for this run up to the step on
    // screen (its frames: one more than the steps).
    std::string Csv() const;
    // The page's address parameters for the step on screen.
    std::string Query() const;
    // The thresholds that change the model, from 0 to 1 (the ladder's rungs).
    std::vector<double> Rungs() const;

private:
    SWebOptions options_;
    CSession session_;
    SGridGeometry grid_;
    std::vector<CColor> gridPixels_;
    std::vector<CColor> chartPixels_;
    SRgbaImage gridImage_;
    SRgbaImage chartImage_;
};

// The whole ensemble that `halvarine-lab ensemble --csv` writes, run here one
// run after another: count start seconds from `from` of this model, at most
// maxFrames lines each.
std::string EnsembleCsv(const SWorldParams& params, std::uint32_t from, std::int64_t count, std::int64_t maxFrames);
