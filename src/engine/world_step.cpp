// A world's steps: the three rules, the two ways of drawing cells and agents,
// the early fetches that hide a large world's cache misses, and the move that
// keeps every count, verdict and list up to date. One translation unit, so
// that the compiler sees every hot loop whole and inlines it into Step.
#include "engine/world.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include "engine/world_internal.h"

namespace {

// Random empty cells that the satisfying rule tries before it lists them all.
constexpr int SATISFYING_TRIES = 64;

// Steps (or moves of a round) ahead whose destination cells are fetched
// early, and, twice as far, their places in the empty list.
constexpr int PREFETCH_STEPS = 8;

// No cell: a try that failed before it made one.
constexpr std::uint32_t NO_CELL = ~std::uint32_t{0};

}  // namespace

int CWorld::Step() {
    int moved = 0;
    if (params_.draws == EDraws::Indexed)
        moved = StepOn<EDraws::Indexed>(CAnyGrid(moduloX_, moduloY_, width_));
    else if (windowGrid_)
        moved = StepOn<EDraws::Rejection>(CWindowGrid{});
    else
        moved = StepOn<EDraws::Rejection>(CAnyGrid(moduloX_, moduloY_, width_));
    ++steps_;
    moves_ += moved;
    if (checkEveryStep_) {
        const std::string difference = Check();
        if (!difference.empty()) {
            std::fprintf(stderr, "halvarine engine: check failed after step %lld: %s\n",
                         static_cast<long long>(steps_), difference.c_str());
            std::abort();
        }
    }
    return moved;
}

template <EDraws D, typename Grid>
int CWorld::StepOn(const Grid& grid) {
    switch (params_.rule) {
        case ERule::Window: return StepWindow<D>(grid);
        case ERule::Random: return StepRandom<D>(grid);
        case ERule::Satisfying: return StepSatisfying<D>(grid);
    }
    return 0;
}

// x = rand() % W, then y = rand() % H, until the cell fits. Nothing in the
// loop stores to memory, so the grid and its multipliers stay in registers.
template <typename Grid, typename Fits>
int CWorld::DrawCellUntil(const Grid& grid, Fits fits) {
    return static_cast<int>(random_.NextPairUntil(
        [grid](std::uint32_t first, std::uint32_t second) { return grid.Cell(first, second); }, fits));
}

template <EDraws D, typename Grid>
int CWorld::DrawEmpty(const Grid& grid) {
    if constexpr (D == EDraws::Indexed) {
        return empties_[static_cast<std::size_t>(random_.Below(emptyRange_))];
    } else {
        const SCell* const cells = cells_.data();
        return DrawCellUntil(grid, [cells](std::uint32_t cell) { return cells[cell].kind == 0; });
    }
}

template <EDraws D, typename Grid>
int CWorld::DrawUnhappy(const Grid& grid) {
    if constexpr (D == EDraws::Indexed) {
        return unhappy_[static_cast<std::size_t>(random_.Below(static_cast<std::uint32_t>(unhappy_.size())))];
    } else {
        const SCell* const cells = cells_.data();
        if (unhappy_.size() > 2)
            return DrawCellUntil(grid, [cells](std::uint32_t cell) { return cells[cell].content == 0; });
        // One or two unhappy agents, the last tries of a run and the longest
        // searches (a window run spends a quarter of its tries here): a try
        // whose first draw misses both their columns fails without its
        // second, and that test almost always fails, so it is not mispredicted.
        const std::uint32_t a = moduloX_(static_cast<std::uint32_t>(unhappy_.front()));
        const std::uint32_t b = moduloX_(static_cast<std::uint32_t>(unhappy_.back()));
        return static_cast<int>(random_.NextPairUntil(
            [grid, a, b](std::uint32_t first, std::uint32_t second) {
                const std::uint32_t x = grid.Column(first);
                return x != a && x != b ? NO_CELL : grid.CellAt(x, second);
            },
            [cells](std::uint32_t cell) { return cell != NO_CELL && cells[cell].content == 0; }));
    }
}

