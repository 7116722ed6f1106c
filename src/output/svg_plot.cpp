#include "output/svg_plot.h"

#include <algorithm>
#include <cmath>

#include "output/ensemble_summary.h"

namespace {

constexpr double WIDTH = 800;
constexpr double HEIGHT = 450;
constexpr double LEFT = 70;    // room for the y ticks and label
constexpr double RIGHT = 30;
constexpr double TOP = 50;     // room for the title and legend
constexpr double BOTTOM = 60;  // room for the x ticks and label
constexpr double PLOT_W = WIDTH - LEFT - RIGHT;
constexpr double PLOT_H = HEIGHT - TOP - BOTTOM;

constexpr const char* LIKENESS_COLOUR = "#1f77b4";
constexpr const char* UNHAPPY_COLOUR = "#d62728";
constexpr const char* BAR_COLOUR = "#4c72b0";


// Maps data ranges [x0, x1] x [y0, y1] onto the plot area, y upwards.
struct SAxes {
    double x0, x1, y0, y1;
    double X(double x) const { return LEFT + (x - x0) / (x1 - x0) * PLOT_W; }
    double Y(double y) const { return TOP + PLOT_H - (y - y0) / (y1 - y0) * PLOT_H; }
};

void Begin(FILE* out, const std::string& title) {
    std::fprintf(out,
                 "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%g\" height=\"%g\" "
                 "viewBox=\"0 0 %g %g\" font-family=\"sans-serif\" font-size=\"12\">\n",
                 WIDTH, HEIGHT, WIDTH, HEIGHT);
    std::fprintf(out, "<rect width=\"100%%\" height=\"100%%\" fill=\"white\"/>\n");
    std::fprintf(out, "<text x=\"%g\" y=\"20\" text-anchor=\"middle\" font-size=\"15\">%s</text>\n",
                 WIDTH / 2, SvgEscape(title).c_str());
}

// Frame, grid lines, ticks and both axis labels.
void Axes(FILE* out, const SAxes& axes, double xStep, double yStep, const char* xLabel,
          const char* yLabel) {
    std::fprintf(out, "<g stroke=\"#ddd\">\n");
    for (double y = axes.y0; y <= axes.y1 + yStep / 1e6; y += yStep)
        std::fprintf(out, "<line x1=\"%g\" y1=\"%.1f\" x2=\"%g\" y2=\"%.1f\"/>\n", LEFT, axes.Y(y),
                     LEFT + PLOT_W, axes.Y(y));
    std::fprintf(out, "</g>\n<g text-anchor=\"middle\">\n");
    for (double x = axes.x0; x <= axes.x1 + xStep / 1e6; x += xStep)
        std::fprintf(out, "<text x=\"%.1f\" y=\"%g\">%g</text>\n", axes.X(x), TOP + PLOT_H + 18, x);
    std::fprintf(out, "</g>\n<g text-anchor=\"end\">\n");
    for (double y = axes.y0; y <= axes.y1 + yStep / 1e6; y += yStep)
        std::fprintf(out, "<text x=\"%g\" y=\"%.1f\">%g</text>\n", LEFT - 6, axes.Y(y) + 4, y);
    std::fprintf(out, "</g>\n");
    std::fprintf(out,
                 "<rect x=\"%g\" y=\"%g\" width=\"%g\" height=\"%g\" fill=\"none\" stroke=\"#333\"/>\n",
                 LEFT, TOP, PLOT_W, PLOT_H);
    std::fprintf(out, "<text x=\"%g\" y=\"%g\" text-anchor=\"middle\">%s</text>\n", LEFT + PLOT_W / 2,
                 HEIGHT - 15, xLabel);
    std::fprintf(out,
                 "<text transform=\"translate(18 %g) rotate(-90)\" text-anchor=\"middle\">%s</text>\n",
                 TOP + PLOT_H / 2, yLabel);
}

void LegendEntry(FILE* out, int slot, const char* colour, const std::string& text) {
    const double x = LEFT + 10 + slot * 230;
    std::fprintf(out,
                 "<rect x=\"%g\" y=\"31\" width=\"14\" height=\"8\" fill=\"%s\"/>"
                 "<text x=\"%g\" y=\"40\">%s</text>\n",
                 x, colour, x + 20, SvgEscape(text).c_str());
}

// One curve, at most one point per horizontal pixel: a run of 100,000 frames
// would otherwise make a file of megabytes that no screen can show.
template <typename Value>
void Curve(FILE* out, const SAxes& axes, const CRunRecord& record, const char* colour, Value value) {
    std::fprintf(out, "<polyline fill=\"none\" stroke=\"%s\" stroke-width=\"1.5\" points=\"", colour);
    double lastX = -1.0;
    const std::size_t count = record.frames.size();
    for (std::size_t i = 0; i < count; ++i) {
        const double x = axes.X(static_cast<double>(record.frames[i].frame));
        if (x - lastX < 1.0 && i + 1 != count) continue;
        lastX = x;
        std::fprintf(out, "%.1f,%.1f ", x, axes.Y(value(record.frames[i])));
    }
    std::fprintf(out, "\"/>\n");
}

}  // namespace

