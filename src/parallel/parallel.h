// The one parallel machinery of ensembles and sweeps: runs numbered tasks on
// worker threads here and, inside an MPI job, on the other processes as well,
// each worker asking for the next task when it finishes one, so that fast and
// slow tasks balance. Results come back to the first process, which hands them
// on in task order: what it writes never depends on how many threads or
// processes ran the tasks, or on which finished first.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <type_traits>
#include <vector>

// Worker threads when none are asked for: one per core, or one inside an MPI
// job, which places one process per core itself.
int DefaultWorkerThreads();

struct SParallelPlan {
    std::int64_t first = 0;  // tasks first to count - 1
    std::int64_t count = 0;
    int jobs = 1;            // worker threads in this process
};

// The machinery over plain bytes; use RunParallel below.
struct SParallelBytes {
    std::size_t resultSize = 0;
    // Runs task index into out (resultSize bytes); false when stop cut it short.
    // Called on worker threads, one call per task; each thread makes its own
    // state through makeWorker.
    std::function<std::function<bool(std::int64_t index, void* out, const std::atomic<bool>& stop)>()> makeWorker;
    // On the calling thread of the first process, in task order.
    std::function<void(std::int64_t index, const void* result)> deliver;
    std::function<void(std::int64_t done)> progress;
};

struct SParallelOutcome {
    bool interrupted = false;  // Ctrl-C: the tasks under way were dropped
    double seconds = 0.0;
    // Finished tasks that could not be handed on in order because one before
    // them never finished (only after an interrupt), by index.
    std::vector<std::int64_t> leftoverIndices;
    std::vector<unsigned char> leftoverBytes;
};

// In an MPI job every process calls it with the same plan; only the first
// process delivers and shows progress, the others return an empty outcome.
SParallelOutcome RunParallelBytes(const SParallelPlan& plan, const SParallelBytes& how);

template <typename Result>
struct SParallelResults {
    bool interrupted = false;
    double seconds = 0.0;
    std::map<std::int64_t, Result> leftovers;
};

// Result must be plain bytes (it may cross to another process).
template <typename Result, typename MakeWorker, typename Deliver, typename Progress>
SParallelResults<Result> RunParallel(const SParallelPlan& plan, MakeWorker makeWorker, Deliver deliver,
                                     Progress progress) {
    static_assert(std::is_trivially_copyable<Result>::value, "results cross processes as bytes");
    SParallelBytes how;
    how.resultSize = sizeof(Result);
    how.makeWorker = [makeWorker]() {
        auto work = makeWorker();
        return [work](std::int64_t index, void* out, const std::atomic<bool>& stop) mutable {
            Result result{};
            const bool finished = work(index, result, stop);
            std::memcpy(out, &result, sizeof result);
            return finished;
        };
    };
    how.deliver = [&deliver](std::int64_t index, const void* bytes) {
        Result result;
        std::memcpy(&result, bytes, sizeof result);
        deliver(index, result);
    };
    how.progress = progress;
    const SParallelOutcome outcome = RunParallelBytes(plan, how);
    SParallelResults<Result> results;
    results.interrupted = outcome.interrupted;
    results.seconds = outcome.seconds;
    for (std::size_t i = 0; i < outcome.leftoverIndices.size(); ++i) {
        Result result;
        std::memcpy(&result, outcome.leftoverBytes.data() + i * sizeof(Result), sizeof result);
        results.leftovers.emplace(outcome.leftoverIndices[i], result);
    }
    return results;
}
