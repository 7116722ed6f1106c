// A world's steps: every rule and noise, the two ways of drawing cells and
// agents, the early fetches that hide a large world's cache misses, and the move that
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

// Of the last 32 attempts of the window's rule, how many must have moved for
// the next movers' rows to be fetched early.
constexpr int MOVES_FOR_ROWS = 4;

// No cell: a try that failed before it made one.
constexpr std::uint32_t NO_CELL = ~std::uint32_t{0};

}  // namespace

int CWorld::Step() {
    int moved = 0;
    if (params_.draws == EDraws::Indexed)
        moved = StepOn<EDraws::Indexed>(CAnyGrid(space_.ModuloX(), space_.ModuloY(), width_));
    else if (space_.WindowGrid())
        moved = StepOn<EDraws::Rejection>(CWindowGrid{});
    else
        moved = StepOn<EDraws::Rejection>(CAnyGrid(space_.ModuloX(), space_.ModuloY(), width_));
    if (params_.noise > 0.0) moved += Noise();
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
        case ERule::Sequential: return StepSequential<D>(grid);
        case ERule::Nearest: return StepNearest();
        case ERule::Swap: return StepSwap<D>(grid);
    }
    return 0;
}

// After the rule's own moves, out of the hot loop of every rule: a step
// without noise never comes here.
int CWorld::Noise() {
    if (params_.draws == EDraws::Indexed) return StepNoise<EDraws::Indexed>(CAnyGrid(space_.ModuloX(), space_.ModuloY(), width_));
    if (space_.WindowGrid()) return StepNoise<EDraws::Rejection>(CWindowGrid{});
    return StepNoise<EDraws::Rejection>(CAnyGrid(space_.ModuloX(), space_.ModuloY(), width_));
}

// One draw decides; a draw is below noise x 2^31 with chance noise (always at
// noise 1, whose limit lies above every draw). Then one agent, whatever its
// verdict, to a random empty cell.
template <EDraws D, typename Grid>
int CWorld::StepNoise(const Grid& grid) {
    if (!(static_cast<double>(random_.Next()) < noiseLimit_)) return 0;
    const SCell* const cells = cells_.data();
    int agent;
    if constexpr (D == EDraws::Indexed) {
        const auto count = static_cast<std::uint32_t>(cells_.size());
        do {
            agent = random_.Below(count);
        } while (cells[agent].kind == 0);
    } else {
        agent = DrawCellUntil(grid, [cells](std::uint32_t cell) { return cells[cell].kind != 0; });
    }
    Move(agent, DrawEmpty<D>(grid));
    return 1;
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
        const std::uint32_t a = space_.ModuloX()(static_cast<std::uint32_t>(unhappy_.front()));
        const std::uint32_t b = space_.ModuloX()(static_cast<std::uint32_t>(unhappy_.back()));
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
    if (__builtin_expect(general_ && !packed_, 0)) PrefetchCountsAround(i);
}

