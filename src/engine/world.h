// A Schelling world made from parameters: the grid, every cell's neighbour
// counts, every agent's verdict, and the lists of empty cells and unhappy agents,
// all kept up to date move by move. A step never re-evaluates the whole grid;
// Statistics() and the metrics look at every cell, and only when asked.
//
// At the window's settings a world seeded with a second runs exactly as the
// window does from that second: the same draws, the same moves, the same
// statistics line (README, "Engine").
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/libc_random.h"
#include "engine/params.h"
#include "engine/space.h"

// One cell: 8 bytes, so that a 1000 x 1000 world with its lists stays under 16
// bytes a cell.
struct SCell {
    std::uint8_t kind;  // 0 empty, else the agent's kind (1 to the model's kinds)
    // Two kinds: neighbours of kind 1 and of kind 2. More kinds, or a
    // threshold per agent, where each kind's count fits in 16 / kinds bits:
    // count[0] + 256 count[1] holds them all, kind 1's in the lowest bits
    // (with two kinds the same two bytes). Otherwise: the agent's like and
    // unlike neighbours, 0 and 0 in an empty cell, and the world keeps every
    // cell's count of each kind beside the cells.
    std::uint8_t count[2];
    std::uint8_t content;   // 0: an agent that is unhappy here; 1: a content agent or an empty cell
    std::int32_t slot;      // place in the empty list (empty cell) or the unhappy list (unhappy agent), else -1
};

// The two figures of the window's statistics line.
// The statistics line, as the window prints it: mean likeness and unhappy
// share, both in percent.
constexpr const char* STATISTICS_LINE_FORMAT = "likeness: %f%% unhappy: %f%%\n";

struct SStatistics {
    // Likeness summed over the agents in row order. At the window's settings in
    // single precision, each addition rounded back to float as the window does;
    // elsewhere in double precision.
    double likenessSum = 0.0;
    std::int64_t unhappy = 0;
    std::int64_t agents = 0;

    // 0 for a grid without agents (a hand-made one: seeded worlds always have some).
    double LikenessPercent() const { return agents == 0 ? 0.0 : likenessSum * 100.0 / static_cast<double>(agents); }
    double UnhappyPercent() const {
        return agents == 0 ? 0.0 : static_cast<double>(unhappy) * 100.0 / static_cast<double>(agents);
    }
};

class CWorld {
public:
    // params must pass Validate. The world is empty until Seed.
    explicit CWorld(const SWorldParams& params);

    // Seeds the generator as srand(seed) does and places the agents: kind 1
    // first, then kind 2, each on a random empty cell. progress, when given,
    // is told the share of the work done (0 to 1, rising, ending at 1) some
    // hundred times, so that a caller with a terminal can show a large
    // world's seeding; the world it makes is the same with or without it.
    void Seed(std::uint32_t seed, const std::function<void(double)>& progress = {});

    // Puts the given kinds (row-major, 0 empty, else a kind up to the
    // parameters' kinds) on the grid and makes every count, verdict and list
    // from them; the generator is left as it is. With a threshold per agent,
    // thresholds gives each cell's agent its own (row-major, read for agents
    // only); left empty, every agent takes its kind's threshold. For hand-made
    // worlds: the numbers of agents need not be the parameters'. Step() then
    // needs at least one empty cell, as every seeded world has, unless the
    // rule is swap and there is no noise.
    void SetGrid(const std::vector<std::uint8_t>& kinds, const std::vector<double>& thresholds = {});

    // One step of the rule (README, "Rules"); returns the moves it made.
    // Precondition: !Converged(). Counts the step and its moves.
    int Step();

    bool Converged() const { return unhappy_.empty(); }
    // True when no step of the rule can ever change the world again: somebody
    // is unhappy, there is no noise, and no unhappy agent has a move its rule
    // would make (an empty cell it would take, or under swap a partner with
    // whom both would be content). Never under the random and sequential
    // rules, whose unhappy agents always move. Threshold changes are the
    // caller's to rule out. Looks at every empty cell and unhappy agent and
    // their neighbours (under swap with thresholds per agent, every pair of
    // unhappy agents), so the run loop asks only after a long streak of steps
    // without a move. Takes no draw.
    bool Frozen() const;
    std::int64_t UnhappyCount() const { return static_cast<std::int64_t>(unhappy_.size()); }
    // Unhappy agents of one kind (1 to the model's kinds).
    std::int64_t UnhappyOfKind(int kind) const { return unhappyOfKind_[kind - 1]; }
    // Empty cells (kind 0) or agents of one kind.
    std::int64_t Population(int kind) const { return population_[kind]; }
    std::int64_t Steps() const { return steps_; }
    std::int64_t Moves() const { return moves_; }

