// The animation read back with giflib: one frame per presented picture (or
// every N-th and the last), each frame only the changed region, and every
// composed frame the window's picture.
#include <gtest/gtest.h>

#include <cstdio>
#include <stdexcept>

#include "output/gif_writer.h"
#include "run/lab_error.h"
#include "tests/lab/lab_support.h"

namespace {

// Checks GIF output at two levels. Small hand-made pictures go straight through CGifWriter into a
// scratch file, and ReadGif brings back the boxes, delays and composed pictures to compare. Whole
// runs go through the lab executable instead, while RunAsWindow replays the same seed in this
// process to tell how many frames to expect and which of them moved an agent. A PNG written by the
// same run checks the last frame.
constexpr CColor BLACK{0, 0, 0};
constexpr CColor RED{220, 0, 0};
constexpr CColor GREEN{0, 150, 0};

class GifWriterTest : public ScratchTest {
protected:
    // Writes 4 x 3 pictures and reads them back.
    std::vector<GifFrame> WriteAndRead(const std::vector<std::vector<CColor>>& pictures) {
        FILE* out = std::fopen(Path("small.gif").c_str(), "wb");
        {
            // The inner block destroys the writer before fclose, so its destructor runs while the
            // file is still open.
            CGifWriter gif(out, 4, 3, {BLACK, RED, GREEN}, 7);
            for (const auto& picture : pictures) gif.Add(picture.data());
            gif.Finish();
        }
        std::fclose(out);
        return ReadGif(Path("small.gif"), {0, 1, 2});
    }
};

TEST_F(GifWriterTest, LaterFramesHoldOnlyTheBoxOfChangedPixels) {
    std::vector<CColor> first(12, BLACK);
    std::vector<CColor> second = first;
    second[1 * 4 + 1] = RED;    // (1, 1)
    second[2 * 4 + 3] = GREEN;  // (3, 2)
    const std::vector<CColor> same = second;
    const std::vector<GifFrame> frames = WriteAndRead({first, second, same});

    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ((std::vector<int>{frames[0].left, frames[0].top, frames[0].width, frames[0].height}),
              (std::vector<int>{0, 0, 4, 3}));
    // The changed columns run from 1 to 3 and the rows from 1 to 2, so the box is 3 x 2 at (1, 1)
    // although just two of its six pixels differ.
    EXPECT_EQ((std::vector<int>{frames[1].left, frames[1].top, frames[1].width, frames[1].height}),
              (std::vector<int>{1, 1, 3, 2}));
    // An unchanged picture still takes a frame, of one transparent pixel.
    EXPECT_EQ(frames[2].width * frames[2].height, 1);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(frames[i].delayCs, 7);
        const std::vector<CColor>& expected = i == 0 ? first : second;
        for (std::size_t p = 0; p < 12; ++p)
            EXPECT_EQ(frames[i].composed.words[p], expected[p].Word()) << "frame " << i << " pixel " << p;
    }
}

TEST_F(GifWriterTest, RefusesAColourOutsideItsTable) {
    FILE* out = std::fopen(Path("bad.gif").c_str(), "wb");
    {
        CGifWriter gif(out, 4, 3, {BLACK, RED}, 5);
        std::vector<CColor> picture(12, BLACK);
        // GREEN is not in the two-colour table given to the writer, so one such pixel among twelve
        // has to make Add throw.
        picture[5] = GREEN;
        EXPECT_THROW(gif.Add(picture.data()), CWriteError);
    }
    std::fclose(out);
}

class ReplayGifTest : public ScratchTest {};

TEST_F(ReplayGifTest, EveryPresentedPictureIsAFrameAndTheLastEqualsThePng) {
    const WindowRun window = RunAsWindow(1714564800u, 100000, 25);
    const LabResult lab = RunLab({"replay", "--seed", "1714564800", "--gif", Path("run.gif"), "--png",
                                  Path("end.png")});
    ASSERT_EQ(lab.status, 0) << lab.err;
    const std::vector<GifFrame> frames = ReadGif(Path("run.gif"), {24});
    // The frame that finds nobody unhappy ends the run before it is counted as presented, so it
    // has no picture here.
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
        // moved[i] belongs to frame i + 1. The loop starts at 1 because the first frame holds the
        // whole picture whether or not an agent moved.
        if (!window.moved[i]) {
            EXPECT_EQ(frames[i].width * frames[i].height, 1) << "frame " << i + 1;
        }
    }
}

TEST_F(ReplayGifTest, EveryNthPictureAndAlwaysTheLast) {
    const WindowRun window = RunAsWindow(1714564800u, 100000);
    // The count below adds the last picture to those on the stride. With 20 presented, 1, 8 and 15
    // plus 20 make 19 / 7 + 2 = 4; with 15 the last is already on the stride and the sum would be
    // one too many.
    ASSERT_EQ(window.presented % 7 == 1, false) << "pick a seed whose last picture --every 7 would skip";
    const LabResult lab = RunLab({"replay", "--seed", "1714564800", "--gif", Path("run.gif"), "--every",
                                  "7", "--png", Path("end.png")});
    ASSERT_EQ(lab.status, 0) << lab.err;
    const std::vector<GifFrame> frames = ReadGif(Path("run.gif"));
    // Pictures 1, 8, 15, ... and then the last one.
    EXPECT_EQ(static_cast<int>(frames.size()), (window.presented - 1) / 7 + 2);
    // Seven pictures of 5 hundredths each pass per kept frame, so the delay is 7 * 5.
    EXPECT_EQ(frames[0].delayCs, 35);
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(frames.back().composed.words, ReadPng(Path("end.png")).words);
}

}  // namespace