// An unpacked general world's counts of each kind around cell i, which a move
// reads beside the cells. Out of line, so that the two kinds' steps stay as
// small; and, in GCC, kept from its analysis across functions, which would
// find that a fetch changes nothing and drop every call.
#if defined(__GNUC__) && !defined(__clang__)
__attribute__((noipa))
#else
__attribute__((noinline))
#endif
void CWorld::PrefetchCountsAround(int i) const {
    const std::uint8_t* const counts = kindCounts_.data();
    const auto cell = static_cast<std::size_t>(i);
    const auto width = static_cast<std::size_t>(width_);
    const auto k = static_cast<std::size_t>(kinds_);
    Prefetch(counts + cell * k);
    if (cell >= width) Prefetch(counts + (cell - width) * k);
    if (cell + width < cells_.size()) Prefetch(counts + (cell + width) * k);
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
    // Rows only while moves are common: when few attempts end in one (few
    // content cells left for many kinds), the fetches would mostly go
    // unused and take the memory's time from the fetches that are not.
    const bool rows = __builtin_popcount(recentMoves_) >= MOVES_FOR_ROWS;
    for (std::uint32_t length = size; length + 2 > size && length > 0; --length) {
        if (next >= 0) {
            const std::size_t at = static_cast<std::uint32_t>(next) % length;
            Prefetch(&unhappyKinds_[at]);
            if (rows) PrefetchAround(unhappy_[at]);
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
    bool fits;
    if (general_) {
        const int same = AroundOfKind(destination, kind);
        fits = Wants(kind, same, Occupied(destination) - same, mover);
    } else {
        fits = content_[kind - 1][static_cast<std::size_t>(TableIndex(cells_[static_cast<std::size_t>(destination)]))] != 0;
    }
    recentMoves_ = recentMoves_ << 1 | (fits ? 1u : 0u);
    if (!fits) return 0;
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

// A round of random activation: every agent, in an order shuffled at the
// round's start, judged at its turn as the world then stands; an unhappy one
// moves to a random empty cell. Only the agent whose turn it is moves, so a
// cell listed at the start still holds its agent at that agent's turn.
template <EDraws D, typename Grid>
int CWorld::StepSequential(const Grid& grid) {
    scratch_.clear();
    for (std::size_t i = 0; i < cells_.size(); ++i)
        if (cells_[i].kind != 0) scratch_.push_back(static_cast<std::int32_t>(i));
    for (std::size_t i = scratch_.size(); i > 1; --i)
        std::swap(scratch_[i - 1], scratch_[static_cast<std::size_t>(random_.Below(static_cast<std::uint32_t>(i)))]);
    int moved = 0;
    for (const std::int32_t agent : scratch_) {
        if (cells_[static_cast<std::size_t>(agent)].content != 0) continue;
        Move(agent, DrawEmpty<D>(grid));
        ++moved;
    }
    return moved;
}

// A round of Schelling's own rule: the agents unhappy at its start, in cell
// order, each judged again at its turn and, if still unhappy, moved to the
// nearest empty cell where it would be content.
int CWorld::StepNearest() {
    scratch_.clear();
    for (std::size_t i = 0; i < cells_.size(); ++i)
        if (cells_[i].kind != 0 && cells_[i].content == 0) scratch_.push_back(static_cast<std::int32_t>(i));
    for (bool& none : noContent_) none = false;
    int moved = 0;
    for (const std::int32_t mover : scratch_) {
        const SCell& c = cells_[static_cast<std::size_t>(mover)];
        if (c.content != 0 || noContent_[c.kind - 1]) continue;
        const int destination = NearestContentCell(mover);
        if (destination < 0) continue;
        Move(mover, destination);
        ++moved;
        // A kind that found no cell may find one among the cells the move
        // touched, and only there.
        if (std::any_of(noContent_, noContent_ + kinds_, [](bool none) { return none; })) {
            ClearNoContentNear(mover);
            ForNeighbours(mover, [this](int n) { ClearNoContentNear(n); });
            ForNeighbours(destination, [this](int n) { ClearNoContentNear(n); });
        }
    }
    return moved;
}

// Whether the agent in cell mover would be content in this empty cell, its
// counts as they stand. While no kind wants a most, true whenever it would be
// content there once moved, which at most takes one of its own kind away from
// them. Without a threshold per agent the same for every agent of its kind.
bool CWorld::ContentEmptyFor(int cell, int kind, int agent) const {
    if (general_) {
        const int same = AroundOfKind(cell, kind);
        return Wants(kind, same, Occupied(cell) - same, agent);
    }
    return content_[kind - 1][static_cast<std::size_t>(TableIndex(cells_[static_cast<std::size_t>(cell)]))] != 0;
}

// Only in worlds without a threshold per agent, where a kind's agents all
// judge a cell alike.
void CWorld::ClearNoContentNear(int cell) {
    if (cells_[static_cast<std::size_t>(cell)].kind != 0) return;
    for (int kind = 1; kind <= kinds_; ++kind)
        if (noContent_[kind - 1] && ContentEmptyFor(cell, kind, -1)) noContent_[kind - 1] = false;
}

// The nearest empty cell where the mover would be content, or -1. Rings of
// cells at Chebyshev distance r = 1, 2, ... around it: every cell of ring r
// lies at Euclidean distance r or more, so once a cell at squared distance D
// is found, the rings up to sqrt(D) settle the question, some twice the area
// of the ring where the first was found. Ties are taken in cell order and
// picked uniformly. On a torus the offsets run over one copy of the grid,
// -(W - 1) / 2 to W / 2 across, where |dx| is the distance round the torus.
int CWorld::NearestContentCell(int mover) {
    if (space_.FromTable()) return NearestByStepsCell(mover);
    const int x0 = mover % width_;
    const int y0 = mover / width_;
    const int kind = cells_[static_cast<std::size_t>(mover)].kind;
    const bool wrap = params_.wrap;
    const int dxMin = wrap ? -((width_ - 1) / 2) : -x0;
    const int dxMax = wrap ? width_ / 2 : width_ - 1 - x0;
    const int dyMin = wrap ? -((height_ - 1) / 2) : -y0;
    const int dyMax = wrap ? height_ / 2 : height_ - 1 - y0;
    const int rMax = std::max(std::max(-dxMin, dxMax), std::max(-dyMin, dyMax));
    std::int64_t best = INT64_MAX;
    bool anyContent = false;  // an empty cell content for the kind, counts as they stand
    ties_.clear();
    const auto visit = [&](int dx, int dy) {
        const std::int64_t d2 = std::int64_t{dx} * dx + std::int64_t{dy} * dy;
        if (d2 > best) return;
        int x = x0 + dx, y = y0 + dy;
        if (wrap) {
            x += x < 0 ? width_ : (x >= width_ ? -width_ : 0);
            y += y < 0 ? height_ : (y >= height_ ? -height_ : 0);
        }
        const int cell = y * width_ + x;
        if (cells_[static_cast<std::size_t>(cell)].kind != 0) return;
        if (monotone_) {
            if (!ContentEmptyFor(cell, kind, mover)) return;
            anyContent = true;
        }
        if (!ContentAfterMove(cell, mover)) return;
        if (d2 < best) {
            best = d2;
            ties_.clear();
        }
        ties_.push_back(cell);
    };
    for (int r = 1; r <= rMax; ++r) {
        if (std::int64_t{r} * r > best) break;
        const int xFrom = std::max(-r, dxMin), xTo = std::min(r, dxMax);
        const int yFrom = std::max(-r + 1, dyMin), yTo = std::min(r - 1, dyMax);
        if (-r >= dyMin)
            for (int dx = xFrom; dx <= xTo; ++dx) visit(dx, -r);
        if (r <= dyMax)
            for (int dx = xFrom; dx <= xTo; ++dx) visit(dx, r);
        if (-r >= dxMin)
            for (int dy = yFrom; dy <= yTo; ++dy) visit(-r, dy);
        if (r <= dxMax)
            for (int dy = yFrom; dy <= yTo; ++dy) visit(r, dy);
    }
    return PickNearest(kind, anyContent, true);
}

// The nearest rule's choice among ties_, the cells found at the least
// distance: none, the one, or a uniform pick in cell order.
int CWorld::PickNearest(int kind, bool anyContent, bool wholeSpace) {
    if (ties_.empty()) {
        // The whole space was searched. With no empty cell content for the
        // kind at all, none will be for its other agents either, until a
        // move changes some counts (when they all judge alike, and no most
        // makes a cell content only once the mover has left).
        if (wholeSpace && monotone_ && !perAgent_ && !anyContent) noContent_[kind - 1] = true;
        return -1;
    }
    if (ties_.size() == 1) return ties_[0];
    std::sort(ties_.begin(), ties_.end());
    return ties_[static_cast<std::size_t>(random_.Below(static_cast<std::uint32_t>(ties_.size())))];
}

// The same on a space from a table, where the distance is in steps
// (CSpace::ForSteps): breadth-first layers round the mover, each site
// reached once (reached_ holds the search that last reached it); the first
// layer that holds a cell where the mover would be content ends the search.
int CWorld::NearestByStepsCell(int mover) {
    const int kind = cells_[static_cast<std::size_t>(mover)].kind;
    if (search_ == INT32_MAX) {
        std::fill(reached_.begin(), reached_.end(), 0);
        search_ = 0;
    }
    const std::int32_t search = ++search_;
    std::int32_t* const reached = reached_.data();
    // The layers one after the other in frontier_: the last layer from `from`.
    frontier_.clear();
    frontier_.push_back(mover);
    reached[mover] = search;
    bool anyContent = false;
    ties_.clear();
    std::size_t from = 0;
    while (from < frontier_.size() && ties_.empty()) {
        const std::size_t to = frontier_.size();
        for (std::size_t k = from; k < to; ++k)
            space_.ForSteps(frontier_[k], [&](int n) {
                if (reached[n] == search) return;
                reached[n] = search;
                frontier_.push_back(n);
            });
        for (std::size_t k = to; k < frontier_.size(); ++k) {
            const int cell = frontier_[k];
            if (cells_[static_cast<std::size_t>(cell)].kind != 0) continue;
            if (monotone_) {
                if (!ContentEmptyFor(cell, kind, mover)) continue;
                anyContent = true;
            }
            if (ContentAfterMove(cell, mover)) ties_.push_back(cell);
        }
        from = to;
    }
    return PickNearest(kind, anyContent, frontier_.size() == cells_.size());
}

// One attempt: an unhappy agent, then an unhappy agent of another kind;
// they exchange places when both would be content after it. No draw at all
// while fewer than two kinds have an unhappy agent.
template <EDraws D, typename Grid>
int CWorld::StepSwap(const Grid& grid) {
    int kindsUnhappy = 0;
    for (int k = 0; k < kinds_; ++k) kindsUnhappy += unhappyOfKind_[k] > 0;
    if (kindsUnhappy < 2) return 0;
    const int a = DrawUnhappy<D>(grid);
    const int kind = cells_[static_cast<std::size_t>(a)].kind;
    int b;
    if constexpr (D == EDraws::Indexed) {
        const auto count = static_cast<std::uint32_t>(unhappy_.size());
        std::size_t at;
        do {
            at = static_cast<std::size_t>(random_.Below(count));
        } while (unhappyKinds_[at] == kind);
        b = unhappy_[at];
    } else {
        const SCell* const cells = cells_.data();
        b = DrawCellUntil(grid, [cells, kind](std::uint32_t cell) {
            return cells[cell].content == 0 && cells[cell].kind != kind;
        });
    }
    if (!ContentAfterSwap(a, b) || !ContentAfterSwap(b, a)) return 0;
    Exchange(a, b);
    return 2;
}

// Whether the agent in cell `mover` would be content in cell `other` once the
// two have exchanged places: other's counts, with the mover's old cell, if it
// is a neighbour, holding the other agent's kind.
bool CWorld::ContentAfterSwap(int mover, int other) const {
    const SCell& d = cells_[static_cast<std::size_t>(other)];
    const int kind = cells_[static_cast<std::size_t>(mover)].kind;
    if (general_) {
        // The mover's old cell, if a neighbour, then holds an unlike agent.
        int same = AroundOfKind(other, kind);
        const int occupied = Occupied(other);
        if (Adjacent(mover, other)) --same;
        return Wants(kind, same, occupied - same, mover);
    }
    int counts[2] = {d.count[0], d.count[1]};
    if (Adjacent(mover, other)) {
        --counts[kind - 1];
        ++counts[2 - kind];
    }
    const int at = counts[0] * (neighbours_ + 1) + counts[1];
    return content_[kind - 1][static_cast<std::size_t>(at)] != 0;
}

// Two agents of different kinds, both unhappy, exchange places: both leave the
// unhappy list (a first), the kinds change places, every neighbour of a's cell
// and then of b's has its counts made right, and only then are they judged
// again, in the same order, followed by the two cells themselves. Judging
// after every count is right keeps a neighbour of both from being judged
// halfway.
void CWorld::Exchange(int a, int b) {
    SCell& ca = cells_[static_cast<std::size_t>(a)];
    SCell& cb = cells_[static_cast<std::size_t>(b)];
    const int ka = ca.kind;
    const int kb = cb.kind;
    if (ca.content == 0) RemoveUnhappy(a);
    if (cb.content == 0) RemoveUnhappy(b);
    ca.kind = static_cast<std::uint8_t>(kb);
    cb.kind = static_cast<std::uint8_t>(ka);
    if (perAgent_) std::swap(agentThreshold_[static_cast<std::size_t>(a)], agentThreshold_[static_cast<std::size_t>(b)]);
    if (packed_) {
        const std::uint32_t unitA = PackUnit(ka);
        const std::uint32_t unitB = PackUnit(kb);
        ForNeighbours(a, [&](int n) {
            SCell& c = cells_[static_cast<std::size_t>(n)];
            SetPacked(c, Packed(c) - unitA + unitB);
        });
        ForNeighbours(b, [&](int n) {
            SCell& c = cells_[static_cast<std::size_t>(n)];
            SetPacked(c, Packed(c) - unitB + unitA);
        });
    } else if (general_) {
        const auto k = static_cast<std::size_t>(kinds_);
        const auto shift = [&](int cell, int from, int to) {
            ForNeighbours(cell, [&](int n) {
                --kindCounts_[static_cast<std::size_t>(n) * k + static_cast<std::size_t>(from - 1)];
                ++kindCounts_[static_cast<std::size_t>(n) * k + static_cast<std::size_t>(to - 1)];
            });
        };
        shift(a, ka, kb);
        shift(b, kb, ka);
        // Every cell whose like or unlike neighbours may have changed, read
        // again from its counts of each kind.
        const auto reread = [this](int n) {
            SCell& c = cells_[static_cast<std::size_t>(n)];
            if (c.kind == 0) return;
            c.count[0] = KindCounts(n)[c.kind - 1];
            c.count[1] = static_cast<std::uint8_t>(Occupied(n) - c.count[0]);
        };
        ForNeighbours(a, reread);
        ForNeighbours(b, reread);
        reread(a);
        reread(b);
    } else {
        ForNeighbours(a, [&](int n) {
            SCell& c = cells_[static_cast<std::size_t>(n)];
            --c.count[ka - 1];
            ++c.count[kb - 1];
        });
        ForNeighbours(b, [&](int n) {
            SCell& c = cells_[static_cast<std::size_t>(n)];
            --c.count[kb - 1];
            ++c.count[ka - 1];
        });
    }
    ForNeighbours(a, [this](int n) { Refresh(n); });
    ForNeighbours(b, [this](int n) { Refresh(n); });
    Refresh(a);
    Refresh(b);
}

// Judges one cell again from its counts and appends it to, or removes it
// from, the unhappy list when its verdict changed.
void CWorld::Refresh(int i) {
    const SCell& c = cells_[static_cast<std::size_t>(i)];
    const std::uint8_t content = Judge(i);
    if (content == c.content) return;
    if (content == 0)
        AddUnhappy(i);
    else
        RemoveUnhappy(i);
}

bool CWorld::ContentAfterMove(int destination, int mover) const {
    const SCell& d = cells_[static_cast<std::size_t>(destination)];
    const int kind = cells_[static_cast<std::size_t>(mover)].kind;
    if (general_) {
        int same = AroundOfKind(destination, kind);
        int occupied = Occupied(destination);
        if (Adjacent(destination, mover)) --same, --occupied;
        return Wants(kind, same, occupied - same, mover);
    }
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
    ++unhappyOfKind_[c.kind - 1];
}

void CWorld::RemoveUnhappy(int i) {
    SCell& c = cells_[static_cast<std::size_t>(i)];
    --unhappyOfKind_[c.kind - 1];
    const std::int32_t last = unhappy_.back();
    unhappy_[static_cast<std::size_t>(c.slot)] = last;
    unhappyKinds_[static_cast<std::size_t>(c.slot)] = unhappyKinds_.back();
    cells_[static_cast<std::size_t>(last)].slot = c.slot;
    unhappy_.pop_back();
    unhappyKinds_.pop_back();
    c.content = 1;
    c.slot = -1;
}

// The neighbourhoods of radius 1 get loops of their own.
void CWorld::Move(int mover, int destination) {
    if (__builtin_expect(general_, 0)) return MoveInGeneralWorld(mover, destination);
    const int fixed = space_.FixedNeighbours();
    if (fixed == 8) return MoveWith<8>(mover, destination);
    if (fixed == 4) return MoveWith<4>(mover, destination);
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
    space_.ForNeighboursFast<N>(mover, [&](int n) __attribute__((always_inline)) {
        --cells[n].count[kind - 1];
        refresh(n);
    });
    to.kind = static_cast<std::uint8_t>(kind);
    to.content = 1;
    to.slot = -1;
    space_.ForNeighboursFast<N>(destination, [&](int n) __attribute__((always_inline)) {
        ++cells[n].count[kind - 1];
        refresh(n);
    });
    refresh(destination);
}

// Out of line, so that the two kinds' moves inline into their steps as before.
__attribute__((noinline)) void CWorld::MoveInGeneralWorld(int mover, int destination) {
    const int fixed = space_.FixedNeighbours();
    if (packed_) {
        if (fixed == 8) return MovePacked<8>(mover, destination);
        if (fixed == 4) return MovePacked<4>(mover, destination);
        return MovePacked<0>(mover, destination);
    }
    if (fixed == 8) return MoveGeneral<8>(mover, destination);
    if (fixed == 4) return MoveGeneral<4>(mover, destination);
    MoveGeneral<0>(mover, destination);
}

// A general world's move begins: the mover leaves the unhappy list and its
// cell, which takes the destination's place in the empty list, and its own
// threshold goes with it. Returns its kind.
int CWorld::LeaveCell(int mover, int destination) {
    SCell& from = cells_[static_cast<std::size_t>(mover)];
    const SCell& to = cells_[static_cast<std::size_t>(destination)];
    const int kind = from.kind;
    if (from.content == 0) RemoveUnhappy(mover);
    from.kind = 0;
    from.slot = to.slot;
    empties_[static_cast<std::size_t>(to.slot)] = mover;
    if (perAgent_) {
        agentThreshold_[static_cast<std::size_t>(destination)] = agentThreshold_[static_cast<std::size_t>(mover)];
        agentThreshold_[static_cast<std::size_t>(mover)] = 0.0;
    }
    return kind;
}

// A move in a packed world: each neighbour's field of the mover's kind, in
// the order of MoveWith. The old cell keeps its counts, as an empty cell does.
template <int N>
void CWorld::MovePacked(int mover, int destination) {
    SCell* const cells = cells_.data();
    SCell& to = cells[destination];
    const int kind = LeaveCell(mover, destination);
    const std::uint32_t unit = PackUnit(kind);
    space_.ForNeighboursFast<N>(mover, [&](int n) __attribute__((always_inline)) {
        SetPacked(cells[n], Packed(cells[n]) - unit);
        Refresh(n);
    });
    to.kind = static_cast<std::uint8_t>(kind);
    to.content = 1;
    to.slot = -1;
    space_.ForNeighboursFast<N>(destination, [&](int n) __attribute__((always_inline)) {
        SetPacked(cells[n], Packed(cells[n]) + unit);
        Refresh(n);
    });
    Refresh(destination);
}

// A move in a general world: each neighbour's count of the mover's kind, and
// its like or unlike count by its own kind, in the order of MoveWith.
template <int N>
void CWorld::MoveGeneral(int mover, int destination) {
    SCell* const cells = cells_.data();
    std::uint8_t* const counts = kindCounts_.data();
    const auto k = static_cast<std::size_t>(kinds_);
    SCell& to = cells[destination];
    const int kind = LeaveCell(mover, destination);
    const std::size_t column = static_cast<std::size_t>(kind - 1);
    cells[mover].count[0] = cells[mover].count[1] = 0;
    space_.ForNeighboursFast<N>(mover, [&](int n) __attribute__((always_inline)) {
        SCell& c = cells[n];
        --counts[static_cast<std::size_t>(n) * k + column];
        if (c.kind == kind)
            --c.count[0];
        else if (c.kind != 0)
            --c.count[1];
        Refresh(n);
    });
    to.kind = static_cast<std::uint8_t>(kind);
    to.count[0] = KindCounts(destination)[column];
    to.count[1] = static_cast<std::uint8_t>(Occupied(destination) - to.count[0]);
    to.content = 1;
    to.slot = -1;
    space_.ForNeighboursFast<N>(destination, [&](int n) __attribute__((always_inline)) {
        SCell& c = cells[n];
        ++counts[static_cast<std::size_t>(n) * k + column];
        if (c.kind == kind)
            ++c.count[0];
        else if (c.kind != 0)
            ++c.count[1];
        Refresh(n);
    });
    Refresh(destination);
}
