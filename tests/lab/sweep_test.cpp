// Sweeps: the files never depend on how the sweep was run (threads, MPI
// processes, an interruption and --resume); a row repeats exactly; the summary
// and plot hold the runs' numbers; every bad input is refused before any file is
// touched.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <thread>

#include "tests/lab/lab_support.h"
#include "lab/sweep/sweep_command.h"
#include "lab/sweep/sweep_plan.h"
#include "lab/sweep/sweep_run.h"
#include "lab/sweep/sweep_summary.h"
#include "run/number_text.h"
#include "run/report_columns.h"

namespace {

// Two options vary (12 points), three replicates; quick runs, some capped.
const std::vector<std::string> SWEEP = {"sweep",     "--size",      "16",        "--threshold", "0.2:0.7:0.1",
                                        "--vacancy", "0.1,0.25",    "--runs",    "3",           "--seed",
                                        "11",        "--max-steps", "4000"};

// Takes args by value, so the constant SWEEP and the lists the tests reuse are never changed. The
// extra arguments go at the end, in the order given.
std::vector<std::string> With(std::vector<std::string> args, const std::vector<std::string>& more) {
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

// Fixture for the tests that start the lab program. Run makes one sweep in a named folder of the
// test's scratch directory and hands back the files as text, so a test can still compare them
// after a later sweep has written to the same folder.
class SweepTest : public ScratchTest {
protected:
    // Runs the sweep writing into folder name; returns the three files' bytes.
    struct Files3 {
        // The bytes of the three files as they stood when the sweep ended, not paths to them.
        std::string csv, summary, plot;
        std::string out;  // what the sweep printed
    };
    // Runs SWEEP with all three output files in folder name. Calling it again with the same name
    // is allowed: create_directory reports an existing folder by returning false, not by throwing,
    // and the resume tests depend on that. The status is checked with EXPECT because gtest's
    // ASSERT macros need a function that returns void, so a failed sweep still goes on to read its
    // files.
    Files3 Run(const std::string& name, const std::vector<std::string>& extra, const std::string& program = "") {
        std::filesystem::create_directory(Path(name));
        const std::vector<std::string> outputs = {"--csv", Path(name + "/runs.csv"), "--summary",
                                                  Path(name + "/points.csv"), "--plot", Path(name + "/plot.svg")};
        // The place of extra depends on program. Without one, extra holds options of the sweep and
        // ends the command. With one, it holds that program's own options and must come before the
        // lab's path: mpirun --oversubscribe -np 2 <lab> sweep --size 16 and so on.
        const LabResult result = program.empty()
                                     ? RunLab(With(With(SWEEP, outputs), extra))
                                     : RunProgram(program, With(With(With(extra, {LabPath()}), SWEEP), outputs));
        EXPECT_EQ(result.status, 0) << result.err;
        return {ReadText(Path(name + "/runs.csv")), ReadText(Path(name + "/points.csv")),
                ReadText(Path(name + "/plot.svg")), result.out};
    }

    // Compares the files byte for byte. The printed text is left out because it names the output
    // folder and the speed, which differ between runs that are otherwise equal.
    static void ExpectSame(const Files3& a, const Files3& b) {
        EXPECT_EQ(a.csv, b.csv);
        EXPECT_EQ(a.summary, b.summary);
        EXPECT_EQ(a.plot, b.plot);
    }
};

TEST_F(SweepTest, FilesAreTheSameForAnyNumberOfThreads) {
    const Files3 one = Run("one", {"--jobs", "1"});
    // One header and 36 rows. This is asserted before the comparisons, since two sweeps that both
    // wrote nothing would also compare equal.
    ASSERT_EQ(SplitLines(one.csv).size(), 1u + 12 * 3);
    ExpectSame(one, Run("two", {"--jobs", "2"}));
    ExpectSame(one, Run("four", {"--jobs", "4"}));
}

TEST_F(SweepTest, FilesAreTheSameForAnyNumberOfMpiProcesses) {
    // Open MPI refuses root without these; CI runs as root.
    setenv("OMPI_ALLOW_RUN_AS_ROOT", "1", 1);
    setenv("OMPI_ALLOW_RUN_AS_ROOT_CONFIRM", "1", 1);
    // Open MPI keeps part of its runtime until the process ends, allocated by
    // components it unloads at MPI_Finalize, so no suppression can name those
    // leaks; the sanitizer build checks the MPI processes for everything else.
    const char* asan = std::getenv("ASAN_OPTIONS");
    // Copied into a string at once, because a later setenv may invalidate the pointer that getenv
    // returned.
    const std::string saved = asan == nullptr ? "" : asan;
    // Options in this variable are separated by colons, so the new one is appended to those
    // already set: "a=1" becomes "a=1:detect_leaks=0", and an empty value becomes just
    // "detect_leaks=0".
    setenv("ASAN_OPTIONS", (saved + (saved.empty() ? "" : ":") + "detect_leaks=0").c_str(), 1);
    const Files3 alone = Run("alone", {"--jobs", "1"});
    // With --oversubscribe, mpirun starts the processes even when the machine has fewer slots than
    // -np asks for, so the test does not depend on the number of cores.
    ExpectSame(alone, Run("np2", {"--oversubscribe", "-np", "2"}, "mpirun"));
    ExpectSame(alone, Run("np3", {"--oversubscribe", "-np", "3"}, "mpirun"));
    // Puts the earlier options back, so that tests running later in this process do not inherit
    // the disabled leak check.
    setenv("ASAN_OPTIONS", saved.c_str(), 1);
}

TEST_F(SweepTest, RowsHoldRunOrderSeedsAndParameters) {
    const Files3 files = Run("rows", {});
    const std::vector<std::string> rows = SplitLines(files.csv);
    EXPECT_EQ(rows[0], SWEEP_CSV_HEADER);
    // Row i of the file is run i - 1, because the header is row 0. The expected values below
    // follow from that number alone. Run 20, for example, is point 6, replicate 2 and seed 13,
    // with vacancy 20 / 18 = 1, hence 0.25, and threshold 2 + 6 % 6 = 2 tenths, hence 0.2.
    for (std::size_t i = 1; i < rows.size(); ++i) {
        SSweepRow row;
        ASSERT_TRUE(ParseSweepRow(rows[i], row)) << rows[i];
        const auto run = static_cast<std::int64_t>(i - 1);
        EXPECT_EQ(row.run, run);
        // The replicates of a point are consecutive rows, so the quotient by 3 is the point and
        // the remainder is the replicate.
        EXPECT_EQ(row.point, run / 3);
        EXPECT_EQ(row.replicate, run % 3);
        EXPECT_EQ(row.seed, 11u + static_cast<unsigned>(run % 3));  // common random numbers across points
        EXPECT_EQ(row.params.vacancy, run / 18 == 0 ? 0.1 : 0.25);  // vacancy outermost
        // The remainder binds tighter than the sum: 2 + ((run / 3) % 6) counts tenths from 2 to 7.
        // A whole number divided by 10 gives the double nearest to the decimal, so exact equality
        // holds; 3 * 0.1 would give 0.30000000000000004 and not match 0.3.
        EXPECT_EQ(row.params.threshold[0], std::stod(std::to_string(2 + run / 3 % 6)) / 10);
        // A run ends in one of two ways: it converged, or it used up the 4000 steps of
        // --max-steps.
        EXPECT_TRUE(row.figures.converged == 1 || row.figures.steps == 4000) << rows[i];
    }
}

// The definition travels with the CSV, into the docs and to other machines: it
// names the program, not the folder it was started from.
TEST_F(SweepTest, DefinitionRecordsTheCommandWithoutTheProgramsPath) {
    Run("named", {});
    // The definition lies beside the CSV, under the CSV's full name plus ".sweep.json". Resuming
    // depends on this file, as the refusal tests further down show.
    const std::string manifest = ReadText(Path("named/runs.csv.sweep.json"));
    EXPECT_NE(manifest.find("\"command\": \"halvarine-lab sweep --size 16 --threshold 0.2:0.7:0.1"), std::string::npos)
        << manifest;
    // The folder is searched for in the whole definition, not just in its command, so no other
    // entry may hold the path either.
    const std::string folder = std::filesystem::path(LabPath()).parent_path().string();
    EXPECT_EQ(manifest.find(folder), std::string::npos) << manifest;
}

// The same sweep is made twice: once undisturbed in folder "whole", and once killed and then
// resumed in the scratch directory itself. Two thresholds with 150 runs each give 300 rows, or 301
// lines with the header.
TEST_F(SweepTest, KillThenResumeGivesTheBytesOfAnUninterruptedSweep) {
    // A sweep long enough to be killed in the middle.
    const std::vector<std::string> longer = {"sweep", "--size", "40", "--threshold", "0.3,0.4", "--runs", "150",
                                             "--jobs", "2"};
    const std::vector<std::string> files = {"--csv", Path("runs.csv"), "--summary", Path("points.csv")};
    std::filesystem::create_directory(Path("whole"));
    ASSERT_EQ(RunLab(With(longer, {"--csv", Path("whole/runs.csv"), "--summary", Path("whole/points.csv")})).status, 0);

    // StartLab gives back a process id while the sweep is still going, so the test can watch the
    // CSV grow. The wait ends at 20 lines, or after 600 sleeps of 10 ms, about six seconds, so
    // that a sweep that writes nothing cannot hang the test.
    const int pid = StartLab(With(longer, files), Dir());
    // Until some rows are there, but not all.
    for (int wait = 0; wait < 600 && SplitLines(ReadText(Path("runs.csv"))).size() < 20; ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // SIGKILL cannot be caught, so the program gets no chance to flush or tidy up. What is on disk
    // now is all the resume has to work with.
    kill(pid, SIGKILL);
    // A process ended by a signal is reported in the shell's manner as 128 plus the signal's
    // number, here 137.
    EXPECT_EQ(WaitLab(pid), 128 + SIGKILL);
    // The two bounds make sure the kill fell in the middle: at least one line beyond the header,
    // and fewer than the 301 of a finished sweep. Outside them the comparison below would prove
    // nothing about resuming.
    const std::size_t kept = SplitLines(ReadText(Path("runs.csv"))).size();
    ASSERT_GE(kept, 2u);
    ASSERT_LT(kept, 301u) << "the sweep ended before it was killed";
    // A killed sweep must leave no summary, since one made from part of the runs could pass for
    // the finished one.
    EXPECT_FALSE(std::filesystem::exists(Path("points.csv")));

    // The resumed command repeats the first one in full and only adds --resume, because a resume
    // with different settings is refused as another sweep.
    const LabResult resumed = RunLab(With(With(longer, files), {"--resume"}));
    ASSERT_EQ(resumed.status, 0) << resumed.err;
    EXPECT_EQ(ReadText(Path("runs.csv")), ReadText(Path("whole/runs.csv")));
    EXPECT_EQ(ReadText(Path("points.csv")), ReadText(Path("whole/points.csv")));
}

TEST_F(SweepTest, ResumeDropsATornLastLineAndRunsOnlyWhatIsMissing) {
    const Files3 whole = Run("whole", {});
    // Keep the header, 7 rows and half of the 8th, as a crash while writing would.
    std::filesystem::create_directory(Path("torn"));
    const std::vector<std::string> rows = SplitLines(whole.csv);
    std::string cut;
    // rows[0] is the header, so these eight lines are the header and runs 0 to 6. The half line
    // added next, without a newline, is run 7.
    for (std::size_t i = 0; i < 8; ++i) cut += rows[i] + "\n";
    cut += rows[8].substr(0, rows[8].size() / 2);
    std::ofstream(Path("torn/runs.csv")) << cut;
    // Without the definition beside it the CSV would be refused as nothing to resume, so it is
    // copied along with the rows.
    std::filesystem::copy_file(Path("whole/runs.csv.sweep.json"), Path("torn/runs.csv.sweep.json"));
    // Run finds the folder already there and continues in it. Its summary and plot do not exist
    // yet, so the resume has to build both from the kept and the new rows together.
    const Files3 resumed = Run("torn", {"--resume"});
    ExpectSame(whole, resumed);
    EXPECT_EQ(whole.out.find("resumed:"), std::string::npos) << whole.out;
    // The torn eighth row does not count as kept: 7 whole rows and 29 new runs make up the 36.
    EXPECT_NE(resumed.out.find("runs: 36 (3 per point)\nresumed: 7 runs from " + Path("torn/runs.csv") +
                               ", 29 run now\nconverged: "),
              std::string::npos)
        << resumed.out;
}

TEST_F(SweepTest, AResumedSweepsSpeedCountsOnlyTheRunsItMade) {
    const Files3 whole = Run("whole", {});
    // Every run is in the CSV: the resume makes none, so its speed is nil
    // however quickly it ends.
    const Files3 again = Run("whole", {"--resume"});
    // The text in whole was read before the second sweep started, so this compares the files from
    // before and after the resume.
    ExpectSame(whole, again);
    EXPECT_NE(again.out.find("resumed: 36 runs from " + Path("whole/runs.csv") + ", 0 run now\n"), std::string::npos)
        << again.out;
    // Counting the 36 rows already on disk would give a large speed here. The opening bracket pins
    // the figure to exactly 0.0.
    EXPECT_NE(again.out.find("runs per second: 0.0 ("), std::string::npos) << again.out;
}

// Unlike a kill, SIGINT can be handled by the program: it exits with a hint about --resume and
// leaves a CSV that ends on a whole row.
TEST_F(SweepTest, CtrlCKeepsTheFinishedRowsForResume) {
    const std::vector<std::string> longer = {"sweep", "--size", "40", "--threshold", "0.3", "--runs", "400",
                                             "--jobs", "2", "--csv", Path("runs.csv")};
    const int pid = StartLab(longer, Dir());
    for (int wait = 0; wait < 600 && SplitLines(ReadText(Path("runs.csv"))).size() < 20; ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    kill(pid, SIGINT);
    // 130 is 128 plus 2, the number of SIGINT.
    EXPECT_EQ(WaitLab(pid), 130);
    EXPECT_NE(ReadText(Path("stderr")).find("--resume finishes the rest"), std::string::npos);
    const std::string partial = ReadText(Path("runs.csv"));
    // Asserted because calling back() on an empty string is undefined.
    ASSERT_FALSE(partial.empty());
    EXPECT_EQ(partial.back(), '\n');  // whole rows only
    const LabResult resumed = RunLab(With(longer, {"--resume"}));
    ASSERT_EQ(resumed.status, 0) << resumed.err;
    const std::string whole = ReadText(Path("runs.csv"));
    // The finished file must begin with exactly the bytes the interrupted one held, so the resume
    // may add rows after them but not rewrite or reorder them.
    EXPECT_EQ(whole.compare(0, partial.size(), partial), 0);
    EXPECT_EQ(SplitLines(whole).size(), 401u);
}

TEST_F(SweepTest, ResumeRefusesAnotherSweepsFilesAndTouchesNothing) {
    const Files3 whole = Run("whole", {});
    std::vector<std::string> otherSweep = SWEEP;
    // Index 8 is the value that follows --runs in SWEEP. The assertion below checks index 7, so an
    // edit to SWEEP that shifts the arguments fails the test instead of silently changing another
    // option.
    otherSweep[8] = "4";  // --runs 4
    ASSERT_EQ(SWEEP[7], "--runs");
    const LabResult other = RunLab(With(otherSweep, {"--csv", Path("whole/runs.csv"), "--resume"}));
    EXPECT_EQ(other.status, 2);
    EXPECT_NE(other.err.find("belongs to another sweep"), std::string::npos) << other.err;
    EXPECT_EQ(ReadText(Path("whole/runs.csv")), whole.csv);

    // Second case: the rows are those of this very sweep, but with the definition gone nothing
    // says so. The resume must refuse instead of trusting the CSV or starting over on top of it.
    std::filesystem::remove(Path("whole/runs.csv.sweep.json"));
    const LabResult bare = RunLab(With(SWEEP, {"--csv", Path("whole/runs.csv"), "--resume"}));
    EXPECT_EQ(bare.status, 2);
    EXPECT_NE(bare.err.find("nothing to resume"), std::string::npos) << bare.err;
    EXPECT_EQ(ReadText(Path("whole/runs.csv")), whole.csv);
}

// A sweep written before the noise column (format 1: no "format" in its
// definition, 25 columns) or before the run lengths, the dissimilarity and the wants
// (format 2, 26 columns) cannot be finished by this version, which would
// append rows of 34: refused, naming the format, with nothing touched.
TEST_F(SweepTest, ResumeRefusesASweepOfAnOlderFormat) {
    struct SOlder {
        const char* name;
        std::string format;  // the manifest's line for it, "" for none
        const char* called;
    };
    for (const SOlder& o : {SOlder{"first", "", "the first sweep format"},
                            SOlder{"second", "  \"format\": \"2\",\n", "sweep format 2"}}) {
        SCOPED_TRACE(o.name);
        const Files3 whole = Run(o.name, {});
        const std::string path = Path(std::string(o.name) + "/runs.csv.sweep.json");
        std::string manifest = ReadText(path);
        // The whole line is matched, with its indentation, comma and newline, so that replacing it
        // by nothing leaves a well-formed definition.
        const std::string format = "  \"format\": \"3\",\n";
        ASSERT_NE(manifest.find(format), std::string::npos) << manifest;
        // Only the definition is made to look older; the CSV keeps its present columns. The
        // refusal must therefore come from the recorded format, not from counting columns.
        manifest.replace(manifest.find(format), format.size(), o.format);
        std::ofstream(path, std::ios::binary | std::ios::trunc) << manifest;
        const LabResult older = RunLab(With(SWEEP, {"--csv", Path(std::string(o.name) + "/runs.csv"), "--resume"}));
        EXPECT_EQ(older.status, 2);
        EXPECT_NE(older.err.find("was written in " + std::string(o.called) +
                                 ", whose columns differ from this version's (format 3); run the sweep anew with a "
                                 "new --csv"),
                  std::string::npos)
            << older.err;
        EXPECT_EQ(ReadText(Path(std::string(o.name) + "/runs.csv")), whole.csv);
    }
}

// The newer rules and noise as lists: every point's row names its rule and
// noise, and replaying a row gives its figures again.
TEST_F(SweepTest, RulesAndNoiseSweepAsListsAndTheirRowsReplay) {
    // Three rules times two noise levels give six points, with one run each as --runs is not
    // given. The cap of 60 steps keeps runs short that noise might keep from settling.
    const LabResult sweep = RunLab({"sweep", "--size", "12", "--threshold", "0.5", "--rule", "sequential,nearest,swap",
                                    "--noise", "0,0.25", "--max-steps", "60", "--csv", Path("variants.csv"), "--check"});
    ASSERT_EQ(sweep.status, 0) << sweep.err;
    const std::vector<std::string> rows = SplitLines(ReadText(Path("variants.csv")));
    ASSERT_EQ(rows.size(), 1u + 6);
    const char* rules[] = {"sequential", "nearest", "swap"};
    for (std::size_t i = 1; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i]);
        SSweepRow row;
        ASSERT_TRUE(ParseSweepRow(rows[i], row));
        // The rule changes every second row. Row 4, for example, is run 3: rule index 3 / 2 = 1,
        // "nearest", and noise 0.25.
        EXPECT_EQ(RuleName(row.params.rule), std::string(rules[(i - 1) / 2]));  // noise varies fastest
        EXPECT_EQ(row.params.noise, (i - 1) % 2 == 0 ? 0.0 : 0.25);
        // Checks the cell's text as well as its parsed value: zero must be written as "0", not as
        // "0.0". Index 25 is the 26th column.
        EXPECT_EQ(SplitFields(rows[i])[25], (i - 1) % 2 == 0 ? "0" : "0.25");  // noise, after the first metrics
        // A row is addressed as FILE:RUN, counting runs from 0 without the header.
        const LabResult replay =
            RunLab({"replay", "--from-row", Path("variants.csv") + ":" + std::to_string(i - 1), "--check"});
        EXPECT_EQ(replay.status, 0) << replay.err;
    }
}

TEST_F(SweepTest, AReplayedRowGivesTheRowsFigures) {
    const Files3 files = Run("rows", {});
    const std::vector<std::string> rows = SplitLines(files.csv);
    // A converged run and one cut off by the cap.
    std::vector<std::string> picked;
    // Takes the first converged run and then the first capped run that comes after it. The search
    // never goes back, so a capped run standing before the first converged one is passed over.
    for (std::size_t i = 1; i < rows.size() && picked.size() < 2; ++i) {
        SSweepRow row;
        ASSERT_TRUE(ParseSweepRow(rows[i], row));
        if (picked.empty() ? row.figures.converged == 1 : row.figures.converged == 0) picked.push_back(std::to_string(row.run));
    }
    ASSERT_EQ(picked.size(), 2u) << "the sweep should hold a converged and a capped run";
    for (const std::string& run : picked) {
        const LabResult replay = RunLab({"replay", "--from-row", Path("rows/runs.csv") + ":" + run});
        ASSERT_EQ(replay.status, 0) << replay.err;
        SSweepRow row;
        // The run number plus one, to step over the header. The row already parsed in the loop
        // above, so the result is not checked again.
        ParseSweepRow(rows[std::stoul(run) + 1], row);
        // The replay reports its final figures on stderr, written as the CSV writes them.
        // Comparing the text therefore compares every digit.
        EXPECT_NE(replay.err.find(FiguresText(row.figures) + "," + LaterFiguresText(row.figures)), std::string::npos)
            << replay.err;
        const std::vector<std::string> lines = SplitLines(replay.out);
        // The replay prints one line more than the run has steps, so a run of 12 steps gives 13
        // lines.
        EXPECT_EQ(static_cast<std::int64_t>(lines.size()), row.figures.steps + 1);
    }
    // A row of a sweep made before the run lengths, the dissimilarity and the
    // wants (its last eight columns cut off) repeats on the figures it has.
    std::ofstream older(Path("rows/older.csv"), std::ios::binary);
    older << SWEEP_CSV_HEADER_WITHOUT_RUNS << "\n";
    for (std::size_t i = 1; i < rows.size(); ++i) {
        std::string row = rows[i];
        // Each turn cuts the row at its last comma and so drops one column: 34 columns become 26.
        // This relies on none of the last eight cells holding a comma.
        for (int cut = 0; cut < 8; ++cut) row.erase(row.rfind(','));
        older << row << "\n";
    }
    // Closed before the replay starts, since rows still in the stream's buffer would not be
    // visible to the other process.
    older.close();
    const LabResult replay = RunLab({"replay", "--from-row", Path("rows/older.csv") + ":" + picked[0]});
    ASSERT_EQ(replay.status, 0) << replay.err;
    SSweepRow row;
    ASSERT_TRUE(ParseSweepRow(rows[std::stoul(picked[0]) + 1], row));
    // The newline directly after the figures shows that the report stops there, with no later
    // figures made up for a row that never held them.
    EXPECT_NE(replay.err.find("largest_cluster_share = " + FiguresText(row.figures) + "\n"), std::string::npos)
        << replay.err;
    const LabResult missing = RunLab({"replay", "--from-row", Path("rows/runs.csv") + ":999"});
    EXPECT_EQ(missing.status, 2);
    EXPECT_NE(missing.err.find("has no run 999"), std::string::npos);
}

// Forward declaration: the summary read by column name.
std::vector<std::map<std::string, std::string>> Table(const std::string& csv);

// A sweep of lines and rings: every row repeats exactly, run lengths and
// dissimilarity included, and the summary's means of those (after its noise
// column) are the means of the rows'.
TEST_F(SweepTest, LinesSweepAndTheirRowsAndMeansHoldTheNewMetrics) {
    // Two thresholds times two rules give four points, and two runs of each give eight rows.
    const LabResult sweep = RunLab({"sweep", "--size", "60x1", "--neighbourhood", "line", "--radius", "3",
                                    "--threshold", "0.3:0.6:0.3", "--rule", "random,swap", "--runs", "2",
                                    "--max-steps", "300", "--csv", Path("line.csv"), "--summary", Path("points.csv")});
    ASSERT_EQ(sweep.status, 0) << sweep.err;
    const std::vector<std::string> rows = SplitLines(ReadText(Path("line.csv")));
    ASSERT_EQ(rows.size(), 1u + 4 * 2);
    EXPECT_EQ(rows[0], SWEEP_CSV_HEADER);
    std::vector<SSweepRow> parsed;
    for (std::size_t i = 1; i < rows.size(); ++i) {
        SSweepRow row;
        ASSERT_TRUE(ParseSweepRow(rows[i], row)) << rows[i];
        ASSERT_TRUE(HasLaterFigures(row.figures));
        EXPECT_GE(row.figures.meanRunLength, 1.0);
        // Leaving out empty cells can only join runs that a gap had separated, so the mean length
        // cannot become smaller.
        EXPECT_GE(row.figures.meanRunLengthSkippingEmpty, row.figures.meanRunLength);
        parsed.push_back(row);
        const LabResult replay = RunLab({"replay", "--from-row", Path("line.csv") + ":" + std::to_string(i - 1)});
        EXPECT_EQ(replay.status, 0) << replay.err;
        EXPECT_NE(replay.err.find("dissimilarity = " + FiguresText(row.figures) + "," + LaterFiguresText(row.figures)),
                  std::string::npos)
            << replay.err;
    }
    const std::string summary = ReadText(Path("points.csv"));
    const std::string header = SplitLines(summary)[0];
    // Column order is checked by comparing positions in the header line. The commas on both sides
    // keep a name from matching inside a longer one.
    EXPECT_LT(header.find(",noise,"), header.find(",mean_run_length_mean,"));
    EXPECT_LT(header.find(",dissimilarity_ci95_high,"), header.find(",kinds,"));
    const std::string last = ",kinds,shares,thresholds,max_likeness,like_count";
    EXPECT_EQ(header.substr(header.size() - last.size()), last);
    const auto table = Table(summary);
    ASSERT_EQ(table.size(), 4u);
    for (std::size_t p = 0; p < table.size(); ++p) {
        // A point's two runs are neighbouring rows, so point p is made of parsed[2p] and parsed[2p
        // + 1]; point 3, for example, of rows 6 and 7.
        const SRunFigures& a = parsed[2 * p].figures;
        const SRunFigures& b = parsed[2 * p + 1].figures;
        // EXPECT_DOUBLE_EQ allows a few units in the last place, as the program may add and divide
        // in another order than this test does.
        EXPECT_DOUBLE_EQ(std::stod(table[p].at("mean_run_length_mean")), (a.meanRunLength + b.meanRunLength) / 2);
        EXPECT_DOUBLE_EQ(std::stod(table[p].at("mean_run_length_skipping_empty_mean")),
                         (a.meanRunLengthSkippingEmpty + b.meanRunLengthSkippingEmpty) / 2);
        EXPECT_DOUBLE_EQ(std::stod(table[p].at("dissimilarity_mean")), (a.dissimilarity + b.dissimilarity) / 2);
        EXPECT_EQ(table[p].at("neighbourhood"), "line");
    }
}

// data-name="value" attributes of every element with the given class.
std::vector<std::map<std::string, std::string>> Marks(const std::string& svg, const std::string& tag,
                                                      const std::string& cls) {
    std::vector<std::map<std::string, std::string>> marks;
    // The class must be the first attribute, directly after the tag name, or the element is
    // missed. With an empty cls any element starting with the tag is matched. [^>]* keeps a match
    // inside a single tag.
    const std::regex element("<" + tag + (cls.empty() ? "" : " class=\"" + cls + "\"") + "[^>]*>");
    const std::regex data("data-([a-z]+)=\"([^\"]*)\"");
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), element); it != std::sregex_iterator(); ++it) {
        std::map<std::string, std::string> mark;
        // Kept in a variable because the inner iterator refers to this string while it runs; a
        // temporary would be gone too early.
        const std::string text = it->str();
        for (auto d = std::sregex_iterator(text.begin(), text.end(), data); d != std::sregex_iterator(); ++d)
            mark[(*d)[1]] = (*d)[2];
        // Elements without data attributes are dropped, so callers can count the marks that stand
        // for data even when the drawing has other elements of the same tag.
        if (!mark.empty()) marks.push_back(mark);
    }
    return marks;
}

