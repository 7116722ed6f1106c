#include "engine/world.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <utility>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace {

#ifdef HALVARINE_ENGINE_ALWAYS_CHECK
constexpr bool ALWAYS_CHECK = true;
#else
constexpr bool ALWAYS_CHECK = false;
#endif

// Random empty cells that the satisfying rule tries before it lists them all.
constexpr int SATISFYING_TRIES = 64;

// In a grid of more than a megabyte of cells, twice the second-level cache of
// a core on the development machine, nearly every random pick misses; in a
// smaller one, fetching ahead only costs.
constexpr std::int64_t PREFETCH_ABOVE_BYTES = 1 << 20;
// Steps (or moves of a round) ahead whose destination cells are fetched
// early, and, twice as far, their places in the empty list.
constexpr int PREFETCH_STEPS = 8;
// Places ahead whose elements the shuffles (of the cells when seeding, of the
// movers of a round) fetch early.
constexpr int SHUFFLE_AHEAD = 16;

void Prefetch(const void* address) { __builtin_prefetch(address, 1, 3); }

// Asks the kernel to back a large buffer, not yet touched, with 2 MB pages
// where it can: random picks over a grid of megabytes then miss the TLB far
// less often (a tenth more steps a second at 1000 x 1000 on the development
// machine). Only a hint; where it is refused nothing changes.
void AdviseHugePages(const void* data, std::size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    const std::uintptr_t huge = std::uintptr_t{2} << 20;
    const auto begin = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t from = (begin + huge - 1) & ~(huge - 1);
    const std::uintptr_t to = (begin + bytes) & ~(huge - 1);
    if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
#else
    (void)data;
    (void)bytes;
#endif
}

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

// No cell: a try that failed before it made one.
constexpr std::uint32_t NO_CELL = ~std::uint32_t{0};

}  // namespace

CWorld::CWorld(const SWorldParams& params)
    : params_(params),
      width_(params.width),
      height_(params.height),
      neighbours_(params.NeighbourCount()),
      windowSum_(params.IsWindowModel()),
      checkEveryStep_(ALWAYS_CHECK),
      moduloX_(static_cast<std::uint32_t>(params.width)),
      moduloY_(static_cast<std::uint32_t>(params.height)),
      prefetch_(params.Cells() * static_cast<std::int64_t>(sizeof(SCell)) > PREFETCH_ABOVE_BYTES),
      windowGrid_(params.width == static_cast<int>(WINDOW_SIDE) && params.height == static_cast<int>(WINDOW_SIDE)) {
    const auto cells = static_cast<std::size_t>(params.Cells());
    cells_.reserve(cells);
    if (prefetch_) AdviseHugePages(cells_.data(), cells * sizeof(SCell));
    cells_.assign(cells, SCell{0, {0, 0}, 1, -1});
    const int r = params.radius;
    for (int dx = -r; dx <= r; ++dx)
        for (int dy = -r; dy <= r; ++dy) {
            if (dx == 0 && dy == 0) continue;
            if (params.neighbourhood == ENeighbourhood::VonNeumann && std::abs(dx) + std::abs(dy) > r) continue;
            offsets_.emplace_back(dx, dy);
            interiorOffsets_.push_back(dy * width_ + dx);
        }
    BuildTables();
}

void CWorld::BuildTables() {
    const int side = neighbours_ + 1;
    for (int kind = 1; kind <= 2; ++kind) {
        auto& likeness = likeness_[kind - 1];
        auto& content = content_[kind - 1];
        likeness.assign(static_cast<std::size_t>(side * side), 0.0);
        content.assign(static_cast<std::size_t>(side * side), 0);
        for (int same = 0; same <= neighbours_; ++same)
            for (int other = 0; same + other <= neighbours_; ++other) {
                // The window's division and comparison, so the window's verdicts.
                const double l = same + other == 0
                                     ? 0.0
                                     : static_cast<double>(same) / static_cast<double>(same + other);
                const auto at = static_cast<std::size_t>(TableIndex(same, other, kind));
                likeness[at] = l;
                content[at] = l < params_.threshold[kind - 1] ? 0 : 1;
            }
    }
    verdicts_.assign(static_cast<std::size_t>(side * side), 1);
    verdicts_.insert(verdicts_.end(), content_[0].begin(), content_[0].end());
    verdicts_.insert(verdicts_.end(), content_[1].begin(), content_[1].end());
}

