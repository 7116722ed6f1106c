// Text over the fake SDL_ttf: the calls CFont makes, the coverage it reads
// back from the rendered surface, and how DrawCoverage blends and clips.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "tests/gfx/canvas_buffer.h"
#include "tests/fakes/fake_sdl.h"
#include "gfx/text.h"

namespace {

using fake_sdl::Arg;
using fake_sdl::Call;
using fake_sdl::Fn;

constexpr const char* FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr std::int64_t OPAQUE_WHITE = 0xFFFFFFFF;

class FontTest : public ::testing::Test {
protected:
    void SetUp() override { fake_sdl::Reset(); }
    CFont font;
};

TEST_F(FontTest, OpenStartsSdlTtfAndLearnsTheLineSkip) {
    font.Open(FONT, 13);
    const std::vector<Call> log = fake_sdl::Log();
    // SDL_ttf has to be running before it can open a font, and the line skip can only be asked of
    // an open font, so the three calls have one possible order.
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0], Call::Of(Fn::TtfInit));
    // The file name is kept cut to the log's title size.
    EXPECT_EQ(log[1], Call::Of(Fn::OpenFont, {13}, FONT));
    EXPECT_EQ(log[2].fn, Fn::FontLineSkip);
    // The font's handle is not known beforehand, so it is enough that it is not null.
    EXPECT_NE(log[2].args[0], 0);
    EXPECT_EQ(font.LineSkip(), fake_sdl::FONT_LINE_SKIP);
    EXPECT_TRUE(font.IsOpen());
}

TEST_F(FontTest, RenderReadsTheCoverageAndFreesTheSurface) {
    font.Open(FONT, 13);
    // Drops the calls made by Open, so the log below holds only what Render does.
    fake_sdl::Reset();
    const CCoverage mask = font.Render("step 12");
    const std::vector<Call> log = fake_sdl::Log();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].fn, Fn::RenderUTF8Blended);
    // The text is rendered in opaque white; the ink's colour comes in only later, in DrawCoverage,
    // so one mask can serve any colour.
    EXPECT_EQ(log[0].args[1], OPAQUE_WHITE);
    EXPECT_STREQ(log[0].title.data(), "step 12");
    EXPECT_EQ(log[1].fn, Fn::FreeSurface);
    // The surface is already gone when the mask is read below, so the mask has to hold its own
    // copy of the coverage.
    EXPECT_EQ(fake_sdl::LiveSurfaces(), 0u);
    // "step 12" has seven characters, counting the space, and each is one fixed-width glyph in the
    // fake.
    ASSERT_EQ(mask.width, 7 * fake_sdl::GLYPH_WIDTH);
    ASSERT_EQ(mask.height, fake_sdl::GLYPH_HEIGHT);
    // Row by row through the surface's pitch, which is wider than its width.
    for (int y = 0; y < mask.height; ++y)
        for (int x = 0; x < mask.width; ++x) ASSERT_EQ(mask.At(x, y), fake_sdl::GlyphAlpha(x, y)) << x << ", " << y;
}

TEST_F(FontTest, EmptyTextAsksNothing) {
    font.Open(FONT, 13);
    fake_sdl::Reset();
    // An empty text gives an empty mask without reaching SDL_ttf at all, so callers need no
    // special case for it.
    const CCoverage mask = font.Render("");
    EXPECT_EQ(mask.width, 0);
    EXPECT_EQ(mask.height, 0);
    EXPECT_EQ(fake_sdl::Log(), std::vector<Call>{});
}

TEST_F(FontTest, CloseReleasesTheFontThenSdlTtfOnce) {
    font.Open(FONT, 13);
    // Entry 2 of the log is the line skip call that Open makes, and its first argument is the
    // font's handle.
    const std::int64_t handle = fake_sdl::Log()[2].args[0];
    fake_sdl::Reset();
    font.Close();
    // The second Close finds nothing open and must add no call: closing the font or shutting
    // SDL_ttf down twice would show in the log.
    font.Close();
    // The font is released while SDL_ttf is still running; after TTF_Quit its handle could no
    // longer be closed.
    EXPECT_EQ(fake_sdl::Log(), (std::vector<Call>{
                                   Call::Of(Fn::CloseFont, {handle}),
                                   Call::Of(Fn::TtfQuit),
                               }));
    EXPECT_FALSE(font.IsOpen());
}