    // The statistics line of the grid as it stands.
    SStatistics Statistics() const;

    // A new threshold for one kind (its index, 0 for kind 1), from the next
    // step on: every agent's verdict and the unhappy list are made anew. With a
    // threshold per agent, every agent of the kind takes this one.
    void SetThreshold(int kindIndex, double threshold);

    // Recounts everything from the grid alone and compares it with what the
    // world keeps; an empty string when all agree, else the first difference.
    // It recounts in buffers the world keeps for the next call (so a check
    // after every step allocates nothing): one world must not be checked from
    // two threads at once.
    std::string Check() const;
    // Check after every step and abort with the difference on any. On in the
    // sanitizer build; the lab's --check turns it on.
    void SetCheckEveryStep(bool on) { checkEveryStep_ = on; }

    // Bytes the world holds: the object itself and the capacity of each of its
    // buffers, Check's among them once it has run (some two bytes a cell).
    // Not counted: the allocator's own overhead, and the buffers that Seed and
    // SetGrid use for a moment (two bytes a cell at most).
    std::size_t MemoryBytes() const;
    // An upper bound of the bytes a world of these parameters (they must pass
    // Validate) holds at any moment from its construction on: MemoryBytes at
    // its largest, plus what Seed uses for a moment. checked: with Check's
    // buffers, which a world checked after every step holds. For a seeded
    // world; one made by SetGrid with other numbers of agents may hold more.
    // The lab and the browser edition ask it before they make a world.
    static std::uint64_t EstimateBytes(const SWorldParams& params, bool checked);
    bool ChecksEveryStep() const { return checkEveryStep_; }

