/*
 * Prints SVG markup straight to a stream, piece by piece, with no document kept in memory. Data
 * values become page coordinates through SPlotArea, and titles, labels and legend texts pass
 * through SvgEscape on the way out. Since SVG paints in document order, the order of calls decides
 * what covers what: SvgBegin comes first with the white ground, SvgEnd last.
 */
#include "output/svg.h"

#include <algorithm>
#include <cmath>

// Works in one pass over the input, so the ampersands it adds are not escaped again: "a<b&c" gives
// "a&lt;b&amp;c". Single quotes stay as they are, so attributes holding the result need double
// quotes.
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

// Takes the smallest of 1, 2, 5 and 10 times the power of ten under span / most that is not below
// that quotient. Span 100 in 8 parts: 12.5 lies above 10, so the step is 20. A span of 3 would
// give 0.5, which is raised to 1.
double NiceStep(double span, int most) {
    if (span <= 0) return 1;
    const double rough = span / most;
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    for (double factor : {1.0, 2.0, 5.0, 10.0})
        if (factor * power >= rough) return std::max(1.0, factor * power);
    // Reached only if rounding in log10 or pow leaves even ten times the power under rough.
    return std::max(1.0, 10 * power);
}

// step must be positive, or the loop would not end.
std::vector<double> Steps(double from, double to, double step) {
    std::vector<double> values;
    // Added up step by step, as the ticks have always been placed.
    for (double v = from; v <= to + step / 1e6; v += step) values.push_back(v);
    return values;
}

// Does not clamp: a value outside [x0, x1] lands outside the area. x0 and x1 must differ. With
// left 70, width 700 and data 0 to 100, x = 50 lands at 420.
double SPlotArea::X(double x) const {
    if (logX) return left + (std::log10(x) - std::log10(x0)) / (std::log10(x1) - std::log10(x0)) * width;
    return left + (x - x0) / (x1 - x0) * width;
}

// Measured up from the bottom edge because page y grows downwards: with top 50, height 340 and
// data 0 to 100, y = 25 lands at 390 - 85 = 305. Raising y to y0 before the logarithm also keeps a
// zero count finite on a logarithmic axis. Values above y1 are not clamped.
double SPlotArea::Y(double y) const {
    if (logY)
        return top + height -
               (std::log10(std::max(y, y0)) - std::log10(y0)) / (std::log10(y1) - std::log10(y0)) * height;
    return top + height - (std::max(y, y0) - y0) / (y1 - y0) * height;
}

// %g keeps six significant digits, so 1000000 is labelled 1e+06.
std::vector<STick> NumberTicks(const std::vector<double>& values) {
    std::vector<STick> ticks;
    for (double v : values) {
        char label[32];
        std::snprintf(label, sizeof label, "%g", v);
        ticks.push_back({v, label});
    }
    return ticks;
}

// The viewBox equals the size, so one unit in every later call is one pixel at natural size. The
// title is escaped here and should arrive raw.
void SvgBegin(FILE* out, double width, double height, double titleY, const std::string& title) {
    std::fprintf(out,
                 "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%g\" height=\"%g\" viewBox=\"0 0 %g %g\" "
                 "font-family=\"sans-serif\" font-size=\"12\">\n",
                 width, height, width, height);
    std::fprintf(out, "<rect width=\"100%%\" height=\"100%%\" fill=\"white\"/>\n");
    std::fprintf(out, "<text x=\"%g\" y=\"%g\" text-anchor=\"middle\" font-size=\"15\">%s</text>\n", width / 2, titleY,
                 SvgEscape(title).c_str());
}

void SvgEnd(FILE* out) { std::fprintf(out, "</svg>\n"); }

// The stroke sits on the group and the lines inherit it. Draw the grid before the data, or it will
// cross over the marks.
void SvgGridLinesY(FILE* out, const SPlotArea& area, const std::vector<double>& ys) {
    std::fprintf(out, "<g stroke=\"#ddd\">\n");
    for (double y : ys)
        std::fprintf(out, "<line x1=\"%g\" y1=\"%.1f\" x2=\"%g\" y2=\"%.1f\"/>\n", area.left, area.Y(y),
                     area.left + area.width, area.Y(y));
    std::fprintf(out, "</g>\n");
}