// Column name -> value, for every summary row.
std::vector<std::map<std::string, std::string>> Table(const std::string& csv) {
    const std::vector<std::string> lines = SplitLines(csv);
    // The header gives the keys. Every row must have at least as many fields as the header, as
    // fields[c] is not range-checked. The cells stay text, so tests can compare them exactly as
    // written.
    const std::vector<std::string> names = SplitFields(lines[0]);
    std::vector<std::map<std::string, std::string>> table;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::vector<std::string> fields = SplitFields(lines[i]);
        std::map<std::string, std::string> row;
        for (std::size_t c = 0; c < names.size(); ++c) row[names[c]] = fields[c];
        table.push_back(row);
    }
    return table;
}

TEST_F(SweepTest, HeatmapsHoldEveryPointsMeans) {
    const Files3 files = Run("two", {});
    const auto points = Table(files.summary);
    ASSERT_EQ(points.size(), 12u);
    for (const std::string metric : {"likeness_percent", "steps"}) {
        SCOPED_TRACE(metric);
        // The plot holds one heatmap for each metric. The text from this one's opening to the next
        // one's, or to the end of the file for the last, is cut out so that only its own cells are
        // counted.
        const std::size_t map = files.plot.find("class=\"heatmap\" data-metric=\"" + metric + "\"");
        ASSERT_NE(map, std::string::npos);
        const std::size_t next = files.plot.find("class=\"heatmap\"", map + 1);
        const auto cells = Marks(files.plot.substr(map, next == std::string::npos ? std::string::npos : next - map),
                                 "rect", "cell");
        ASSERT_EQ(cells.size(), 12u);
        // Cells are drawn in the order of the points, so cell i and summary row i must agree. The
        // means are compared as text: the plot must carry the very digits of the summary.
        for (std::size_t i = 0; i < 12; ++i) {
            EXPECT_EQ(cells[i].at("row"), points[i].at("vacancy"));
            EXPECT_EQ(cells[i].at("col"), points[i].at("threshold_1"));
            EXPECT_EQ(cells[i].at("mean"), points[i].at(metric + "_mean"));
        }
    }
    EXPECT_NE(files.plot.find("class=\"capped\""), std::string::npos) << "runs at 0.7 hit the cap";
}

