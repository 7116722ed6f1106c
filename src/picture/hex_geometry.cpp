#include "picture/hex_geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

CHexGeometry::CHexGeometry(int pitch, int gutter)
    : pitch_(pitch),
      gutter_(gutter),
      rowPitch_(std::max(1, static_cast<int>(std::lround(pitch * std::sqrt(3.0) / 2.0)))),
      insetSixths_(3 * gutter) {
    MakeSpans();
    // Whole-pixel rows and an odd pitch's shift bend the lattice a little, so
    // that diagonal neighbours can come closer than the gutter; the slanted
    // sides then move in by a sixth of a pixel at a time until they do not.
    while (gutter_ > 0 && TouchesANeighbour() && HexHeight() > 1) {
        ++insetSixths_;
        MakeSpans();
    }
}

void CHexGeometry::MakeSpans() {
    spans_.clear();
    // The hexagon is at most 4 Rp / 3 tall; a row past its last one ends it.
    for (int v = 0; v <= 2 * rowPitch_ + 1; ++v) {
        int left = 0;
        while (left < HexWidth() && !Covers(left, v)) ++left;
        if (left == HexWidth()) break;
        int right = left;
        while (right < HexWidth() && Covers(right, v)) ++right;
        spans_.push_back({left, right});
    }
}

bool CHexGeometry::Covers(int u, int v) const {
    // In whole numbers: the pixel's centre against the outline, twice its
    // distance across and 6 P times its distance down from the centre. The
    // tip lies 2 Rp / 3 - inset from the centre, the slanted sides fall by
    // 2 Rp / (3 P) a pixel across.
    const int w = HexWidth();
    if (u < 0 || u >= w || v < 0) return false;
    const long p = pitch_;
    const long across = std::abs(2 * u + 1 - w);
    const long tip = 4L * p * rowPitch_ - p * insetSixths_;  // 6 P times the tip's distance
    const long down = std::labs(6L * p * v + 3L * p - tip);
    return down <= tip - 2L * rowPitch_ * across;
}

bool CHexGeometry::TouchesANeighbour() const {
    // The boxes of a site's six neighbours, for even and odd rows alike.
    const int s = Shift();
    const int offsets[][2] = {{pitch_, 0},         {-pitch_, 0},         {s, rowPitch_},  {s - pitch_, rowPitch_},
                              {-s, rowPitch_},     {pitch_ - s, rowPitch_}, {s, -rowPitch_}, {s - pitch_, -rowPitch_},
                              {-s, -rowPitch_},    {pitch_ - s, -rowPitch_}};
    auto holds = [&](int u, int v) {
        return v >= 0 && v < HexHeight() && u >= spans_[static_cast<std::size_t>(v)].left &&
               u < spans_[static_cast<std::size_t>(v)].right;
    };
    for (int v = 0; v < HexHeight(); ++v)
        for (int u = spans_[static_cast<std::size_t>(v)].left; u < spans_[static_cast<std::size_t>(v)].right; ++u)
            for (const auto& o : offsets) {
                // The neighbour's own pixel, or one beside or above or below it.
                const int nu = u - o[0];
                const int nv = v - o[1];
                if (holds(nu, nv) || holds(nu - 1, nv) || holds(nu + 1, nv) || holds(nu, nv - 1) || holds(nu, nv + 1))
                    return true;
            }
    return false;
}

int CHexGeometry::PictureWidth(int cols, int rows) const {
    return (cols - 1) * pitch_ + HexWidth() + (rows > 1 ? Shift() : 0);
}

int CHexGeometry::PictureHeight(int rows) const { return (rows - 1) * rowPitch_ + HexHeight(); }

std::array<SPicturePoint, 6> CHexGeometry::Corners(int x, int y) const {
    const double w = HexWidth();
    const double half = w / 2.0;
    const double tip = 2.0 * rowPitch_ / 3.0 - insetSixths_ / 6.0;          // centre to a point
    const double side = tip - 2.0 * rowPitch_ / (3.0 * pitch_) * half;  // centre to a flat side's end
    const double cx = Centre(x, y).x;
    const double cy = Centre(x, y).y;
    return {{{cx, cy - tip},
             {cx + half, cy - side},
             {cx + half, cy + side},
             {cx, cy + tip},
             {cx - half, cy + side},
             {cx - half, cy - side}}};
}

SPicturePoint CHexGeometry::Centre(int x, int y) const {
    return {Left(x, y) + HexWidth() / 2.0, Top(y) + 2.0 * rowPitch_ / 3.0 - insetSixths_ / 6.0};
}

std::optional<std::pair<int, int>> CHexGeometry::CellAt(int cols, int rows, int px, int py) const {
    if (px < 0 || py < 0 || px >= PictureWidth(cols, rows) || py >= PictureHeight(rows)) return std::nullopt;
    // A hexagon is less than two row pitches tall and one pitch wide: the
    // sites whose boxes start near the pixel.
    const int yLast = std::min(py / rowPitch_ + 1, rows - 1);
    const int yFirst = std::max(py / rowPitch_ - 2, 0);
    const int xFirst = std::max((px - Shift()) / pitch_ - 1, 0);
    const int xLast = std::min(px / pitch_ + 1, cols - 1);
    std::optional<std::pair<int, int>> nearest;
    double best = 0.0;
    for (int y = yFirst; y <= yLast; ++y)
        for (int x = xFirst; x <= xLast; ++x) {
            if (Covers(px - Left(x, y), py - Top(y))) return std::make_pair(x, y);
            const SPicturePoint c = Centre(x, y);
            const double d = (c.x - px - 0.5) * (c.x - px - 0.5) + (c.y - py - 0.5) * (c.y - py - 0.5);
            if (!nearest || d < best) {
                nearest = std::make_pair(x, y);
                best = d;
            }
        }
    return nearest;
}

void CHexGeometry::Stamp(CPixelBuffer& target, int left, int top, CColor colour) const {
    const int rows = HexHeight();
    for (int v = 0; v < rows; ++v) {
        const int row = top + v;
        if (row < 0 || row >= target.height) continue;
        const int x1 = std::max(left + spans_[static_cast<std::size_t>(v)].left, 0);
        const int x2 = std::min(left + spans_[static_cast<std::size_t>(v)].right, target.width);
        target.FillRect(x1, row, x2, row + 1, colour);
    }
}
