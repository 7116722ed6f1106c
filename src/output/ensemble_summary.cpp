#include "output/ensemble_summary.h"

#include <algorithm>
#include <cmath>


int NearestRank(const std::vector<int>& sorted, int p) {
    if (sorted.empty()) return 0;
    const std::size_t n = sorted.size();
    // Rank ceil(p / 100 * n), from 1; integer arithmetic keeps 90 % of 10 at 9.
    std::size_t rank = (static_cast<std::size_t>(p) * n + 99) / 100;
    rank = std::clamp<std::size_t>(rank, 1, n);
    return sorted[rank - 1];
}

SEnsembleSummary Summarise(const std::vector<SRunResult>& runs) {
    SEnsembleSummary summary;
    summary.runs = static_cast<int>(runs.size());
    std::vector<int> frames;
    double sum = 0.0;
    for (const SRunResult& run : runs) {
        if (run.converged != 0) frames.push_back(run.frames);
        summary.frozen += run.frozen != 0 ? 1 : 0;
        sum += run.LikenessPercent();
    }
    summary.converged = static_cast<int>(frames.size());
    std::sort(frames.begin(), frames.end());
    if (!frames.empty()) {
        summary.framesMin = frames.front();
        summary.framesMedian = NearestRank(frames, 50);
        summary.framesP90 = NearestRank(frames, 90);
        summary.framesMax = frames.back();
    }
    if (!runs.empty()) summary.likenessMean = sum / static_cast<double>(runs.size());
    if (runs.size() > 1) {
        double squares = 0.0;
        for (const SRunResult& run : runs) {
            const double d = run.LikenessPercent() - summary.likenessMean;
            squares += d * d;
        }
        summary.likenessSd = std::sqrt(squares / static_cast<double>(runs.size() - 1));
    }
    return summary;
}

void PrintSummary(FILE* out, const SEnsembleSummary& summary, double seconds, int jobs) {
    std::fprintf(out, "runs: %d\n", summary.runs);
    std::fprintf(out, "converged: %d\n", summary.converged);
    // Only when there are any, so that the summary of runs that all converge keeps its lines.
    if (summary.frozen > 0) std::fprintf(out, "frozen: %d\n", summary.frozen);
    if (summary.converged > 0) {
        std::fprintf(out, "frames to convergence: min %d / median %d / p90 %d / max %d\n",
                     summary.framesMin, summary.framesMedian, summary.framesP90, summary.framesMax);
    } else {
        std::fprintf(out, "frames to convergence: none converged\n");
    }
    std::fprintf(out, "final likeness: mean %.4f%% / sd %.4f%%\n", summary.likenessMean,
                 summary.likenessSd);
    const double rate = seconds > 0.0 ? summary.runs / seconds : 0.0;
    std::fprintf(out, "runs per second: %.1f (%d workers, %.1f per worker)\n", rate, jobs,
                 jobs > 0 ? rate / jobs : 0.0);
}
