// The pixels of a hexagonal lattice's picture: pointy-top hexagons on a pitch,
// odd rows shifted right by half a hexagon, as the lattice numbers its sites
// (site y * cols + x, row y, (0, 0) top left). Used by the lab's pictures (PNG,
// GIF, MP4, SVG), the viewer's painter and its pointer, and so the browser.
//
// On a pitch P with a gutter g (GutterFor), every hexagon is the same stamp of
// pixel spans, moved by whole pixels:
// - its cell's box starts at x * P (+ P / 2 on odd rows) and y * Rp, where the
//   row pitch Rp is P * sqrt(3) / 2 rounded (at least 1), so the rows interlock
//   as a regular lattice's do;
// - the hexagon is the lattice's own tile (width P, height 4 Rp / 3) with its
//   flat sides g pixels closer together and its slanted sides g / 2 pixels
//   lower (or, where whole-pixel rows and half shifts bend the lattice, a
//   little more: as much as it takes), put at its box's top-left corner: P - g
//   pixels wide, its points up and down, so that with a gutter no pixel of one
//   hexagon lies beside or above a pixel of another;
// - a pixel belongs to it when the pixel's centre lies inside or on its
//   outline (Corners), which the stamp holds as one span a pixel row.
// At the window's pitch (12, gutter 2) a hexagon is 10 pixels wide and 11
// tall, rows 10 pixels apart; at pitches 1 and 2 it is a 1 x 1 or 2 x 2 block.
#pragma once

#include <array>
#include <optional>
#include <utility>
#include <vector>

#include "picture/pixel_buffer.h"

// One pixel row of a hexagon: [left, right) from its box's left edge.
struct SHexSpan {
    int left;
    int right;
};

// A point of the picture in pixels, (0, 0) the top-left corner of its first pixel.
struct SPicturePoint {
    double x;
    double y;
};

class CHexGeometry {
public:
    // pitch >= 1, 0 <= gutter < pitch.
    CHexGeometry(int pitch, int gutter);

    int Pitch() const { return pitch_; }
    int RowPitch() const { return rowPitch_; }
    int Shift() const { return pitch_ / 2; }
    // The hexagon's size in pixels: its widest span and its rows.
    int HexWidth() const { return pitch_ - gutter_; }
    int HexHeight() const { return static_cast<int>(spans_.size()); }
    // The stamp, one span per pixel row from the box's top.
    const std::vector<SHexSpan>& Spans() const { return spans_; }

    // The top-left corner of site (x, y)'s box.
    int Left(int x, int y) const { return x * pitch_ + (y & 1) * Shift(); }
    int Top(int y) const { return y * rowPitch_; }

    // The picture of a cols x rows lattice: every hexagon's pixels and none
    // to spare, the odd rows' shift included when there are two rows or more.
    int PictureWidth(int cols, int rows) const;
    int PictureHeight(int rows) const;

    // Site (x, y)'s outline, clockwise from the top point, in picture pixels:
    // what the stamp fills, for drawings that are not pixels (SVG).
    std::array<SPicturePoint, 6> Corners(int x, int y) const;

    // Site (x, y)'s centre, halfway between its points.
    SPicturePoint Centre(int x, int y) const;

    // The site at pixel (px, py) of a cols x rows lattice's picture: the one
    // whose hexagon holds it, or in a gutter the one whose centre is nearest
    // the pixel's (the first in site order on a tie), as a square's gutter
    // belongs to its square; none outside the picture.
    std::optional<std::pair<int, int>> CellAt(int cols, int rows, int px, int py) const;

    // Draws every site of a cols x rows lattice into target with its box
    // moved by (originX, originY): site (x, y) in colourOf(y * cols + x).
    // Pixels outside target are left out; pixels between hexagons untouched.
    template <class ColourOf>
    void Draw(CPixelBuffer& target, int originX, int originY, int cols, int rows, ColourOf colourOf) const {
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < cols; ++x)
                Stamp(target, originX + Left(x, y), originY + Top(y), colourOf(y * cols + x));
    }

    // One hexagon with its box's top-left corner at (left, top), cut to target.
    void Stamp(CPixelBuffer& target, int left, int top, CColor colour) const;

private:
    // True when pixel (u, v) of a box belongs to its hexagon.
    bool Covers(int u, int v) const;
    void MakeSpans();
    // True when a pixel of the stamp is, or lies beside, one of a
    // neighbour's.
    bool TouchesANeighbour() const;

    int pitch_;
    int gutter_;
    int rowPitch_;
    int insetSixths_;  // how far the slanted sides lie in from the lattice's tile, in sixths of a pixel
    std::vector<SHexSpan> spans_;
};
