// Check: every count, verdict, list place and total a world keeps, made again
// from the grid's kinds alone and compared with what it keeps. The sanitizer
// build runs it after every step, so it allocates nothing once its buffers
// have their size, and it stops at the first difference.
#include "engine/world.h"

#include <cstdint>
#include <string>
#include <vector>

#include "engine/world_internal.h"

namespace {

// What is wrong with a cell, the first of these that is.
enum class ECellFault { None, Code, KindCount, Count, Verdict, Place };

}  // namespace

std::string CWorld::Check() const {
    const SCell* const cells = cells_.data();
    std::int64_t kinds[MAX_KINDS + 1] = {};
    std::int64_t unhappy = 0;
    std::int64_t unhappyOfKind[MAX_KINDS] = {};
    // The verdict on a cell whose counts are right. By the tables per kind,
    // not by the verdicts that moves read (made from them), so that a fault
    // in those shows too.
    const auto judged = [this](std::size_t i) { return int{Judge(static_cast<int>(i))}; };
    // One cell against its counts made anew (one and two). Only scalars
    // here, and no words: this runs for every cell after every step, and
    // under the sanitizer a string or an array would cost each call its
    // guarded stack space. The words come once, for the cell that fails.
    const auto judge = [&](std::size_t i, int one, int two) {
        const SCell& kept = cells[i];
        if (kept.kind > kinds_) return ECellFault::Code;
        // A packed world keeps no like and unlike counts: its fields of each
        // kind were compared before.
        if (!packed_ && (kept.count[0] != one || kept.count[1] != two)) return ECellFault::Count;
        const int content = judged(i);
        if (kept.content != content) return ECellFault::Verdict;
        // An empty cell or an unhappy agent must sit in its list at the place
        // it keeps; any other agent in neither.
        const std::vector<std::int32_t>* list = kept.kind == 0 ? &empties_ : content == 0 ? &unhappy_ : nullptr;
        if (list == nullptr ? kept.slot != -1
                            : kept.slot < 0 || static_cast<std::size_t>(kept.slot) >= list->size() ||
                                  (*list)[static_cast<std::size_t>(kept.slot)] != static_cast<std::int32_t>(i))
            return ECellFault::Place;
        ++kinds[kept.kind];
        unhappy += content == 0;
        if (kept.kind != 0) unhappyOfKind[kept.kind - 1] += content == 0;
        return ECellFault::None;
    };
    ECellFault fault = ECellFault::None;
    std::size_t at = 0;
    int truth[2] = {0, 0};
    const auto visit = [&](std::size_t i, int one, int two) {
        fault = judge(i, one, two);
        if (fault == ECellFault::None) return true;
        at = i;
        truth[0] = one;
        truth[1] = two;
        return false;
    };
    // A general world's counts of each kind (beside the cells or packed in
    // them), cell by cell: the cell whose kept count first differs, the kind
    // and the true count.
    int wrongKind = 0, trueKindCount = 0;
    if (general_) {
        bool going = true;
        int counted[MAX_KINDS];
        for (int y = 0; y < height_ && going; ++y)
            for (int x = 0; x < width_ && going; ++x) {
                for (int k = 0; k < kinds_; ++k) counted[k] = 0;
                ForNeighbours(x, y, [&](int n) {
                    if (cells[n].kind != 0) ++counted[cells[n].kind - 1];
                });
                const auto i = Index(x, y);
                for (int k = 0; k < kinds_ && going; ++k)
                    if (AroundOfKind(static_cast<int>(i), k + 1) != counted[k]) {
                        fault = ECellFault::KindCount;
                        at = i;
                        wrongKind = k + 1;
                        trueKindCount = counted[k];
                        going = false;
                    }
                if (!going) break;
                const int kind = cells[i].kind;
                int occupied = 0;
                for (int k = 0; k < kinds_; ++k) occupied += counted[k];
                const int same = kind == 0 ? 0 : counted[kind - 1];
                going = visit(i, same, kind == 0 ? 0 : occupied - same);
            }
    } else if (space_.MooreBlocks()) {
        // The same sliding sums as the world's own recount, in buffers kept
        // for the next check.
        CountMooreBlocks(checkBuffers_,
                         [&](std::size_t i, std::uint16_t count) { return visit(i, count & 0xFF, count >> 8); });
    } else {
        // A diamond or a line is no box: each cell's neighbours summed one by one, in
        // cell order, which needs no buffer (and shares no code with the
        // world's recount, which adds each agent to its neighbours).
        bool going = true;
        for (int y = 0; y < height_ && going; ++y)
            for (int x = 0; x < width_ && going; ++x) {
                int one = 0, two = 0;
                ForNeighbours(x, y, [&](int n) {
                    const int kind = cells[n].kind;
                    one += kind & 1;
                    two += kind >> 1 & 1;
                });
                going = visit(Index(x, y), one, two);
            }
    }
    if (fault != ECellFault::None) {
        const SCell& kept = cells[at];
        const std::string where = "cell (" + std::to_string(at % static_cast<std::size_t>(width_)) + ", " +
                                  std::to_string(at / static_cast<std::size_t>(width_)) + ")";
        switch (fault) {
            case ECellFault::Code: return where + " holds code " + std::to_string(kept.kind);
            case ECellFault::KindCount:
                return where + ": kept " + std::to_string(AroundOfKind(static_cast<int>(at), wrongKind)) +
                       " neighbours of kind " + std::to_string(wrongKind) + ", counted " +
                       std::to_string(trueKindCount);
            case ECellFault::Count: {
                const int k = kept.count[0] != truth[0] ? 0 : 1;
                if (general_)
                    return where + ": kept " + std::to_string(kept.count[k]) + (k == 0 ? " like" : " unlike") +
                           " neighbours, counted " + std::to_string(truth[k]);
                return where + ": kept " + std::to_string(kept.count[k]) + " neighbours of kind " +
                       std::to_string(k + 1) + ", counted " + std::to_string(truth[k]);
            }
            case ECellFault::Verdict:
                return where + ": kept verdict " + std::to_string(kept.content) + ", judged " +
                       std::to_string(judged(at));
            case ECellFault::Place: return where + ": list place " + std::to_string(kept.slot) + " is wrong";
            case ECellFault::None: break;
        }
    }

    for (int k = 0; k <= kinds_; ++k)
        if (kinds[k] != population_[k]) {
            std::string agents = std::to_string(kinds[1]);
            for (int j = 2; j <= kinds_; ++j) agents += " + " + std::to_string(kinds[j]);
            return "the grid holds " + agents + " agents and " + std::to_string(kinds[0]) + " empty cells";
        }
    if (perAgent_)
        for (std::size_t i = 0; i < cells_.size(); ++i) {
            const double t = agentThreshold_[i];
            if (cells[i].kind == 0 ? t != 0.0 : !(t >= 0.0 && t <= 1.0))
                return "cell (" + std::to_string(i % static_cast<std::size_t>(width_)) + ", " +
                       std::to_string(i / static_cast<std::size_t>(width_)) + ") keeps threshold " +
                       std::to_string(t) + (cells[i].kind == 0 ? " for no agent" : "");
        }
    // Every empty cell and every unhappy agent holds a place of its own in its
    // list (two cells at one place would name two cells there): a list as
    // long as the cells that belong to it holds each of them once and nothing
    // else.
    if (static_cast<std::int64_t>(empties_.size()) != kinds[0]) return "the empty list has the wrong length";
    if (static_cast<std::int64_t>(unhappy_.size()) != unhappy)
        return "the unhappy list holds " + std::to_string(unhappy_.size()) + " agents, the grid " +
               std::to_string(unhappy);
    for (int k = 0; k < kinds_; ++k)
        if (unhappyOfKind_[k] != unhappyOfKind[k])
            return "the world keeps " + std::to_string(unhappyOfKind_[k]) + " unhappy agents of kind " +
                   std::to_string(k + 1) + ", the grid holds " + std::to_string(unhappyOfKind[k]);
    // Indexed draws pick from the empty list through a range made when it was.
    if (!empties_.empty() && emptyRange_.Size() != empties_.size())
        return "the empty list holds " + std::to_string(empties_.size()) + " cells, its draws pick from " +
               std::to_string(emptyRange_.Size());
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
