// One whole run of a world without a window or sleep: the frames the window
// would make, in the same order and with the same draws, so that at the window's
// settings every statistics line and every picture comes out as the window's.
// A frame is one step: its statistics line (the pass), then, unless nobody is
// unhappy, the step of the rule.
#pragma once

#include <atomic>
#include <cstdint>

#include <vector>

#include "run/start_time.h"
#include "run/threshold_change.h"
#include "engine/world.h"

// What the frames of a run do, seen from outside. Frame numbers count from 1,
// one per statistics line.
class CRunObserver {
public:
    virtual ~CRunObserver() = default;
    // Before the frame's step: the world as the frame's line describes it. last
    // is true for the run's last line (nobody unhappy, or the cap reached).
    // Return false to stop the run here (an interrupt).
    virtual bool OnPass(std::int64_t frame, const CWorld& world, bool last) = 0;
    // After the frame's step: the world as the window presents it at the end of
    // this frame, and the moves the step made.
    virtual void OnPresented(std::int64_t frame, const CWorld& world, int moved) = 0;
};

struct SRunOutcome {
    std::int64_t frames = 0;    // statistics lines
    bool converged = false;     // the last pass found nobody unhappy
    // The world can never change again (CWorld::Frozen, and no threshold
    // change planned): the last pass shows it, and makes no step.
    bool frozen = false;
    std::int64_t frozenSince = 0;  // when frozen: the steps after which nothing changed
    bool interrupted = false;   // an observer stopped it
    // Pictures presented: every frame draws but a converging, frozen or interrupted one.
    std::int64_t Presented() const { return converged || frozen || interrupted ? frames - 1 : frames; }
};

// Steps without a move before the run loop first asks whether a world is
// frozen: one for the rounds of the nearest rule (a round that moved nobody
// was a whole pass), else a streak as long as the grid has cells, at least
// 1024; after each answer of no, a streak twice as long.
std::int64_t FirstFrozenCheck(const SWorldParams& params);

// Seeds the world with seed and runs frames until a pass finds nobody unhappy,
// the world frozen (unless endFrozen is false), or maxFrames lines have been
// made. observer may be null, the fast path of ensembles. stop, when given, is
// looked at every few thousand steps; once true the run ends as interrupted.
// changes (sorted by step) are made before the pass of the frame whose step is
// the first to use them.
SRunOutcome RunWorld(CWorld& world, Seed seed, std::int64_t maxFrames, CRunObserver* observer,
                    const std::atomic<bool>* stop = nullptr, const std::vector<SThresholdChange>& changes = {},
                    bool endFrozen = true);
// The same frames from the world as it stands, unseeded: frame 1's line
// describes it now. RunWorld is Seed and then this.
SRunOutcome RunFrames(CWorld& world, std::int64_t maxFrames, CRunObserver* observer,
                      const std::atomic<bool>* stop = nullptr, const std::vector<SThresholdChange>& changes = {},
                      bool endFrozen = true);