std::string SvgEscape(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out += c;
        }
    }
    return out;
}

double NiceStep(double span, int most) {
    if (span <= 0) return 1;
    const double rough = span / most;
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    for (double factor : {1.0, 2.0, 5.0, 10.0})
        if (factor * power >= rough) return std::max(1.0, factor * power);
    return std::max(1.0, 10 * power);
}

void WriteRunPlot(FILE* out, const CRunRecord& record, bool converged, const std::string& title) {
    const std::int64_t last = record.frames.empty() ? 0 : record.frames.back().frame;
    const double frames = static_cast<double>(std::max<std::int64_t>(last, 1));
    const double xStep = NiceStep(frames, 8);
    const SAxes axes{0, std::ceil(frames / xStep) * xStep, 0, 100};
    Begin(out, title);
    Axes(out, axes, xStep, 10, "frame", "percent of agents");
    Curve(out, axes, record, LIKENESS_COLOUR,
          [](const SFrameRecord& f) { return f.pass.LikenessPercent(); });
    Curve(out, axes, record, UNHAPPY_COLOUR,
          [](const SFrameRecord& f) { return f.pass.UnhappyPercent(); });
    LegendEntry(out, 0, LIKENESS_COLOUR, "mean likeness");
    LegendEntry(out, 1, UNHAPPY_COLOUR, "unhappy share");
    const double x = axes.X(frames);
    if (converged) {
        std::fprintf(out,
                     "<line x1=\"%.1f\" y1=\"%g\" x2=\"%.1f\" y2=\"%g\" stroke=\"#333\" "
                     "stroke-dasharray=\"5,4\"/>\n",
                     x, TOP, x, TOP + PLOT_H);
        std::fprintf(out, "<text x=\"%.1f\" y=\"%g\" text-anchor=\"end\">converged at frame %lld</text>\n",
                     x - 4, TOP + PLOT_H / 2, static_cast<long long>(last));
    } else {
        LegendEntry(out, 2, "#999", "not converged by frame " + std::to_string(last));
    }
    std::fprintf(out, "</svg>\n");
}

void WriteHistogramPlot(FILE* out, const std::vector<SRunResult>& runs, const std::string& title) {
    std::vector<int> frames;
    for (const SRunResult& run : runs)
        if (run.converged != 0) frames.push_back(run.frames);
    const int lowest = frames.empty() ? 0 : *std::min_element(frames.begin(), frames.end());
    const int highest = frames.empty() ? 1 : *std::max_element(frames.begin(), frames.end());
    const double bin = NiceStep(highest - lowest + 1, 30);
    const double start = std::floor(lowest / bin) * bin;
    const std::size_t bins = static_cast<std::size_t>(std::floor((highest - start) / bin)) + 1;
    std::vector<int> counts(bins, 0);
    for (int f : frames) ++counts[static_cast<std::size_t>(std::floor((f - start) / bin))];
    const int tallest = std::max(1, *std::max_element(counts.begin(), counts.end()));

    const double yStep = NiceStep(tallest, 6);
    const double end = start + static_cast<double>(bins) * bin;
    const double xStep = NiceStep(end - start, 8);
    const SAxes axes{std::floor(start / xStep) * xStep, std::ceil(end / xStep) * xStep, 0,
                     std::ceil(tallest / yStep) * yStep};
    Begin(out, title);
    Axes(out, axes, xStep, yStep, "frames to convergence", "runs");
    std::fprintf(out, "<g fill=\"%s\" stroke=\"white\" stroke-width=\"0.5\">\n", BAR_COLOUR);
    for (std::size_t i = 0; i < bins; ++i) {
        if (counts[i] == 0) continue;
        const double x0 = axes.X(start + static_cast<double>(i) * bin);
        const double x1 = axes.X(start + static_cast<double>(i + 1) * bin);
        const double y = axes.Y(counts[i]);
        std::fprintf(out, "<rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\"><title>%g-%g: %d</title></rect>\n",
                     x0, y, x1 - x0, axes.Y(0) - y, start + static_cast<double>(i) * bin,
                     start + static_cast<double>(i + 1) * bin - 1, counts[i]);
    }
    std::fprintf(out, "</g>\n");
    if (!frames.empty()) {
        std::sort(frames.begin(), frames.end());
        const int median = NearestRank(frames, 50);
        const double x = axes.X(median + 0.5);
        std::fprintf(out,
                     "<line x1=\"%.1f\" y1=\"%g\" x2=\"%.1f\" y2=\"%g\" stroke=\"#333\" "
                     "stroke-dasharray=\"5,4\"/>\n",
                     x, TOP, x, TOP + PLOT_H);
        std::fprintf(out, "<text x=\"%.1f\" y=\"%g\">median %d</text>\n", x + 4, TOP + 14, median);
    }
    LegendEntry(out, 0, BAR_COLOUR,
                std::to_string(frames.size()) + " converged runs, bins of " +
                    std::to_string(static_cast<long>(bin)) + " frames");
    if (frames.size() != runs.size())
        LegendEntry(out, 2, "#999", std::to_string(runs.size() - frames.size()) + " not converged");
    std::fprintf(out, "</svg>\n");
}
