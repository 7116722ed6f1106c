/*
 * Plays many seeds on worker threads and gathers the results in the calling thread. Workers claim
 * indexes from the shared counter next, play each through RunOne() on a world of their own, and
 * append to runs under lock. The calling thread meanwhile waits on finished, reports progress and
 * turns Ctrl-C into the shared stop flag. Once working has reached 0 it joins the threads, sorts
 * and returns.
 */
#include "ensemble.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "interrupt.h"
#include "run.h"

namespace {

// How long the collector waits for results before it looks at Ctrl-C again.
constexpr auto WAIT = std::chrono::milliseconds(100);

}  // namespace

RunResult RunOne(Seed seed, int maxFrames) {
    CWorld world{SWorldParams{}};
    return RunOne(world, seed, maxFrames, false);
}

RunResult RunOne(CWorld& world, Seed seed, std::int64_t maxFrames, bool metrics, const std::atomic<bool>* stop,
                 bool* interrupted) {
    // Takes the figures of the run's last line as it is made: a run cut off by
    // the cap makes one more step after it.
    class CLastLine : public CRunObserver {
    public:
        CLastLine(RunResult& result, bool metrics) : result_(result), metrics_(metrics) {}
        bool OnPass(std::int64_t, const CWorld& world, bool last) override {
            if (!last) return true;
            const SStatistics line = world.Statistics();
            result_.likenessSum = line.likenessSum;
            result_.unhappyCount = static_cast<std::int32_t>(line.unhappy);
            result_.agents = line.agents;
            if (metrics_) {
                result_.hasMetrics = true;
                result_.metrics = ComputeMetrics(world);
            }
            return true;
        }
        void OnPresented(std::int64_t, const CWorld&, int) override {}

    private:
        RunResult& result_;
        bool metrics_;
    };

    RunResult result{seed, 0, 0, 0.0, 0};
    CLastLine last(result, metrics);
    const RunOutcome outcome = RunWorld(world, seed, maxFrames, &last, stop);
    // A cut run still returns a RunResult, so a caller that passes stop has to look at interrupted
    // before keeping it.
    if (interrupted != nullptr) *interrupted = outcome.interrupted;
    result.frames = static_cast<std::int32_t>(outcome.frames);
    result.converged = outcome.converged ? 1 : 0;
    return result;
}

EnsembleResult RunEnsemble(const EnsembleOptions& options, const std::function<void(int)>& progress) {
    EnsembleResult result;
    // The C library's own generator, where the inline one is not its twin, has
    // one global state: one world at a time then.
    const int jobs = LibcRandomMatches() ? std::max(1, std::min(options.jobs, options.count)) : 1;

    std::mutex lock;
    std::condition_variable finished;
    std::vector<RunResult> runs;
    std::atomic<int> next{0};
    std::atomic<bool> stop{false};
    int working = jobs;

    const auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> workers;
    for (int w = 0; w < jobs; ++w) {
        workers.emplace_back([&] {
            CWorld world(options.params);
            if (options.check) world.SetCheckEveryStep(true);
            for (;;) {
                // The atomic add hands each index to one worker. With from = 100 and count = 3 the
                // indexes 0, 1 and 2 play seeds 100 to 102, and a worker that draws 3 or more
                // leaves.
                const int index = next.fetch_add(1);
                if (index >= options.count || stop.load()) break;
                bool cut = false;
                const RunResult run = RunOne(world, options.from + static_cast<Seed>(index), options.maxFrames,
                                             options.metrics, &stop, &cut);
                if (cut) break;
                std::lock_guard<std::mutex> hold(lock);
                runs.push_back(run);
                finished.notify_one();
            }
            std::lock_guard<std::mutex> hold(lock);
            --working;
            finished.notify_one();
        });
    }

    std::size_t reported = 0;
    {
        std::unique_lock<std::mutex> hold(lock);
        while (working > 0) {
            // The wait has no predicate: after a notification, a timeout or a spurious wake-up
            // alike, the loop checks everything again. The timeout also lets Ctrl-C be noticed
            // while no run finishes.
            finished.wait_for(hold, WAIT);
            if (Interrupted() && !stop.load()) {
                stop.store(true);
                result.interrupted = true;
            }
            if (runs.size() != reported) {
                reported = runs.size();
                // progress() runs without the lock, so a slow one does not hold up workers that
                // want to store a result.
                hold.unlock();
                progress(static_cast<int>(reported));
                hold.lock();
            }
        }
    }
    for (std::thread& worker : workers) worker.join();
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    result.runs = std::move(runs);
    std::sort(result.runs.begin(), result.runs.end(),
              [](const RunResult& a, const RunResult& b) { return a.seed < b.seed; });
    return result;
}
