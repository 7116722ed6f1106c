// What the pieces of CWorld share and nothing outside the engine needs: how two
// draws make a cell, the early fetch, and the count of every cell's Moore
// neighbours from the kinds alone (the world's own recount and Check both make
// it). Included by world.cpp, world_step.cpp and world_check.cpp only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/libc_random.h"
#include "engine/params.h"
#include "engine/world.h"

// An unnamed namespace, although this is a header: each piece gets its own
// copies, so that the loops instantiated on these types keep internal linkage
// and the compiler inlines them whole into Step and Seed, as it did when one
// file held them all (without link-time optimisation, a weak symbol for each
// instance stays out of line).
namespace {

// Places ahead whose elements the shuffles (of the cells when seeding, of the
// movers of a round) fetch early.
constexpr int SHUFFLE_AHEAD = 16;

inline void Prefetch(const void* address) { __builtin_prefetch(address, 1, 3); }

// How two draws make a cell: x = first % W, y = second % H, row-major.
class CAnyGrid {
public:
    CAnyGrid(const CFastModulo& x, const CFastModulo& y, int width)
        : x_(x), y_(y), width_(static_cast<std::uint32_t>(width)) {}
    std::uint32_t Cell(std::uint32_t first, std::uint32_t second) const { return y_(second) * width_ + x_(first); }
    // The same in two halves: the column from the first draw, then the cell.
    std::uint32_t Column(std::uint32_t first) const { return x_(first); }
    std::uint32_t CellAt(std::uint32_t column, std::uint32_t second) const { return y_(second) * width_ + column; }

private:
    CFastModulo x_;
    CFastModulo y_;
    std::uint32_t width_;
};

// The window's grid. With the side a constant, a remainder is one
// multiplication and the row a shift and an addition, where the general
// remainder takes two multiplications and the row a third: the rejection loops
// of a window run make some 75000 draws.
constexpr std::uint32_t WINDOW_SIDE = 40;
static_assert(SWorldParams{}.width == static_cast<int>(WINDOW_SIDE) &&
                  SWorldParams{}.height == static_cast<int>(WINDOW_SIDE),
              "the window's grid");

struct CWindowGrid {
    static std::uint32_t Cell(std::uint32_t first, std::uint32_t second) {
        return second % WINDOW_SIDE * WINDOW_SIDE + first % WINDOW_SIDE;
    }
    static std::uint32_t Column(std::uint32_t first) { return first % WINDOW_SIDE; }
    static std::uint32_t CellAt(std::uint32_t column, std::uint32_t second) {
        return second % WINDOW_SIDE * WINDOW_SIDE + column;
    }
};

}  // namespace

// A Moore block is a box: sum runs of 2r + 1 cells along each row, then runs
// of 2r + 1 of those row sums down the columns, and take the cell itself away.
// Both kinds at once, kind 1 in the low byte and kind 2 in the high one (a
// block holds at most 121 cells, so no byte carries into the other). Rows and
// columns are padded by r on each side, with zeros or, on a torus, with the
// cells from the far side, so that no loop tests an edge.
//
// Reads only the cells' kinds. visit(cell index, packed count) is called for
// every cell in cell order, after every row sum is made, so it may write the
// cells' counts; when it returns false the count stops there.
template <typename Visit>
void CWorld::CountMooreBlocks(SCountBuffers& buffers, Visit visit) const {
    const int r = params_.radius;
    const bool wrap = params_.wrap;
    const auto width = static_cast<std::size_t>(width_);
    const auto height = static_cast<std::size_t>(height_);
    const auto pad = static_cast<std::size_t>(r);
    const auto packed = [](const SCell& c) { return static_cast<std::uint16_t>((c.kind & 1) | (c.kind & 2) << 7); };
    const SCell* const cells = cells_.data();
    // Every place of line and rows is written below before it is read; sums
    // start from zero on every call. Plain pointers from here on: a count
    // that visit writes is a byte, which could be any vector's own fields.
    buffers.line.resize(width + 2 * pad);
    buffers.rows.resize((height + 2 * pad) * width);  // row sums, with r rows of padding above and below
    buffers.sums.assign(width, 0);
    std::uint16_t* const line = buffers.line.data();
    std::uint16_t* const rows = buffers.rows.data();
    std::uint16_t* const sums = buffers.sums.data();
    for (std::size_t y = 0; y < height; ++y) {
        const SCell* const row = cells + y * width;
        for (std::size_t x = 0; x < width; ++x) line[pad + x] = packed(row[x]);
        for (std::size_t i = 0; i < pad; ++i) {
            line[i] = wrap ? line[width + i] : 0;
            line[pad + width + i] = wrap ? line[pad + i] : 0;
        }
        std::uint16_t* const out = &rows[(y + pad) * width];
        int sum = 0;
        for (std::size_t i = 0; i < 2 * pad; ++i) sum += line[i];
        for (std::size_t x = 0; x < width; ++x) {
            sum += line[x + 2 * pad];
            out[x] = static_cast<std::uint16_t>(sum);
            sum -= line[x];
        }
    }
    for (std::size_t i = 0; i < pad; ++i) {
        std::uint16_t* const top = &rows[i * width];
        std::uint16_t* const bottom = &rows[(height + pad + i) * width];
        for (std::size_t x = 0; x < width; ++x) {
            top[x] = wrap ? rows[(height + i) * width + x] : 0;
            bottom[x] = wrap ? rows[(pad + i) * width + x] : 0;
        }
    }
    for (std::size_t i = 0; i < 2 * pad; ++i)
        for (std::size_t x = 0; x < width; ++x) sums[x] = static_cast<std::uint16_t>(sums[x] + rows[i * width + x]);
    for (std::size_t y = 0; y < height; ++y) {
        const std::uint16_t* const enter = &rows[(y + 2 * pad) * width];
        const std::uint16_t* const leave = &rows[y * width];
        const SCell* const row = cells + y * width;
        for (std::size_t x = 0; x < width; ++x) {
            const auto block = static_cast<std::uint16_t>(sums[x] + enter[x]);
            if (!visit(y * width + x, static_cast<std::uint16_t>(block - packed(row[x])))) return;
            sums[x] = static_cast<std::uint16_t>(block - leave[x]);
        }
    }
}