// Builds a mask by hand, without a font. The caller has to give w * h coverage values, since
// nothing here checks the count.
CCoverage Mask(int w, int h, std::vector<std::uint8_t> alpha) {
    CCoverage mask;
    mask.width = w;
    mask.height = h;
    mask.alpha = std::move(alpha);
    return mask;
}

TEST(DrawCoverageTest, BlendsInProportionToCoverage) {
    SCanvasBuffer buffer(3, 1, CColor(0, 100, 200, 255));
    // Coverage 0 leaves the background, 255 replaces it and 128 mixes them. For the third pixel,
    // red is (0 * 127 + 255 * 128 + 127) / 255 = 128, green is (100 * 127 + 255 * 128 + 127) / 255
    // = 178, and blue is (200 * 127 + 0 + 127) / 255 = 100, each rounded down by the integer
    // division.
    DrawCoverage(buffer.canvas, 0, 0, Mask(3, 1, {0, 255, 128}), CColor(255, 255, 0, 255), SClip{0, 0, 3, 1});
    EXPECT_EQ(buffer.canvas.GetPixel(0, 0).Word(), CColor(0, 100, 200, 255).Word());
    EXPECT_EQ(buffer.canvas.GetPixel(1, 0).Word(), CColor(255, 255, 0, 255).Word());
    // (back * 127 + front * 128 + 127) / 255 for each channel.
    EXPECT_EQ(buffer.canvas.GetPixel(2, 0).Word(), CColor(128, 178, 100, 255).Word());
}

TEST(DrawCoverageTest, StaysInsideTheClipAndTheCanvas) {
    const CColor back(10, 10, 10, 255);
    const CColor ink(200, 200, 200, 255);
    // Full coverage for a mask of 5 by 5, so a pixel that is drawn becomes exactly the ink and can
    // be recognised by comparing words.
    const std::vector<std::uint8_t> full(25, 255);
    // The canvas is 6 by 6. A mask at 1, 1 covers 1 to 5 and the first clip leaves 1 and 2; at 4,
    // 4 the canvas's edge leaves 4 and 5; at -3, -3 the mask covers -3 to 1 and only 0 and 1 are
    // on the canvas. The last clip lies wholly outside, so nothing is drawn.
    const struct {
        const char* name;
        int x, y;
        SClip clip;
        std::vector<std::pair<int, int>> inked;
    } cases[] = {
        {"clip cuts the right and bottom", 1, 1, SClip{0, 0, 3, 3}, {{1, 1}, {2, 1}, {1, 2}, {2, 2}}},
        {"clip cuts the left and top", 0, 0, SClip{3, 3, 9, 9}, {{3, 3}, {4, 3}, {3, 4}, {4, 4}}},
        {"past the canvas's corner", 4, 4, SClip{0, 0, 99, 99}, {{4, 4}, {5, 4}, {4, 5}, {5, 5}}},
        {"before the canvas's corner", -3, -3, SClip{-9, -9, 99, 99}, {{0, 0}, {1, 0}, {0, 1}, {1, 1}}},
        {"clip outside", 0, 0, SClip{10, 10, 5, 5}, {}},
    };
    for (const auto& c : cases) {
        // A fresh canvas for each case, so ink from the one before cannot be counted.
        SCanvasBuffer buffer(6, 6, back);
        DrawCoverage(buffer.canvas, c.x, c.y, Mask(5, 5, full), ink, c.clip);
        std::vector<std::pair<int, int>> inked;
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 6; ++x)
                if (buffer.canvas.GetPixel(x, y).Word() == ink.Word()) inked.emplace_back(x, y);
        std::sort(inked.begin(), inked.end(), [](auto a, auto b) { return a.second != b.second ? a.second < b.second : a.first < b.first; });
        // Compares the exact set of pixels, so one drawn outside the clip fails just as a missing
        // one does.
        EXPECT_EQ(inked, c.inked) << c.name;
    }
}

}  // namespace
