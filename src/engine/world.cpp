// A world's construction and everything that makes its state whole from the
// grid: the verdict tables, seeding, the neighbour counts, both lists, and the
// statistics and sizes read from it. Steps are in world_step.cpp, Check in
// world_check.cpp.
#include "engine/world.h"

#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <utility>

#ifdef __linux__
#include <sys/mman.h>
#endif

#include "engine/agent_thresholds.h"
#include "engine/world_internal.h"

namespace {

#ifdef HALVARINE_ENGINE_ALWAYS_CHECK
constexpr bool ALWAYS_CHECK = true;
#else
constexpr bool ALWAYS_CHECK = false;
#endif

// In a grid of more than a megabyte of cells, twice the second-level cache of
// a core on the development machine, nearly every random pick misses; in a
// smaller one, fetching ahead only costs.
constexpr std::int64_t PREFETCH_ABOVE_BYTES = 1 << 20;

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

}  // namespace

// Places a step of the rule may list at once in the world's step list: the
// movers of a round, or the cells a mover may go to.
std::uint64_t CWorld::StepListPlaces(ERule rule, std::uint64_t agents, std::uint64_t empties) {
    switch (rule) {
        case ERule::Random:
        case ERule::Sequential:
        case ERule::Nearest: return agents;
        case ERule::Satisfying: return empties;
        case ERule::Window:
        case ERule::Swap: return 0;
    }
    return agents;
}

CWorld::CWorld(const SWorldParams& params)
    : params_(params),
      space_(params),
      width_(params.width),
      height_(params.height),
      neighbours_(params.NeighbourCount()),
      kinds_(params.kinds),
      general_(params.kinds > 2 || params.PerAgentThresholds()),
      packed_(general_ && params.NeighbourCount() < 1 << (16 / params.kinds)),
      packBits_(16 / params.kinds),
      packMask_((std::uint32_t{1} << packBits_) - 1),
      packSum_(0),
      perAgent_(params.PerAgentThresholds()),
      monotone_(std::all_of(params.maxLikeness, params.maxLikeness + params.kinds, [](double m) { return m >= 1.0; })),
      windowSum_(params.IsWindowModel()),
      checkEveryStep_(ALWAYS_CHECK),
      noiseLimit_(params.noise * 2147483648.0),
      prefetch_(params.Cells() * static_cast<std::int64_t>(sizeof(SCell)) > PREFETCH_ABOVE_BYTES) {
    const auto cells = static_cast<std::size_t>(params.Cells());
    cells_.reserve(cells);
    if (prefetch_) AdviseHugePages(cells_.data(), cells * sizeof(SCell));
    cells_.assign(cells, SCell{0, {0, 0}, 1, -1});
    for (int k = 0; k < kinds_; ++k) packSum_ |= PackUnit(k + 1);
    if (general_ && !packed_) {
        const std::size_t bytes = cells * static_cast<std::size_t>(kinds_);
        kindCounts_.reserve(bytes);
        if (prefetch_) AdviseHugePages(kindCounts_.data(), bytes);
        kindCounts_.assign(bytes, 0);
    }
    if (perAgent_) {
        agentThreshold_.reserve(cells);
        if (prefetch_) AdviseHugePages(agentThreshold_.data(), cells * sizeof(double));
        agentThreshold_.assign(cells, 0.0);
    }
    BuildTables();
}