    const SWorldParams& Params() const { return params_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    // The sites and their neighbours.
    const CSpace& Space() const { return space_; }
    // Row-major, y * Width() + x.
    const std::vector<SCell>& Cells() const { return cells_; }
    const SCell& At(int x, int y) const { return cells_[Index(x, y)]; }
    // The likeness of the agent at (x, y) (0 for an empty cell), as its verdict sees it.
    double LikenessAt(int x, int y) const;
    // The like and unlike neighbours of the agent at (x, y); of an empty cell,
    // its neighbours of kind 1 and the others.
    void CountsAt(int x, int y, int& same, int& other) const;
    // The threshold the agent at (x, y) is judged by: its own or its kind's
    // (0 for an empty cell).
    double ThresholdAt(int x, int y) const;

    // Calls f(neighbour index) for every neighbour of cell (x, y), or of cell
    // index i, in the space's neighbour order.
    template <typename F>
    void ForNeighbours(int x, int y, F f) const {
        space_.ForNeighbours(x, y, f);
    }
    template <typename F>
    void ForNeighbours(int i, F f) const {
        space_.ForNeighbours(i, f);
    }

private:
    friend struct CWorldTestAccess;

    std::size_t Index(int x, int y) const {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x);
    }
    int TableIndex(const SCell& c) const { return c.count[0] * (neighbours_ + 1) + c.count[1]; }
    int TableIndex(int same, int other, int kind) const {
        return kind == 1 || general_ ? same * (neighbours_ + 1) + other : other * (neighbours_ + 1) + same;
    }
    // The table place of the agent in cell i, whatever the layout of its counts.
    int TableIndexAt(int i) const {
        const SCell& c = cells_[static_cast<std::size_t>(i)];
        if (!packed_) return TableIndex(c);
        const int same = AroundOfKind(i, c.kind);
        return TableIndex(same, Occupied(i) - same, c.kind);
    }
    // A general world's neighbours of each kind around cell i, counted beside
    // the cells (unpacked only).
    const std::uint8_t* KindCounts(int i) const {
        return &kindCounts_[static_cast<std::size_t>(i) * static_cast<std::size_t>(kinds_)];
    }
    // The counts of each kind packed into a cell's two count bytes.
    static std::uint32_t Packed(const SCell& c) { return c.count[0] | std::uint32_t{c.count[1]} << 8; }
    static void SetPacked(SCell& c, std::uint32_t packed) {
        c.count[0] = static_cast<std::uint8_t>(packed & 0xFF);
        c.count[1] = static_cast<std::uint8_t>(packed >> 8 & 0xFF);
    }
    // What one neighbour of `kind` adds to a packed count.
    std::uint32_t PackUnit(int kind) const { return std::uint32_t{1} << (packBits_ * (kind - 1)); }
    // A general world's neighbours of `kind` around cell i, and its occupied
    // neighbours (the packed fields summed at once by one multiplication:
    // no field can carry, since all of them together hold at most the
    // neighbourhood's size).
    int AroundOfKind(int i, int kind) const {
        if (packed_) return static_cast<int>(Packed(cells_[static_cast<std::size_t>(i)]) >> (packBits_ * (kind - 1)) & packMask_);
        return KindCounts(i)[kind - 1];
    }
    int Occupied(int i) const {
        if (packed_)
            return static_cast<int>((Packed(cells_[static_cast<std::size_t>(i)]) * packSum_) >> (packBits_ * (kinds_ - 1)) &
                                    packMask_);
        const std::uint8_t* counts = KindCounts(i);
        int occupied = 0;
        for (int k = 0; k < kinds_; ++k) occupied += counts[k];
        return occupied;
    }
    // The verdict on an agent of `kind` with these counts, judged by the
    // threshold of the agent in cell `agent` (a general world).
    bool Wants(int kind, int same, int other, int agent) const {
        const auto at = static_cast<std::size_t>(same * (neighbours_ + 1) + other);
        if (content_[kind - 1][at] == 0) return false;
        return !perAgent_ || !(likeness_[kind - 1][at] < agentThreshold_[static_cast<std::size_t>(agent)]);
    }
    // The verdict on cell i from its kept counts.
    std::uint8_t Judge(int i) const {
        const SCell& c = cells_[static_cast<std::size_t>(i)];
        if (c.kind == 0) return 1;
        if (!general_) return content_[c.kind - 1][static_cast<std::size_t>(TableIndex(c))];
        if (packed_) {
            const int same = AroundOfKind(i, c.kind);
            return Wants(c.kind, same, Occupied(i) - same, i) ? 1 : 0;
        }
        return Wants(c.kind, c.count[0], c.count[1], i) ? 1 : 0;
    }
    void DrawThresholds();
    static std::uint64_t StepListPlaces(ERule rule, std::uint64_t agents, std::uint64_t empties);
    template <int N>
    void MoveGeneral(int mover, int destination);
    template <int N>
    void MovePacked(int mover, int destination);
    void MoveInGeneralWorld(int mover, int destination);
    int LeaveCell(int mover, int destination);
    void PrefetchCountsAround(int i) const;

    // Room for a count of every cell's Moore block by sliding sums
    // (world_internal.h); its sizes follow from the grid alone.
    struct SCountBuffers {
        std::vector<std::uint16_t> line;  // one row's kinds, padded
        std::vector<std::uint16_t> rows;  // every row's sums, padded
        std::vector<std::uint16_t> sums;  // the sums of a column's block
    };

    void BuildTables();
    void Rebuild();
    void Recount();
    template <typename Visit>
    void CountMooreBlocks(SCountBuffers& buffers, Visit visit) const;
    void RebuildLists();

    // Hot loops are instances for one way of drawing and one grid (any grid,
    // or the window's, whose side is known at compile time), so that none of
    // them asks the parameters again on every try.
    template <typename Grid, typename Fits>
    int DrawCellUntil(const Grid& grid, Fits fits);
    template <EDraws D, typename Grid>
    int DrawEmpty(const Grid& grid);
    template <EDraws D, typename Grid>
    int DrawUnhappy(const Grid& grid);
    template <EDraws D, typename Grid>
    int StepOn(const Grid& grid);
    template <EDraws D, typename Grid>
    int StepWindow(const Grid& grid);
    template <EDraws D, typename Grid>
    int StepRandom(const Grid& grid);
    template <EDraws D, typename Grid>
    int StepSatisfying(const Grid& grid);
    template <EDraws D, typename Grid>
    int StepSequential(const Grid& grid);
    int StepNearest();
    template <EDraws D, typename Grid>
    int StepSwap(const Grid& grid);
    template <EDraws D, typename Grid>
    int StepNoise(const Grid& grid);
    int Noise();
    int NearestContentCell(int mover);
    bool ContentEmptyFor(int cell, int kind, int agent) const;
    void ClearNoContentNear(int cell);
    bool ContentAfterSwap(int mover, int other) const;
    bool AnyMoveToEmpty(bool onceMoved) const;
    bool AnyExchange() const;
    void Exchange(int a, int b);
    void Refresh(int i);
    template <typename Grid, typename KindOf>
    void PlaceAgents(const Grid& grid, KindOf kindOf, const std::function<void(double)>& progress);
    void PrefetchAround(int i) const;
    void PrefetchDestination(int ahead);
    void PrefetchMovers() const;
    bool ContentAfterMove(int destination, int mover) const;
    bool Adjacent(int a, int b) const { return space_.Adjacent(a, b); }
    int NearestByStepsCell(int mover);
    int PickNearest(int kind, bool anyContent, bool wholeSpace);
    template <int N>
    void MoveWith(int mover, int destination);
    void Move(int mover, int destination);
    void AddUnhappy(int i);
    void RemoveUnhappy(int i);

