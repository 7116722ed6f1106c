// `halvarine-lab replay` against the window's frame order run straight on the
// model: the same lines byte for byte, the same moves, the same pictures.
#include <gtest/gtest.h>

#include <string>

#include "tests/lab/lab_support.h"
#include "run/start_time.h"

namespace {

// Start seconds spread over the seed range, including both ends.
const unsigned SEEDS[] = {0u, 1714564800u, 1700000123u, 4294967295u};

class ReplayTest : public ScratchTest {};

// Both sides run to their own end: the window twin gets a cap of 100000 frames and the lab gets no
// --frames. The texts can match only if neither is cut short.
TEST_F(ReplayTest, PrintsTheWindowsLinesByteForByte) {
    for (const unsigned seed : SEEDS) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        const WindowRun window = RunAsWindow(seed, 100000);
        const LabResult lab = RunLab({"replay", "--seed", std::to_string(seed)});
        EXPECT_EQ(lab.status, 0) << lab.err;
        // Convergence shows that window.lines ends where the run does and not at the cap passed
        // above. It goes with the empty standard error below, since a run that stops unconverged
        // leaves a note there.
        EXPECT_TRUE(window.converged);
        EXPECT_EQ(lab.out, window.lines);
        EXPECT_EQ(lab.err, "");
    }
}

// 1714564800 is 2024-05-01 12:00:00 in UTC, so the two runs agree only if --at reads its date as
// UTC, whatever the machine's time zone.
TEST_F(ReplayTest, AtNamesTheSameRunAsItsSecond) {
    const LabResult byDate = RunLab({"replay", "--at", "2024-05-01 12:00:00"});
    const LabResult bySeed = RunLab({"replay", "--seed", "1714564800"});
    EXPECT_EQ(byDate.status, 0);
    EXPECT_EQ(byDate.out, bySeed.out);
    // Two empty outputs would also compare equal, so this makes sure there were lines to compare.
    EXPECT_FALSE(byDate.out.empty());
}

TEST_F(ReplayTest, StopsAtTheFrameCapAndSaysSoOnStandardError) {
    const WindowRun window = RunAsWindow(1714564800u, 50);
    const LabResult lab = RunLab({"replay", "--seed", "1714564800", "--frames", "50"});
    // Reaching the cap is not a failure: the status stays 0 and only the note tells it from a
    // converged run.
    EXPECT_EQ(lab.status, 0);
    EXPECT_EQ(SplitLines(lab.out).size(), 50u);
    EXPECT_EQ(lab.out, window.lines);
    EXPECT_NE(lab.err.find("has not converged after 50 frames"), std::string::npos) << lab.err;
}

TEST_F(ReplayTest, CsvRowsHoldTheLinesNumbersAndTheMoves) {
    const unsigned seed = 1700000123u;
    const WindowRun window = RunAsWindow(seed, 100000);
    const LabResult lab = RunLab({"replay", "--seed", std::to_string(seed), "--csv", Path("run.csv")});
    ASSERT_EQ(lab.status, 0) << lab.err;
    const std::vector<std::string> lines = SplitLines(lab.out);
    const std::vector<std::string> rows = SplitLines(ReadText(Path("run.csv")));
    // One header and then a row for each printed line. This has to hold before the loop, which
    // reads rows[i + 1] for line i.
    ASSERT_EQ(rows.size(), lines.size() + 1);
    EXPECT_EQ(rows[0], "frame,likeness_percent,unhappy_percent,moved");
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::vector<std::string> f = SplitFields(rows[i + 1]);
        ASSERT_EQ(f.size(), 4u) << rows[i + 1];
        EXPECT_EQ(f[0], std::to_string(i + 1));
        // The line is put together again from the CSV's own text, not from parsed numbers, so a
        // figure written with other decimals in the file fails even when its value is the same.
        EXPECT_EQ("likeness: " + f[1] + "% unhappy: " + f[2] + "%", lines[i]);
        EXPECT_EQ(f[3], window.moved[i] ? "1" : "0") << "frame " << i + 1;
    }
    // The run converged, so its last row has nobody unhappy.
    EXPECT_EQ(SplitFields(rows.back())[2], "0.000000");
}

