// Where things go in the viewer's window, for any window size: the grid as
// large as fits, a whole number of pixels a cell (or, for grids larger than
// the window, a whole number of cells a pixel), and the panel of figures, chart
// and notes beside the grid or under it, whichever leaves the grid larger.
// Text lines sit on a fixed LINE_HEIGHT, so the layout does not depend on the
// font.
#pragma once

#include <optional>
#include <utility>

#include "output/picture.h"

constexpr int MARGIN = 8;
constexpr int GAP = 10;
constexpr int LINE_HEIGHT = 18;
constexpr int PANEL_WIDTH = 340;
constexpr int STATUS_LINES = 10;
constexpr int NOTE_LINES = 7;
constexpr int CHART_PLOT_BESIDE = 140;  // the plot's height with the panel beside; a legend line goes under it
// The panel's height under the grid: figures and notes in one column, the
// chart in the other.
constexpr int PANEL_UNDER_HEIGHT = (STATUS_LINES + NOTE_LINES) * LINE_HEIGHT + GAP;
constexpr int PANEL_BESIDE_HEIGHT =
    STATUS_LINES * LINE_HEIGHT + GAP + CHART_PLOT_BESIDE + LINE_HEIGHT + GAP + NOTE_LINES * LINE_HEIGHT;
constexpr int MIN_GRID_SIDE = 120;
// The smallest window the viewer allows: room for either arrangement.
constexpr int MIN_WINDOW_WIDTH = PANEL_WIDTH + 3 * MARGIN + MIN_GRID_SIDE;
constexpr int MIN_WINDOW_HEIGHT = PANEL_BESIDE_HEIGHT + 2 * MARGIN;

struct SRect {
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
    bool Contains(int px, int py) const { return px >= x && px < x + w && py >= y && py < y + h; }
    int Right() const { return x + w; }
    int Bottom() const { return y + h; }
};

// How the grid is drawn: either pitch pixels a cell (squares of pitch - gutter
// pixels, or hexagons as the lab's pictures draw them), or, with
// cellsPerPixel > 1, one pixel for each block of cellsPerPixel x cellsPerPixel
// cells, hexagonal lattices too (at less than a pixel a site the odd rows'
// half shift is lost).
struct SGridGeometry {
    int pitch = 1;
    int gutter = 0;
    int cellsPerPixel = 1;
    ECellShape shape = ECellShape::Square;
    SRect rect;  // the grid's pixels, gutters included, centred in its area
};

struct SLayout {
    bool panelBeside = true;
    SRect gridArea;
    SGridGeometry grid;
    SRect status;  // STATUS_LINES lines of figures
    SRect chart;   // the plot, with a legend line under it
    SRect notes;   // NOTE_LINES lines: the cell under the pointer, the last message, the keys
};

// The layout of a cols x rows grid in a window of width x height pixels.
SLayout ComputeLayout(int width, int height, int cols, int rows, ECellShape shape = ECellShape::Square);

// The grid's geometry in an area of that size, placed at its top-left corner.
SGridGeometry FitGrid(int areaWidth, int areaHeight, int cols, int rows, ECellShape shape = ECellShape::Square);

// The cell under window pixel (px, py), if any.
std::optional<std::pair<int, int>> CellAt(const SGridGeometry& grid, int cols, int rows, int px, int py);

// The window to open: the grid at the lab's picture pitch (DefaultCellPitch)
// with the panel beside it (under it for grids at least twice as wide as
// tall), shrunk to fit a display area of usableWidth x usableHeight.
std::pair<int, int> InitialWindowSize(int cols, int rows, int usableWidth, int usableHeight,
                                      ECellShape shape = ECellShape::Square);