TEST_F(SweepTest, CurvesHoldMeansAndBandsAndThreeOptionsGiveNoPlot) {
    const LabResult lab = RunLab({"sweep", "--size", "16", "--threshold", "0.2,0.3,0.45", "--runs", "4", "--summary",
                                  Path("points.csv"), "--plot", Path("curves.svg")});
    ASSERT_EQ(lab.status, 0) << lab.err;
    const auto points = Table(ReadText(Path("points.csv")));
    const std::string svg = ReadText(Path("curves.svg"));
    const auto circles = Marks(svg, "circle", "");
    ASSERT_EQ(circles.size(), 9u);  // three panels of three points
    const char* metrics[] = {"likeness_percent", "unhappy_percent", "steps"};
    // The circles come panel by panel: i / 3 is the panel and i % 3 the point. Circle 5 is thus
    // unhappy_percent at the third threshold, 0.45.
    for (std::size_t i = 0; i < 9; ++i) {
        const auto& point = points[i % 3];
        const std::string metric = metrics[i / 3];
        EXPECT_EQ(circles[i].at("x"), point.at("threshold_1"));
        EXPECT_EQ(circles[i].at("mean"), point.at(metric + "_mean"));
        EXPECT_EQ(circles[i].at("low"), point.at(metric + "_ci95_low"));
        EXPECT_EQ(circles[i].at("high"), point.at(metric + "_ci95_high"));
        EXPECT_LE(std::stod(circles[i].at("low")), std::stod(circles[i].at("mean")));
    }
    EXPECT_EQ(std::count(svg.begin(), svg.end(), '\n') > 0, true);
    EXPECT_NE(svg.find("class=\"band\""), std::string::npos);

    // Three options with two values each give eight points, more dimensions than the plot can
    // show. The sweep still succeeds and writes its CSV of nine lines; only the plot is left out,
    // with a message.
    const LabResult three = RunLab({"sweep", "--size", "12,14", "--threshold", "0.2,0.3", "--vacancy", "0.1,0.2",
                                    "--csv", Path("three.csv"), "--plot", Path("three.svg")});
    ASSERT_EQ(three.status, 0) << three.err;
    EXPECT_NE(three.err.find("--plot: 3 options vary"), std::string::npos) << three.err;
    EXPECT_FALSE(std::filesystem::exists(Path("three.svg")));
    EXPECT_EQ(SplitLines(ReadText(Path("three.csv"))).size(), 9u);
}

