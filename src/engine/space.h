// The space a world's agents live on: its sites, each site's neighbours in a
// documented order, the most neighbours a site has, how two draws make a site,
// what the nearest rule searches, and each site's position for drawing
// (docs/engine.md, "Spaces"). CWorld asks its space for all of it and knows no
// geometry of its own.
//
// Two kinds of space share this class:
// - the square grid (Moore, von Neumann, the line; a radius; bounded or a
//   torus), whose neighbours follow from index arithmetic and which keeps the
//   fast paths: offsets fixed at compile time for radius 1, interior cells
//   without range tests;
// - a space made from a table of neighbours (compressed rows: site i's
//   neighbours are Table()[RowStart(i)] to Table()[RowStart(i + 1) - 1], in
//   increasing site number). The hexagonal lattice is one; a network is only
//   another table.
// Every space lays its sites out as W x H (row order, y * W + x), so that a
// rejection draw picks a site from two draws as on the grid: x = first % W,
// then y = second % H.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "engine/libc_random.h"
#include "engine/params.h"

class CSpace {
public:
    // params must pass Validate.
    explicit CSpace(const SWorldParams& params);

    int Width() const { return width_; }
    int Height() const { return height_; }
    int Sites() const { return width_ * height_; }
    // The most neighbours a site has (a site on a bounded edge has fewer).
    int MaxNeighbours() const { return maxNeighbours_; }
    bool Wrap() const { return wrap_; }
    int Radius() const { return radius_; }
    // Neighbours from a table, not from the grid's arithmetic.
    bool FromTable() const { return fromTable_; }
    // 8 for Moore radius 1, 4 for von Neumann radius 1: neighbourhoods whose
    // interior offsets are constants of the moves; 0 for every other space.
    int FixedNeighbours() const { return fixed_; }
    bool LineNeighbours() const { return line_; }
    bool MooreBlocks() const { return moore_; }
    // 40 x 40, the window's grid: its draws are made with the side a constant.
    bool WindowGrid() const { return windowGrid_; }
    const CFastModulo& ModuloX() const { return moduloX_; }
    const CFastModulo& ModuloY() const { return moduloY_; }

    // Calls f(site) for every neighbour of site i, or of the site at (x, y),
    // in the space's neighbour order: on the grid dx from -r to r and, for
    // each, dy from -r to r; from a table, increasing site number.
    template <typename F>
    void ForNeighbours(int x, int y, F f) const;
    template <typename F>
    void ForNeighbours(int i, F f) const {
        if (FromTable()) return ForRow(i, f);
        ForGrid(i % width_, i / width_, f);
    }
    // The same, with the grid's interior cells by offsets alone. N is
    // FixedNeighbours() or 0.
    template <int N, typename F>
    void ForNeighboursFast(int i, F f) const;
    // Every pair of neighbours once, from one of its two ends: f(n) for
    // some neighbours n of i (on the grid the offsets that point later in row
    // order, from a table the neighbours numbered above i).
    template <typename F>
    void ForPairsFrom(int i, F f) const;
    // Whether b is one of a's neighbours.
    bool Adjacent(int a, int b) const;

    // The nearest rule's search on a space from a table: the sites one
    // step away (the hexagonal lattice's six, whatever the radius), whose
    // breadth-first layers give every site's distance in steps.
    template <typename F>
    void ForSteps(int i, F f) const;

    // Where site i's centre is drawn, in cells from the top left corner:
    // (x + 0.5, y + 0.5) on the grid; on the hexagonal lattice odd rows lie
    // half a cell to the right.
    std::pair<double, double> Position(int i) const;

    // Bytes the space holds beyond the object itself, and a bound of them
    // for these parameters (they must pass Validate).
    std::size_t HeldBytes() const;
    static std::uint64_t EstimateBytes(const SWorldParams& params);

private:
    template <typename F>
    void ForRow(int i, F f) const {
        const std::uint32_t end = rowStart_[static_cast<std::size_t>(i) + 1];
        for (std::uint32_t j = rowStart_[static_cast<std::size_t>(i)]; j < end; ++j) f(table_[j]);
    }
    template <typename F>
    void ForGrid(int x, int y, F f) const;
    void BuildHexTable();
    // The site of offset coordinates (x, y) of the infinite hexagonal
    // lattice, wrapped or -1 off a bounded one.
    int HexSite(int x, int y) const;