void CWorld::BuildTables() {
    const int side = neighbours_ + 1;
    for (int kind = 1; kind <= kinds_; ++kind) {
        auto& likeness = likeness_[kind - 1];
        auto& content = content_[kind - 1];
        likeness.assign(static_cast<std::size_t>(side * side), 0.0);
        content.assign(static_cast<std::size_t>(side * side), 0);
        // With a threshold per agent the table holds the kind's most alone;
        // Wants asks the agent's own least.
        const double least = perAgent_ ? 0.0 : params_.threshold[kind - 1];
        const double most = params_.maxLikeness[kind - 1];
        for (int same = 0; same <= neighbours_; ++same)
            for (int other = 0; same + other <= neighbours_; ++other) {
                // The window's division and comparison, so the window's verdicts.
                const double l = same + other == 0
                                     ? 0.0
                                     : static_cast<double>(same) / static_cast<double>(same + other);
                const auto at = static_cast<std::size_t>(TableIndex(same, other, kind));
                likeness[at] = l;
                const bool enough = params_.likeCount >= 0 ? same >= params_.likeCount : !(l < least);
                content[at] = enough && l <= most ? 1 : 0;
            }
    }
    if (general_) return;  // judged by Wants, cell by cell
    verdicts_.reserve(static_cast<std::size_t>(3 * side * side));  // made once, not grown by doubling
    verdicts_.assign(static_cast<std::size_t>(side * side), 1);
    verdicts_.insert(verdicts_.end(), content_[0].begin(), content_[0].end());
    verdicts_.insert(verdicts_.end(), content_[1].begin(), content_[1].end());
}

namespace {

// The kind of the agent placed i-th, with i counted from 0: kind 1's agents
// first, then kind 2's, and so on.
class CKindOrder {
public:
    explicit CKindOrder(const SWorldParams& p) : kinds_(p.kinds) {
        std::int64_t end = 0;
        for (int k = 1; k <= kinds_; ++k) end_[k - 1] = end += p.KindCount(k);
    }
    std::uint8_t operator()(std::int64_t i) const {
        int k = 0;
        while (k + 1 < kinds_ && i >= end_[k]) ++k;
        return static_cast<std::uint8_t>(k + 1);
    }

private:
    int kinds_;
    std::int64_t end_[MAX_KINDS] = {};
};

}  // namespace

namespace {

// Seeding tells its progress about this many times, and the placing of the
// agents, nearly all of a large world's seeding time, is this share of it.
constexpr std::int64_t SEED_PROGRESS_CALLS = 100;
constexpr double PLACING_SHARE = 0.9;

// Agents placed between two calls of progress: all at once without one.
std::int64_t PlacingChunk(std::int64_t agents, const std::function<void(double)>& progress) {
    return progress ? std::max<std::int64_t>(1, agents / SEED_PROGRESS_CALLS) : std::max<std::int64_t>(1, agents);
}

}  // namespace

void CWorld::Seed(std::uint32_t seed, const std::function<void(double)>& progress) {
    if (progress) progress(0.0);
    random_.Seed(seed);
    for (SCell& c : cells_) c = SCell{0, {0, 0}, 1, -1};
    steps_ = 0;
    moves_ = 0;
    const std::int64_t agents = params_.Agents();
    const std::int64_t kindOne = params_.KindOne();
    const CKindOrder kindOrder(params_);
    SCell* const cells = cells_.data();
    if (params_.draws == EDraws::Rejection) {
        // Two kinds by one comparison, as the window does; more by the order.
        const auto two = [kindOne](std::int64_t placed) { return static_cast<std::uint8_t>(placed < kindOne ? 1 : 2); };
        if (kinds_ > 2)
            PlaceAgents(CAnyGrid(space_.ModuloX(), space_.ModuloY(), width_), kindOrder, progress);
        else if (space_.WindowGrid())
            PlaceAgents(CWindowGrid{}, two, progress);
        else
            PlaceAgents(CAnyGrid(space_.ModuloX(), space_.ModuloY(), width_), two, progress);
    } else {
        // The first `agents` places of a partial shuffle of every cell. The
        // order is kept in the cells' list places, which Rebuild makes anew:
        // no second array as large as the grid.
        const std::size_t count = cells_.size();
        for (std::size_t i = 0; i < count; ++i) cells[i].slot = static_cast<std::int32_t>(i);
        const auto total = static_cast<std::uint32_t>(count);
        const std::int64_t chunk = PlacingChunk(agents, progress);
        for (std::int64_t from = 0; from < agents; from += chunk) {
            if (progress) progress(PLACING_SHARE * static_cast<double>(from) / static_cast<double>(agents));
            const std::int64_t to = std::min(agents, from + chunk);
            for (std::int64_t i = from; i < to; ++i) {
                const auto at = static_cast<std::size_t>(i);
                if (prefetch_ && i + SHUFFLE_AHEAD < agents) {
                    // Both cells a swap some places ahead will touch, each a miss
                    // in a large grid: the one its draw picks (when no draw before
                    // it is rejected), and the one its place holds now.
                    const auto ahead = static_cast<std::size_t>(i + SHUFFLE_AHEAD);
                    const int draw = random_.Peek(SHUFFLE_AHEAD);
                    if (draw >= 0)
                        Prefetch(cells + ahead +
                                 static_cast<std::uint32_t>(draw) % (total - static_cast<std::uint32_t>(ahead)));
                    Prefetch(cells + cells[ahead].slot);
                }
                const std::size_t pick =
                    at + static_cast<std::size_t>(random_.Below(total - static_cast<std::uint32_t>(i)));
                std::swap(cells[at].slot, cells[pick].slot);
                cells[cells[at].slot].kind = kindOrder(i);
            }
        }
    }
    if (progress) progress(PLACING_SHARE);
    if (perAgent_) DrawThresholds();
    Rebuild();
    if (progress) progress(1.0);
}

