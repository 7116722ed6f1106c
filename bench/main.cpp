// Runs the benchmarks as usual, then holds the figures to the frame budget: the
// program sleeps 50 ms per frame, and its own work must stay a rounding error
// next to that; and the engine's to its targets, in runs or attempts a second
// on one core and in bytes a cell. Figures are CPU time (the medians when the
// run is repeated), so that other processes on the machine move them less.
// Exits with status 1 when a budget is missed.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

struct TimeBudget {
    const char* benchmark;
    const char* what;
    double limitNs;
};

constexpr TimeBudget TIME_BUDGETS[] = {
    {"BM_EvaluateAgents/1", "evaluation, one grid", 8000.0},
    {"BM_EvaluateAgents/64", "evaluation, 64 grids", 8000.0},
    {"BM_FrameWithoutSdl", "frame without SDL", 50000.0},
    {"BM_ReadEdgeList/iterations:1", "edge list, 10M links read", 3e9},
};

struct RatioBudget {
    const char* benchmark;
    const char* baseline;
    const char* what;
    double limit;  // 0: shown, not held to a limit
};

// Only the cold-predictor case is held to the limit; see model_bench.cpp.
constexpr RatioBudget RATIO_BUDGETS[] = {
    {"BM_EvaluateAgents/64", "BM_PlainEvaluation/64", "evaluation / plain, 64 grids", 0.5},
    {"BM_EvaluateAgents/1", "BM_PlainEvaluation/1", "evaluation / plain, one grid", 0.0},
    {"BM_KindsAttempts1000/8", "BM_IndexedAttempts1000", "8 kinds / 2 kinds, 1000x1000 attempts", 2.0},
    {"BM_KindsAttempts1000/3", "BM_IndexedAttempts1000", "3 kinds / 2 kinds, 1000x1000 attempts", 2.0},
    {"BM_KindsAttempts1000/4", "BM_IndexedAttempts1000", "4 kinds / 2 kinds, 1000x1000 attempts", 2.0},
    {"BM_KindsAttempts1000/5", "BM_IndexedAttempts1000", "5 kinds / 2 kinds, 1000x1000 attempts", 2.0},
    {"BM_OwnThresholdAttempts1000", "BM_IndexedAttempts1000", "own thresholds / 2 kinds, attempts", 0.0},
};

// Iterations a second of CPU time, at least, in units of `scale`: one
// iteration is one run, or one attempt.
struct RateBudget {
    const char* benchmark;
    const char* what;
    const char* unit;
    double scale;
    double least;
};

constexpr RateBudget RATE_BUDGETS[] = {
    {"BM_ExactRuns", "window runs, one core", "runs/s", 1.0, 5000.0},
    {"BM_IndexedAttempts1000", "1000x1000 attempts, one core", "M/s", 1e6, 10.0},
};

// A counter the benchmark sets, at most.
struct CounterBudget {
    const char* benchmark;
    const char* counter;
    const char* what;
    double most;
};

constexpr CounterBudget COUNTER_BUDGETS[] = {
    {"BM_WorldBytesPerCell1000/iterations:1", "bytes_per_cell", "1000x1000 world, a cell", 16.0},
    {"BM_WorldBytesPerCell1000/iterations:1", "peak_rss_per_cell", "the same, peak RSS rise a cell", 16.0},
};

class BudgetReporter : public benchmark::ConsoleReporter {
public:
    // Plain text: the figures are meant to be pasted and compared.
    BudgetReporter() : ConsoleReporter(OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred) continue;
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.run_type == Run::RT_Aggregate && !median) continue;
            const std::string name = run.run_name.str();
            if (!median && medians_.count(name) != 0) continue;
            figures_[name] =
                run.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(run.time_unit) * 1e9;
            for (const auto& [counter, value] : run.counters) counters_[name + "/" + counter] = value.value;
            if (median) medians_.insert(name);
        }
    }

    // Prints one line per budget whose benchmarks ran; false if any is missed.
    bool CheckBudgets() const {
        bool met = true;
        std::printf("\nBudgets (CPU time, %s):\n", medians_.empty() ? "single runs" : "medians");
        for (const TimeBudget& budget : TIME_BUDGETS) {
            const double* ns = Find(budget.benchmark);
            if (ns == nullptr) continue;
            const bool ok = *ns <= budget.limitNs;
            met = met && ok;
            std::printf("  %-30s %10.0f ns  budget %8.0f ns  %s\n", budget.what, *ns, budget.limitNs,
                        ok ? "met" : "MISSED");
        }
        for (const RatioBudget& budget : RATIO_BUDGETS) {
            const double* ns = Find(budget.benchmark);
            const double* baseline = Find(budget.baseline);
            if (ns == nullptr || baseline == nullptr) continue;
            const double ratio = *ns / *baseline;
            if (budget.limit == 0.0) {
                std::printf("  %-30s %10.2f     (no budget)\n", budget.what, ratio);
                continue;
            }
            const bool ok = ratio <= budget.limit;
            met = met && ok;
            std::printf("  %-30s %10.2f     budget %8.2f     %s\n", budget.what, ratio, budget.limit,
                        ok ? "met" : "MISSED");
        }
        for (const RateBudget& budget : RATE_BUDGETS) {
            const double* ns = Find(budget.benchmark);
            if (ns == nullptr) continue;
            const double rate = 1e9 / *ns / budget.scale;
            const bool ok = rate >= budget.least;
            met = met && ok;
            std::printf("  %-30s %10.2f %-6s budget >= %5.0f %-6s %s\n", budget.what, rate, budget.unit,
                        budget.least, budget.unit, ok ? "met" : "MISSED");
        }
        for (const CounterBudget& budget : COUNTER_BUDGETS) {
            const auto found = counters_.find(std::string(budget.benchmark) + "/" + budget.counter);
            if (found == counters_.end()) continue;
            const bool ok = found->second <= budget.most;
            met = met && ok;
            std::printf("  %-30s %10.2f B      budget <= %5.0f B      %s\n", budget.what, found->second, budget.most,
                        ok ? "met" : "MISSED");
        }
        return met;
    }

private:
    const double* Find(const std::string& name) const {
        const auto found = figures_.find(name);
        return found == figures_.end() ? nullptr : &found->second;
    }

    std::map<std::string, double> figures_;
    std::map<std::string, double> counters_;  // by "benchmark/counter"
    std::set<std::string> medians_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    BudgetReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return reporter.CheckBudgets() ? 0 : 1;
}