// The rows a move touches around cell i: its own and, for a radius of one,
// the rows above and below (a larger neighbourhood spans more rows; those are
// left to the hardware).
void CWorld::PrefetchAround(int i) const {
    const SCell* const cells = cells_.data();
    const auto cell = static_cast<std::size_t>(i);
    const auto width = static_cast<std::size_t>(width_);
    Prefetch(cells + cell);
    if (cell >= width) Prefetch(cells + cell - width);
    if (cell + width < cells_.size()) Prefetch(cells + cell + width);
}

// The empty cell that the draw `ahead` draws from now will pick, and the
// place in the empty list that the draw twice as far will pick: right when
// every draw until then is taken as counted (a rejected draw, some four in
// 100000 for a million cells, only makes a fetch useless).
void CWorld::PrefetchDestination(int ahead) {
    const int far = random_.Peek(2 * ahead);
    if (far >= 0) Prefetch(&empties_[emptyRange_.Modulo()(static_cast<std::uint32_t>(far))]);
    const int near = random_.Peek(ahead);
    if (near >= 0) PrefetchAround(empties_[emptyRange_.Modulo()(static_cast<std::uint32_t>(near))]);
}

// A step's mover starts the chain of loads that its move waits on: its place
// in the unhappy list, then its rows, each a miss in a large world. Its draw is
// known steps ahead, but not the length of the list it picks from, which this
// step's move may change. So the rows of the next step's mover are fetched
// for the two likeliest lengths, the list's length now (a step that moves
// nobody) and one less (the mover leaves the list and no neighbour's verdict
// flips), nine steps in ten between them at 1000 x 1000; and the list places
// of the mover after it for the same two lengths, so that those rows can be
// fetched in turn a step later without waiting. A wrong guess costs a fetch,
// never a result. A third length, or rows two steps ahead, measured no faster.
void CWorld::PrefetchMovers() const {
    const auto size = static_cast<std::uint32_t>(unhappy_.size());
    const int next = random_.Peek(1);
    const int after = random_.Peek(3);
    for (std::uint32_t length = size; length + 2 > size && length > 0; --length) {
        if (next >= 0) {
            const std::size_t at = static_cast<std::uint32_t>(next) % length;
            Prefetch(&unhappyKinds_[at]);
            PrefetchAround(unhappy_[at]);
        }
        if (after >= 0) {
            const std::size_t at = static_cast<std::uint32_t>(after) % length;
            Prefetch(&unhappy_[at]);
            Prefetch(&unhappyKinds_[at]);
        }
    }
}

// The window's attempt: destination first, then the mover, judged at the
// destination while it still stands in its old cell.
template <EDraws D, typename Grid>
int CWorld::StepWindow(const Grid& grid) {
    int destination, mover, kind;
    if constexpr (D == EDraws::Indexed) {
        // Two draws a step: its destination's, then its mover's.
        if (prefetch_) PrefetchDestination(2 * PREFETCH_STEPS);
        destination = DrawEmpty<D>(grid);
        const auto pick = static_cast<std::size_t>(random_.Below(static_cast<std::uint32_t>(unhappy_.size())));
        mover = unhappy_[pick];
        kind = unhappyKinds_[pick];
        if (prefetch_) {
            // What a move would touch: the mover's rows (fetched a step ago
            // when the guess below was right), and the last agent in the
            // unhappy list, which takes the mover's place there. Then the
            // coming steps' movers.
            PrefetchAround(mover);
            Prefetch(&cells_[static_cast<std::size_t>(unhappy_.back())]);
            PrefetchMovers();
        }
    } else {
        destination = DrawEmpty<D>(grid);
        mover = DrawUnhappy<D>(grid);
        kind = cells_[static_cast<std::size_t>(mover)].kind;
    }
    if (content_[kind - 1][static_cast<std::size_t>(TableIndex(cells_[static_cast<std::size_t>(destination)]))] == 0)
        return 0;
    Move(mover, destination);
    return 1;
}