void CWorld::Seed(std::uint32_t seed) {
    random_.Seed(seed);
    for (SCell& c : cells_) c = SCell{0, {0, 0}, 1, -1};
    steps_ = 0;
    moves_ = 0;
    const std::int64_t agents = params_.Agents();
    const std::int64_t kindOne = params_.KindOne();
    SCell* const cells = cells_.data();
    if (params_.draws == EDraws::Rejection) {
        if (windowGrid_)
            PlaceAgents(CWindowGrid{});
        else
            PlaceAgents(CAnyGrid(moduloX_, moduloY_, width_));
    } else {
        // The first `agents` places of a partial shuffle of every cell. The
        // order is kept in the cells' list places, which Rebuild makes anew:
        // no second array as large as the grid.
        const std::size_t count = cells_.size();
        for (std::size_t i = 0; i < count; ++i) cells[i].slot = static_cast<std::int32_t>(i);
        const auto total = static_cast<std::uint32_t>(count);
        for (std::int64_t i = 0; i < agents; ++i) {
            const auto at = static_cast<std::size_t>(i);
            if (prefetch_ && i + SHUFFLE_AHEAD < agents) {
                // Both cells a swap some places ahead will touch, each a miss
                // in a large grid: the one its draw picks (when no draw before
                // it is rejected), and the one its place holds now.
                const auto ahead = static_cast<std::size_t>(i + SHUFFLE_AHEAD);
                const int draw = random_.Peek(SHUFFLE_AHEAD);
                if (draw >= 0)
                    Prefetch(cells + ahead + static_cast<std::uint32_t>(draw) % (total - static_cast<std::uint32_t>(ahead)));
                Prefetch(cells + cells[ahead].slot);
            }
            const std::size_t pick = at + static_cast<std::size_t>(random_.Below(total - static_cast<std::uint32_t>(i)));
            std::swap(cells[at].slot, cells[pick].slot);
            cells[cells[at].slot].kind = i < kindOne ? 1 : 2;
        }
    }
    Rebuild();
}

// Kind 1 first, then kind 2, each on a cell drawn until it is empty. One
// pass over pairs of draws, each of which places the next agent when its cell
// is empty: no branch depends on the grid, so none is mispredicted, where a
// search per agent would miss its exit most times.
template <typename Grid>
void CWorld::PlaceAgents(const Grid& grid) {
    SCell* const cells = cells_.data();
    const std::int64_t agents = params_.Agents();
    const std::int64_t kindOne = params_.KindOne();
    std::int64_t placed = 0;
    random_.NextPairUntil([grid](std::uint32_t first, std::uint32_t second) { return grid.Cell(first, second); },
                          [&](std::uint32_t cell) {
                              // The kind, or the new agent's on an empty cell: by a mask,
                              // which the compiler cannot turn back into a branch.
                              const std::uint8_t kind = cells[cell].kind;
                              const std::int64_t empty = kind == 0;
                              const auto newKind = static_cast<std::uint8_t>(placed < kindOne ? 1 : 2);
                              cells[cell].kind = static_cast<std::uint8_t>(kind | (newKind & -empty));
                              placed += empty;
                              return placed == agents;
                          });
}

void CWorld::SetGrid(const std::vector<std::uint8_t>& kinds) {
    for (std::size_t i = 0; i < cells_.size(); ++i) cells_[i] = SCell{kinds.at(i), {0, 0}, 1, -1};
    steps_ = 0;
    moves_ = 0;
    Rebuild();
}

void CWorld::Rebuild() {
    // Counters in registers: incrementing population_[kind] in memory makes
    // each cell wait for the last one of its kind.
    std::int64_t one = 0, two = 0;
    for (const SCell& c : cells_) {
        one += c.kind == 1;
        two += c.kind == 2;
    }
    population_[0] = static_cast<std::int64_t>(cells_.size()) - one - two;
    population_[1] = one;
    population_[2] = two;
    Recount();
    RebuildLists();
}

