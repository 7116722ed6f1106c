#include "world.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace {

#ifdef HALVARINE_ENGINE_ALWAYS_CHECK
constexpr bool ALWAYS_CHECK = true;
#else
constexpr bool ALWAYS_CHECK = false;
#endif

// Random empty cells that the satisfying rule tries before it lists them all.
constexpr int SATISFYING_TRIES = 64;

}  // namespace

CWorld::CWorld(const SWorldParams& params)
    : params_(params),
      width_(params.width),
      height_(params.height),
      neighbours_(params.NeighbourCount()),
      windowSum_(params.IsWindowModel()),
      checkEveryStep_(ALWAYS_CHECK),
      cells_(static_cast<std::size_t>(params.Cells()), SCell{0, {0, 0}, 1, -1}),
      moduloX_(static_cast<std::uint32_t>(params.width)),
      moduloY_(static_cast<std::uint32_t>(params.height)) {
    const int r = params.radius;
    for (int dx = -r; dx <= r; ++dx)
        for (int dy = -r; dy <= r; ++dy) {
            if (dx == 0 && dy == 0) continue;
            if (params.neighbourhood == ENeighbourhood::VonNeumann && std::abs(dx) + std::abs(dy) > r) continue;
            offsets_.emplace_back(dx, dy);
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
}

void CWorld::Seed(std::uint32_t seed) {
    random_.Seed(seed);
    for (SCell& c : cells_) c = SCell{0, {0, 0}, 1, -1};
    steps_ = 0;
    moves_ = 0;
    const std::int64_t agents = params_.Agents();
    const std::int64_t kindOne = params_.KindOne();
    if (params_.draws == EDraws::Rejection) {
        for (std::int64_t i = 0; i < agents; ++i) {
            int x, y;
            do {
                x = DrawX();
                y = DrawY();
            } while (cells_[Index(x, y)].kind != 0);
            cells_[Index(x, y)].kind = i < kindOne ? 1 : 2;
        }
    } else {
        // The first `agents` places of a partial shuffle of every cell.
        std::vector<std::int32_t> order(cells_.size());
        for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<std::int32_t>(i);
        const auto cells = static_cast<std::uint32_t>(order.size());
        for (std::int64_t i = 0; i < agents; ++i) {
            const auto at = static_cast<std::size_t>(i);
            const std::size_t pick = at + static_cast<std::size_t>(random_.Below(cells - static_cast<std::uint32_t>(i)));
            std::swap(order[at], order[pick]);
            cells_[static_cast<std::size_t>(order[at])].kind = i < kindOne ? 1 : 2;
        }
    }
    Rebuild();
}

void CWorld::SetGrid(const std::vector<std::uint8_t>& kinds) {
    for (std::size_t i = 0; i < cells_.size(); ++i) cells_[i] = SCell{kinds.at(i), {0, 0}, 1, -1};
    steps_ = 0;
    moves_ = 0;
    Rebuild();
}

void CWorld::Rebuild() {
    population_[0] = population_[1] = population_[2] = 0;
    for (const SCell& c : cells_) ++population_[c.kind];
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
    // A Moore block is a box: slide a run of 2r + 1 cells along each row, then a
    // run of 2r + 1 of those row sums down the columns, and take the cell itself
    // away. Both kinds at once, kind 1 in the low byte and kind 2 in the high
    // one (a block holds at most 121 cells, so no byte carries into the other).
    const int r = params_.radius;
    const bool wrap = params_.wrap;
    const auto packed = [&](std::size_t i) -> int {
        const int kind = cells_[i].kind;
        return (kind & 1) | (kind & 2) << 7;
    };
    std::vector<std::uint16_t> rows(cells_.size());
    for (int y = 0; y < height_; ++y) {
        const std::size_t row = Index(0, y);
        const auto at = [&](int x) {
            if (x < 0 || x >= width_) {
                if (!wrap) return 0;
                x += x < 0 ? width_ : -width_;
            }
            return packed(row + static_cast<std::size_t>(x));
        };
        int sum = 0;
        for (int d = -r; d <= r; ++d) sum += at(d);
        for (int x = 0; x < width_; ++x) {
            rows[row + static_cast<std::size_t>(x)] = static_cast<std::uint16_t>(sum);
            sum += at(x + r + 1) - at(x - r);
        }
    }
    const auto width = static_cast<std::size_t>(width_);
    std::vector<int> sums(width, 0);
    const auto addRow = [&](int y, int sign) {
        if (y < 0 || y >= height_) {
            if (!wrap) return;
            y += y < 0 ? height_ : -height_;
        }
        const std::uint16_t* row = &rows[Index(0, y)];
        for (std::size_t x = 0; x < width; ++x) sums[x] += sign * row[x];
    };
    for (int d = -r; d <= r; ++d) addRow(d, 1);
    for (int y = 0; y < height_; ++y) {
        for (int x = 0; x < width_; ++x) {
            SCell& c = cells_[Index(x, y)];
            const int count = sums[static_cast<std::size_t>(x)] - packed(Index(x, y));
            c.count[0] = static_cast<std::uint8_t>(count & 0xFF);
            c.count[1] = static_cast<std::uint8_t>(count >> 8);
        }
        addRow(y + r + 1, 1);
        addRow(y - r, -1);
    }
}

void CWorld::RebuildLists() {
    empties_.clear();
    unhappy_.clear();
    for (std::size_t i = 0; i < cells_.size(); ++i) {
        SCell& c = cells_[i];
        c.slot = -1;
        c.content = 1;
        if (c.kind == 0) {
            c.slot = static_cast<std::int32_t>(empties_.size());
            empties_.push_back(static_cast<std::int32_t>(i));
        } else if (content_[c.kind - 1][static_cast<std::size_t>(TableIndex(c))] == 0) {
            c.content = 0;
            c.slot = static_cast<std::int32_t>(unhappy_.size());
            unhappy_.push_back(static_cast<std::int32_t>(i));
        }
    }
}

void CWorld::SetThreshold(int kindIndex, double threshold) {
    params_.threshold[kindIndex] = threshold;
    windowSum_ = params_.IsWindowModel();
    BuildTables();
    RebuildLists();
}

int CWorld::Step() {
    int moved = 0;
    switch (params_.rule) {
        case ERule::Window: moved = StepWindow(); break;
        case ERule::Random: moved = StepRandom(); break;
        case ERule::Satisfying: moved = StepSatisfying(); break;
    }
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

int CWorld::DrawEmpty() {
    if (params_.draws == EDraws::Indexed)
        return empties_[static_cast<std::size_t>(random_.Below(static_cast<std::uint32_t>(empties_.size())))];
    int x, y;
    do {
        x = DrawX();
        y = DrawY();
    } while (cells_[Index(x, y)].kind != 0);
    return static_cast<int>(Index(x, y));
}

int CWorld::DrawUnhappy() {
    if (params_.draws == EDraws::Indexed)
        return unhappy_[static_cast<std::size_t>(random_.Below(static_cast<std::uint32_t>(unhappy_.size())))];
    int x, y;
    do {
        x = DrawX();
        y = DrawY();
    } while (cells_[Index(x, y)].content != 0);
    return static_cast<int>(Index(x, y));
}

// The window's attempt: destination first, then the mover, judged at the
// destination while it still stands in its old cell.
int CWorld::StepWindow() {
    const int destination = DrawEmpty();
    const int mover = DrawUnhappy();
    const int kind = cells_[static_cast<std::size_t>(mover)].kind;
    if (content_[kind - 1][static_cast<std::size_t>(TableIndex(cells_[static_cast<std::size_t>(destination)]))] == 0)
        return 0;
    Move(mover, destination);
    return 1;
}

// A round: the agents unhappy at its start, shuffled, each to a random empty cell.
int CWorld::StepRandom() {
    scratch_.clear();
    if (params_.draws == EDraws::Indexed) {
        scratch_ = unhappy_;
    } else {
        for (std::size_t i = 0; i < cells_.size(); ++i)
            if (cells_[i].content == 0) scratch_.push_back(static_cast<std::int32_t>(i));
    }
    for (std::size_t i = scratch_.size(); i > 1; --i)
        std::swap(scratch_[i - 1], scratch_[static_cast<std::size_t>(random_.Below(static_cast<std::uint32_t>(i)))]);
    for (const std::int32_t mover : scratch_) Move(mover, DrawEmpty());
    return static_cast<int>(scratch_.size());
}

// One unhappy agent to a random empty cell where it would be content once
// there; it stays when there is none.
int CWorld::StepSatisfying() {
    const int mover = DrawUnhappy();
    for (int t = 0; t < SATISFYING_TRIES; ++t) {
        const int destination = DrawEmpty();
        if (ContentAfterMove(destination, mover)) {
            Move(mover, destination);
            return 1;
        }
    }
    // Tries found none: every fitting cell, and a uniform pick among them.
    scratch_.clear();
    if (params_.draws == EDraws::Indexed) {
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
    int dx = std::abs(a % width_ - b % width_);
    int dy = std::abs(a / width_ - b / width_);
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
}

void CWorld::RemoveUnhappy(int i) {
    SCell& c = cells_[static_cast<std::size_t>(i)];
    const std::int32_t last = unhappy_.back();
    unhappy_[static_cast<std::size_t>(c.slot)] = last;
    cells_[static_cast<std::size_t>(last)].slot = c.slot;
    unhappy_.pop_back();
    c.content = 1;
    c.slot = -1;
}

// An agent's verdict after its counts changed.
void CWorld::Refresh(int i) {
    const SCell& c = cells_[static_cast<std::size_t>(i)];
    if (c.kind == 0) return;
    const std::uint8_t content = content_[c.kind - 1][static_cast<std::size_t>(TableIndex(c))];
    if (content == c.content) return;
    if (content == 0)
        AddUnhappy(i);
    else
        RemoveUnhappy(i);
}

void CWorld::Move(int mover, int destination) {
    SCell& from = cells_[static_cast<std::size_t>(mover)];
    SCell& to = cells_[static_cast<std::size_t>(destination)];
    const int kind = from.kind;
    if (from.content == 0) RemoveUnhappy(mover);
    // The old cell takes the destination's place in the empty list.
    from.kind = 0;
    from.slot = to.slot;
    empties_[static_cast<std::size_t>(to.slot)] = mover;
    ForNeighbours(mover, [&](int n) {
        --cells_[static_cast<std::size_t>(n)].count[kind - 1];
        Refresh(n);
    });
    to.kind = static_cast<std::uint8_t>(kind);
    to.content = 1;
    to.slot = -1;
    ForNeighbours(destination, [&](int n) {
        ++cells_[static_cast<std::size_t>(n)].count[kind - 1];
        Refresh(n);
    });
    Refresh(destination);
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
        const std::string where = "cell (" + std::to_string(i % static_cast<std::size_t>(width_)) + ", " +
                                  std::to_string(i / static_cast<std::size_t>(width_)) + ")";
        if (kept.kind > 2) return where + " holds code " + std::to_string(kept.kind);
        ++kinds[kept.kind];
        for (int k = 0; k < 2; ++k)
            if (kept.count[k] != truth.count[k])
                return where + ": kept " + std::to_string(kept.count[k]) + " neighbours of kind " +
                       std::to_string(k + 1) + ", counted " + std::to_string(truth.count[k]);
        const int content = kept.kind == 0 ? 1 : content_[kept.kind - 1][static_cast<std::size_t>(TableIndex(truth))];
        if (kept.content != content)
            return where + ": kept verdict " + std::to_string(kept.content) + ", judged " + std::to_string(content);
        if (content == 0) ++unhappy;
        const std::vector<std::int32_t>* list = kept.kind == 0 ? &empties_ : content == 0 ? &unhappy_ : nullptr;
        if (list == nullptr ? kept.slot != -1
                            : kept.slot < 0 || static_cast<std::size_t>(kept.slot) >= list->size() ||
                                  (*list)[static_cast<std::size_t>(kept.slot)] != static_cast<std::int32_t>(i))
            return where + ": list place " + std::to_string(kept.slot) + " is wrong";
    }
    if (kinds[0] != population_[0] || kinds[1] != population_[1] || kinds[2] != population_[2])
        return "the grid holds " + std::to_string(kinds[1]) + " + " + std::to_string(kinds[2]) + " agents and " +
               std::to_string(kinds[0]) + " empty cells";
    if (static_cast<std::int64_t>(empties_.size()) != kinds[0]) return "the empty list has the wrong length";
    if (static_cast<std::int64_t>(unhappy_.size()) != unhappy)
        return "the unhappy list holds " + std::to_string(unhappy_.size()) + " agents, the grid " +
               std::to_string(unhappy);
    return {};
}
