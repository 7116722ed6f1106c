#include "run/run.h"

namespace {

// Steps between two looks at the stop flag on the fast path.
constexpr std::int64_t STOP_CHECK_STEPS = 4096;

}  // namespace

SRunOutcome RunWorld(CWorld& world, Seed seed, std::int64_t maxFrames, CRunObserver* observer,
                    const std::atomic<bool>* stop, const std::vector<SThresholdChange>& changes) {
    world.Seed(seed);
    return RunFrames(world, maxFrames, observer, stop, changes);
}

SRunOutcome RunFrames(CWorld& world, std::int64_t maxFrames, CRunObserver* observer, const std::atomic<bool>* stop,
                      const std::vector<SThresholdChange>& changes) {
    SRunOutcome outcome;
    while (outcome.frames < maxFrames) {
        ++outcome.frames;
        if (!changes.empty()) ApplyThresholdChanges(changes, world);
        const bool converged = world.Converged();
        if (observer != nullptr &&
            !observer->OnPass(outcome.frames, world, converged || outcome.frames == maxFrames)) {
            outcome.interrupted = true;
            break;
        }
        if (converged) {
            outcome.converged = true;
            break;
        }
        const int moved = world.Step();
        if (observer != nullptr) observer->OnPresented(outcome.frames, world, moved);
        if (stop != nullptr && outcome.frames % STOP_CHECK_STEPS == 0 &&
            stop->load(std::memory_order_relaxed)) {
            outcome.interrupted = true;
            break;
        }
    }
    return outcome;
}
