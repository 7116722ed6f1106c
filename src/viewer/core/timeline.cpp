#include "viewer/core/timeline.h"

#include <algorithm>
#include <cassert>
#include <utility>

namespace {

// At least this many steps between snapshots; more on large worlds, where a
// copy costs as much as many steps.
constexpr std::int64_t MIN_INTERVAL = 32;
constexpr std::int64_t CELLS_PER_INTERVAL_STEP = 64;

}  // namespace

CTimeline::CTimeline(const SWorldParams& params, std::uint32_t seed, std::vector<SThresholdChange> planned,
                     std::size_t snapshotBudget, std::function<void(double)> seedProgress)
    : params_(params),
      planned_(std::move(planned)),
      seed_(seed),
      seedProgress_(std::move(seedProgress)),
      world_(params),
      baseInterval_(std::max(MIN_INTERVAL, params.Cells() / CELLS_PER_INTERVAL_STEP)),
      budget_(snapshotBudget) {
    std::sort(planned_.begin(), planned_.end(),
              [](const SThresholdChange& a, const SThresholdChange& b) { return a.from < b.from; });
    Restart(seed);
}

void CTimeline::Restart(std::uint32_t seed) {
    seed_ = seed;
    changes_ = planned_;
    // The snapshots go before the new world is made: a large world's run
    // then holds at most the world and two snapshots (Thin), as the memory
    // check before a viewer or a page opens counts.
    snapshots_.clear();
    world_ = CWorld(params_);
    world_.Seed(seed, seedProgress_);
    interval_ = baseInterval_;
    snapshots_.emplace(0, world_);
    ApplyThresholdChanges(changes_, world_);
}

void CTimeline::Advance() {
    world_.Step();
    const std::int64_t step = world_.Steps();
    if (step % interval_ == 0 && snapshots_.find(step) == snapshots_.end()) {
        snapshots_.emplace(step, world_);
        Thin();
    }
    ApplyThresholdChanges(changes_, world_);
}

// Every kept world at its own size: no one figure a cell fits both a small
// world, whose copy is mostly its generator and verdict tables, and a large
// one, mostly its grid.
std::size_t CTimeline::SnapshotBytes() const {
    std::size_t bytes = 0;
    for (const auto& kept : snapshots_) bytes += kept.second.MemoryBytes();
    return bytes;
}

void CTimeline::Thin() {
    if (snapshots_.size() <= 2 || SnapshotBytes() <= budget_) return;
    // Every other snapshot goes: twice the steps to run again on the way back,
    // and room for twice as many steps ahead. Step 0 always stays.
    interval_ *= 2;
    for (auto it = snapshots_.begin(); it != snapshots_.end();)
        it = it->first % interval_ == 0 ? std::next(it) : snapshots_.erase(it);
}

bool CTimeline::Forward() {
    if (world_.Converged()) return false;
    Advance();
    return true;
}

void CTimeline::Rebuild(std::int64_t step) {
    auto nearest = snapshots_.upper_bound(step);
    --nearest;  // step 0 is always there
    world_ = nearest->second;
    ApplyThresholdChanges(changes_, world_);
    while (world_.Steps() < step) {
        // The world has been at `step` before on this same future, and runs
        // are deterministic, so it cannot converge on the way.
        assert(!world_.Converged());
        Advance();
    }
}

bool CTimeline::Back() {
    if (Step() == 0) return false;
    Rebuild(Step() - 1);
    return true;
}

void CTimeline::ChangeThreshold(double kindOne, double kindTwo) {
    const double* inForce = params_.threshold;
    for (const SThresholdChange& c : changes_)
        if (c.from <= Step() + 1) inForce = c.threshold;
    double thresholds[MAX_KINDS];
    std::copy(inForce, inForce + MAX_KINDS, thresholds);
    thresholds[0] = kindOne;
    thresholds[1] = kindTwo;
    ChangeThreshold(thresholds);
}

void CTimeline::ChangeThreshold(const double* thresholds) {
    const std::int64_t step = Step();
    const int kinds = params_.kinds;
    changes_.erase(std::remove_if(changes_.begin(), changes_.end(),
                                  [step](const SThresholdChange& c) { return c.from >= step + 1; }),
                   changes_.end());
    // The thresholds in force before this step's change, if any.
    const double* before = params_.threshold;
    for (const SThresholdChange& c : changes_) before = c.threshold;
    if (!std::equal(thresholds, thresholds + kinds, before)) {
        SThresholdChange change;
        change.from = step + 1;
        change.given = kinds;
        std::copy(thresholds, thresholds + kinds, change.threshold);
        changes_.push_back(change);
    }
    // Snapshots after this step hold the old future.
    snapshots_.erase(snapshots_.upper_bound(step), snapshots_.end());
    // Made again from a snapshot rather than set on the world as it stands, so
    // that the world is exactly the one a later replay of these changes makes.
    Rebuild(step);
}