void CWorld::Recount() {
    if (params_.neighbourhood == ENeighbourhood::VonNeumann) {
        for (SCell& c : cells_) c.count[0] = c.count[1] = 0;
        for (int y = 0; y < height_; ++y)
            for (int x = 0; x < width_; ++x) {
                const int kind = cells_[Index(x, y)].kind;
                if (kind == 0) continue;
                ForNeighbours(x, y, [&](int n) { ++cells_[static_cast<std::size_t>(n)].count[kind - 1]; });
            }
        return;
    }
    // A Moore block is a box: sum runs of 2r + 1 cells along each row, then
    // runs of 2r + 1 of those row sums down the columns, and take the cell
    // itself away. Both kinds at once, kind 1 in the low byte and kind 2 in the
    // high one (a block holds at most 121 cells, so no byte carries into the
    // other). Rows and columns are padded by r on each side, with zeros or,
    // on a torus, with the cells from the far side, so that no loop tests an
    // edge.
    const int r = params_.radius;
    const bool wrap = params_.wrap;
    const auto width = static_cast<std::size_t>(width_);
    const auto height = static_cast<std::size_t>(height_);
    const auto pad = static_cast<std::size_t>(r);
    const auto packed = [](const SCell& c) { return static_cast<std::uint16_t>((c.kind & 1) | (c.kind & 2) << 7); };
    SCell* const cells = cells_.data();
    std::vector<std::uint16_t> line(width + 2 * pad);
    // Row sums, with r rows of padding above and below.
    std::vector<std::uint16_t> rows((height + 2 * pad) * width);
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
    std::vector<std::uint16_t> sums(width, 0);
    for (std::size_t i = 0; i < 2 * pad; ++i)
        for (std::size_t x = 0; x < width; ++x) sums[x] = static_cast<std::uint16_t>(sums[x] + rows[i * width + x]);
    for (std::size_t y = 0; y < height; ++y) {
        const std::uint16_t* const enter = &rows[(y + 2 * pad) * width];
        const std::uint16_t* const leave = &rows[y * width];
        SCell* const row = cells + y * width;
        for (std::size_t x = 0; x < width; ++x) {
            const auto block = static_cast<std::uint16_t>(sums[x] + enter[x]);
            const auto count = static_cast<std::uint16_t>(block - packed(row[x]));
            row[x].count[0] = static_cast<std::uint8_t>(count & 0xFF);
            row[x].count[1] = static_cast<std::uint8_t>(count >> 8);
            sums[x] = static_cast<std::uint16_t>(block - leave[x]);
        }
    }
}

// Both lists in cell order. Without branches on the cells: every cell's index
// is written at the end of both lists, and each list grows by one where the
// cell belongs to it. A test per cell would be mispredicted for a good share
// of them (the empty and the unhappy cells lie at random).
void CWorld::RebuildLists() {
    SCell* const cells = cells_.data();
    const std::size_t count = cells_.size();
    const std::uint8_t* const verdicts = verdicts_.data();
    const int side = neighbours_ + 1;
    const int block = side * side;
    // An empty cell's verdict is always 1.
    const auto unhappyAt = [&](const SCell& c) {
        return static_cast<std::size_t>(verdicts[c.kind * block + c.count[0] * side + c.count[1]] == 0);
    };
    std::size_t empty = 0, unhappy = 0;
    for (std::size_t i = 0; i < count; ++i) {
        empty += cells[i].kind == 0;
        unhappy += unhappyAt(cells[i]);
    }
    // One place more than each list needs, for the last cell's write.
    empties_.resize(empty + 1);
    unhappy_.resize(unhappy + 1);
    std::int32_t* const emptyList = empties_.data();
    std::int32_t* const unhappyList = unhappy_.data();
    std::size_t e = 0, u = 0;
    for (std::size_t i = 0; i < count; ++i) {
        SCell& c = cells[i];
        const std::size_t isEmpty = c.kind == 0;
        const std::size_t isUnhappy = unhappyAt(c);
        const auto index = static_cast<std::int32_t>(i);
        emptyList[e] = index;
        unhappyList[u] = index;
        c.slot = isEmpty ? static_cast<std::int32_t>(e) : isUnhappy ? static_cast<std::int32_t>(u) : -1;
        c.content = static_cast<std::uint8_t>(1 - isUnhappy);
        e += isEmpty;
        u += isUnhappy;
    }
    empties_.pop_back();
    unhappy_.pop_back();
    unhappyKinds_.resize(unhappy_.size());
    for (std::size_t k = 0; k < unhappy_.size(); ++k)
        unhappyKinds_[k] = cells[static_cast<std::size_t>(unhappyList[k])].kind;
    if (!empties_.empty()) emptyRange_ = CPickRange(static_cast<std::uint32_t>(empties_.size()));
}

void CWorld::SetThreshold(int kindIndex, double threshold) {
    params_.threshold[kindIndex] = threshold;
    windowSum_ = params_.IsWindowModel();
    BuildTables();
    RebuildLists();
}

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