void CWorld::DrawThresholds() {
    std::vector<std::uint8_t> kinds(cells_.size());
    for (std::size_t i = 0; i < cells_.size(); ++i) kinds[i] = cells_[i].kind;
    const std::vector<double> drawn = DrawAgentThresholds(params_, kinds, random_);
    std::copy(drawn.begin(), drawn.end(), agentThreshold_.begin());
}

// Kind 1 first, then kind 2, each on a cell drawn until it is empty. One
// pass over pairs of draws, each of which places the next agent when its cell
// is empty: no branch depends on the grid, so none is mispredicted, where a
// search per agent would miss its exit most times.
template <typename Grid, typename KindOf>
void CWorld::PlaceAgents(const Grid& grid, KindOf kindOf, const std::function<void(double)>& progress) {
    SCell* const cells = cells_.data();
    const std::int64_t agents = params_.Agents();
    const std::int64_t chunk = PlacingChunk(agents, progress);
    std::int64_t placed = 0;
    // In chunks between the calls of progress: the generator goes on from
    // where a chunk stopped, so the draws are those of one pass.
    while (placed < agents) {
        const std::int64_t until = std::min(agents, placed + chunk);
        random_.NextPairUntil([grid](std::uint32_t first, std::uint32_t second) { return grid.Cell(first, second); },
                              [&](std::uint32_t cell) {
                                  // The kind, or the new agent's on an empty cell: by a mask,
                                  // which the compiler cannot turn back into a branch.
                                  const std::uint8_t kind = cells[cell].kind;
                                  const std::int64_t empty = kind == 0;
                                  const std::uint8_t newKind = kindOf(placed);
                                  cells[cell].kind = static_cast<std::uint8_t>(kind | (newKind & -empty));
                                  placed += empty;
                                  return placed == until;
                              });
        if (progress) progress(PLACING_SHARE * static_cast<double>(placed) / static_cast<double>(agents));
    }
}

void CWorld::SetGrid(const std::vector<std::uint8_t>& kinds, const std::vector<double>& thresholds) {
    for (std::size_t i = 0; i < cells_.size(); ++i) cells_[i] = SCell{kinds.at(i), {0, 0}, 1, -1};
    if (perAgent_)
        for (std::size_t i = 0; i < cells_.size(); ++i)
            agentThreshold_[i] = kinds[i] == 0    ? 0.0
                                 : thresholds.empty() ? params_.threshold[kinds[i] - 1]
                                                      : thresholds.at(i);
    steps_ = 0;
    moves_ = 0;
    Rebuild();
}

