/*
 * Plays consecutive seeds through RunParallel(), which takes a plan, a factory for workers and
 * callbacks for results and progress. The results collect in one vector, first those passed to the
 * callback, then the leftovers.
 */
#include "lab/ensemble/ensemble.h"

#include <algorithm>
#include <memory>

#include "parallel/parallel.h"

SEnsembleResult RunEnsemble(const SEnsembleOptions& options, const std::function<void(int)>& progress) {
    SEnsembleResult result;
    SParallelPlan plan;
    plan.count = options.count;
    // The C library's own generator, where the inline one is not its twin, has
    // one global state: one world at a time then.
    plan.jobs = LibcRandomMatches() ? std::max(1, std::min(options.jobs, options.count)) : 1;
    // Each call builds a world for one worker. The shared_ptr keeps that world alive as long as
    // the returned function, and copies of the function share it.
    const auto makeWorker = [&options] {
        auto world = std::make_shared<CWorld>(options.params);
        if (options.check) world->SetCheckEveryStep(true);
        return [world, &options](std::int64_t index, SRunResult& run, const std::atomic<bool>& stop) {
            const std::optional<SRunResult> finished =
                RunOne(*world, options.from + static_cast<Seed>(index), options.maxFrames, options.metrics, &stop);
            // An empty optional means the run gave no result: run stays untouched and false is
            // returned.
            if (finished) run = *finished;
            return finished.has_value();
        };
    };
    const auto outcome = RunParallel<SRunResult>(
        plan, makeWorker, [&](std::int64_t, const SRunResult& run) { result.runs.push_back(run); },
        [&](std::int64_t done) { progress(static_cast<int>(done)); });
    for (const auto& [index, run] : outcome.leftovers) result.runs.push_back(run);
    result.interrupted = outcome.interrupted;
    result.seconds = outcome.seconds;
    return result;
}