TEST_F(SweepTest, SameModelPointsAreNamedInAWarning) {
    // With at most 8 neighbours the possible shares of like ones near here are 2/7 (0.286), 1/3
    // (0.333) and 3/8 (0.375). None lies between 0.3 and 0.33, but 1/3 lies between 0.33 and 0.34
    // and tells those two apart.
    const LabResult lab = RunLab({"sweep", "--size", "12", "--threshold", "0.3,0.33,0.34", "--runs", "1"});
    ASSERT_EQ(lab.status, 0) << lab.err;
    // With 8 neighbours nothing lies in (0.3, 1/3]: 0.3 and 0.33 are one model, 0.34 another.
    EXPECT_NE(lab.err.find("points 0 and 1 are the same model"), std::string::npos) << lab.err;
    EXPECT_EQ(lab.err.find("points 1 and 2"), std::string::npos) << lab.err;
}

// One refused command. An '@' at the start of an argument, and the first '@' in the message, stand
// for the test's scratch directory, which is not known when the table is written.
struct BadSweep {
    std::vector<std::string> args;
    int status;
    std::string message;
};

TEST_F(SweepTest, BadInputIsRefusedBeforeAnyFileIsTouched) {
    // Status 2 marks a command that makes no sense, 1 a file that cannot be written. Two cases
    // rest on arithmetic: 991 sizes times 10001 thresholds are 9910991 runs, beyond the million
    // allowed without --yes; and seed 4294967295 with two runs would need 4294967296, which does
    // not fit in 32 bits.
    const BadSweep cases[] = {
        {{"--threshold", "0.1,,0.3"}, 2, "--threshold: '0.1,,0.3' has an empty item"},
        {{"--threshold", ""}, 2, "--threshold: the value is empty"},
        {{"--threshold", "0.1:0.5:0"}, 2, "the step is 0"},
        {{"--threshold", "0.5:0.1:0.1"}, 2, "the step goes away from 0.1"},
        {{"--threshold", "0.1:0.5"}, 2, "is not a range from:to:step"},
        {{"--rule", "window:random:1"}, 2, "only numbers take a range"},
        {{"--threshold", "0.1,1.5"}, 2, "--threshold: must lie from 0 to 1"},
        {{"--runs", "3,4"}, 2, "--runs"},
        {{"--runs", "0"}, 2, "--runs: must be a whole number from 1 to 1000000000, not '0'"},
        {{"--size", "10:1000:1", "--threshold", "0:1:0.0001"}, 2, "more than 1000000 runs; add --yes"},
        {{"--resume"}, 2, "--resume needs the sweep's --csv FILE"},
        {{"--seed", "4294967295", "--runs", "2"}, 2, "--seed: the seeds S to S + runs - 1"},
        {{"--summary", "@/missing/points.csv"}, 1, "cannot write @/missing/points.csv"},
        {{"--plot", "@/missing/plot.svg", "--threshold", "0.2,0.3"}, 1, "cannot write @/missing/plot.svg"},
    };
    for (const BadSweep& c : cases) {
        std::vector<std::string> args = {"sweep"};
        // The other cases name a --csv, so there is a file that a late refusal would leave behind.
        // The --resume case must go without, because the missing --csv is what it tests.
        if (c.args.front() != "--resume") args = {"sweep", "--csv", Path("runs.csv")};
        for (std::string arg : c.args) {
            if (!arg.empty() && arg[0] == '@') arg = Dir() + arg.substr(1);
            args.push_back(arg);
        }
        SCOPED_TRACE(testing::PrintToString(args));
        const LabResult lab = RunLab(args);
        EXPECT_EQ(lab.status, c.status);
        // rfind with position 0 can match only at the start, so this asks whether the message
        // begins with the program's name.
        EXPECT_EQ(lab.err.rfind("halvarine-lab: ", 0), 0u) << lab.err;
        std::string message = c.message;
        if (message.find('@') != std::string::npos) message.replace(message.find('@'), 1, Dir());
        EXPECT_NE(lab.err.find(message), std::string::npos) << lab.err;
        EXPECT_EQ(lab.out, "");
        // All cases share one scratch directory, so a file left by one of them also fails those
        // after it.
        EXPECT_TRUE(Files().empty()) << testing::PrintToString(Files());
    }
}

