#include "run/run.h"

#include <algorithm>

namespace {

// Steps between two looks at the stop flag on the fast path.
constexpr std::int64_t STOP_CHECK_STEPS = 4096;
// The shortest streak without a move after which an attempt rule's world is
// looked at as a whole.
constexpr std::int64_t LEAST_FROZEN_STREAK = 1024;

// Whether a change is planned for a step after `steps`.
bool ChangeAhead(const std::vector<SThresholdChange>& changes, std::int64_t steps) {
    return std::any_of(changes.begin(), changes.end(),
                       [steps](const SThresholdChange& change) { return change.from > steps; });
}

}  // namespace

std::int64_t FirstFrozenCheck(const SWorldParams& params) {
    if (params.rule == ERule::Nearest) return 1;
    return std::max<std::int64_t>(LEAST_FROZEN_STREAK, params.Cells());
}

SRunOutcome RunWorld(CWorld& world, Seed seed, std::int64_t maxFrames, CRunObserver* observer,
                    const std::atomic<bool>* stop, const std::vector<SThresholdChange>& changes, bool endFrozen) {
    world.Seed(seed);
    return RunFrames(world, maxFrames, observer, stop, changes, endFrozen);
}

SRunOutcome RunFrames(CWorld& world, std::int64_t maxFrames, CRunObserver* observer, const std::atomic<bool>* stop,
                      const std::vector<SThresholdChange>& changes, bool endFrozen) {
    SRunOutcome outcome;
    // Steps in a row that moved nobody, and the streak at which the world is
    // next looked at as a whole. Only random and sequential worlds, and worlds
    // with noise, can never freeze: they are never looked at.
    const SWorldParams& params = world.Params();
    const bool mayFreeze = endFrozen && params.noise == 0.0 && params.rule != ERule::Random &&
                           params.rule != ERule::Sequential;
    std::int64_t still = 0;
    std::int64_t nextLook = FirstFrozenCheck(params);
    bool frozen = false;
    while (outcome.frames < maxFrames) {
        ++outcome.frames;
        if (!changes.empty()) {
            const std::int64_t thresholdsBefore = world.Steps();
            ApplyThresholdChanges(changes, world);
            // A change judges everyone again: the streak starts anew.
            if (std::any_of(changes.begin(), changes.end(),
                            [&](const SThresholdChange& c) { return c.from == thresholdsBefore + 1; })) {
                still = 0;
                nextLook = FirstFrozenCheck(params);
            }
        }
        const bool converged = world.Converged();
        if (observer != nullptr &&
            !observer->OnPass(outcome.frames, world, converged || frozen || outcome.frames == maxFrames)) {
            outcome.interrupted = true;
            break;
        }
        if (converged) {
            outcome.converged = true;
            break;
        }
        if (frozen) {
            outcome.frozen = true;
            outcome.frozenSince = world.Steps() - still;
            break;
        }
        const int moved = world.Step();
        if (observer != nullptr) observer->OnPresented(outcome.frames, world, moved);
        if (mayFreeze) {
            still = moved == 0 ? still + 1 : 0;
            if (still == 0) {
                nextLook = FirstFrozenCheck(params);
            } else if (still >= nextLook) {
                nextLook *= 2;
                frozen = !ChangeAhead(changes, world.Steps()) && world.Frozen();
            }
        }
        if (stop != nullptr && outcome.frames % STOP_CHECK_STEPS == 0 &&
            stop->load(std::memory_order_relaxed)) {
            outcome.interrupted = true;
            break;
        }
    }
    return outcome;
}