// A round: the agents unhappy at its start, shuffled, each to a random empty cell.
template <EDraws D, typename Grid>
int CWorld::StepRandom(const Grid& grid) {
    scratch_.clear();
    if constexpr (D == EDraws::Indexed) {
        scratch_ = unhappy_;
    } else {
        for (std::size_t i = 0; i < cells_.size(); ++i)
            if (cells_[i].content == 0) scratch_.push_back(static_cast<std::int32_t>(i));
    }
    // In a large world both loops below miss on nearly every element; with
    // indexed draws, one draw an element, what each will touch some elements
    // ahead is known and fetched early.
    const bool prefetch = D == EDraws::Indexed && prefetch_;
    for (std::size_t i = scratch_.size(); i > 1; --i) {
        if (prefetch && i > SHUFFLE_AHEAD + 1) {
            const int draw = random_.Peek(SHUFFLE_AHEAD);
            if (draw >= 0) Prefetch(&scratch_[static_cast<std::uint32_t>(draw) % (i - SHUFFLE_AHEAD)]);
        }
        std::swap(scratch_[i - 1], scratch_[static_cast<std::size_t>(random_.Below(static_cast<std::uint32_t>(i)))]);
    }
    const std::size_t movers = scratch_.size();
    for (std::size_t k = 0; k < movers; ++k) {
        if (prefetch) {
            if (k + PREFETCH_STEPS < movers) PrefetchAround(scratch_[k + PREFETCH_STEPS]);
            PrefetchDestination(PREFETCH_STEPS);
        }
        Move(scratch_[k], DrawEmpty<D>(grid));
    }
    return static_cast<int>(movers);
}

// One unhappy agent to a random empty cell where it would be content once
// there; it stays when there is none.
template <EDraws D, typename Grid>
int CWorld::StepSatisfying(const Grid& grid) {
    const int mover = DrawUnhappy<D>(grid);
    for (int t = 0; t < SATISFYING_TRIES; ++t) {
        const int destination = DrawEmpty<D>(grid);
        if (ContentAfterMove(destination, mover)) {
            Move(mover, destination);
            return 1;
        }
    }
    // Tries found none: every fitting cell, and a uniform pick among them.
    scratch_.clear();
    if constexpr (D == EDraws::Indexed) {
        for (const std::int32_t e : empties_)
            if (ContentAfterMove(e, mover)) scratch_.push_back(e);
    } else {
        for (std::size_t i = 0; i < cells_.size(); ++i)
            if (cells_[i].kind == 0 && ContentAfterMove(static_cast<int>(i), mover))
                scratch_.push_back(static_cast<std::int32_t>(i));
    }
    if (scratch_.empty()) return 0;
    Move(mover, scratch_[static_cast<std::size_t>(random_.Below(static_cast<std::uint32_t>(scratch_.size())))]);
    return 1;
}

bool CWorld::Adjacent(int a, int b) const {
    const auto ua = static_cast<std::uint32_t>(a);
    const auto ub = static_cast<std::uint32_t>(b);
    int dx = std::abs(static_cast<int>(moduloX_(ua)) - static_cast<int>(moduloX_(ub)));
    int dy = std::abs(static_cast<int>(moduloX_.Quotient(ua)) - static_cast<int>(moduloX_.Quotient(ub)));
    if (params_.wrap) {
        dx = std::min(dx, width_ - dx);
        dy = std::min(dy, height_ - dy);
    }
    if (dx == 0 && dy == 0) return false;
    const int r = params_.radius;
    return params_.neighbourhood == ENeighbourhood::Moore ? dx <= r && dy <= r : dx + dy <= r;
}

bool CWorld::ContentAfterMove(int destination, int mover) const {
    const SCell& d = cells_[static_cast<std::size_t>(destination)];
    const int kind = cells_[static_cast<std::size_t>(mover)].kind;
    int counts[2] = {d.count[0], d.count[1]};
    if (Adjacent(destination, mover)) --counts[kind - 1];
    const int at = counts[0] * (neighbours_ + 1) + counts[1];
    return content_[kind - 1][static_cast<std::size_t>(at)] != 0;
}