TEST(SweepPlanTest, RangesLandOnTheirEndAndReadAsWritten) {
    struct Case {
        std::string text;
        std::vector<std::string> values;
    };
    // "0.1:0.3:0.1" must keep its end although 0.1 + 2 * 0.1 is slightly above 0.3 in doubles.
    // "1:2:0.3" stops at 1.9 because the next value, 2.2, is past the end. Values are compared as
    // text, so rounding noise such as 0.30000000000000004 would show.
    const Case cases[] = {
        {"0.1:0.7:0.05", {"0.1", "0.15", "0.2", "0.25", "0.3", "0.35", "0.4", "0.45", "0.5", "0.55", "0.6", "0.65", "0.7"}},
        {"0.1:0.3:0.1", {"0.1", "0.2", "0.3"}},
        {"1:2:0.3", {"1", "1.3", "1.6", "1.9"}},
        {"0.7:0.1:-0.2", {"0.7", "0.5", "0.3", "0.1"}},
        {"50:200:50", {"50", "100", "150", "200"}},
        {"0.02,0.1,0.2", {"0.02", "0.1", "0.2"}},
    };
    for (const Case& c : cases) EXPECT_EQ(ExpandList("--x", c.text, true), c.values) << c.text;
}

TEST(SweepPlanTest, StudentQuantilesAndIntervals) {
    // The argument is the degrees of freedom. Small ones must match the printed table exactly;
    // larger ones may be off by the given tolerance, and very large ones approach the normal
    // distribution's 1.960.
    EXPECT_DOUBLE_EQ(StudentT975(1), 12.706);
    EXPECT_DOUBLE_EQ(StudentT975(9), 2.262);
    EXPECT_NEAR(StudentT975(50), 2.009, 0.002);
    EXPECT_NEAR(StudentT975(100000), 1.960, 0.001);

    SSweepText text;
    text.runs = 4;
    text.model.size = "12";
    const SSweepPlan plan = MakePlan(text);
    std::vector<SRunFigures> figures(4, SRunFigures{});
    // Worked by hand: the mean is 73 and the deviations are -3, -1, 1 and 3, whose squares sum to
    // 20. Divided by n - 1 = 3 that gives a standard deviation of about 2.582. The half-width is
    // 3.182, the quantile for 3 degrees of freedom, times 2.582 / sqrt(4), about 4.108.
    const double likeness[] = {70, 72, 74, 76};
    for (int i = 0; i < 4; ++i) figures[static_cast<std::size_t>(i)].likenessPercent = likeness[i];
    figures[2].converged = 1;
    const SPointSummary s = SummarisePoints(plan, figures).front();
    EXPECT_EQ(s.converged, 1);
    // Index 2 is where likenessPercent stands among the metrics; a change to their order moves it.
    const SMetricStats& st = s.stats[2];
    EXPECT_DOUBLE_EQ(st.mean, 73);
    EXPECT_DOUBLE_EQ(st.sd, std::sqrt(20.0 / 3));
    EXPECT_DOUBLE_EQ(st.high - st.mean, 3.182 * std::sqrt(20.0 / 3) / 2);
    EXPECT_DOUBLE_EQ(st.mean - st.low, st.high - st.mean);
}