void SvgGridLinesX(FILE* out, const SPlotArea& area, const std::vector<double>& xs) {
    std::fprintf(out, "<g stroke=\"#ddd\">\n");
    for (double x : xs)
        std::fprintf(out, "<line x1=\"%.1f\" y1=\"%g\" x2=\"%.1f\" y2=\"%g\"/>\n", area.X(x), area.top, area.X(x),
                     area.Bottom());
    std::fprintf(out, "</g>\n");
}

void SvgTicksX(FILE* out, const SPlotArea& area, const std::vector<STick>& ticks, double below) {
    std::fprintf(out, "<g text-anchor=\"middle\">\n");
    for (const STick& tick : ticks)
        std::fprintf(out, "<text x=\"%.1f\" y=\"%g\">%s</text>\n", area.X(tick.at), area.Bottom() + below,
                     SvgEscape(tick.label).c_str());
    std::fprintf(out, "</g>\n");
}

// Labels end 6 units left of the area; the 4 added to y lowers the baseline so that 12-unit text
// looks centred on its grid line.
void SvgTicksY(FILE* out, const SPlotArea& area, const std::vector<STick>& ticks) {
    std::fprintf(out, "<g text-anchor=\"end\">\n");
    for (const STick& tick : ticks)
        std::fprintf(out, "<text x=\"%g\" y=\"%.1f\">%s</text>\n", area.left - 6, area.Y(tick.at) + 4,
                     SvgEscape(tick.label).c_str());
    std::fprintf(out, "</g>\n");
}

void SvgFrame(FILE* out, const SPlotArea& area) {
    std::fprintf(out, "<rect x=\"%g\" y=\"%g\" width=\"%g\" height=\"%g\" fill=\"none\" stroke=\"#333\"/>\n", area.left,
                 area.top, area.width, area.height);
}

void SvgLabelX(FILE* out, const SPlotArea& area, double below, const std::string& text) {
    std::fprintf(out, "<text x=\"%g\" y=\"%g\" text-anchor=\"middle\">%s</text>\n", area.left + area.width / 2,
                 area.Bottom() + below, SvgEscape(text).c_str());
}

// The text has no x or y of its own: it sits at the origin, so the rotation turns it about its
// anchor and translate alone decides its place.
void SvgLabelY(FILE* out, const SPlotArea& area, double left, const std::string& text) {
    std::fprintf(out, "<text transform=\"translate(%g %g) rotate(-90)\" text-anchor=\"middle\">%s</text>\n",
                 area.left - left, area.top + area.height / 2, SvgEscape(text).c_str());
}

std::string SvgPoints(const std::vector<SPoint>& points) {
    std::string text;
    char point[64];
    for (const SPoint& p : points) {
        std::snprintf(point, sizeof point, "%.1f,%.1f ", p.x, p.y);
        text += point;
    }
    return text;
}

// colour and cls are written unescaped, so they must already be valid attribute text.
void SvgPolyline(FILE* out, const std::vector<SPoint>& points, const char* colour, double strokeWidth,
                 const char* cls) {
    const std::string classAttribute = cls == nullptr ? "" : std::string(" class=\"") + cls + "\"";
    std::fprintf(out, "<polyline%s fill=\"none\" stroke=\"%s\" stroke-width=\"%g\" points=\"%s\"/>\n",
                 classAttribute.c_str(), colour, strokeWidth, SvgPoints(points).c_str());
}

void SvgDashedLineX(FILE* out, const SPlotArea& area, double x) {
    std::fprintf(out,
                 "<line x1=\"%.1f\" y1=\"%g\" x2=\"%.1f\" y2=\"%g\" stroke=\"#333\" stroke-dasharray=\"5,4\"/>\n", x,
                 area.top, x, area.Bottom());
}

// The text starts 6 units after the 14-unit swatch, its baseline 1 unit under the swatch's bottom.
void SvgLegendEntry(FILE* out, double x, double y, const char* colour, const std::string& text) {
    std::fprintf(out,
                 "<rect x=\"%g\" y=\"%g\" width=\"14\" height=\"8\" fill=\"%s\"/>"
                 "<text x=\"%g\" y=\"%g\">%s</text>\n",
                 x, y, colour, x + 20, y + 9, SvgEscape(text).c_str());
}
