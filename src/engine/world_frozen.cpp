// Frozen: whether any move is left to the rule. Read-only and without draws,
// so asking changes nothing in a run; it costs a look at every empty cell and
// unhappy agent, which is why the run loop asks only after a long streak of
// steps that moved nobody.
#include <cstdint>
#include <vector>

#include "engine/world.h"

bool CWorld::Frozen() const {
    if (unhappy_.empty() || params_.noise > 0.0) return false;
    switch (params_.rule) {
        // Every unhappy agent moves to some empty cell, content there or not.
        case ERule::Random:
        case ERule::Sequential: return false;
        // The window judges the destination on its counts as they stand, the
        // mover still in its old cell.
        case ERule::Window: return !AnyMoveToEmpty(false);
        case ERule::Satisfying:
        case ERule::Nearest: return !AnyMoveToEmpty(true);
        case ERule::Swap: return !AnyExchange();
    }
    return false;
}

// Whether some unhappy agent would take some empty cell: judged on the cell's
// counts as they stand, or (onceMoved) as they would be once it has left its
// old cell, which differs only where the old cell is a neighbour.
//
// A kind's agents all judge an empty cell alike on its counts as they stand,
// except by their own thresholds, where the least is the most willing. So each
// empty cell is judged once a kind, by that kind's most willing unhappy agent;
// a cell that would content it contents any of its kind that is no neighbour.
// Neighbours of the cell are judged one by one at the end.
bool CWorld::AnyMoveToEmpty(bool onceMoved) const {
    int willing[MAX_KINDS];
    for (int& w : willing) w = -1;
    for (const std::int32_t u : unhappy_) {
        int& w = willing[cells_[static_cast<std::size_t>(u)].kind - 1];
        if (w < 0 || (perAgent_ && agentThreshold_[static_cast<std::size_t>(u)] <
                                       agentThreshold_[static_cast<std::size_t>(w)]))
            w = u;
    }
    for (const std::int32_t e : empties_) {
        for (int kind = 1; kind <= kinds_; ++kind) {
            const int w = willing[kind - 1];
            if (w < 0 || !ContentEmptyFor(e, kind, w)) continue;
            if (!onceMoved || !Adjacent(e, w)) return true;
            // The most willing is a neighbour of e: is another of its kind,
            // no neighbour, content in e as well?
            if (!perAgent_) {
                std::int64_t around = 0;
                ForNeighbours(e, [&](int n) {
                    const SCell& c = cells_[static_cast<std::size_t>(n)];
                    around += c.kind == kind && c.content == 0;
                });
                if (around < unhappyOfKind_[kind - 1]) return true;
            } else {
                for (const std::int32_t u : unhappy_)
                    if (cells_[static_cast<std::size_t>(u)].kind == kind && !Adjacent(e, u) &&
                        ContentEmptyFor(e, kind, u))
                        return true;
            }
        }
    }
    if (!onceMoved) return false;
    bool any = false;
    for (const std::int32_t u : unhappy_) {
        ForNeighbours(u, [&](int n) {
            if (!any && cells_[static_cast<std::size_t>(n)].kind == 0 && ContentAfterMove(n, u)) any = true;
        });
        if (any) return true;
    }
    return false;
}

// Whether two unhappy agents of different kinds would both be content after
// exchanging places. Pairs of neighbours are judged one by one. For the
// others each agent judges the other's cell on its counts as they stand, and
// without thresholds per agent all of a kind judge alike: for each two kinds
// k and k', the unhappy agents of k whose cells would content a k', and those
// of k' whose cells would content a k, hold a pair unless every such pair are
// neighbours. With thresholds per agent every pair is judged.
bool CWorld::AnyExchange() const {
    bool any = false;
    for (const std::int32_t a : unhappy_) {
        const int kind = cells_[static_cast<std::size_t>(a)].kind;
        ForNeighbours(a, [&](int b) {
            const SCell& c = cells_[static_cast<std::size_t>(b)];
            if (!any && c.kind != 0 && c.kind != kind && c.content == 0 && ContentAfterSwap(a, b) &&
                ContentAfterSwap(b, a))
                any = true;
        });
        if (any) return true;
    }
    if (perAgent_) {
        for (std::size_t i = 0; i < unhappy_.size(); ++i)
            for (std::size_t j = i + 1; j < unhappy_.size(); ++j)
                if (unhappyKinds_[i] != unhappyKinds_[j] && !Adjacent(unhappy_[i], unhappy_[j]) &&
                    ContentAfterSwap(unhappy_[i], unhappy_[j]) && ContentAfterSwap(unhappy_[j], unhappy_[i]))
                    return true;
        return false;
    }
    std::vector<std::int32_t> takers;
    for (int k = 1; k <= kinds_; ++k) {
        for (int other = k + 1; other <= kinds_; ++other) {
            if (unhappyOfKind_[k - 1] == 0 || unhappyOfKind_[other - 1] == 0) continue;
            // An agent of `other` whose cell an agent of k would take.
            const auto wanted = [&](int cell) {
                const SCell& c = cells_[static_cast<std::size_t>(cell)];
                return c.kind == other && c.content == 0 && ContentEmptyFor(cell, k, -1);
            };
            takers.clear();
            std::int64_t wantedCount = 0;
            for (const std::int32_t u : unhappy_) {
                const int kind = cells_[static_cast<std::size_t>(u)].kind;
                if (kind == k && ContentEmptyFor(u, other, -1)) takers.push_back(u);
                if (wanted(u)) ++wantedCount;
            }
            if (takers.empty() || wantedCount == 0) continue;
            for (const std::int32_t a : takers) {
                std::int64_t around = 0;
                ForNeighbours(a, [&](int n) { around += wanted(n); });
                if (around < wantedCount) return true;
            }
        }
    }
    return false;
}