    int width_;
    int height_;
    int radius_;
    bool wrap_;
    ENeighbourhood neighbourhood_;
    int maxNeighbours_;
    bool fromTable_;
    int fixed_;
    bool line_;
    bool moore_;
    bool windowGrid_;
    CFastModulo moduloX_;
    CFastModulo moduloY_;
    std::vector<std::pair<int, int>> offsets_;  // (dx, dy) of every neighbour on the grid
    // Index offsets of the neighbours of a cell whose neighbourhood lies inside
    // the grid: most cells, and none of them needs a range test or a wrap.
    std::vector<std::int32_t> interiorOffsets_;
    // A space from a table: compressed rows, W x H + 1 starts.
    std::vector<std::uint32_t> rowStart_;
    std::vector<std::int32_t> table_;
};

template <typename F>
void CSpace::ForNeighbours(int x, int y, F f) const {
    if (FromTable()) return ForRow(y * width_ + x, f);
    ForGrid(x, y, f);
}

template <typename F>
void CSpace::ForGrid(int x, int y, F f) const {
    for (const auto& [dx, dy] : offsets_) {
        int nx = x + dx;
        int ny = y + dy;
        if (wrap_) {
            nx += nx < 0 ? width_ : (nx >= width_ ? -width_ : 0);
            ny += ny < 0 ? height_ : (ny >= height_ ? -height_ : 0);
        } else if (static_cast<unsigned>(nx) >= static_cast<unsigned>(width_) ||
                   static_cast<unsigned>(ny) >= static_cast<unsigned>(height_)) {
            continue;
        }
        f(ny * width_ + nx);
    }
}

// ForNeighbours by index, in the same order: offsets alone for a cell whose
// neighbourhood lies inside the grid, the tested walk for the others. N is 8
// for the Moore neighbourhood of radius 1 and 4 for von Neumann's, whose
// offsets follow from the width alone and stay in registers; 0 for any other.
template <int N, typename F>
void CSpace::ForNeighboursFast(int i, F f) const {
    if constexpr (N == 0) {
        if (FromTable()) return ForRow(i, f);
    }
    const auto cell = static_cast<std::uint32_t>(i);
    const std::uint32_t x = moduloX_(cell);
    const std::uint32_t y = moduloX_.Quotient(cell);
    const auto r = static_cast<std::uint32_t>(radius_);
    // Unsigned: a coordinate below r wraps round and fails the test. A line's
    // neighbours lie in its one row, so only x is tested there.
    if (x - r < static_cast<std::uint32_t>(width_) - 2 * r &&
        ((N == 0 && line_) || y - r < static_cast<std::uint32_t>(height_) - 2 * r)) {
        const int w = width_;
        if constexpr (N == 8) {
            // Column by column, top to bottom, as the offsets were made.
            f(i - w - 1), f(i - 1), f(i + w - 1), f(i - w), f(i + w), f(i - w + 1), f(i + 1), f(i + w + 1);
        } else if constexpr (N == 4) {
            f(i - 1), f(i - w), f(i + w), f(i + 1);
        } else {
            for (const std::int32_t offset : interiorOffsets_) f(i + offset);
        }
    } else {
        ForGrid(static_cast<int>(x), static_cast<int>(y), f);
    }
}

template <typename F>
void CSpace::ForPairsFrom(int i, F f) const {
    if (FromTable()) {
        ForRow(i, [&](int n) {
            if (n > i) f(n);
        });
        return;
    }
    const int x = i % width_;
    const int y = i / width_;
    for (const auto& [dx, dy] : offsets_) {
        if (dy < 0 || (dy == 0 && dx <= 0)) continue;
        int nx = x + dx;
        int ny = y + dy;
        if (wrap_) {
            nx = (nx + width_) % width_;
            ny %= height_;
        } else if (nx < 0 || nx >= width_ || ny >= height_) {
            continue;
        }
        f(ny * width_ + nx);
    }
}

template <typename F>
void CSpace::ForSteps(int i, F f) const {
    const int x = i % width_;
    const int y = i / width_;
    // Axial directions (dq, dr) taken to offset coordinates: the column of a
    // step up or down depends on the row's parity.
    const int odd = y & 1;
    const int steps[6][2] = {{-1, 0}, {1, 0}, {odd - 1, -1}, {odd, -1}, {odd - 1, 1}, {odd, 1}};
    for (const auto& s : steps) {
        const int n = HexSite(x + s[0], y + s[1]);
        if (n >= 0) f(n);
    }
}
