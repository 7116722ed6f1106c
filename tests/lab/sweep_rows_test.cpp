// What a sweep's rows are trusted for: a row reads back only when its columns
// agree with each other; --resume holds every kept row to the run its line
// stands for and makes a sample of them again; --from-row reads a row file a
// line at a time and refuses what is not one. Every refusal is one line,
// status 2, naming the file and the line or run, with nothing touched.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>

#include "lab/replay/replay_command.h"
#include "lab/sweep/sweep_command.h"
#include "lab/sweep/sweep_plan.h"
#include "lab/sweep/sweep_resume.h"
#include "lab/sweep/sweep_run.h"
#include "run/lab_error.h"
#include "tests/lab/lab_support.h"

namespace {

// Two options vary (12 points), three replicates: 36 quick runs.
const std::vector<std::string> SWEEP = {"sweep",     "--size",      "16",        "--threshold", "0.2:0.7:0.1",
                                        "--vacancy", "0.1,0.25",    "--runs",    "3",           "--seed",
                                        "11",        "--max-steps", "4000"};

SSweepPlan SweepPlan() {
    SSweepText text;
    text.model.size = "16";
    text.model.threshold = "0.2:0.7:0.1";
    text.model.vacancy = "0.1,0.25";
    text.runs = 3;
    text.seed = 11;
    text.maxSteps = 4000;
    return MakePlan(text);
}

// A run's figures in the order of a sweep's row.
SRunFigures Figures(std::int64_t steps, std::int64_t moves, std::int64_t converged, double likeness, double unhappy,
                    double interfaceDensity, std::int64_t clusters, double meanClusterSize, double largestShare,
                    double meanRunLength, double skippingEmpty, double dissimilarity) {
    SRunFigures f;
    f.steps = steps;
    f.moves = moves;
    f.converged = converged;
    f.likenessPercent = likeness;
    f.unhappyPercent = unhappy;
    f.interfaceDensity = interfaceDensity;
    f.clusters = clusters;
    f.meanClusterSize = meanClusterSize;
    f.largestClusterShare = largestShare;
    f.meanRunLength = meanRunLength;
    f.meanRunLengthSkippingEmpty = skippingEmpty;
    f.dissimilarity = dissimilarity;
    return f;
}

std::vector<std::string> With(std::vector<std::string> args, const std::vector<std::string>& more) {
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

std::string Joined(const std::vector<std::string>& fields) {
    std::string text;
    for (const std::string& f : fields) text += (text.empty() ? "" : ",") + f;
    return text;
}

std::size_t Column(const std::string& name) {
    const std::vector<std::string> names = SplitFields(SWEEP_CSV_HEADER);
    return static_cast<std::size_t>(std::find(names.begin(), names.end(), name) - names.begin());
}

// The row with one column replaced.
std::string Edited(const std::string& row, const std::string& column, const std::string& value) {
    std::vector<std::string> fields = SplitFields(row);
    fields.at(Column(column)) = value;
    return Joined(fields);
}

class SweepRowsTest : public ScratchTest {
protected:
    // The whole sweep's CSV and manifest, made once per test into "whole/".
    void SetUp() override {
        ScratchTest::SetUp();
        std::filesystem::create_directory(Path("whole"));
        const LabResult sweep = RunLab(With(SWEEP, {"--csv", Path("whole/runs.csv")}));
        ASSERT_EQ(sweep.status, 0) << sweep.err;
        rows_ = SplitLines(ReadText(Path("whole/runs.csv")));
        manifest_ = ReadText(Path("whole/runs.csv.sweep.json"));
        ASSERT_EQ(rows_.size(), 37u);
    }

    // A CSV of the header and the first `kept` rows of the whole sweep, with
    // row `run` replaced by edited when given, and the manifest as text.
    void Plant(const std::string& name, std::size_t kept, std::int64_t run = -1, const std::string& edited = "",
               const std::optional<std::string>& manifest = std::nullopt) {
        std::ofstream csv(Path(name), std::ios::binary | std::ios::trunc);
        for (std::size_t i = 0; i <= kept; ++i)
            csv << (run >= 0 && static_cast<std::int64_t>(i) == run + 1 ? edited : rows_[i]) << "\n";
        std::ofstream(Path(name + ".sweep.json"), std::ios::binary | std::ios::trunc)
            << manifest.value_or(manifest_);
    }

    LabResult Resume(const std::string& name) {
        return RunLab(With(SWEEP, {"--csv", Path(name), "--resume", "--summary", Path(name + ".points.csv")}));
    }

    std::vector<std::string> rows_;  // the header and 36 rows
    std::string manifest_;
};

// Every kind of want and model: the row written for what a row reads back as
// is the row itself, so the check that holds edited rows cannot refuse the
// sweep's own.
TEST(SweepRowReadTest, EveryModelsRowReadsBackToItsOwnText) {
    SSweepText text;
    text.model.size = "9x7";
    text.model.threshold = "0.25,0.3/0.6,uniform:0.1:0.6,normal:0.4:0.1,mix:0.2@0.5,0.7@0.5";
    text.model.share = "0.5,0.3/0.7";
    text.model.maxLikeness = "1,0.9";
    text.model.noise = "0,0.05";
    const SSweepPlan plan = MakePlan(text);
    ASSERT_EQ(plan.RunCount(), 5 * 2 * 2 * 2);
    SSweepText counts;
    counts.model.size = "20x1";
    counts.model.neighbourhood = "line";
    counts.model.radius = "2";
    counts.model.likeCount = "1,3";
    counts.model.kinds = "2,3";
    counts.model.rule = "swap,nearest";
    const SSweepPlan other = MakePlan(counts);
    const SRunFigures figures = Figures(12, 7, 0, 61.25, 3.5, 0.1 + 0.2, 4, 2.5, 1.0 / 3, 2.25, 3.0, 0.4);
    for (const SSweepPlan* p : {&plan, &other})
        for (std::int64_t run = 0; run < p->RunCount(); ++run) {
            const std::string written = FormatSweepRow(SSweepRow{run, p->PointOf(run), p->ReplicateOf(run),
                                                                 p->SeedOf(run), p->maxSteps,
                                                                 p->points[static_cast<std::size_t>(p->PointOf(run))],
                                                                 figures});
            SSweepRow row;
            std::string problem;
            ASSERT_TRUE(ParseSweepRow(written, row, &problem)) << written << ": " << problem;
            EXPECT_EQ(FormatSweepRow(row), written);
        }
}

// A column that contradicts another, or a number spelt otherwise than the
// sweep writes it, is refused with the column's name.
TEST(SweepRowReadTest, ColumnsThatDisagreeAreRefusedByName) {
    SSweepText text;
    text.model.size = "12";
    text.model.threshold = "0.3/0.5";
    text.model.share = "0.4";
    const SSweepPlan plan = MakePlan(text);
    const std::string row = FormatSweepRow(SSweepRow{0, 0, 0, 1, plan.maxSteps, plan.points[0],
                                                     Figures(12, 7, 1, 61.25, 0, 0.5, 4, 2.5, 0.25, 2, 3, 0.4)});
    SSweepRow unedited;
    ASSERT_TRUE(ParseSweepRow(row, unedited));
    struct SCase {
        const char* column;
        const char* value;
        const char* problem;
    };
    const SCase cases[] = {
        {"threshold_1", "0.9", "its threshold_1 is 0.9, which disagrees with the rest of the row (0.3)"},
        {"threshold_2", "0.3", "its threshold_2 is 0.3, which disagrees with the rest of the row (0.5)"},
        {"share", "0.5", "its share is 0.5, which disagrees with the rest of the row (0.4)"},
        {"likeness_percent", "61.250", "its likeness_percent is 61.250, which disagrees"},
        {"run", "00", "its run is 00, which disagrees"},
        {"seed", "4294967297", "its seed is 4294967297, which disagrees"},
        {"steps", "12.5", "its steps is not a whole number: 12.5"},
        {"dissimilarity", "many\nmore", "its dissimilarity is not a number: many\\nmore"},
        {"thresholds", "", "it needs exactly one of thresholds and like_count"},
        {"rule", "fastest", "its model is refused: --rule: unknown rule 'fastest'"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(std::string(c.column) + " = " + c.value);
        SSweepRow read;
        std::string problem;
        EXPECT_FALSE(ParseSweepRow(Edited(row, c.column, c.value), read, &problem));
        EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
    }
    std::string problem;
    SSweepRow read;
    EXPECT_FALSE(ParseSweepRow(row + ",1", read, &problem));
    EXPECT_EQ(problem, "it has 35 fields, a sweep's row 34 (25 or 26 in sweeps of formats 1 and 2)");
}

// The sample is the last kept run and a few drawn from the sweep's seed: at
// most one in 16 of the others and at most four, so its cost stays a small
// fraction of the work kept.
TEST(SweepResumeSampleTest, HoldsTheLastRunAndAFewDrawnOnes) {
    const SSweepPlan plan = SweepPlan();
    const std::pair<std::int64_t, std::size_t> sizes[] = {{0, 0}, {1, 1}, {16, 1},  {17, 2},
                                                          {35, 3}, {65, 5}, {5000, 5}};
    for (const auto& [kept, size] : sizes) {
        SCOPED_TRACE(kept);
        const std::vector<std::int64_t> sample = ResumeSample(plan, kept);
        ASSERT_EQ(sample.size(), size);
        if (kept == 0) continue;
        EXPECT_EQ(sample.back(), kept - 1);
        EXPECT_TRUE(std::is_sorted(sample.begin(), sample.end()));
        EXPECT_EQ(std::adjacent_find(sample.begin(), sample.end()), sample.end());
        EXPECT_GE(sample.front(), 0);
        EXPECT_EQ(ResumeSample(plan, kept), sample);
    }
    // Another seed draws other runs.
    SSweepPlan other = plan;
    other.seed = 12;
    EXPECT_NE(ResumeSample(other, 5000), ResumeSample(plan, 5000));
}

// Kept rows edited in any column: a parameter is held to the run's point, the
// figures of the sample to the run made again. Refused, naming the line or
// run, the CSV untouched.
TEST_F(SweepRowsTest, ResumeRefusesKeptRowsThatAreNotTheirRuns) {
    const SSweepPlan plan = SweepPlan();
    const std::int64_t drawn = ResumeSample(plan, 35).front();
    ASSERT_LT(drawn, 34);
    const std::string row2 = rows_[3];
    const auto run = [&](std::int64_t k) { return rows_[static_cast<std::size_t>(k + 1)]; };
    const std::string steps = SplitFields(run(drawn))[Column("steps")];
    struct SCase {
        const char* name;
        std::size_t kept;
        std::int64_t run;
        std::string row;
        std::string message;  // after "--resume: "; "@" for the CSV's path
    };
    const SCase cases[] = {
        {"width", 10, 2, Edited(row2, "width", "17"), "line 4 of @ is not run 2 of this sweep: its width is 17 where 16 belongs"},
        {"point", 10, 2, Edited(row2, "point", "3"), "line 4 of @ is not run 2 of this sweep: its point is 3 where 0 belongs"},
        {"cap", 10, 2, Edited(row2, "max_steps", "400"), "its max_steps is 400 where 4000 belongs"},
        {"threshold_1", 10, 2, Edited(row2, "threshold_1", "0.9"),
         "line 4 of @ is not a sweep's row: its threshold_1 is 0.9, which disagrees with the rest of the row (0.2)"},
        {"both thresholds", 10, 2, Edited(Edited(Edited(row2, "threshold_1", "0.9"), "threshold_2", "0.9"), "thresholds", "0.9"),
         "line 4 of @ is not run 2 of this sweep: its threshold_1 is 0.9 where 0.2 belongs"},
        {"last likeness", 10, 9, Edited(run(9), "likeness_percent", "99.5"),
         "run 9 of @ (line 11) differs from the same run made again: its likeness_percent is 99.5 where " +
             SplitFields(run(9))[Column("likeness_percent")] + " belongs; run the sweep anew with a new --csv"},
        {"drawn steps", 35, drawn, Edited(run(drawn), "steps", std::to_string(std::stoll(steps) + 1)),
         "run " + std::to_string(drawn) + " of @ (line " + std::to_string(drawn + 2) +
             ") differs from the same run made again: its steps is " + std::to_string(std::stoll(steps) + 1) +
             " where " + steps + " belongs"},
        {"past the end", 36, -1, "", "line 38 of @ is past the sweep's last run, 35"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        Plant("runs.csv", c.kept, c.run, c.row);
        if (c.run < 0) std::ofstream(Path("runs.csv"), std::ios::app) << run(35) << "\n";
        const std::string before = ReadText(Path("runs.csv"));
        const LabResult resumed = Resume("runs.csv");
        EXPECT_EQ(resumed.status, 2);
        std::string message = c.message;
        if (message.find('@') != std::string::npos) message.replace(message.find('@'), 1, Path("runs.csv"));
        EXPECT_EQ(resumed.err.rfind("halvarine-lab: --resume: ", 0), 0u) << resumed.err;
        EXPECT_NE(resumed.err.find(message), std::string::npos) << resumed.err;
        EXPECT_EQ(SplitLines(resumed.err).size(), 1u) << resumed.err;
        EXPECT_EQ(ReadText(Path("runs.csv")), before);
        EXPECT_FALSE(std::filesystem::exists(Path("runs.csv.points.csv")));
    }
    // The same rows unedited resume to the whole sweep.
    Plant("runs.csv", 35);
    const LabResult resumed = Resume("runs.csv");
    ASSERT_EQ(resumed.status, 0) << resumed.err;
    EXPECT_EQ(ReadText(Path("runs.csv")), ReadText(Path("whole/runs.csv")));
}

// A manifest that no sweep left whole says what it is; a value holding a line
// break is echoed on the one line.
TEST_F(SweepRowsTest, ResumeNamesAnEmptyOrCutManifestAndEchoesValuesOnOneLine) {
    struct SCase {
        const char* name;
        std::string manifest;
        std::string message;  // "@" for the CSV's path
    };
    const SCase cases[] = {
        {"empty", "", "@.sweep.json is empty, so nothing says which sweep @ belongs to; run the sweep anew"},
        {"blank", "\n \n", "@.sweep.json is empty, so nothing says which sweep @ belongs to"},
        {"half", manifest_.substr(0, manifest_.size() / 2), "@.sweep.json is cut short or damaged"},
        {"all but the brace", manifest_.substr(0, manifest_.rfind('}')), "@.sweep.json is cut short or damaged"},
        {"another program's", "{\"program\": \"other\"}", "@.sweep.json is not the manifest of a halvarine-lab sweep"},
        {"no definition", std::regex_replace(manifest_, std::regex("\"definition\""), "\"defined\""),
         "@.sweep.json has no \"definition\"; run the sweep anew with a new --csv"},
        {"a bad escape", std::regex_replace(manifest_, std::regex("\"definition\": \""), "\"definition\": \"\\uZZ"),
         "@.sweep.json has no \"definition\""},
        {"a command over two lines",
         std::regex_replace(manifest_, std::regex("\"runs 3;"), "\"runs 4;")
             .replace(manifest_.find("\"command\": \"") + 12, 0, "first\\u000aline "),
         "@ belongs to another sweep (first\\nline halvarine-lab sweep --size 16"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        Plant("runs.csv", 5, -1, "", c.manifest);
        const LabResult resumed = Resume("runs.csv");
        EXPECT_EQ(resumed.status, 2);
        std::string message = "halvarine-lab: --resume: " + c.message;
        for (std::size_t at; (at = message.find('@')) != std::string::npos;) message.replace(at, 1, Path("runs.csv"));
        EXPECT_NE(resumed.err.find(message), std::string::npos) << resumed.err;
        EXPECT_EQ(SplitLines(resumed.err).size(), 1u) << resumed.err;
        EXPECT_EQ(SplitLines(ReadText(Path("runs.csv"))).size(), 6u);
    }
}

// --from-row: the row file read a line at a time up to the run's; what is not
// a regular file or a pipe of sweep rows is refused in one line.
TEST_F(SweepRowsTest, FromRowRefusesWhatIsNotARowFileInOneLine) {
    const std::string row2 = rows_[3];
    const auto plant = [&](const std::string& name, const std::string& text) {
        std::ofstream(Path(name), std::ios::binary | std::ios::trunc) << text;
        return Path(name);
    };
    std::string csv;
    for (std::size_t i = 0; i < 6; ++i) csv += rows_[i] + "\n";
    const std::string longLine(MOST_ROW_FILE_LINE + 1, '7');
    struct SCase {
        const char* name;
        std::string reference;  // FILE:RUN
        std::string message;    // after "halvarine-lab: --from-row: "
    };
    const std::string edited = plant("edited.csv", rows_[0] + "\n" + rows_[1] + "\n" + rows_[2] + "\n" +
                                                       Edited(row2, "threshold_1", "0.7") + "\n");
    // Edited to agree with itself, the row is still not its run: the manifest
    // beside the file says so.
    const std::string agreeing =
        plant("agreeing.csv", rows_[0] + "\n" + rows_[1] + "\n" + rows_[2] + "\n" +
                                  Edited(Edited(Edited(row2, "threshold_1", "0.9"), "threshold_2", "0.9"), "thresholds",
                                         "0.9") +
                                  "\n");
    plant("agreeing.csv.sweep.json", manifest_);
    const std::string moved = plant("moved.csv", rows_[0] + "\n" + rows_[1] + "\n" + Edited(rows_[2], "point", "1") + "\n");
    plant("moved.csv.sweep.json", manifest_);
    const SCase cases[] = {
        {"a row edited to agree with itself", agreeing + ":2",
         "run 2 of " + agreeing + " is not that run of the sweep in " + agreeing +
             ".sweep.json: its model is --size 16 --threshold 0.9 where point 0's is --size 16 --threshold "
             "0.2"},
        {"a row moved to another point", moved + ":1",
         "run 1 of " + moved + " is not that run of the sweep in " + moved + ".sweep.json: its point is 1 where 0 belongs"},
        {"a device that never ends", "/dev/zero:1", "/dev/zero is neither a regular file nor a pipe, so not a sweep's CSV"},
        {"a directory", Dir() + ":1", Dir() + " is a directory, not a sweep's CSV"},
        {"a missing file", Path("none.csv") + ":1", "cannot read " + Path("none.csv") + ": No such file or directory"},
        {"an over-long row", plant("long.csv", rows_[0] + "\n" + longLine + "\n") + ":1",
         "line 2 of " + Path("long.csv") + " is longer than 1 MiB: not a sweep's row"},
        {"an over-long first line", plant("one.csv", longLine) + ":1",
         "line 1 of " + Path("one.csv") + " is longer than 1 MiB: not a sweep's row"},
        {"an empty file", plant("empty.csv", "") + ":0", Path("empty.csv") + " is empty, not a sweep's CSV"},
        {"not a header", plant("other.csv", "a,b\n" + row2 + "\n") + ":2",
         Path("other.csv") + " is not a sweep's CSV (its first line is not a sweep's header)"},
        {"a threshold_1 against its thresholds", edited + ":2",
         "line 4 of " + edited + " is not a sweep's row: its threshold_1 is 0.7, which disagrees with the rest of "
                                 "the row (0.2)"},
        {"a malformed row", plant("bad.csv", csv.substr(0, csv.find(row2)) + Edited(row2, "steps", "x") + "\n") + ":2",
         "line 4 of " + Path("bad.csv") + " is not a sweep's row: its steps is not a whole number: x"},
        {"a run past the last", plant("five.csv", csv) + ":7", Path("five.csv") + " has no run 7: its last row is run 4"},
        {"no rows", plant("bare.csv", rows_[0] + "\n") + ":0", Path("bare.csv") + " has no run 0: it holds no row"},
        {"a line break in the reference", Path("a\nb"), "'" + ShownText(Path("a\nb")) + "' is not FILE:RUN"},
        {"a line break in the name", Path("a\nb.csv") + ":1",
         "cannot read " + ShownText(Path("a\nb.csv")) + ": No such file or directory"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        const LabResult replay = RunLab({"replay", "--from-row", c.reference});
        EXPECT_EQ(replay.status, 2);
        EXPECT_EQ(replay.err, "halvarine-lab: --from-row: " + c.message + "\n");
        EXPECT_EQ(replay.out, "");
    }
}

// A pipe is a row file too: the row is read as it comes, and repeats.
TEST_F(SweepRowsTest, FromRowReadsARowFromAPipe) {
    ASSERT_EQ(mkfifo(Path("rows.fifo").c_str(), 0600), 0);
    const int writer = StartProgram("sh", {"-c", "cat \"$0\" > \"$1\"", Path("whole/runs.csv"), Path("rows.fifo")},
                                    Dir());
    const LabResult replay = RunLab({"replay", "--from-row", Path("rows.fifo") + ":4"});
    EXPECT_EQ(replay.status, 0) << replay.err;
    SSweepRow row;
    ASSERT_TRUE(ParseSweepRow(rows_[5], row));
    EXPECT_NE(replay.err.find("run 4 repeated: the row's figures exactly"), std::string::npos) << replay.err;
    EXPECT_EQ(static_cast<std::int64_t>(SplitLines(replay.out).size()), row.figures.steps + 1);
    // The writer may still hold rows after the run's: the reader stopped there.
    kill(writer, SIGTERM);
    WaitLab(writer);
}

}  // namespace
