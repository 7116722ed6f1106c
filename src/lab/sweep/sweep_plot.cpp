/*
 * Turns a sweep's summarised points into an SVG picture, written piece by piece to the caller's
 * stream. The number of varying options picks the form: one gives stacked curve panels, two give a
 * pair of heatmaps side by side. Both forms take their metrics and labels from one shared table
 * and their heading from the same title builder, and both put their drawing between SvgBegin and
 * SvgEnd. The summaries are matched to the plan by position alone, so they must come in the order
 * of the option's labels, or row by row with the first option as the outer one.
 */
#include "lab/sweep/sweep_plot.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "output/svg.h"
#include "run/number_text.h"

namespace {

constexpr double WIDTH = 860;
constexpr double LEFT = 80;
constexpr double RIGHT = 30;
// 860 - 80 - 30 leaves 750 units across for the curves.
constexpr double PLOT_W = WIDTH - LEFT - RIGHT;
constexpr double PANEL_H = 200;  // one curve panel's plot area
constexpr double PANEL_GAP = 80;
constexpr double TOP = 60;
constexpr double TITLE_Y = 22;

constexpr const char* CURVE_COLOUR = "#1f77b4";

// Returns a temporary string; the callers take c_str() inside the fprintf call itself, where the
// temporary lives until the call is done.
std::string Num(double v) { return ShortestNumber(v); }

struct SPanel {
    // Index into SPointSummary::stats, and the argument SummaryMetric takes for the data-metric
    // name.
    int metric;  // of the summary's
    const char* label;
};
// The order matters: Curves fixes the axis of entry 0 at 100, and Heatmaps picks entries 0 and 2
// and treats entry 2 as the one that may need a log scale.
const SPanel PANELS[] = {{SummaryMetricOf(EColumn::Likeness), "final likeness (%)"},
                         {SummaryMetricOf(EColumn::Unhappy), "unhappy share (%)"},
                         {SummaryMetricOf(EColumn::Steps), "steps to convergence"}};

// For options size and radius, 5 runs and seed 10 this begins "Halvarine sweep over size and
// radius: 5 runs per point, seeds 10 to 14"; the last seed is seed + runs - 1, and with a single
// run the "to" part is dropped.
std::string Title(const SSweepPlan& plan) {
    std::string text = "Halvarine sweep over ";
    for (std::size_t i = 0; i < plan.varying.size(); ++i) text += (i ? " and " : "") + plan.varying[i].name;
    text += ": " + std::to_string(plan.runs) + (plan.runs == 1 ? " run" : " runs") + " per point, seeds " +
            std::to_string(plan.seed) + (plan.runs > 1 ? " to " + std::to_string(plan.seed + plan.runs - 1) : "");
    // What every point shares, the varying options set back to the window's values.
    SWorldParams shared = plan.points.front();
    // Default-constructed, so it holds the values the varying options are set back to. Without the
    // reset the title would give the first point's value of a varying option as if the whole sweep
    // had it. An option is matched by its name, so one that gets no line below keeps the first
    // point's value.
    const SWorldParams window;
    for (const SVaryingOption& option : plan.varying) {
        // One option name may stand for several fields: size covers both width and height.
        if (option.name == "size") shared.width = window.width, shared.height = window.height;
        if (option.name == "vacancy") shared.vacancy = window.vacancy;
        if (option.name == "share") shared.share[0] = window.share[0];
        if (option.name == "threshold") shared.threshold[0] = window.threshold[0], shared.threshold[1] = window.threshold[1];
        if (option.name == "neighbourhood") shared.neighbourhood = window.neighbourhood;
        if (option.name == "radius") shared.radius = window.radius;
        if (option.name == "rule") shared.rule = window.rule;
        if (option.name == "draws") shared.draws = window.draws;
        if (option.name == "noise") shared.noise = window.noise;
        // Varying the kinds resets the whole share array along with the count, where varying share
        // resets just the first entry.
        if (option.name == "kinds") {
            shared.kinds = window.kinds;
            for (int k = 0; k < MAX_KINDS; ++k) shared.share[k] = window.share[k];
        }
        if (option.name == "max-likeness")
            for (int k = 0; k < MAX_KINDS; ++k) shared.maxLikeness[k] = window.maxLikeness[k];
        if (option.name == "like-count") shared.likeCount = window.likeCount;
        if (option.name == "threshold") {
            for (int k = 0; k < MAX_KINDS; ++k) shared.threshold[k] = window.threshold[k];
            shared.thresholdDraw = window.thresholdDraw;
        }
    }
    // May be empty, and then the title ends after the seeds, without a dangling semicolon.
    const std::string described = DescribeParams(shared);
    return text + (described.empty() ? "" : "; " + described);
}

// One varying option: x is its value when every value is a number, else its
// place in the list.
void Curves(FILE* out, const SSweepPlan& plan, const std::vector<SPointSummary>& points) {
    // Needs at least one label, since the smallest and largest x are read from the list below, and
    // one summary per label, since points[i] is drawn at xs[i].
    const SVaryingOption& option = plan.varying.front();
    std::vector<double> xs;
    bool numeric = true;
    for (const std::string& label : option.labels) {
        double v = 0;
        // After the first label that is no number the && skips further parsing, but a value is
        // still pushed so that xs stays as long as the labels. Those values are then replaced
        // together: "1", "5", "x" end up at 0, 1, 2.
        numeric = numeric && ParseNumber(label, v);
        xs.push_back(v);
    }
    if (!numeric)
        for (std::size_t i = 0; i < xs.size(); ++i) xs[i] = static_cast<double>(i);
    const double x0 = *std::min_element(xs.begin(), xs.end());
    double x1 = *std::max_element(xs.begin(), xs.end());
    // A single value, or equal ones, would give an axis of no width; 5 to 5 becomes 5 to 6.
    if (x1 == x0) x1 = x0 + 1;
    std::vector<STick> labels;
    // The tick keeps the option's own label text, so places in the list still show the value they
    // stand for.
    for (std::size_t i = 0; i < xs.size(); ++i) labels.push_back({xs[i], option.labels[i]});

    // 60 + 3 * 200 + 3 * 80 = 900 high; the third gap leaves room for the axis text under the last
    // panel.
    SvgBegin(out, WIDTH, TOP + 3 * PANEL_H + 3 * PANEL_GAP, TITLE_Y, Title(plan));
    for (int p = 0; p < 3; ++p) {
        const SPanel& panel = PANELS[p];
        SPlotArea area;
        area.left = LEFT;
        // The panels start at 60, 340 and 620.
        area.top = TOP + p * (PANEL_H + PANEL_GAP);
        area.width = PLOT_W;
        area.height = PANEL_H;
        area.x0 = x0;
        area.x1 = x1;
        area.y0 = 0;
        // Starting at 1 keeps the range above zero when a metric is 0 at every point. The loop
        // then raises it to the highest upper bound, so the band fits and not just the means.
        area.y1 = 1;
        for (const SPointSummary& s : points) area.y1 = std::max(area.y1, s.stats[panel.metric].high);
        // Likeness is a percentage and gets the full scale whatever the data, replacing the
        // maximum just found; the other panels follow their data.
        if (panel.metric == PANELS[0].metric) area.y1 = 100;
        const double yStep = NiceStep(area.y1 - area.y0, 5);
        // Rounds the top up to a whole step so that the axis ends on a tick: with a step of 20, a
        // top of 87 becomes ceil(4.35) * 20 = 100.
        area.y1 = std::ceil(area.y1 / yStep) * yStep;

        std::fprintf(out, "<g class=\"panel\" data-metric=\"%s\">\n", SummaryMetric(panel.metric).name);
        const std::vector<double> ys = Steps(area.y0, area.y1, yStep);
        // SVG paints in document order, so the grid goes first and the band, the mean line and the
        // circles follow on top of it. The circles come last, which keeps their tooltips within
        // reach of the pointer.
        SvgGridLinesY(out, area, ys);
        SvgTicksY(out, area, NumberTicks(ys));
        SvgTicksX(out, area, labels, 16);
        SvgFrame(out, area);
        SvgLabelX(out, area, 34, option.name);
        SvgLabelY(out, area, LEFT - 18, panel.label);
        // The band: the upper edge left to right, the lower edge back.
        std::vector<SPoint> band;
        for (std::size_t i = 0; i < points.size(); ++i)
            band.push_back({area.X(xs[i]), area.Y(points[i].stats[panel.metric].high)});
        // The test comes before the decrement, so the unsigned index runs 2, 1, 0 for three points
        // and stops without wrapping round.
        for (std::size_t i = points.size(); i-- > 0;)
            band.push_back({area.X(xs[i]), area.Y(points[i].stats[panel.metric].low)});
        // A polygon closes itself, so the two edges need no joining point. With one point it has
        // no area and no stroke, and just the circle shows.
        std::fprintf(out, "<polygon class=\"band\" fill=\"%s\" fill-opacity=\"0.2\" stroke=\"none\" points=\"%s\"/>\n",
                     CURVE_COLOUR, SvgPoints(band).c_str());
        std::vector<SPoint> means;
        for (std::size_t i = 0; i < points.size(); ++i)
            means.push_back({area.X(xs[i]), area.Y(points[i].stats[panel.metric].mean)});
        SvgPolyline(out, means, CURVE_COLOUR, 1.5, "mean");
        for (std::size_t i = 0; i < points.size(); ++i) {
            const SMetricStats& st = points[i].stats[panel.metric];
            // Positions are rounded to a tenth of a unit, so the figures go into the data
            // attributes as text of their own instead of having to be measured from the drawing.
            std::fprintf(out,
                         "<circle cx=\"%.1f\" cy=\"%.1f\" r=\"3\" fill=\"%s\" data-x=\"%s\" data-mean=\"%s\" "
                         "data-low=\"%s\" data-high=\"%s\"><title>%s %s: %s (95 %% CI %s to %s)</title></circle>\n",
                         area.X(xs[i]), area.Y(st.mean), CURVE_COLOUR, SvgEscape(option.labels[i]).c_str(),
                         Num(st.mean).c_str(), Num(st.low).c_str(), Num(st.high).c_str(), SvgEscape(option.name).c_str(),
                         SvgEscape(option.labels[i]).c_str(), Num(st.mean).c_str(), Num(st.low).c_str(),
                         Num(st.high).c_str());
        }
        std::fprintf(out, "</g>\n");
    }
    SvgEnd(out);
}

// A sequential colour scale from dark blue through green to yellow, for t in [0, 1].
std::string Colour(double t) {
    static const double STOPS[][3] = {{68, 1, 84}, {59, 82, 139}, {33, 145, 140}, {94, 201, 98}, {253, 231, 37}};
    // Five stops make four stretches, so t becomes a position from 0 to 4 whose whole part picks
    // the stretch and whose fraction blends its two ends. For t = 0.5 the position is 2 with
    // fraction 0, which gives the third stop, #21918c.
    t = std::clamp(t, 0.0, 1.0) * 4;
    // At t = 1 the whole part is 4, and STOPS[i + 1] would lie past the table; capped at 3, the
    // fraction becomes 1 and the result is the last stop.
    const int i = std::min(3, static_cast<int>(t));
    const double f = t - i;
    char text[16];
    std::snprintf(text, sizeof text, "#%02x%02x%02x",
                  static_cast<int>(std::lround(STOPS[i][0] + f * (STOPS[i + 1][0] - STOPS[i][0]))),
                  static_cast<int>(std::lround(STOPS[i][1] + f * (STOPS[i + 1][1] - STOPS[i][1]))),
                  static_cast<int>(std::lround(STOPS[i][2] + f * (STOPS[i + 1][2] - STOPS[i][2]))));
    return text;
}

// Two varying options: the outer one down, the inner one across.
void Heatmaps(FILE* out, const SSweepPlan& plan, const std::vector<SPointSummary>& points) {
    // The first option must be the outer one in the order of points, as the cell index below
    // counts on it.
    const SVaryingOption& rows = plan.varying[0];
    const SVaryingOption& cols = plan.varying[1];
    constexpr double GAP = 40;  // between the first map's scale and the second map's labels
    // (860 - 160 - 40 - 30) / 2 = 315 per map. The left margin is taken off twice because both
    // maps have row labels beside them.
    const double mapW = (WIDTH - 2 * LEFT - GAP - RIGHT) / 2;
    const double cellW = mapW / static_cast<double>(cols.labels.size());
    // Five rows would get 72 each and are held to 40, twelve get 30, and sixty would get 6 and are
    // raised to 14. In that last case the map grows to 840, which is why the height of the picture
    // is worked out from mapH.
    const double cellH = std::clamp(360.0 / static_cast<double>(rows.labels.size()), 14.0, 40.0);
    const double mapH = cellH * static_cast<double>(rows.labels.size());
    // 30 above the maps holds their captions; 120 below holds the column labels, the axis name,
    // the colour scale and the note on capped runs.
    const double height = TOP + 30 + mapH + 120;
    SvgBegin(out, WIDTH, height, TITLE_Y, Title(plan));
    const SPanel maps[] = {PANELS[0], PANELS[2]};
    for (int m = 0; m < 2; ++m) {
        const int metric = maps[m].metric;
        // The second map starts at 80 + 315 + 80 + 40 = 515 and ends at 830, which leaves the
        // right margin of 30.
        const double left = LEFT + m * (mapW + LEFT + GAP);
        const double top = TOP + 30;
        // Taken from the means of this metric over the whole sweep, so the two maps have separate
        // scales and colours compare within one map.
        double lo = points.front().stats[metric].mean, hi = lo;
        for (const SPointSummary& s : points) {
            lo = std::min(lo, s.stats[metric].mean);
            hi = std::max(hi, s.stats[metric].mean);
        }
        // Steps span orders of magnitude (and capped runs sit at the cap): their
        // colours follow the logarithm.
        const bool logarithmic = metric == PANELS[2].metric && lo >= 1;
        // The flag requires a lowest mean of at least 1, so log10 gets no zero here. With means
        // from 10 to 1000, a mean of 100 lands at (2 - 1) / (3 - 1) = 0.5, where a linear scale
        // would put it near 0.09.
        const auto scaled = [&](double v) { return logarithmic ? std::log10(v) : v; };
        // When the means are all equal a span of 1 avoids dividing by zero, and the cells take the
        // lowest colour.
        const double span = scaled(hi) > scaled(lo) ? scaled(hi) - scaled(lo) : 1;
        std::fprintf(out, "<g class=\"heatmap\" data-metric=\"%s\">\n", SummaryMetric(metric).name);
        std::fprintf(out, "<text x=\"%g\" y=\"%g\" text-anchor=\"middle\" font-size=\"13\">mean %s%s</text>\n",
                     left + mapW / 2, top - 10, maps[m].label, logarithmic ? " (log scale)" : "");
        for (std::size_t r = 0; r < rows.labels.size(); ++r)
            for (std::size_t c = 0; c < cols.labels.size(); ++c) {
                // Row by row: with 3 columns, row 1 and column 2 read points[5].
                const SPointSummary& s = points[r * cols.labels.size() + c];
                const double v = s.stats[metric].mean;
                std::fprintf(out,
                             "<rect class=\"cell\" x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" fill=\"%s\" "
                             "data-row=\"%s\" data-col=\"%s\" data-mean=\"%s\"><title>%s %s, %s %s: %s</title></rect>\n",
                             left + static_cast<double>(c) * cellW, top + static_cast<double>(r) * cellH, cellW, cellH,
                             Colour((scaled(v) - scaled(lo)) / span).c_str(), SvgEscape(rows.labels[r]).c_str(),
                             SvgEscape(cols.labels[c]).c_str(), Num(v).c_str(), SvgEscape(rows.name).c_str(),
                             SvgEscape(rows.labels[r]).c_str(), SvgEscape(cols.name).c_str(), SvgEscape(cols.labels[c]).c_str(),
                             Num(v).c_str());
                // Means over runs that hit the step cap are floors, not figures.
                if (s.converged < s.runs)
                    std::fprintf(out,
                                 "<circle class=\"capped\" cx=\"%.1f\" cy=\"%.1f\" r=\"2.5\" fill=\"white\">"
                                 "<title>%d of %d runs converged</title></circle>\n",
                                 left + (static_cast<double>(c) + 0.5) * cellW, top + (static_cast<double>(r) + 0.5) * cellH,
                                 s.converged, s.runs);
            }
        // Axis labels: every column's value while they fit, else every few.
        const std::size_t every = std::max<std::size_t>(1, static_cast<std::size_t>(std::ceil(34.0 / cellW)));
        std::fprintf(out, "<g text-anchor=\"middle\" font-size=\"10\">\n");
        // With 20 columns a cell is 15.75 wide, 34 / 15.75 rounds up to 3, and columns 0, 3, 6 and
        // so on are labelled. Up to nine columns are at least 35 wide and keep all their labels.
        for (std::size_t c = 0; c < cols.labels.size(); c += every)
            std::fprintf(out, "<text x=\"%.1f\" y=\"%.1f\">%s</text>\n",
                         left + (static_cast<double>(c) + 0.5) * cellW, top + mapH + 14, SvgEscape(cols.labels[c]).c_str());
        std::fprintf(out, "</g>\n<g text-anchor=\"end\" font-size=\"10\">\n");
        // No thinning here, because a row is at least 14 high and the text is 10.
        for (std::size_t r = 0; r < rows.labels.size(); ++r)
            std::fprintf(out, "<text x=\"%.1f\" y=\"%.1f\">%s</text>\n", left - 4,
                         top + (static_cast<double>(r) + 0.5) * cellH + 4, SvgEscape(rows.labels[r]).c_str());
        std::fprintf(out, "</g>\n");
        SPlotArea map;
        map.left = left;
        map.top = top;
        map.width = mapW;
        map.height = mapH;
        SvgLabelX(out, map, 32, cols.name);
        SvgLabelY(out, map, 46, rows.name);
        // The colour scale under the map, lowest to highest mean.
        const double scaleTop = top + mapH + 50;
        // Dividing by 49 makes the first of the 50 strips exactly t = 0 and the last exactly t =
        // 1. The extra 0.3 of width lets neighbours overlap, so no hairline gaps show between
        // them.
        for (int i = 0; i < 50; ++i)
            std::fprintf(out, "<rect x=\"%.1f\" y=\"%g\" width=\"%.2f\" height=\"12\" fill=\"%s\"/>\n",
                         left + i * mapW / 50, scaleTop, mapW / 50 + 0.3, Colour(i / 49.0).c_str());
        // The ends show the means themselves, not their logarithms, even when the colours follow
        // the logarithm; data-value holds the fuller figure beside the four digits shown.
        std::fprintf(out,
                     "<text class=\"scale-low\" x=\"%g\" y=\"%g\" data-value=\"%s\">%.4g</text>"
                     "<text class=\"scale-high\" x=\"%g\" y=\"%g\" text-anchor=\"end\" data-value=\"%s\">%.4g</text>\n",
                     left, scaleTop + 26, Num(lo).c_str(), lo, left + mapW, scaleTop + 26, Num(hi).c_str(), hi);
        std::fprintf(out, "</g>\n");
    }
    // The key to the white dots, placed from the bottom edge and drawn once for both maps.
    std::fprintf(out,
                 "<circle cx=\"%g\" cy=\"%g\" r=\"2.5\" fill=\"white\" stroke=\"#333\"/><text x=\"%g\" y=\"%g\">"
                 "not every run converged within %lld steps: the mean counts the capped runs at the cap</text>\n",
                 LEFT + 4, height - 16, LEFT + 12, height - 12, static_cast<long long>(plan.maxSteps));
    SvgEnd(out);
}

}  // namespace

// Whatever is not one option goes to Heatmaps, which reads varying[0] and varying[1], so the
// precondition in the header has to be kept by the caller.
void WriteSweepPlot(FILE* out, const SSweepPlan& plan, const std::vector<SPointSummary>& points) {
    if (plan.varying.size() == 1)
        Curves(out, plan, points);
    else
        Heatmaps(out, plan, points);
}