void CWorld::AddUnhappy(int i) {
    SCell& c = cells_[static_cast<std::size_t>(i)];
    c.content = 0;
    c.slot = static_cast<std::int32_t>(unhappy_.size());
    unhappy_.push_back(i);
    unhappyKinds_.push_back(c.kind);
}

void CWorld::RemoveUnhappy(int i) {
    SCell& c = cells_[static_cast<std::size_t>(i)];
    const std::int32_t last = unhappy_.back();
    unhappy_[static_cast<std::size_t>(c.slot)] = last;
    unhappyKinds_[static_cast<std::size_t>(c.slot)] = unhappyKinds_.back();
    cells_[static_cast<std::size_t>(last)].slot = c.slot;
    unhappy_.pop_back();
    unhappyKinds_.pop_back();
    c.content = 1;
    c.slot = -1;
}

// ForNeighbours by index, in the same order: offsets alone for a cell whose
// neighbourhood lies inside the grid, the tested walk for the others. N is 8
// for the Moore neighbourhood of radius 1 and 4 for von Neumann's, whose
// offsets follow from the width alone and stay in registers; 0 for any other.
template <int N, typename F>
void CWorld::ForNeighboursFast(int i, F f) const {
    const auto cell = static_cast<std::uint32_t>(i);
    const std::uint32_t x = moduloX_(cell);
    const std::uint32_t y = moduloX_.Quotient(cell);
    const auto r = static_cast<std::uint32_t>(params_.radius);
    // Unsigned: a coordinate below r wraps round and fails the test.
    if (x - r < static_cast<std::uint32_t>(width_) - 2 * r && y - r < static_cast<std::uint32_t>(height_) - 2 * r) {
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
        ForNeighbours(static_cast<int>(x), static_cast<int>(y), f);
    }
}

// The neighbourhoods of radius 1 get loops of their own.
void CWorld::Move(int mover, int destination) {
    if (params_.radius == 1) {
        if (params_.neighbourhood == ENeighbourhood::Moore)
            return MoveWith<8>(mover, destination);
        return MoveWith<4>(mover, destination);
    }
    MoveWith<0>(mover, destination);
}

// The lambdas below are inlined by order: left to itself, the compiler calls
// them out of line once there are eight neighbours to a cell, and a move then
// costs a tenth more.
template <int N>
void CWorld::MoveWith(int mover, int destination) {
    // Locals for everything the loops read: each count they write is a byte,
    // which the compiler must assume could be any member.
    SCell* const cells = cells_.data();
    const std::uint8_t* const verdicts = verdicts_.data();
    const int side = N > 0 ? N + 1 : neighbours_ + 1;
    const int block = side * side;
    const auto refresh = [&](int n) __attribute__((always_inline)) {
        const SCell& c = cells[n];
        const std::uint8_t content = verdicts[c.kind * block + c.count[0] * side + c.count[1]];
        if (content == c.content) return;
        if (content == 0)
            AddUnhappy(n);
        else
            RemoveUnhappy(n);
    };
    SCell& from = cells[mover];
    SCell& to = cells[destination];
    const int kind = from.kind;
    if (from.content == 0) RemoveUnhappy(mover);
    // The old cell takes the destination's place in the empty list.
    from.kind = 0;
    from.slot = to.slot;
    empties_[static_cast<std::size_t>(to.slot)] = mover;
    ForNeighboursFast<N>(mover, [&](int n) __attribute__((always_inline)) {
        --cells[n].count[kind - 1];
        refresh(n);
    });
    to.kind = static_cast<std::uint8_t>(kind);
    to.content = 1;
    to.slot = -1;
    ForNeighboursFast<N>(destination, [&](int n) __attribute__((always_inline)) {
        ++cells[n].count[kind - 1];
        refresh(n);
    });
    refresh(destination);
}