    SWorldParams params_;
    CSpace space_;
    int width_;
    int height_;
    int neighbours_;  // cells in a neighbourhood
    int kinds_;
    // More than two kinds, or a threshold per agent: every verdict is judged
    // by Judge, not read from the verdicts table, and the counts of each kind
    // are packed in the cells or kept beside them.
    bool general_;
    // A general world whose counts of each kind fit in the cells: packBits_
    // bits a kind (16 / kinds), packMask_ one field's bits, packSum_ one in
    // the lowest bit of every field.
    bool packed_;
    int packBits_;
    std::uint32_t packMask_;
    std::uint32_t packSum_;
    bool perAgent_;  // every agent judged by its own threshold
    // No kind wants a most: moving away from a like neighbour never makes an
    // agent content, which lets the nearest rule rule out cells early.
    bool monotone_;
    bool windowSum_;  // the window's single-precision sum
    bool checkEveryStep_;
    double noiseLimit_;  // a draw below this makes a step's noise move: noise x 2^31
    // By kind (0 for kind 1) and TableIndex: the likeness and the verdict
    // (with a threshold per agent, the verdict of the kind's most alone).
    std::vector<double> likeness_[MAX_KINDS];
    std::vector<std::uint8_t> content_[MAX_KINDS];
    // An unpacked general world's count of each kind around every cell,
    // kinds_ bytes a cell, and each agent's own threshold by cell (it moves
    // with the agent).
    std::vector<std::uint8_t> kindCounts_;
    std::vector<double> agentThreshold_;
    // The verdicts again, by code (0 to 2) and then TableIndex, with a block of
    // ones in front for empty cells, which a move's refresh then reads like
    // any other cell instead of testing for them.
    std::vector<std::uint8_t> verdicts_;

    std::vector<SCell> cells_;
    std::vector<std::int32_t> empties_;
    std::vector<std::int32_t> unhappy_;
    // The kind of each agent in unhappy_, at the same places: the window's
    // rule with indexed draws judges its mover from here, before the mover's
    // cell (a cache miss in a large world) has arrived.
    std::vector<std::uint8_t> unhappyKinds_;
    std::vector<std::int32_t> scratch_;  // a round's movers, a step's candidate cells
    std::vector<std::int32_t> ties_;     // the nearest rule's cells at the least distance
    // The nearest rule's search on a space from a table: the step at which
    // each site was last reached, and the layer being searched.
    std::vector<std::int32_t> reached_;
    std::vector<std::int32_t> frontier_;
    std::int32_t search_ = 0;
    // The unhappy agents of each kind: the swap rule draws a pair only when
    // two kinds have one.
    std::int64_t unhappyOfKind_[MAX_KINDS] = {};
    // The nearest rule, within a round: true for a kind when no empty cell
    // would content one of its agents, judged from its counts as they stand.
    bool noContent_[MAX_KINDS] = {};
    std::int64_t population_[MAX_KINDS + 1] = {};  // empty cells and agents of each kind
    CLibcRandom random_;
    // Picks from the empty list, whose length only Seed and SetGrid change.
    CPickRange emptyRange_{1};
    bool prefetch_;    // a world too large for the caches: fetch the coming steps' cells early
    // A bit for each of the window rule's last 32 attempts, the newest
    // lowest: 1 where it moved its agent.
    std::uint32_t recentMoves_ = ~0u;
    std::int64_t steps_ = 0;
    std::int64_t moves_ = 0;
    // Check's recount; empty until the first Check of a Moore world.
    mutable SCountBuffers checkBuffers_;
};
