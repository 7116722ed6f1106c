#include "ensemble.h"

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include "interrupt.h"
#include "lab_error.h"
#include "run.h"

namespace {

// How long the collector waits for records before it looks at Ctrl-C again.
constexpr int POLL_TIMEOUT_MS = 100;

bool WriteWhole(int fd, const void* data, std::size_t size) {
    for (;;) {
        const ssize_t written = write(fd, data, size);
        if (written == static_cast<ssize_t>(size)) return true;
        if (written < 0 && errno == EINTR) continue;
        return false;
    }
}

// A worker's whole life: the runs with index worker, worker + jobs, ... Never
// returns; _exit keeps the parent's output files and buffers untouched.
[[noreturn]] void Work(int fd, const EnsembleOptions& options, int worker) {
    // Ctrl-C at a terminal reaches the whole process group; the parent decides.
    std::signal(SIGINT, SIG_IGN);
    for (int index = worker; index < options.count; index += options.jobs) {
        const RunResult result = RunOne(options.from + static_cast<Seed>(index), options.maxFrames);
        if (!WriteWhole(fd, &result, sizeof result)) _exit(1);
    }
    _exit(0);
}

class CCollector {
public:
    explicit CCollector(int fd) : fd_(fd) {}

    // Reads what is there; false at end of input (every worker has closed its end).
    bool ReadSome(std::vector<RunResult>& runs) {
        char chunk[sizeof(RunResult) * 64];
        const ssize_t got = read(fd_, chunk, sizeof chunk);
        if (got < 0) {
            if (errno == EINTR) return true;
            throw CLabError(EXIT_IO_ERROR, std::string("ensemble: reading results: ") + std::strerror(errno));
        }
        if (got == 0) return false;
        pending_.insert(pending_.end(), chunk, chunk + got);
        std::size_t used = 0;
        while (pending_.size() - used >= sizeof(RunResult)) {
            RunResult result;
            std::memcpy(&result, pending_.data() + used, sizeof result);
            runs.push_back(result);
            used += sizeof result;
        }
        pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(used));
        return true;
    }

private:
    int fd_;
    std::vector<char> pending_;
};

}  // namespace

RunResult RunOne(Seed seed, int maxFrames) {
    const RunOutcome outcome = RunModel(seed, maxFrames, nullptr);
    return RunResult{seed, outcome.frames, outcome.converged ? 1 : 0, outcome.lastPass.likenessSum,
                     outcome.lastPass.unhappyCount};
}

EnsembleResult RunEnsemble(const EnsembleOptions& options, const std::function<void(int)>& progress) {
    EnsembleResult result;
    const int jobs = std::max(1, std::min(options.jobs, options.count));
    EnsembleOptions plan = options;
    plan.jobs = jobs;

    int ends[2];
    if (pipe(ends) != 0)
        throw CLabError(EXIT_IO_ERROR, std::string("ensemble: pipe: ") + std::strerror(errno));
    std::fflush(nullptr);

    const auto start = std::chrono::steady_clock::now();
    std::vector<pid_t> workers;
    for (int worker = 0; worker < jobs; ++worker) {
        const pid_t pid = fork();
        if (pid == 0) {
            close(ends[0]);
            Work(ends[1], plan, worker);
        }
        if (pid < 0) {
            const int error = errno;
            for (pid_t started : workers) kill(started, SIGTERM);
            for (pid_t started : workers) waitpid(started, nullptr, 0);
            close(ends[0]);
            close(ends[1]);
            throw CLabError(EXIT_IO_ERROR, std::string("ensemble: fork: ") + std::strerror(error));
        }
        workers.push_back(pid);
    }
    close(ends[1]);

    CCollector collector(ends[0]);
    bool open = true;
    while (open) {
        if (Interrupted()) {
            result.interrupted = true;
            for (pid_t pid : workers) kill(pid, SIGTERM);
            // The workers are going; what they sent before is still in the pipe.
            while (collector.ReadSome(result.runs)) {
            }
            break;
        }
        pollfd waiting{ends[0], POLLIN, 0};
        const int ready = poll(&waiting, 1, POLL_TIMEOUT_MS);
        if (ready <= 0) continue;  // timeout, or EINTR from Ctrl-C
        const std::size_t before = result.runs.size();
        open = collector.ReadSome(result.runs);
        if (result.runs.size() != before) progress(static_cast<int>(result.runs.size()));
    }
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    close(ends[0]);

    bool failed = false;
    for (pid_t pid : workers) {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        if (!result.interrupted && !(WIFEXITED(status) && WEXITSTATUS(status) == 0)) failed = true;
    }
    if (failed || (!result.interrupted && result.runs.size() != static_cast<std::size_t>(options.count)))
        throw CLabError(EXIT_IO_ERROR, "ensemble: a worker process failed");

    std::sort(result.runs.begin(), result.runs.end(),
              [](const RunResult& a, const RunResult& b) { return a.seed < b.seed; });
    return result;
}
