// A run that can be walked both ways. Stepping forward runs the world; stepping
// back gives the exact world of an earlier step, rebuilt from a snapshot (a
// copy of the whole world, its generator included) and the steps after it,
// with every threshold change made again at its step. Changing the threshold
// while stepped back starts a new future there: the changes and snapshots of
// the old one are dropped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "engine/params.h"
#include "run/threshold_change.h"
#include "engine/world.h"

constexpr std::size_t DEFAULT_SNAPSHOT_BUDGET = std::size_t{256} << 20;
// Worlds a timeline of a large world holds at once: its own, the two
// snapshots kept whatever the budget, and a third one made before Thin.
constexpr int VIEW_WORLDS = 4;

class CTimeline {
public:
    // planned: changes that every run of this timeline makes (the command
    // line's), sorted by from, each from >= 1. The world starts at step 0 of seed.
    // seedProgress is given to every seeding of the world (CWorld::Seed).
    CTimeline(const SWorldParams& params, std::uint32_t seed, std::vector<SThresholdChange> planned,
              std::size_t snapshotBudget = DEFAULT_SNAPSHOT_BUDGET, std::function<void(double)> seedProgress = {});

    // Step 0 of seed, with only the planned changes.
    void Restart(std::uint32_t seed);
    // One step. False, with nothing done, when the world has converged.
    bool Forward();
    // Back to the exact world of the step before. False at step 0.
    bool Back();
    // The thresholds from the next step on. Changes after the current step are
    // dropped; one already made at this step is replaced; one that gives back
    // the thresholds in force before this step is no change at all.
    void ChangeThreshold(const double* thresholds);  // one per kind of the model
    // The same for kinds 1 and 2; any other kind keeps the threshold in force.
    void ChangeThreshold(double kindOne, double kindTwo);

    const CWorld& World() const { return world_; }
    std::int64_t Step() const { return world_.Steps(); }
    std::uint32_t Seed() const { return seed_; }
    // The changes of this run so far and to come, sorted by from.
    const std::vector<SThresholdChange>& Changes() const { return changes_; }
    const SWorldParams& StartParams() const { return params_; }

    // For tests and the budget: snapshots kept, steps between them, and the
    // bytes they hold (each world's MemoryBytes), which stay within the budget
    // except that step 0 and one more are always kept.
    std::size_t Snapshots() const { return snapshots_.size(); }
    std::int64_t SnapshotInterval() const { return interval_; }
    std::size_t SnapshotBytes() const;

private:
    // Steps the world once, keeps a snapshot when due, then makes the changes
    // that the next step is the first to use.
    void Advance();
    // The world of step (at most the furthest step reached since the last
    // change of the future), from the nearest snapshot.
    void Rebuild(std::int64_t step);
    void Thin();

    SWorldParams params_;
    std::vector<SThresholdChange> planned_;
    std::vector<SThresholdChange> changes_;
    std::uint32_t seed_;
    std::function<void(double)> seedProgress_;
    CWorld world_;
    // The world on arrival at a step, before that step's changes.
    std::map<std::int64_t, CWorld> snapshots_;
    std::int64_t interval_;
    std::int64_t baseInterval_;
    std::size_t budget_;
};
