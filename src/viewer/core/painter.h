// The viewer's picture without SDL: the grid and the chart drawn into a
// canvas's buffer, which the window loop then uploads once per frame.
#pragma once

#include <cstdint>
#include <vector>

#include "picture/pixel_buffer.h"
#include "viewer/core/chart_series.h"
#include "viewer/core/layout.h"
#include "engine/world.h"
#include "output/line_history.h"

constexpr CColor WINDOW_COLOUR{32, 32, 36, 255};
constexpr CColor TEXT_COLOUR{230, 230, 230, 255};
constexpr CColor ERROR_COLOUR{255, 110, 110, 255};
constexpr CColor PLOT_COLOUR{16, 16, 18, 255};
constexpr CColor PLOT_LINE_COLOUR{64, 64, 70, 255};
constexpr CColor AXIS_COLOUR{150, 150, 156, 255};
constexpr CColor LIKENESS_COLOUR{90, 170, 255, 255};
constexpr CColor UNHAPPY_COLOUR{255, 170, 40, 255};
constexpr CColor CHANGE_COLOUR{170, 120, 220, 255};

// The grid over its rect: the background in the gutters, each cell's square in
// its palette colour, as the lab's pictures draw it; with several cells a
// pixel, each pixel the mean colour of its block. Whatever lies outside the
// canvas is left out.
void PaintGrid(CPixelBuffer& target, const SGridGeometry& grid, const CWorld& world);
// A line's history over the rect of a grid of its cells x MostRows(): its rows
// from the top as PaintGrid draws a grid's, the rows below them background.
void PaintHistory(CPixelBuffer& target, const SGridGeometry& grid, const CLineHistory& history);

// The chart in plot: likeness and unhappy share from 0 to 100 % against the
// steps 0 to upTo, from the series' points up to upTo and the point `now`,
// with a vertical mark at the first step of each threshold change.
void PaintChart(CPixelBuffer& target, const SRect& plot, const CChartSeries& series, const SChartPoint& now,
                const std::vector<std::int64_t>& changeSteps);
