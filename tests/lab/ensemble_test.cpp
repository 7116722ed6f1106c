// Ensembles: each row is the replay of its start second, whatever worker ran
// it; Ctrl-C keeps what had finished; the summary's figures.
#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <thread>

#include "lab/ensemble/ensemble.h"
#include "output/ensemble_summary.h"
#include "output/svg_plot.h"
#include "tests/lab/lab_support.h"
#include "run/start_time.h"

namespace {

class EnsembleTest : public ScratchTest {};

TEST_F(EnsembleTest, RowsEqualTheSingleReplays) {
    const LabResult lab = RunLab({"ensemble", "--from", "2024-05-01 12:00:00", "--count", "5", "--jobs", "2",
                                  "--csv", Path("runs.csv"), "--max-frames", "600"});
    ASSERT_EQ(lab.status, 0) << lab.err;
    const std::vector<std::string> rows = SplitLines(ReadText(Path("runs.csv")));
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[0], "second,start_utc,converged,frames,likeness_percent,unhappy_percent");
    for (int i = 0; i < 5; ++i) {
        const Seed seed = 1714564800u + static_cast<Seed>(i);
        SCOPED_TRACE("second " + std::to_string(seed));
        const std::vector<std::string> row = SplitFields(rows[static_cast<std::size_t>(i) + 1]);
        ASSERT_EQ(row.size(), 6u);
        const LabResult replay = RunLab({"replay", "--seed", std::to_string(seed), "--frames", "600"});
        const std::vector<std::string> lines = SplitLines(replay.out);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(row[0], std::to_string(seed));
        EXPECT_EQ(row[1], FormatUtcDate(seed));
        EXPECT_EQ(row[2], replay.err.empty() ? "1" : "0");
        EXPECT_EQ(row[3], std::to_string(lines.size()));
        EXPECT_EQ("likeness: " + row[4] + "% unhappy: " + row[5] + "%", lines.back());
    }
    EXPECT_NE(lab.out.find("runs: 5\n"), std::string::npos) << lab.out;
}

TEST_F(EnsembleTest, TheWorkerCountDoesNotChangeAnyResult) {
    SEnsembleOptions options;
    options.from = 1000u;
    options.count = 7;
    options.maxFrames = 400;
    options.jobs = 1;
    const SEnsembleResult alone = RunEnsemble(options, [](int) {});
    options.jobs = 3;
    int lastProgress = 0;
    const SEnsembleResult shared = RunEnsemble(options, [&](int done) { lastProgress = done; });
    ASSERT_EQ(alone.runs.size(), 7u);
    ASSERT_EQ(shared.runs.size(), 7u);
    EXPECT_EQ(lastProgress, 7);
    for (std::size_t i = 0; i < 7; ++i) {
        const SRunResult expected = RunOne(1000u + static_cast<Seed>(i), 400);
        for (const SRunResult& got : {alone.runs[i], shared.runs[i]}) {
            EXPECT_EQ(got.seed, expected.seed);
            EXPECT_EQ(got.frames, expected.frames);
            EXPECT_EQ(got.converged, expected.converged);
            EXPECT_EQ(got.likenessSum, expected.likenessSum);
            EXPECT_EQ(got.unhappyCount, expected.unhappyCount);
        }
    }
}

TEST_F(EnsembleTest, CtrlCWritesTheFinishedRowsAndExits130) {
    const int pid = StartLab({"ensemble", "--from", "1714564800", "--count", "100000", "--jobs", "2", "--csv",
                              Path("runs.csv"), "--plot", Path("runs.svg")},
                             Dir());
    // Let some runs finish, even in the sanitizer build.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    kill(pid, SIGINT);
    EXPECT_EQ(WaitLab(pid), 130);
    EXPECT_NE(ReadText(Path("stderr")).find("interrupted"), std::string::npos);

    const std::vector<std::string> rows = SplitLines(ReadText(Path("runs.csv")));
    ASSERT_GE(rows.size(), 2u) << "no run finished before the interrupt";
    ASSERT_LT(rows.size(), 100001u);
    EXPECT_EQ(rows[0], "second,start_utc,converged,frames,likeness_percent,unhappy_percent");
    long long previous = -1;
    for (std::size_t i = 1; i < rows.size(); ++i) {
        const std::vector<std::string> row = SplitFields(rows[i]);
        ASSERT_EQ(row.size(), 6u) << rows[i];
        const long long second = std::stoll(row[0]);
        EXPECT_GT(second, previous);
        previous = second;
    }
    // A finished row is a whole run, not a cut one.
    const std::vector<std::string> first = SplitFields(rows[1]);
    const SRunResult expected = RunOne(static_cast<Seed>(std::stoul(first[0])), 100000);
    EXPECT_EQ(first[3], std::to_string(expected.frames));
    EXPECT_NE(ReadText(Path("runs.svg")).find("</svg>"), std::string::npos);
    // Only the finished files and the captured output: no temporary names.
    EXPECT_EQ(Files(), (std::vector<std::string>{"runs.csv", "runs.svg", "stderr", "stdout"}));
}