// The window's picture is checked against the cell geometry, not against the
// drawing code the lab shares with the window.
void ExpectPicture(const Image& image, const std::int32_t (&cells)[GRID_SIZE][GRID_SIZE]) {
    // The sizes are asserted first because the loops below read 480 by 480 pixels whatever the
    // image holds. A failed ASSERT leaves only this helper, not the test that called it.
    ASSERT_EQ(image.width, 480);
    ASSERT_EQ(image.height, 480);
    int wrong = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 480; ++x)
            if (image.At(x, y) != ExpectedPixel(cells, x, y) && ++wrong <= 5)
                ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << std::hex << image.At(x, y)
                              << ", expected " << ExpectedPixel(cells, x, y);
    EXPECT_EQ(wrong, 0);
}

TEST_F(ReplayTest, PngShowsTheGridAfterTheLastAttempt) {
    // The first cap lets the run converge and the second cuts it at frame 40, so both ways of
    // ending are checked.
    for (const char* frames : {"100000", "40"}) {
        SCOPED_TRACE(std::string("--frames ") + frames);
        const WindowRun window = RunAsWindow(1714564800u, std::stoi(frames));
        const LabResult lab =
            RunLab({"replay", "--seed", "1714564800", "--frames", frames, "--png", Path("end.png")});
        ASSERT_EQ(lab.status, 0) << lab.err;
        ExpectPicture(ReadPng(Path("end.png")), window.finalGrid);
    }
}

TEST_F(ReplayTest, PngFrameShowsThePicturePresentedAtTheEndOfThatFrame) {
    for (const int frame : {1, 2, 137}) {
        SCOPED_TRACE("--png-frame " + std::to_string(frame));
        // The third argument picks the frame, counted from 1, whose grid comes back in gridAfter.
        const WindowRun window = RunAsWindow(1714564800u, 100000, frame);
        const LabResult lab = RunLab({"replay", "--seed", "1714564800", "--png", Path("frame.png"),
                                      "--png-frame", std::to_string(frame)});
        ASSERT_EQ(lab.status, 0) << lab.err;
        ExpectPicture(ReadPng(Path("frame.png")), window.gridAfter);
    }
}

TEST_F(ReplayTest, PngFrameOfTheConvergingFrameIsRefused) {
    const WindowRun window = RunAsWindow(1714564800u, 100000);
    // The converging frame presents no picture, so it is the one after the last presented: with
    // 200 pictures it would be frame 201, and --png-frame 201 is refused.
    const std::string converging = std::to_string(window.presented + 1);
    const LabResult lab = RunLab(
        {"replay", "--seed", "1714564800", "--png", Path("frame.png"), "--png-frame", converging});
    EXPECT_EQ(lab.status, 2);
    EXPECT_NE(lab.err.find("presents only " + std::to_string(window.presented) + " pictures"),
              std::string::npos)
        << lab.err;
    // The refusal leaves nothing behind, neither lines on standard output nor a file in the
    // scratch directory.
    EXPECT_EQ(lab.out, "");
    EXPECT_TRUE(Files().empty());
}

TEST_F(ReplayTest, PlotMarksConvergenceOrItsAbsence) {
    const WindowRun window = RunAsWindow(1714564800u, 100000);
    ASSERT_EQ(RunLab({"replay", "--seed", "1714564800", "--plot", Path("run.svg")}).status, 0);
    const std::string svg = ReadText(Path("run.svg"));
    // A search with rfind from position 0 can match only at the very start, so this asks that the
    // file begins with the tag.
    EXPECT_EQ(svg.rfind("<svg ", 0), 0u);
    EXPECT_NE(svg.find("</svg>"), std::string::npos);
    EXPECT_NE(svg.find(">frame</text>"), std::string::npos);
    EXPECT_NE(svg.find(">percent of agents</text>"), std::string::npos);
    EXPECT_NE(svg.find("converged at frame " + std::to_string(window.presented + 1)), std::string::npos);
    EXPECT_NE(svg.find(FormatUtcDate(1714564800u)), std::string::npos);

    ASSERT_EQ(RunLab({"replay", "--seed", "1714564800", "--frames", "30", "--plot", Path("cut.svg")}).status, 0);
    const std::string cut = ReadText(Path("cut.svg"));
    // The label for a cut run reads "not converged by", which does not contain "converged at", so
    // this search cannot be misled by it.
    EXPECT_EQ(cut.find("converged at"), std::string::npos);
    EXPECT_NE(cut.find("not converged by frame 30"), std::string::npos);
}

}  // namespace
