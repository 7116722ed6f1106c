// What the pieces of CWorld share and nothing outside the engine needs: how two
// draws make a cell, and the early fetch. Included by world.cpp and
// world_step.cpp only.
#pragma once

#include <cstdint>

#include "engine/libc_random.h"
#include "engine/params.h"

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
