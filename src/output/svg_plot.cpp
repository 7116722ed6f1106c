/*
 * Draws two charts on one fixed page layout: a run's two percentage curves over its frames, and a
 * histogram of how many frames the converged runs took. Each writer first derives round steps and
 * axis ranges from its data, then builds the area that maps data to the page. After that it prints
 * in painting order: title, axes, data, then marks and legend. The ranges are kept from collapsing
 * to zero width or height, so empty input still gives a chart.
 */
#include "output/svg_plot.h"

#include <algorithm>
#include <cmath>

#include "output/ensemble_summary.h"
#include "output/svg.h"

namespace {

// With these margins the plot area is 700 x 340, from (70, 50) to (770, 390).
constexpr double WIDTH = 800;
constexpr double HEIGHT = 450;
constexpr double LEFT = 70;    // room for the y ticks and label
constexpr double RIGHT = 30;
constexpr double TOP = 50;     // room for the title and legend
constexpr double BOTTOM = 60;  // room for the x ticks and label
constexpr double TITLE_Y = 20;
// Swatches span y 31 to 39 with text baselines at 40, between the title's baseline at 20 and the
// area's top at 50.
constexpr double LEGEND_Y = 31;

constexpr const char* LIKENESS_COLOUR = "#1f77b4";
constexpr const char* UNHAPPY_COLOUR = "#d62728";
constexpr const char* BAR_COLOUR = "#4c72b0";

// The plot area of both charts, for data ranges [x0, x1] x [y0, y1].
SPlotArea Area(double x0, double x1, double y0, double y1) {
    SPlotArea area;
    area.left = LEFT;
    area.top = TOP;
    area.width = WIDTH - LEFT - RIGHT;
    area.height = HEIGHT - TOP - BOTTOM;
    area.x0 = x0;
    area.x1 = x1;
    area.y0 = y0;
    area.y1 = y1;
    return area;
}

// Grid lines, ticks, frame and both axis labels.
void Axes(FILE* out, const SPlotArea& area, double xStep, double yStep, const char* xLabel, const char* yLabel) {
    // Used for both the grid lines and the y ticks, so the two coincide.
    const std::vector<double> ys = Steps(area.y0, area.y1, yStep);
    SvgGridLinesY(out, area, ys);
    SvgTicksX(out, area, NumberTicks(Steps(area.x0, area.x1, xStep)), 18);
    SvgTicksY(out, area, NumberTicks(ys));
    SvgFrame(out, area);
    SvgLabelX(out, area, BOTTOM - 15, xLabel);
    SvgLabelY(out, area, LEFT - 18, yLabel);
}

// Three legend entries fit in a row above the area.
void LegendEntry(FILE* out, int slot, const char* colour, const std::string& text) {
    // Slots start at x 80, 310 and 540; a text wider than its slot runs into the next.
    SvgLegendEntry(out, LEFT + 10 + slot * 230, LEGEND_Y, colour, text);
}

// One curve, at most one point per horizontal pixel: a run of 100,000 frames
// would otherwise make a file of megabytes that no screen can show.
template <typename Value>
void Curve(FILE* out, const SPlotArea& area, const CRunRecord& record, const char* colour, Value value) {
    std::vector<SPoint> points;
    // Lies more than a pixel left of the area, so the first frame is kept.
    double lastX = -1.0;
    const std::size_t count = record.frames.size();
    for (std::size_t i = 0; i < count; ++i) {
        const double x = area.X(static_cast<double>(record.frames[i].frame));
        // Skipped frames are dropped, not averaged, so a short spike can vanish. On an axis of
        // 7000 frames each is 0.1 pixel wide and about one in ten is kept. The last frame is kept
        // regardless, so the curve ends at its true value.
        if (x - lastX < 1.0 && i + 1 != count) continue;
        lastX = x;
        points.push_back({x, area.Y(value(record.frames[i]))});
    }
    SvgPolyline(out, points, colour, 1.5);
}

}  // namespace