// The sweep's row, its older rows and its summary hold the figures the table
// of report columns names, where they have always stood: figures from steps
// on, noise, then the later figures; the summary every metric in the table's
// order, noise after largest_cluster_share.
TEST(SweepColumnsTest, RowsAndSummaryHoldTheTablesFigures) {
    std::vector<std::string> figures, later, metrics;
    for (const EColumn c : SweepFigureColumns()) figures.push_back(Column(c).name);
    for (const EColumn c : SweepLaterFigureColumns()) later.push_back(Column(c).name);
    for (const EColumn c : MetricColumns()) metrics.push_back(Column(c).name);
    for (const char* header : {SWEEP_CSV_HEADER, SWEEP_CSV_HEADER_WITHOUT_RUNS, SWEEP_CSV_HEADER_WITHOUT_NOISE}) {
        SCOPED_TRACE(header);
        const std::vector<std::string> names = SplitText(header, ',');
        // Guards the fixed positions used next: with nine figures the list must reach index 25.
        // The same positions hold for all three headers, because the older formats lack only
        // columns that come later.
        ASSERT_GE(names.size(), 16 + figures.size());
        EXPECT_EQ(std::vector<std::string>(names.begin() + 16, names.begin() + 25), figures);
    }
    const std::vector<std::string> names = SplitText(SWEEP_CSV_HEADER, ',');
    EXPECT_EQ(names[25], "noise");
    EXPECT_EQ(std::vector<std::string>(names.begin() + 26, names.begin() + 29), later);

    FILE* out = std::tmpfile();
    // With no points to write, only the header line comes out, which is all this test needs.
    WriteSummaryCsv(out, {});
    // Required between writing and reading the same stream; it also flushes what was written.
    std::rewind(out);
    char line[8192] = {};
    ASSERT_NE(std::fgets(line, sizeof line, out), nullptr);
    std::fclose(out);
    // The last character is the newline that fgets keeps; left in, it would become part of the
    // last column's name.
    const std::vector<std::string> summary = SplitText(std::string(line, std::strlen(line) - 1), ',');
    std::vector<std::string> expected;
    // Builds the expected header: four columns for each metric, with the single noise column
    // slipped in just before the metric at index METRICS_BEFORE_NOISE.
    for (std::size_t m = 0; m < metrics.size(); ++m) {
        if (static_cast<int>(m) == METRICS_BEFORE_NOISE) expected.push_back("noise");
        for (const char* suffix : {"_mean", "_sd", "_ci95_low", "_ci95_high"}) expected.push_back(metrics[m] + suffix);
    }
    const auto first = std::find(summary.begin(), summary.end(), "steps_mean");
    ASSERT_LE(static_cast<std::size_t>(summary.end() - first), summary.size());
    // If steps_mean is not found, first is the end and the distance is 0, so this stops the test
    // before the range below would run past the end.
    ASSERT_GE(static_cast<std::size_t>(summary.end() - first), expected.size());
    EXPECT_EQ(std::vector<std::string>(first, first + static_cast<std::ptrdiff_t>(expected.size())), expected);
    EXPECT_EQ(metrics[METRICS_BEFORE_NOISE - 1], "largest_cluster_share");
}

