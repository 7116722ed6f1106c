// Check: every count, verdict, list place and total a world keeps, made again
// from the grid's kinds alone and compared with what it keeps.
#include "engine/world.h"

#include <cstdint>
#include <string>
#include <vector>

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
