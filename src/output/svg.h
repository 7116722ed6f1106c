// The pieces every SVG plot here is made of: the document and its title, a
// plot area that maps data onto the page (each axis linear or logarithmic),
// round steps, grid lines, ticks, the frame and the axis labels, polylines,
// dashed marks and legend entries. A plot writes its own marks between them;
// the pieces print every number the same way (%g for sizes and places on the
// page, %.1f for places that follow the data), so a plot's bytes follow from
// its data alone.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

// Text made safe inside SVG markup and attribute values.
std::string SvgEscape(const std::string& text);

// A round step (1, 2 or 5 times a power of ten, at least 1) that cuts span into
// at most about `most` parts.
double NiceStep(double span, int most);

// from, from + step, from + 2 step, ... while not past to (by more than a
// millionth of a step, for rounding).
std::vector<double> Steps(double from, double to, double step);

// Data in [x0, x1] x [y0, y1] on the rectangle at (left, top), y upwards. A
// logarithmic axis places the logarithms of its values, its ends then positive.
struct SPlotArea {
    double left = 0, top = 0, width = 0, height = 0;
    double x0 = 0, x1 = 1, y0 = 0, y1 = 1;
    bool logX = false;
    bool logY = false;

    double X(double x) const;
    // Values below y0 sit on the bottom edge.
    double Y(double y) const;
    double Bottom() const { return top + height; }
};

struct SPoint {
    double x, y;  // on the page
};

struct STick {
    double at;  // a data value
    std::string label;
};
// Ticks at the values, labelled as printf's %g writes them.
std::vector<STick> NumberTicks(const std::vector<double>& values);

// The document, width x height on a white ground, with its title centred at
// titleY; SvgEnd closes it.
void SvgBegin(FILE* out, double width, double height, double titleY, const std::string& title);
void SvgEnd(FILE* out);

// Light lines across the area at the data values given.
void SvgGridLinesY(FILE* out, const SPlotArea& area, const std::vector<double>& ys);
void SvgGridLinesX(FILE* out, const SPlotArea& area, const std::vector<double>& xs);
// Tick labels: under the area (their baseline `below` under its bottom edge),
// or left of it.
void SvgTicksX(FILE* out, const SPlotArea& area, const std::vector<STick>& ticks, double below);
void SvgTicksY(FILE* out, const SPlotArea& area, const std::vector<STick>& ticks);
// The area's outline.
void SvgFrame(FILE* out, const SPlotArea& area);
// The axes' names: the x one centred under the area, its baseline `below` under
// the bottom edge; the y one turned upright, its baseline `left` left of the
// area.
void SvgLabelX(FILE* out, const SPlotArea& area, double below, const std::string& text);
void SvgLabelY(FILE* out, const SPlotArea& area, double left, const std::string& text);

// Points as a polyline's or polygon's points attribute: "x,y x,y ".
std::string SvgPoints(const std::vector<SPoint>& points);
// A line through the points; cls, when given, is its class.
void SvgPolyline(FILE* out, const std::vector<SPoint>& points, const char* colour, double strokeWidth,
                 const char* cls = nullptr);
// A dashed line from the area's top to its bottom at x on the page.
void SvgDashedLineX(FILE* out, const SPlotArea& area, double x);
// A legend entry: a swatch with its top left at (x, y), the text after it.
void SvgLegendEntry(FILE* out, double x, double y, const char* colour, const std::string& text);