std::size_t CWorld::MemoryBytes() const {
    const auto held = [](const auto& buffer) { return buffer.capacity() * sizeof(buffer[0]); };
    return sizeof(*this) + held(cells_) + held(empties_) + held(unhappy_) + held(unhappyKinds_) + held(scratch_) +
           held(offsets_) + held(interiorOffsets_) + held(likeness_[0]) + held(likeness_[1]) + held(content_[0]) +
           held(content_[1]) + held(verdicts_);
}

double CWorld::LikenessAt(int x, int y) const {
    const SCell& c = At(x, y);
    return c.kind == 0 ? 0.0 : likeness_[c.kind - 1][static_cast<std::size_t>(TableIndex(c))];
}

SStatistics CWorld::Statistics() const {
    SStatistics s;
    s.agents = population_[1] + population_[2];
    s.unhappy = UnhappyCount();
    if (windowSum_) {
        float sum = 0.0f;
        for (const SCell& c : cells_)
            if (c.kind != 0)
                sum = static_cast<float>(sum + likeness_[c.kind - 1][static_cast<std::size_t>(TableIndex(c))]);
        s.likenessSum = sum;
    } else {
        double sum = 0.0;
        for (const SCell& c : cells_)
            if (c.kind != 0) sum += likeness_[c.kind - 1][static_cast<std::size_t>(TableIndex(c))];
        s.likenessSum = sum;
    }
    return s;
}

std::string CWorld::Check() const {
    CWorld fresh(params_);
    for (std::size_t i = 0; i < cells_.size(); ++i) fresh.cells_[i].kind = cells_[i].kind;
    fresh.Recount();
    std::int64_t kinds[3] = {0, 0, 0};
    std::int64_t unhappy = 0;
    for (std::size_t i = 0; i < cells_.size(); ++i) {
        const SCell& kept = cells_[i];
        const SCell& truth = fresh.cells_[i];
        // Named only when something differs: the check runs after every step.
        const auto where = [&] {
            return "cell (" + std::to_string(i % static_cast<std::size_t>(width_)) + ", " +
                   std::to_string(i / static_cast<std::size_t>(width_)) + ")";
        };
        if (kept.kind > 2) return where() + " holds code " + std::to_string(kept.kind);
        ++kinds[kept.kind];
        for (int k = 0; k < 2; ++k)
            if (kept.count[k] != truth.count[k])
                return where() + ": kept " + std::to_string(kept.count[k]) + " neighbours of kind " +
                       std::to_string(k + 1) + ", counted " + std::to_string(truth.count[k]);
        const int content = kept.kind == 0 ? 1 : content_[kept.kind - 1][static_cast<std::size_t>(TableIndex(truth))];
        if (kept.content != content)
            return where() + ": kept verdict " + std::to_string(kept.content) + ", judged " + std::to_string(content);
        if (content == 0) ++unhappy;
        const std::vector<std::int32_t>* list = kept.kind == 0 ? &empties_ : content == 0 ? &unhappy_ : nullptr;
        if (list == nullptr ? kept.slot != -1
                            : kept.slot < 0 || static_cast<std::size_t>(kept.slot) >= list->size() ||
                                  (*list)[static_cast<std::size_t>(kept.slot)] != static_cast<std::int32_t>(i))
            return where() + ": list place " + std::to_string(kept.slot) + " is wrong";
    }
    if (kinds[0] != population_[0] || kinds[1] != population_[1] || kinds[2] != population_[2])
        return "the grid holds " + std::to_string(kinds[1]) + " + " + std::to_string(kinds[2]) + " agents and " +
               std::to_string(kinds[0]) + " empty cells";
    if (static_cast<std::int64_t>(empties_.size()) != kinds[0]) return "the empty list has the wrong length";
    if (static_cast<std::int64_t>(unhappy_.size()) != unhappy)
        return "the unhappy list holds " + std::to_string(unhappy_.size()) + " agents, the grid " +
               std::to_string(unhappy);
    // Every agent in the unhappy list is now known to be in it once: their
    // kinds, kept beside it, must be theirs.
    if (unhappyKinds_.size() != unhappy_.size()) return "the unhappy list's kinds have the wrong length";
    for (std::size_t k = 0; k < unhappy_.size(); ++k)
        if (unhappyKinds_[k] != cells_[static_cast<std::size_t>(unhappy_[k])].kind)
            return "the unhappy list keeps kind " + std::to_string(unhappyKinds_[k]) + " at place " +
                   std::to_string(k) + ", its agent is of kind " +
                   std::to_string(cells_[static_cast<std::size_t>(unhappy_[k])].kind);
    return {};
}
