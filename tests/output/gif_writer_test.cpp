// The GIF writer, its files read back with giflib: after the first frame only
// the box of changed pixels, unchanged ones transparent, and every composed
// frame the picture given.
#include <gtest/gtest.h>

#include <cstdio>

#include "output/gif_writer.h"
#include "run/lab_error.h"
#include "tests/support/files.h"

namespace {

constexpr CColor BLACK{0, 0, 0};
constexpr CColor RED{220, 0, 0};
constexpr CColor GREEN{0, 150, 0};

class GifWriterTest : public ScratchTest {
protected:
    // Writes 4 x 3 pictures and reads them back.
    std::vector<GifFrame> WriteAndRead(const std::vector<std::vector<CColor>>& pictures) {
        FILE* out = std::fopen(Path("small.gif").c_str(), "wb");
        {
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
        picture[5] = GREEN;
        EXPECT_THROW(gif.Add(picture.data()), CWriteError);
    }
    std::fclose(out);
}

}  // namespace
