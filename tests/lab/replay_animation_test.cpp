// The replay's animations: its --gif read back with giflib, one frame per
// presented picture (or every N-th and the last), each frame only the changed
// region and every composed frame the window's picture; its --video decoded
// with FFmpeg against the --gif of the same run.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/lab/lab_support.h"
#include "tests/support/video.h"

namespace {

class ReplayGifTest : public ScratchTest {};

TEST_F(ReplayGifTest, EveryPresentedPictureIsAFrameAndTheLastEqualsThePng) {
    const WindowRun window = RunAsWindow(1714564800u, 100000, 25);
    const LabResult lab = RunLab({"replay", "--seed", "1714564800", "--gif", Path("run.gif"), "--png",
                                  Path("end.png")});
    ASSERT_EQ(lab.status, 0) << lab.err;
    const std::vector<GifFrame> frames = ReadGif(Path("run.gif"), {24});
    ASSERT_EQ(static_cast<int>(frames.size()), window.presented);
    EXPECT_EQ(frames.back().composed.words, ReadPng(Path("end.png")).words);
    EXPECT_EQ(frames[0].width, 480);
    EXPECT_EQ(frames[0].delayCs, 5);  // the window's 50 ms per frame
    // Frame 25 of the window, cell by cell.
    const Image& picture = frames[24].composed;
    int wrong = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 480; ++x) wrong += picture.At(x, y) != ExpectedPixel(window.gridAfter, x, y);
    EXPECT_EQ(wrong, 0);
    // A failed attempt changes nothing, so its frame is a single pixel.
    for (std::size_t i = 1; i < frames.size(); ++i) {
        if (!window.moved[i]) {
            EXPECT_EQ(frames[i].width * frames[i].height, 1) << "frame " << i + 1;
        }
    }
}

TEST_F(ReplayGifTest, EveryNthPictureAndAlwaysTheLast) {
    const WindowRun window = RunAsWindow(1714564800u, 100000);
    ASSERT_EQ(window.presented % 7 == 1, false) << "pick a seed whose last picture --every 7 would skip";
    const LabResult lab = RunLab({"replay", "--seed", "1714564800", "--gif", Path("run.gif"), "--every",
                                  "7", "--png", Path("end.png")});
    ASSERT_EQ(lab.status, 0) << lab.err;
    const std::vector<GifFrame> frames = ReadGif(Path("run.gif"));
    // Pictures 1, 8, 15, ... and then the last one.
    EXPECT_EQ(static_cast<int>(frames.size()), (window.presented - 1) / 7 + 2);
    EXPECT_EQ(frames[0].delayCs, 35);
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(frames.back().composed.words, ReadPng(Path("end.png")).words);
}

// The replay's --video against its --gif of the same run: as many frames,
// each showing the GIF's picture with every pixel nearest to its colour, one
// cell a pixel enlarged twice.
struct ReplayVideoCase {
    const char* name;
    std::vector<std::string> args;
    int scale;
};

std::string ReplayCaseName(const ::testing::TestParamInfo<ReplayVideoCase>& info) { return info.param.name; }

class ReplayVideoTest : public ScratchTest, public ::testing::WithParamInterface<ReplayVideoCase> {};

TEST_P(ReplayVideoTest, ShowsTheReplaysPictures) {
    const ReplayVideoCase& c = GetParam();
    std::vector<std::string> args = {"replay"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.insert(args.end(), {"--gif", Path("run.gif"), "--video", Path("run.mp4"), "--fps", "10"});
    const LabResult result = RunLab(args);
    ASSERT_EQ(result.status, 0) << result.err;

    std::vector<int> every(ReadGif(Path("run.gif")).size());
    for (std::size_t i = 0; i < every.size(); ++i) every[i] = static_cast<int>(i);
    const std::vector<GifFrame> gif = ReadGif(Path("run.gif"), every);
    ASSERT_GT(gif.size(), 2u);
    std::vector<Picture> pictures;
    for (const GifFrame& frame : gif) {
        Picture picture;
        for (std::uint32_t word : frame.composed.words) picture.push_back(CColor(word));
        pictures.push_back(std::move(picture));
    }
    const int width = gif[0].composed.width, height = gif[0].composed.height;

    const DecodedVideo video = Decode(Path("run.mp4"));
    EXPECT_EQ(av_cmp_q(video.frameRate, AVRational{10, 1}), 0);
    EXPECT_EQ(video.width, width * c.scale + width * c.scale % 2);
    EXPECT_EQ(video.height, height * c.scale + height * c.scale % 2);
    ASSERT_EQ(video.pictures.size(), pictures.size());
    EXPECT_EQ(WrongColours(video, pictures, width, height, c.scale), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, ReplayVideoTest,
    ::testing::Values(ReplayVideoCase{"WindowsModel", {"--seed", "1714564800", "--every", "40"}, 1},
                      ReplayVideoCase{"OnePixelACell",
                                      {"--seed", "7", "--size", "201x75", "--cell", "1", "--draws", "indexed",
                                       "--every", "400", "--max-steps", "4000"},
                                      2},
                      ReplayVideoCase{"TwoPixelsACell",
                                      {"--seed", "7", "--size", "45x31", "--cell", "2", "--rule", "random",
                                       "--max-steps", "8"},
                                      1},
                      // A line's history, growing a row a step, at one pixel a cell.
                      ReplayVideoCase{"LineHistory",
                                      {"--seed", "1714564800", "--size", "300x1", "--neighbourhood", "line",
                                       "--radius", "2", "--wrap", "--vacancy", "0.2", "--threshold", "0.6",
                                       "--cell", "1", "--max-steps", "30"},
                                      2}),
    ReplayCaseName);

// Past 2048 cells a side the enlarged video would be too large for common
// decoders: one pixel a cell, the side made even.
class ReplayVideoSizeTest : public ScratchTest {};

TEST_F(ReplayVideoSizeTest, ReplaysTooLargeToEnlargeKeepOnePixelACell) {
    const LabResult result = RunLab({"replay", "--seed", "3", "--size", "2049x8", "--vacancy", "0.5", "--cell", "1",
                                     "--max-steps", "2", "--video", Path("wide.mp4")});
    ASSERT_EQ(result.status, 0) << result.err;
    const DecodedVideo video = Decode(Path("wide.mp4"));
    EXPECT_EQ(video.width, 2050);
    EXPECT_EQ(video.height, 8);
}

}  // namespace