// A figure that does not apply to a run's space (NaN) leaves empty cells: in
// the run's row, which reads back as written, and in its point's summary.
TEST(SweepColumnsTest, AFigureThatDoesNotApplyLeavesEmptyCells) {
    SSweepText text;
    text.model.size = "12";
    text.runs = 2;
    const SSweepPlan plan = MakePlan(text);
    SRunFigures f{};
    f.steps = 12;
    f.likenessPercent = 61.25;
    f.meanRunLength = 2.5;
    f.dissimilarity = std::nan("");
    const std::string written = FormatSweepRow(SSweepRow{0, 0, 0, 1, plan.maxSteps, plan.points[0], f});
    const std::vector<std::string> cells = SplitText(written, ',');
    const std::vector<std::string> names = SplitText(SWEEP_CSV_HEADER, ',');
    ASSERT_EQ(cells.size(), names.size());
    // Columns 16 to 28 are the figures with noise among them. Only the dissimilarity may be empty:
    // figures left at 0 must still be written as numbers, since zero is a result and NaN is the
    // lack of one.
    for (std::size_t i = 16; i < 29; ++i) EXPECT_EQ(cells[i].empty(), names[i] == "dissimilarity") << names[i];
    SSweepRow read;
    std::string problem;
    ASSERT_TRUE(ParseSweepRow(written, read, &problem)) << problem;
    // NaN is unequal even to itself, so it has to be tested with isnan. Formatting the row again
    // below then shows that reading and writing lose nothing.
    EXPECT_TRUE(std::isnan(read.figures.dissimilarity));
    EXPECT_EQ(read.figures.meanRunLength, 2.5);
    EXPECT_EQ(FormatSweepRow(read), written);

    // Both runs lack the dissimilarity, so the point has no value to average.
    const SPointSummary s = SummarisePoints(plan, {f, f}).front();
    FILE* out = std::tmpfile();
    WriteSummaryCsv(out, {s});
    std::rewind(out);
    std::string summary;
    // c is an int because fgetc returns EOF outside the range of characters; a char could not tell
    // it from a real byte.
    for (int c; (c = std::fgetc(out)) != EOF;) summary += static_cast<char>(c);
    std::fclose(out);
    const std::vector<std::string> lines = SplitText(summary, '\n');
    ASSERT_GE(lines.size(), 2u);
    const std::vector<std::string> header = SplitText(lines[0], ','), row = SplitText(lines[1], ',');
    ASSERT_EQ(header.size(), row.size());
    for (std::size_t i = 0; i < header.size(); ++i) {
        const bool applies = header[i].rfind("dissimilarity_", 0) != 0;
        // The prefix mean_run_length_ also covers the columns that skip empty cells. Those and
        // steps_mean must hold numbers, which shows that one missing figure does not blank its
        // neighbours.
        if (header[i].rfind("dissimilarity_", 0) == 0 || header[i].rfind("mean_run_length_", 0) == 0 ||
            header[i] == "steps_mean") {
            EXPECT_EQ(row[i].empty(), !applies) << header[i];
        }
    }
}

}  // namespace
