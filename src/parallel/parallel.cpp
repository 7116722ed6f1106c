#include "parallel/parallel.h"

#include <mpi.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "run/interrupt.h"
#include "parallel/mpi_job.h"

namespace {

// How long the first process waits for results before it looks at Ctrl-C and,
// inside a job, at the other processes' messages again.
constexpr auto LOCAL_WAIT = std::chrono::milliseconds(100);
constexpr auto JOB_WAIT = std::chrono::milliseconds(1);

// Messages between the processes of a job.
constexpr int TAG_REQUEST = 1;  // a process wants more tasks
constexpr int TAG_WORK = 2;     // the tasks [begin, end) for it; empty when there are no more
constexpr int TAG_RESULT = 3;   // one task's index, then its result

// Hands out task numbers to the threads here and to the other processes.
class CDispenser {
public:
    CDispenser(std::int64_t first, std::int64_t count) : next_(first), count_(count) {}
    // Up to n tasks [begin, end); empty once all are out or after Stop.
    std::pair<std::int64_t, std::int64_t> Take(std::int64_t n) {
        if (stopped_.load()) return {0, 0};
        const std::int64_t begin = next_.fetch_add(n);
        if (begin >= count_) return {0, 0};
        return {begin, std::min(begin + n, count_)};
    }
    std::int64_t Remaining() const { return std::max<std::int64_t>(0, count_ - next_.load()); }
    void Stop() { stopped_.store(true); }

private:
    std::atomic<std::int64_t> next_;
    std::int64_t count_;
    std::atomic<bool> stopped_{false};
};

// Results that arrived, by index, until they can be handed on in order.
class CInOrder {
public:
    CInOrder(std::int64_t first, std::size_t size) : next_(first), size_(size) {}
    void Add(std::int64_t index, const unsigned char* bytes) {
        std::lock_guard<std::mutex> hold(lock_);
        waiting_.emplace(index, std::vector<unsigned char>(bytes, bytes + size_));
        ++arrived_;
    }
    // Hands on every result whose predecessors have all been handed on; on the
    // calling thread, without the lock held.
    void Deliver(const SParallelBytes& how) {
        for (;;) {
            std::vector<unsigned char> bytes;
            {
                std::lock_guard<std::mutex> hold(lock_);
                const auto it = waiting_.find(next_);
                if (it == waiting_.end()) return;
                bytes = std::move(it->second);
                waiting_.erase(it);
            }
            how.deliver(next_, bytes.data());
            ++next_;
        }
    }
    std::int64_t Arrived() {
        std::lock_guard<std::mutex> hold(lock_);
        return arrived_;
    }
    void Leftovers(SParallelOutcome& outcome) {
        std::lock_guard<std::mutex> hold(lock_);
        for (auto& [index, bytes] : waiting_) {
            outcome.leftoverIndices.push_back(index);
            outcome.leftoverBytes.insert(outcome.leftoverBytes.end(), bytes.begin(), bytes.end());
        }
    }

private:
    std::mutex lock_;
    std::map<std::int64_t, std::vector<unsigned char>> waiting_;
    std::int64_t next_;
    std::int64_t arrived_ = 0;
    std::size_t size_;
};

// The threads of this process, taking tasks from the dispenser one at a time.
class CLocalWorkers {
public:
    CLocalWorkers(int jobs, CDispenser& dispenser, CInOrder& results, const SParallelBytes& how,
                  std::atomic<bool>& stop) {
        working_ = jobs;
        for (int j = 0; j < jobs; ++j)
            threads_.emplace_back([&, this] {
                auto work = how.makeWorker();
                std::vector<unsigned char> out(how.resultSize);
                for (;;) {
                    const auto [index, end] = dispenser.Take(1);
                    if (index == end) break;
                    if (!work(index, out.data(), stop)) break;
                    results.Add(index, out.data());
                    wake_.notify_one();
                }
                std::lock_guard<std::mutex> hold(lock_);
                --working_;
                wake_.notify_one();
            });
    }
    ~CLocalWorkers() {
        for (std::thread& t : threads_) t.join();
    }
    // Waits up to `wait` for a result or for the last thread to end; true while
    // threads still work.
    bool Wait(std::chrono::milliseconds wait) {
        std::unique_lock<std::mutex> hold(lock_);
        if (working_ > 0) wake_.wait_for(hold, wait);
        return working_ > 0;
    }

private:
    std::mutex lock_;
    std::condition_variable wake_;
    int working_ = 0;
    std::vector<std::thread> threads_;
};

// Tasks a process asks for at once: a share of what is left, so that the end of
// the sweep still balances, and never more than enough for about a second.
std::int64_t BatchFor(std::int64_t remaining, int processes) {
    return std::clamp<std::int64_t>(remaining / (4 * static_cast<std::int64_t>(processes)), 1, 64);
}

// A process other than the first: one worker on the main thread, with a batch
// of tasks in reserve so that it never waits for the first process between two.
void WorkForTheFirst(const SParallelBytes& how) {
    auto work = how.makeWorker();
    const std::atomic<bool> never{false};
    std::vector<unsigned char> message(sizeof(std::int64_t) + how.resultSize);
    std::deque<std::int64_t> queue;
    bool asked = false;
    bool finished = false;
    const auto ask = [&] {
        MPI_Send(nullptr, 0, MPI_BYTE, 0, TAG_REQUEST, MPI_COMM_WORLD);
        asked = true;
    };
    const auto receive = [&](bool block) {
        int ready = 1;
        if (!block) MPI_Iprobe(0, TAG_WORK, MPI_COMM_WORLD, &ready, MPI_STATUS_IGNORE);
        if (!ready) return;
        std::int64_t range[2];
        MPI_Recv(range, 2, MPI_INT64_T, 0, TAG_WORK, MPI_COMM_WORLD, MPI_STATUS_IGNORE);
        asked = false;
        if (range[0] == range[1]) finished = true;
        for (std::int64_t i = range[0]; i < range[1]; ++i) queue.push_back(i);
    };
    ask();
    while (!finished || !queue.empty()) {
        if (queue.empty()) {
            receive(true);
            continue;
        }
        const std::int64_t index = queue.front();
        queue.pop_front();
        if (!asked && !finished && queue.size() <= 1) ask();
        work(index, message.data() + sizeof index, never);
        std::memcpy(message.data(), &index, sizeof index);
        MPI_Send(message.data(), static_cast<int>(message.size()), MPI_BYTE, 0, TAG_RESULT, MPI_COMM_WORLD);
        if (asked) receive(false);
    }
}

}  // namespace