SRunResult Result(Seed seed, int frames, bool converged, float likenessSum) {
    return SRunResult{seed, frames, converged ? 1 : 0, likenessSum, converged ? 0 : 10};
}

TEST(EnsembleSummaryTest, FramesOfConvergedRunsOnlyLikenessOfAll) {
    // Likeness sums of 1080, 1152 and 1224 are 75 %, 80 % and 85 % of 1440.
    const std::vector<SRunResult> runs = {
        Result(1, 500, true, 1080.0f), Result(2, 700, true, 1152.0f), Result(3, 100000, false, 1224.0f),
        Result(4, 600, true, 1152.0f)};
    const SEnsembleSummary s = Summarise(runs);
    EXPECT_EQ(s.runs, 4);
    EXPECT_EQ(s.converged, 3);
    EXPECT_EQ(s.framesMin, 500);
    EXPECT_EQ(s.framesMedian, 600);
    EXPECT_EQ(s.framesP90, 700);
    EXPECT_EQ(s.framesMax, 700);
    EXPECT_DOUBLE_EQ(s.likenessMean, 80.0);
    EXPECT_NEAR(s.likenessSd, std::sqrt(50.0 / 3.0), 1e-9);
}

TEST(EnsembleSummaryTest, NoConvergedRunAndASingleRun) {
    const SEnsembleSummary none = Summarise({Result(1, 50, false, 720.0f)});
    EXPECT_EQ(none.converged, 0);
    EXPECT_EQ(none.framesMedian, 0);
    EXPECT_DOUBLE_EQ(none.likenessMean, 50.0);
    EXPECT_EQ(none.likenessSd, 0.0);
}

TEST(EnsembleSummaryTest, NearestRank) {
    const std::vector<int> ten = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    const struct {
        std::vector<int> values;
        int p;
        int expected;
    } cases[] = {{ten, 50, 5}, {ten, 90, 9}, {ten, 100, 10}, {ten, 1, 1},
                 {{7}, 90, 7},  {{1, 2, 3}, 50, 2}, {{1, 2, 3, 4}, 50, 2}, {{}, 50, 0}};
    for (const auto& c : cases) EXPECT_EQ(NearestRank(c.values, c.p), c.expected) << "p" << c.p;
}

TEST_F(EnsembleTest, HistogramCountsEachConvergedRunOnce) {
    std::vector<SRunResult> runs;
    for (int frames : {500, 505, 512, 519, 700}) runs.push_back(Result(0, frames, true, 1000.0f));
    runs.push_back(Result(0, 900, false, 1000.0f));
    FILE* out = std::fopen(Path("h.svg").c_str(), "w");
    WriteHistogramPlot(out, runs, "title");
    std::fclose(out);
    const std::string svg = ReadText(Path("h.svg"));
    // Each bar carries its range and count as a tooltip: "<title>from-to: count</title>".
    int counted = 0;
    for (std::size_t at = svg.find("<title>"); at != std::string::npos; at = svg.find("<title>", at + 1)) {
        int from = 0, to = 0, count = 0;
        ASSERT_EQ(std::sscanf(svg.c_str() + at, "<title>%d-%d: %d</title>", &from, &to, &count), 3);
        counted += count;
        for (const SRunResult& run : runs)
            if (run.converged && run.frames >= from && run.frames <= to) --count;
        EXPECT_EQ(count, 0) << "bar " << from << "-" << to;
    }
    EXPECT_EQ(counted, 5);
    EXPECT_NE(svg.find(">frames to convergence</text>"), std::string::npos);
    EXPECT_NE(svg.find(">runs</text>"), std::string::npos);
    EXPECT_NE(svg.find("median 512"), std::string::npos);
    EXPECT_NE(svg.find("1 not converged"), std::string::npos);
}

}  // namespace
