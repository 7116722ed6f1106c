#include "viewer/core/painter.h"

#include <algorithm>
#include <cmath>

#include "picture/hex_geometry.h"
#include "picture/palette.h"

namespace {

// FillRect, cut to the canvas.
void FillClipped(CPixelBuffer& target, int x1, int y1, int x2, int y2, CColor colour) {
    target.FillRect(std::max(x1, 0), std::max(y1, 0), std::min(x2, target.width), std::min(y2, target.height), colour);
}

// The grid of cols x rows cells whose kinds `kind(x, y)` gives.
template <typename KindAt>
void PaintBlocks(CPixelBuffer& target, const SGridGeometry& grid, int cols, int rows, const KindAt& kind) {
    const int k = grid.cellsPerPixel;
    for (int by = 0; by < grid.rect.h; ++by) {
        const int py = grid.rect.y + by;
        if (py < 0 || py >= target.height) continue;
        const int yEnd = std::min(rows, (by + 1) * k);
        for (int bx = 0; bx < grid.rect.w; ++bx) {
            const int px = grid.rect.x + bx;
            if (px < 0 || px >= target.width) continue;
            const int xEnd = std::min(cols, (bx + 1) * k);
            unsigned r = 0;
            unsigned g = 0;
            unsigned b = 0;
            unsigned n = 0;
            for (int y = by * k; y < yEnd; ++y)
                for (int x = bx * k; x < xEnd; ++x) {
                    const CColor c = PALETTE.colours[kind(x, y)];
                    r += c.r;
                    g += c.g;
                    b += c.b;
                    ++n;
                }
            target.SetPixel(px, py,
                            CColor(static_cast<std::uint8_t>((r + n / 2) / n), static_cast<std::uint8_t>((g + n / 2) / n),
                                   static_cast<std::uint8_t>((b + n / 2) / n)));
        }
    }
}

template <typename KindAt>
void PaintCells(CPixelBuffer& target, const SGridGeometry& grid, int cols, int rows, const KindAt& kind) {
    if (grid.cellsPerPixel > 1) {
        PaintBlocks(target, grid, cols, rows, kind);
        return;
    }
    const SRect& r = grid.rect;
    FillClipped(target, r.x, r.y, r.Right(), r.Bottom(), BACKGROUND);
    const int size = grid.pitch - grid.gutter;
    for (int y = 0; y < rows; ++y) {
        const int top = r.y + y * grid.pitch;
        for (int x = 0; x < cols; ++x) {
            const int left = r.x + x * grid.pitch;
            FillClipped(target, left, top, left + size, top + size, PALETTE.colours[kind(x, y)]);
        }
    }
}

}  // namespace

void PaintGrid(CPixelBuffer& target, const SGridGeometry& grid, const CWorld& world) {
    const std::vector<SCell>& cells = world.Cells();
    if (grid.shape == ECellShape::Hexagon && grid.cellsPerPixel == 1) {
        const SRect& r = grid.rect;
        FillClipped(target, r.x, r.y, r.Right(), r.Bottom(), BACKGROUND);
        CHexGeometry(grid.pitch, grid.gutter)
            .Draw(target, r.x, r.y, world.Width(), world.Height(),
                  [&](int site) { return PALETTE.colours[cells[static_cast<std::size_t>(site)].kind]; });
        return;
    }
    const std::size_t cols = static_cast<std::size_t>(world.Width());
    PaintCells(target, grid, world.Width(), world.Height(), [&](int x, int y) {
        return cells[static_cast<std::size_t>(y) * cols + static_cast<std::size_t>(x)].kind;
    });
}

void PaintHistory(CPixelBuffer& target, const SGridGeometry& grid, const CLineHistory& history) {
    // The rows not reached yet are the background: kind codes stop at the
    // palette, so they are drawn as a row of gutters.
    const int rows = history.Rows();
    if (grid.cellsPerPixel > 1) {
        PaintBlocks(target, grid, history.Cells(), history.MostRows(),
                    [&](int x, int y) -> std::uint8_t { return y < rows ? history.Row(y)[x] : 0; });
        // Blocks past the last row would average empty cells: background instead.
        const int k = grid.cellsPerPixel;
        const int firstBlank = (rows + k - 1) / k;
        FillClipped(target, grid.rect.x, grid.rect.y + firstBlank, grid.rect.Right(), grid.rect.Bottom(), BACKGROUND);
        return;
    }
    PaintCells(target, grid, history.Cells(), rows, [&](int x, int y) { return history.Row(y)[x]; });
}

void PaintChart(CPixelBuffer& target, const SRect& plot, const CChartSeries& series, const SChartPoint& now,
                const std::vector<std::int64_t>& changeSteps) {
    if (plot.w < 2 || plot.h < 2) return;
    FillClipped(target, plot.x, plot.y, plot.Right(), plot.Bottom(), PLOT_COLOUR);
    // Quarters of the percent scale.
    for (int quarter = 1; quarter < 4; ++quarter) {
        const int y = plot.y + (plot.h - 1) - (plot.h - 1) * quarter / 4;
        FillClipped(target, plot.x, y, plot.Right(), y + 1, PLOT_LINE_COLOUR);
    }
    const double span = static_cast<double>(std::max<std::int64_t>(now.step, 1));
    const auto xOf = [&](std::int64_t step) {
        return plot.x + static_cast<int>(std::lround(static_cast<double>(step) / span * (plot.w - 1)));
    };
    const auto yOf = [&](double percent) {
        const double clamped = std::clamp(percent, 0.0, 100.0);
        return plot.y + (plot.h - 1) - static_cast<int>(std::lround(clamped / 100.0 * (plot.h - 1)));
    };
    for (const std::int64_t step : changeSteps)
        if (step <= now.step) {
            const int x = xOf(step);
            FillClipped(target, x, plot.y, x + 1, plot.Bottom(), CHANGE_COLOUR);
        }

    std::vector<SChartPoint> points;
    for (const SChartPoint& p : series.Points())
        if (p.step < now.step) points.push_back(p);
    points.push_back(now);
    for (const bool likeness : {false, true}) {
        const CColor colour = likeness ? LIKENESS_COLOUR : UNHAPPY_COLOUR;
        int lastX = xOf(points.front().step);
        int lastY = yOf(likeness ? points.front().likeness : points.front().unhappy);
        if (target.width > lastX && lastX >= 0 && target.height > lastY && lastY >= 0) target.SetPixel(lastX, lastY, colour);
        for (std::size_t i = 1; i < points.size(); ++i) {
            const int x = xOf(points[i].step);
            const int y = yOf(likeness ? points[i].likeness : points[i].unhappy);
            target.DrawLine(lastX, lastY, x, y, colour);
            lastX = x;
            lastY = y;
        }
    }
}
