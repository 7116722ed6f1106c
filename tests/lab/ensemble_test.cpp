// Ensembles: each row is the replay of its start second, whatever worker ran
// it; Ctrl-C keeps what had finished.
#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <thread>

#include "lab/ensemble/ensemble.h"
#include "tests/lab/lab_support.h"
#include "run/start_time.h"

namespace {

// Holds each row of an ensemble to a separate run of the same seed: the replay command in the
// first test, RunOne in the other two. The runs go through the lab program where its files,
// messages or exit status matter, and through RunEnsemble where raw results are compared. Rows
// must come out in the order of their seconds, although several workers share the runs. The last
// test interrupts a long ensemble and checks that what it leaves behind is whole.
class EnsembleTest : public ScratchTest {};

TEST_F(EnsembleTest, RowsEqualTheSingleReplays) {
    const LabResult lab = RunLab({"ensemble", "--from", "2024-05-01 12:00:00", "--count", "5", "--jobs", "2",
                                  "--csv", Path("runs.csv"), "--max-frames", "600"});
    ASSERT_EQ(lab.status, 0) << lab.err;
    const std::vector<std::string> rows = SplitLines(ReadText(Path("runs.csv")));
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[0], "second,start_utc,converged,frames,likeness_percent,unhappy_percent,frozen");
    for (int i = 0; i < 5; ++i) {
        // 1714564800 is the --from date as a number, so row i must be the run of that second plus
        // i.
        const Seed seed = 1714564800u + static_cast<Seed>(i);
        SCOPED_TRACE("second " + std::to_string(seed));
        const std::vector<std::string> row = SplitFields(rows[static_cast<std::size_t>(i) + 1]);
        ASSERT_EQ(row.size(), 7u);
        const LabResult replay = RunLab({"replay", "--seed", std::to_string(seed), "--frames", "600"});
        const std::vector<std::string> lines = SplitLines(replay.out);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(row[0], std::to_string(seed));
        EXPECT_EQ(row[1], FormatUtcDate(seed));
        // The replay shows how it ended on standard error: nothing when it converged, and words
        // holding "is frozen" when it froze.
        EXPECT_EQ(row[2], replay.err.empty() ? "1" : "0");
        EXPECT_EQ(row[6], replay.err.find("is frozen") != std::string::npos ? "1" : "0");
        // The replay prints one line a frame, so its line count is the frame count, and its last
        // line holds the final percentages.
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
    // The callback's last call must report all 7 runs, whichever worker finished last.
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
    // 100000 runs are far more than fit into the wait below. The check that some rows are missing
    // proves that the signal cut the ensemble short.
    const int pid = StartLab({"ensemble", "--from", "1714564800", "--count", "100000", "--jobs", "2", "--csv",
                              Path("runs.csv"), "--plot", Path("runs.svg")},
                             Dir());
    // Let some runs finish, even in the sanitizer build.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    kill(pid, SIGINT);
    // 130 is 128 plus the number of SIGINT, 2, as shells report it.
    EXPECT_EQ(WaitLab(pid), 130);
    EXPECT_NE(ReadText(Path("stderr")).find("interrupted"), std::string::npos);

    const std::vector<std::string> rows = SplitLines(ReadText(Path("runs.csv")));
    ASSERT_GE(rows.size(), 2u) << "no run finished before the interrupt";
    ASSERT_LT(rows.size(), 100001u);
    EXPECT_EQ(rows[0], "second,start_utc,converged,frames,likeness_percent,unhappy_percent,frozen");
    long long previous = -1;
    // Two workers may finish out of order and leave gaps, so the seconds need only rise strictly,
    // which also rules out a row written twice.
    for (std::size_t i = 1; i < rows.size(); ++i) {
        const std::vector<std::string> row = SplitFields(rows[i]);
        ASSERT_EQ(row.size(), 7u) << rows[i];
        const long long second = std::stoll(row[0]);
        EXPECT_GT(second, previous);
        previous = second;
    }
    // A finished row is a whole run, not a cut one.
    const std::vector<std::string> first = SplitFields(rows[1]);
    // The command set no cap on frames, so this run gets a high one. A worker stopped in the
    // middle of a run would show up as a smaller frame count.
    const SRunResult expected = RunOne(static_cast<Seed>(std::stoul(first[0])), 100000);
    EXPECT_EQ(first[3], std::to_string(expected.frames));
    EXPECT_NE(ReadText(Path("runs.svg")).find("</svg>"), std::string::npos);
    // Only the finished files and the captured output: no temporary names.
    EXPECT_EQ(Files(), (std::vector<std::string>{"runs.csv", "runs.svg", "stderr", "stdout"}));
}

}  // namespace