void WriteRunPlot(FILE* out, const CRunRecord& record, bool converged, const std::string& title) {
    const std::int64_t last = record.frames.empty() ? 0 : record.frames.back().frame;
    // At least 1, so that an empty record or one with only frame 0 still gets an axis of non-zero
    // width.
    const double frames = static_cast<double>(std::max<std::int64_t>(last, 1));
    const double xStep = NiceStep(frames, 8);
    // The right end is rounded up to a whole step: with last frame 130 the step is 20 and the axis
    // ends at 140.
    const SPlotArea area = Area(0, std::ceil(frames / xStep) * xStep, 0, 100);
    SvgBegin(out, WIDTH, HEIGHT, TITLE_Y, title);
    Axes(out, area, xStep, 10, "frame", "percent of agents");
    Curve(out, area, record, LIKENESS_COLOUR, [](const SFrameRecord& f) { return f.pass.LikenessPercent(); });
    Curve(out, area, record, UNHAPPY_COLOUR, [](const SFrameRecord& f) { return f.pass.UnhappyPercent(); });
    LegendEntry(out, 0, LIKENESS_COLOUR, "mean likeness");
    LegendEntry(out, 1, UNHAPPY_COLOUR, "unhappy share");
    const double x = area.X(frames);
    if (converged) {
        SvgDashedLineX(out, area, x);
        // Anchored at its end, the text runs left from the line and stays on the page even when
        // the line is at the right edge.
        std::fprintf(out, "<text x=\"%.1f\" y=\"%g\" text-anchor=\"end\">converged at frame %lld</text>\n", x - 4,
                     area.top + area.height / 2, static_cast<long long>(last));
    } else {
        LegendEntry(out, 2, "#999", "not converged by frame " + std::to_string(last));
    }
    SvgEnd(out);
}

void WriteHistogramPlot(FILE* out, const std::vector<SRunResult>& runs, const std::string& title) {
    // Only converged runs enter the bins and the median.
    std::vector<int> frames;
    for (const SRunResult& run : runs)
        if (run.converged != 0) frames.push_back(run.frames);
    const int lowest = frames.empty() ? 0 : *std::min_element(frames.begin(), frames.end());
    const int highest = frames.empty() ? 1 : *std::max_element(frames.begin(), frames.end());
    // The 1 counts both end frames. Bins are whole numbers, as NiceStep returns at least 1. For
    // runs from 137 to 912, 776 / 30 is about 25.9, so bins are 50 wide.
    const double bin = NiceStep(highest - lowest + 1, 30);
    // Bins begin at multiples of their width: 137 gives a start of 100, and 912 falls in bin 16,
    // making 17 bins. Every index below stays in range because start is not above lowest and the
    // count comes from highest.
    const double start = std::floor(lowest / bin) * bin;
    const std::size_t bins = static_cast<std::size_t>(std::floor((highest - start) / bin)) + 1;
    std::vector<int> counts(bins, 0);
    for (int f : frames) ++counts[static_cast<std::size_t>(std::floor((f - start) / bin))];
    // At least 1, so the y axis keeps its height when nothing converged.
    const int tallest = std::max(1, *std::max_element(counts.begin(), counts.end()));

    const double yStep = NiceStep(tallest, 6);
    const double end = start + static_cast<double>(bins) * bin;
    const double xStep = NiceStep(end - start, 8);
    // Both x ends are widened to multiples of the tick step. Bins from 100 to 950 get a step of
    // 200 and an axis from 0 to 1000.
    const SPlotArea area = Area(std::floor(start / xStep) * xStep, std::ceil(end / xStep) * xStep, 0,
                                std::ceil(tallest / yStep) * yStep);
    SvgBegin(out, WIDTH, HEIGHT, TITLE_Y, title);
    Axes(out, area, xStep, yStep, "frames to convergence", "runs");
    std::fprintf(out, "<g fill=\"%s\" stroke=\"white\" stroke-width=\"0.5\">\n", BAR_COLOUR);
    for (std::size_t i = 0; i < bins; ++i) {
        if (counts[i] == 0) continue;
        const double x0 = area.X(start + static_cast<double>(i) * bin);
        const double x1 = area.X(start + static_cast<double>(i + 1) * bin);
        const double y = area.Y(counts[i]);
        // The nested title is what browsers show on hover. Its range is inclusive, hence the 1
        // taken off: the bin from 100 to 150 reads 100-149.
        std::fprintf(out, "<rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\"><title>%g-%g: %d</title></rect>\n",
                     x0, y, x1 - x0, area.Y(0) - y, start + static_cast<double>(i) * bin,
                     start + static_cast<double>(i + 1) * bin - 1, counts[i]);
    }
    std::fprintf(out, "</g>\n");
    if (!frames.empty()) {
        std::sort(frames.begin(), frames.end());
        const int median = NearestRank(frames, 50);
        // A frame f takes up f to f + 1 on this axis, so the half puts the line at the middle of
        // the median's frame.
        const double x = area.X(median + 0.5);
        SvgDashedLineX(out, area, x);
        std::fprintf(out, "<text x=\"%.1f\" y=\"%g\">median %d</text>\n", x + 4, area.top + 14, median);
    }
    LegendEntry(out, 0, BAR_COLOUR,
                std::to_string(frames.size()) + " converged runs, bins of " +
                    std::to_string(static_cast<long>(bin)) + " frames");
    // Slot 1 stays empty, leaving room for the long first entry.
    if (frames.size() != runs.size())
        LegendEntry(out, 2, "#999", std::to_string(runs.size() - frames.size()) + " not converged");
    SvgEnd(out);
}
