#include "viewer/core/layout.h"

#include <algorithm>

#include "output/picture.h"

namespace {

int CeilDiv(int a, int b) { return (a + b - 1) / b; }

// Pixels a cell, as a number to compare: pitch, or 1 / cellsPerPixel.
double Scale(const SGridGeometry& g) { return g.cellsPerPixel > 1 ? 1.0 / g.cellsPerPixel : g.pitch; }

void Centre(SGridGeometry& g, const SRect& area) {
    g.rect.x = area.x + (area.w - g.rect.w) / 2;
    g.rect.y = area.y + (area.h - g.rect.h) / 2;
    // A window below the minimum size may leave less room than one pixel a
    // block: the grid then starts at the area's corner and runs past it.
    g.rect.x = std::max(g.rect.x, area.x);
    g.rect.y = std::max(g.rect.y, area.y);
}

SLayout Beside(int width, int height, int cols, int rows, ECellShape shape) {
    SLayout l;
    l.panelBeside = true;
    l.gridArea = SRect{MARGIN, MARGIN, std::max(1, width - PANEL_WIDTH - 3 * MARGIN), std::max(1, height - 2 * MARGIN)};
    const int px = std::max(l.gridArea.Right() + MARGIN, width - MARGIN - PANEL_WIDTH);
    l.status = SRect{px, MARGIN, PANEL_WIDTH, STATUS_LINES * LINE_HEIGHT};
    l.chart = SRect{px, l.status.Bottom() + GAP, PANEL_WIDTH, CHART_PLOT_BESIDE + LINE_HEIGHT};
    l.notes = SRect{px, l.chart.Bottom() + GAP, PANEL_WIDTH, NOTE_LINES * LINE_HEIGHT};
    l.grid = FitGrid(l.gridArea.w, l.gridArea.h, cols, rows, shape);
    Centre(l.grid, l.gridArea);
    return l;
}

SLayout Under(int width, int height, int cols, int rows, ECellShape shape) {
    SLayout l;
    l.panelBeside = false;
    l.gridArea =
        SRect{MARGIN, MARGIN, std::max(1, width - 2 * MARGIN), std::max(1, height - PANEL_UNDER_HEIGHT - 3 * MARGIN)};
    const int py = l.gridArea.Bottom() + MARGIN;
    l.status = SRect{MARGIN, py, PANEL_WIDTH, STATUS_LINES * LINE_HEIGHT};
    l.notes = SRect{MARGIN, l.status.Bottom() + GAP, PANEL_WIDTH, NOTE_LINES * LINE_HEIGHT};
    const int cx = l.status.Right() + MARGIN;
    l.chart = SRect{cx, py, std::max(1, width - MARGIN - cx), PANEL_UNDER_HEIGHT};
    l.grid = FitGrid(l.gridArea.w, l.gridArea.h, cols, rows, shape);
    Centre(l.grid, l.gridArea);
    return l;
}

}  // namespace

SGridGeometry FitGrid(int areaWidth, int areaHeight, int cols, int rows, ECellShape shape) {
    SGridGeometry g;
    g.shape = shape;
    int pitch = std::min(areaWidth / cols, areaHeight / rows);
    if (shape == ECellShape::Hexagon) {
        // Rows of hexagons are closer than their pitch: from the largest pitch
        // the height alone allows, down to one that fits both ways.
        pitch = std::min(areaWidth / cols, 2 * areaHeight / std::max(rows, 1) + 2);
        while (pitch >= 1 && (PictureWidth(cols, rows, pitch, shape) > areaWidth ||
                              PictureHeight(cols, rows, pitch, shape) > areaHeight))
            --pitch;
    }
    if (pitch >= 1) {
        g.pitch = pitch;
        g.gutter = GutterFor(pitch);
        g.rect = SRect{0, 0, PictureWidth(cols, rows, pitch, shape), PictureHeight(cols, rows, pitch, shape)};
    } else {
        g.cellsPerPixel = std::max(CeilDiv(cols, areaWidth), CeilDiv(rows, areaHeight));
        g.rect = SRect{0, 0, CeilDiv(cols, g.cellsPerPixel), CeilDiv(rows, g.cellsPerPixel)};
    }
    return g;
}

SLayout ComputeLayout(int width, int height, int cols, int rows, ECellShape shape) {
    const SLayout beside = Beside(width, height, cols, rows, shape);
    const SLayout under = Under(width, height, cols, rows, shape);
    return Scale(under.grid) > Scale(beside.grid) ? under : beside;
}

std::optional<std::pair<int, int>> CellAt(const SGridGeometry& grid, int cols, int rows, int px, int py) {
    if (!grid.rect.Contains(px, py)) return std::nullopt;
    const int dx = px - grid.rect.x;
    const int dy = py - grid.rect.y;
    if (grid.shape == ECellShape::Hexagon && grid.cellsPerPixel == 1)
        return CHexGeometry(grid.pitch, grid.gutter).CellAt(cols, rows, dx, dy);
    const int x = grid.cellsPerPixel > 1 ? dx * grid.cellsPerPixel : dx / grid.pitch;
    const int y = grid.cellsPerPixel > 1 ? dy * grid.cellsPerPixel : dy / grid.pitch;
    if (x >= cols || y >= rows) return std::nullopt;
    return std::make_pair(x, y);
}

std::pair<int, int> InitialWindowSize(int cols, int rows, int usableWidth, int usableHeight, ECellShape shape) {
    const int pitch = DefaultCellPitch(cols, rows);
    const int gridWidth = PictureWidth(cols, rows, pitch, shape);
    const int gridHeight = PictureHeight(cols, rows, pitch, shape);
    int width = 0;
    int height = 0;
    if (cols >= 2 * rows) {
        width = std::max(gridWidth + 2 * MARGIN, MIN_WINDOW_WIDTH);
        height = gridHeight + PANEL_UNDER_HEIGHT + 3 * MARGIN;
    } else {
        width = gridWidth + PANEL_WIDTH + 3 * MARGIN;
        height = std::max(gridHeight + 2 * MARGIN, PANEL_BESIDE_HEIGHT + 2 * MARGIN);
    }
    // Room for the window's frame and the desktop's edges.
    constexpr int DECORATION = 64;
    width = std::max(MIN_WINDOW_WIDTH, std::min(width, usableWidth - DECORATION));
    height = std::max(MIN_WINDOW_HEIGHT, std::min(height, usableHeight - DECORATION));
    return {width, height};
}