void CWorld::Rebuild() {
    // Counters in registers: incrementing population_[kind] in memory makes
    // each cell wait for the last one of its kind.
    if (kinds_ == 2) {
        std::int64_t one = 0, two = 0;
        for (const SCell& c : cells_) {
            one += c.kind == 1;
            two += c.kind == 2;
        }
        population_[0] = static_cast<std::int64_t>(cells_.size()) - one - two;
        population_[1] = one;
        population_[2] = two;
    } else {
        for (std::int64_t& p : population_) p = 0;
        for (const SCell& c : cells_) ++population_[c.kind];
    }
    Recount();
    RebuildLists();
}

void CWorld::Recount() {
    if (packed_ && kinds_ > 2) {
        // Each agent adds itself to its neighbours' field of its kind.
        for (SCell& c : cells_) c.count[0] = c.count[1] = 0;
        for (int y = 0; y < height_; ++y)
            for (int x = 0; x < width_; ++x) {
                const int kind = cells_[Index(x, y)].kind;
                if (kind == 0) continue;
                const std::uint32_t unit = PackUnit(kind);
                ForNeighbours(x, y, [&](int n) {
                    SCell& c = cells_[static_cast<std::size_t>(n)];
                    SetPacked(c, Packed(c) + unit);
                });
            }
        return;
    }
    // Two kinds packed are laid out as two kinds are: counted below.
    if (general_ && !packed_) {
        // Each agent adds itself to its neighbours' counts of its kind; then
        // each agent's like and unlike neighbours are read from its own.
        std::fill(kindCounts_.begin(), kindCounts_.end(), std::uint8_t{0});
        const auto k = static_cast<std::size_t>(kinds_);
        for (int y = 0; y < height_; ++y)
            for (int x = 0; x < width_; ++x) {
                const int kind = cells_[Index(x, y)].kind;
                if (kind == 0) continue;
                ForNeighbours(x, y, [&](int n) { ++kindCounts_[static_cast<std::size_t>(n) * k + static_cast<std::size_t>(kind - 1)]; });
            }
        for (std::size_t i = 0; i < cells_.size(); ++i) {
            SCell& c = cells_[i];
            const int same = c.kind == 0 ? 0 : KindCounts(static_cast<int>(i))[c.kind - 1];
            const int other = c.kind == 0 ? 0 : Occupied(static_cast<int>(i)) - same;
            c.count[0] = static_cast<std::uint8_t>(same);
            c.count[1] = static_cast<std::uint8_t>(other);
        }
        return;
    }
    // The sliding sums are made for a box; a diamond or a line is counted
    // neighbour by neighbour.
    if (!space_.MooreBlocks()) {
        for (SCell& c : cells_) c.count[0] = c.count[1] = 0;
        for (int y = 0; y < height_; ++y)
            for (int x = 0; x < width_; ++x) {
                const int kind = cells_[Index(x, y)].kind;
                if (kind == 0) continue;
                ForNeighbours(x, y, [&](int n) { ++cells_[static_cast<std::size_t>(n)].count[kind - 1]; });
            }
        return;
    }
    // A Moore block by sliding sums (world_internal.h). The buffers live only
    // as long as the count: two bytes a cell, which a world need not keep.
    SCountBuffers buffers;
    SCell* const cells = cells_.data();
    CountMooreBlocks(buffers, [cells](std::size_t i, std::uint16_t count) {
        cells[i].count[0] = static_cast<std::uint8_t>(count & 0xFF);
        cells[i].count[1] = static_cast<std::uint8_t>(count >> 8);
        return true;
    });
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
    const bool general = general_;
    const auto unhappyAt = [&](std::size_t i) {
        const SCell& c = cells[i];
        if (general) return static_cast<std::size_t>(Judge(static_cast<int>(i)) == 0);
        return static_cast<std::size_t>(verdicts[c.kind * block + c.count[0] * side + c.count[1]] == 0);
    };
    std::size_t empty = 0, unhappy = 0;
    for (std::size_t i = 0; i < count; ++i) {
        empty += cells[i].kind == 0;
        unhappy += unhappyAt(i);
    }
    // Room for every agent in the unhappy lists and for the most a rule's
    // step lists, made once: a step never grows a list (which would hold the
    // old and the new buffer at once), and EstimateBytes is a bound. Pages
    // never written cost no memory on Linux.
    const std::size_t agents = count - empty;
    unhappy_.reserve(agents + 1);
    unhappyKinds_.reserve(agents);
    scratch_.reserve(static_cast<std::size_t>(StepListPlaces(params_.rule, agents, empty)));
    if (params_.rule == ERule::Nearest) ties_.reserve(empty);
    if (params_.rule == ERule::Nearest && space_.FromTable() && reached_.empty()) {
        reached_.reserve(count);
        reached_.assign(count, 0);
        frontier_.reserve(count);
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
        const std::size_t isUnhappy = unhappyAt(i);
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
    for (std::int64_t& u : unhappyOfKind_) u = 0;
    for (std::size_t k = 0; k < unhappy_.size(); ++k) {
        unhappyKinds_[k] = cells[static_cast<std::size_t>(unhappyList[k])].kind;
        ++unhappyOfKind_[unhappyKinds_[k] - 1];
    }
    if (!empties_.empty()) emptyRange_ = CPickRange(static_cast<std::uint32_t>(empties_.size()));
}

void CWorld::SetThreshold(int kindIndex, double threshold) {
    params_.threshold[kindIndex] = threshold;
    if (perAgent_)
        for (std::size_t i = 0; i < cells_.size(); ++i)
            if (cells_[i].kind == kindIndex + 1) agentThreshold_[i] = threshold;
    windowSum_ = params_.IsWindowModel();
    BuildTables();
    RebuildLists();
}

std::uint64_t CWorld::EstimateBytes(const SWorldParams& p, bool checked) {
    const auto cells = static_cast<std::uint64_t>(p.Cells());
    const auto agents = static_cast<std::uint64_t>(p.Agents());
    const auto empties = static_cast<std::uint64_t>(p.Empties());
    const auto kinds = static_cast<std::uint64_t>(p.kinds);
    const auto neighbours = static_cast<std::uint64_t>(p.NeighbourCount());
    const std::uint64_t table = (neighbours + 1) * (neighbours + 1);
    const bool general = p.kinds > 2 || p.PerAgentThresholds();
    const bool packed = general && p.NeighbourCount() < 1 << (16 / p.kinds);
    const auto r = static_cast<std::uint64_t>(p.radius);
    const auto width = static_cast<std::uint64_t>(p.width);
    const auto height = static_cast<std::uint64_t>(p.height);
    // In 64 bits: a browser's size_t has 32, and a bound may pass 4 GB.
    // The tables and offsets as the constructor and BuildTables make them;
    // the offsets grow by doubling, so they may hold twice what they need.
    std::uint64_t bytes = sizeof(CWorld) + kinds * table * (sizeof(double) + 1) + (general ? 0 : 3 * table) +
                          CSpace::EstimateBytes(p);
    // As RebuildLists reserves them.
    bytes += cells * sizeof(SCell) + (empties + 1) * sizeof(std::int32_t) + (agents + 1) * sizeof(std::int32_t) + agents +
             StepListPlaces(p.rule, agents, empties) * sizeof(std::int32_t) +
             (p.rule == ERule::Nearest ? empties * sizeof(std::int32_t) : 0) +
             (p.rule == ERule::Nearest && p.neighbourhood == ENeighbourhood::Hex ? 2 * cells * sizeof(std::int32_t) : 0);
    if (general && !packed) bytes += cells * kinds;
    if (p.PerAgentThresholds()) bytes += cells * sizeof(double);
    // CountMooreBlocks's buffers, for a moment in Seed's count of a Moore
    // world and for good once Check has run.
    const std::uint64_t countBuffers =
        sizeof(std::uint16_t) * ((width + 2 * r) + (height + 2 * r) * width + width);
    if (checked) bytes += countBuffers;
    // Seed's passing buffers, one after the other: the drawn thresholds
    // (the kinds, the thresholds, and a mix's places and levels for one
    // kind), then the count.
    std::uint64_t passing = p.neighbourhood == ENeighbourhood::Moore ? countBuffers : 0;
    if (p.PerAgentThresholds()) {
        std::uint64_t largestKind = 0;
        for (int k = 1; k <= p.kinds; ++k) largestKind = std::max(largestKind, static_cast<std::uint64_t>(p.KindCount(k)));
        const std::uint64_t mix = p.thresholdDraw == EThresholdDraw::Mix ? largestKind * (sizeof(std::uint64_t) + sizeof(double)) : 0;
        passing = std::max(passing, cells * (1 + sizeof(double)) + mix);
    }
    return bytes + passing;
}

std::size_t CWorld::MemoryBytes() const {
    const auto held = [](const auto& buffer) { return buffer.capacity() * sizeof(buffer[0]); };
    std::size_t tables = 0;
    for (int k = 0; k < MAX_KINDS; ++k) tables += held(likeness_[k]) + held(content_[k]);
    return sizeof(*this) + held(cells_) + held(empties_) + held(unhappy_) + held(unhappyKinds_) + held(scratch_) + held(ties_) +
           space_.HeldBytes() + held(reached_) + held(frontier_) + tables + held(verdicts_) + held(kindCounts_) +
           held(agentThreshold_) + held(checkBuffers_.line) + held(checkBuffers_.rows) + held(checkBuffers_.sums);
}

void CWorld::CountsAt(int x, int y, int& same, int& other) const {
    const int i = static_cast<int>(Index(x, y));
    const SCell& c = cells_[static_cast<std::size_t>(i)];
    if (packed_ || (general_ && c.kind == 0)) {
        same = AroundOfKind(i, c.kind == 0 ? 1 : c.kind);
        other = Occupied(i) - same;
    } else if (general_ || c.kind != 2) {
        same = c.count[0];
        other = c.count[1];
    } else {
        same = c.count[1];
        other = c.count[0];
    }
}

double CWorld::ThresholdAt(int x, int y) const {
    const SCell& c = At(x, y);
    if (c.kind == 0) return 0.0;
    return perAgent_ ? agentThreshold_[Index(x, y)] : params_.threshold[c.kind - 1];
}

double CWorld::LikenessAt(int x, int y) const {
    const SCell& c = At(x, y);
    return c.kind == 0 ? 0.0 : likeness_[c.kind - 1][static_cast<std::size_t>(TableIndexAt(static_cast<int>(Index(x, y))))];
}

SStatistics CWorld::Statistics() const {
    SStatistics s;
    s.agents = 0;
    for (int k = 1; k <= kinds_; ++k) s.agents += population_[k];
    s.unhappy = UnhappyCount();
    if (windowSum_) {
        float sum = 0.0f;
        for (const SCell& c : cells_)
            if (c.kind != 0)
                sum = static_cast<float>(sum + likeness_[c.kind - 1][static_cast<std::size_t>(TableIndex(c))]);
        s.likenessSum = sum;
    } else {
        double sum = 0.0;
        for (std::size_t i = 0; i < cells_.size(); ++i) {
            const SCell& c = cells_[i];
            if (c.kind != 0) sum += likeness_[c.kind - 1][static_cast<std::size_t>(TableIndexAt(static_cast<int>(i)))];
        }
        s.likenessSum = sum;
    }
    return s;
}