int DefaultWorkerThreads() {
    if (InMpiJob()) return 1;
    const unsigned cores = std::thread::hardware_concurrency();
    return cores > 0 ? static_cast<int>(cores) : 1;
}

SParallelOutcome RunParallelBytes(const SParallelPlan& plan, const SParallelBytes& how) {
    SParallelOutcome outcome;
    const bool job = InMpiJob();
    if (job && MpiRank() != 0) {
        WorkForTheFirst(how);
        return outcome;
    }
    const auto start = std::chrono::steady_clock::now();
    CDispenser dispenser(plan.first, plan.count);
    CInOrder results(plan.first, how.resultSize);
    std::atomic<bool> stop{false};
    std::int64_t reported = -1;
    {
        CLocalWorkers local(std::max(1, plan.jobs), dispenser, results, how, stop);
        // The other processes: those still to be told there is no more work, and
        // the tasks they hold.
        int othersActive = job ? MpiProcesses() - 1 : 0;
        std::int64_t outstanding = 0;
        std::vector<unsigned char> message(sizeof(std::int64_t) + how.resultSize);
        bool localWorking = true;
        while (localWorking || othersActive > 0 || outstanding > 0) {
            localWorking = local.Wait(job ? JOB_WAIT : LOCAL_WAIT);
            if (Interrupted() && !stop.load()) {
                stop.store(true);
                dispenser.Stop();
                outcome.interrupted = true;
            }
            for (int ready = job ? 1 : 0; ready;) {
                MPI_Status status;
                MPI_Iprobe(MPI_ANY_SOURCE, MPI_ANY_TAG, MPI_COMM_WORLD, &ready, &status);
                if (!ready) break;
                if (status.MPI_TAG == TAG_RESULT) {
                    MPI_Recv(message.data(), static_cast<int>(message.size()), MPI_BYTE, status.MPI_SOURCE,
                             TAG_RESULT, MPI_COMM_WORLD, MPI_STATUS_IGNORE);
                    std::int64_t index;
                    std::memcpy(&index, message.data(), sizeof index);
                    results.Add(index, message.data() + sizeof index);
                    --outstanding;
                } else {
                    MPI_Recv(nullptr, 0, MPI_BYTE, status.MPI_SOURCE, TAG_REQUEST, MPI_COMM_WORLD, MPI_STATUS_IGNORE);
                    const auto range = dispenser.Take(BatchFor(dispenser.Remaining(), MpiProcesses()));
                    const std::int64_t reply[2] = {range.first, range.second};
                    MPI_Send(reply, 2, MPI_INT64_T, status.MPI_SOURCE, TAG_WORK, MPI_COMM_WORLD);
                    outstanding += range.second - range.first;
                    if (range.first == range.second) --othersActive;
                }
            }
            results.Deliver(how);
            const std::int64_t arrived = results.Arrived();
            if (arrived != reported) {
                reported = arrived;
                how.progress(arrived);
            }
        }
    }
    results.Deliver(how);
    results.Leftovers(outcome);
    outcome.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return outcome;
}
