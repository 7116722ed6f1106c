// CColor's byte order and the canvas's SDL calls and buffer, against the fake SDL.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "gfx/canvas.h"
#include "tests/fakes/fake_sdl.h"

namespace {

using fake_sdl::Arg;
using fake_sdl::Call;
using fake_sdl::Fn;

constexpr int WIDTH = 24;  // not square, so a swapped width and height shows
constexpr int HEIGHT = 16;
// SDL_INIT_TIMER (0x01) together with SDL_INIT_VIDEO (0x20). This and the values below are plain
// numbers rather than SDL's names, so the expected logs state exactly what reaches SDL.
constexpr Uint32 INIT_TIMER_VIDEO = 0x21;
constexpr std::int64_t POS_UNDEFINED = 0x1FFF0000;
constexpr std::int64_t WINDOW_SHOWN = 4;
constexpr std::int64_t RENDERER_ACCELERATED = 2;
// SDL's format of one 32-bit word per pixel, 0xAARRGGBB, the same layout as CColor::Word(), so the
// buffer can be uploaded without conversion.
constexpr std::int64_t ARGB8888 = 0x16362004;
constexpr std::int64_t ACCESS_STATIC = 0;

// The constructor takes red, green, blue, alpha, but memory holds them as 3, 2, 1, 4. Read as a
// little-endian word that is 0x04010203, alpha in the top byte. Changing the order of the fields
// would swap channels on screen.
TEST(ColorTest, ChannelsLieInMemoryAsBlueGreenRedAlpha) {
    const CColor colour(1, 2, 3, 4);
    unsigned char bytes[4];
    std::memcpy(bytes, &colour, sizeof bytes);
    EXPECT_EQ(bytes[0], 3);
    EXPECT_EQ(bytes[1], 2);
    EXPECT_EQ(bytes[2], 1);
    EXPECT_EQ(bytes[3], 4);
    std::uint32_t word;
    std::memcpy(&word, &colour, sizeof word);
    EXPECT_EQ(word, 0x04010203u);
    EXPECT_EQ(colour.Word(), 0x04010203u);
}

// Leaving out alpha means 255, not 0: 10, 20, 30 become 0A, 14, 1E below an FF.
TEST(ColorTest, DefaultIsOpaqueBlack) {
    EXPECT_EQ(CColor().Word(), 0xFF000000u);
    EXPECT_EQ(CColor(10, 20, 30).Word(), 0xFF0A141Eu);
}

// The colour channels are not scaled by the alpha of 0x80.
TEST(ColorTest, PackedWordIsStoredUnchanged) {
    const CColor colour(0x80C0FFEEu);
    EXPECT_EQ(colour.a, 0x80);
    EXPECT_EQ(colour.r, 0xC0);
    EXPECT_EQ(colour.g, 0xFF);
    EXPECT_EQ(colour.b, 0xEE);
    EXPECT_EQ(colour.Word(), 0x80C0FFEEu);
}

// A fresh fake and a canvas of its own (not the program's global one).
class CanvasTest : public ::testing::Test {
protected:
    // No window is opened here; a test calls Init itself to watch it, or Open to begin with a
    // buffer.
    void SetUp() override { fake_sdl::Reset(); }
    void TearDown() override {
        // Frees the buffer, if any; the fake releases nothing else.
        if (canvas.renderer != nullptr) canvas.Close();
    }

    void Open() {
        canvas.Init("Halvarine", WIDTH, HEIGHT);
        canvas.CreateBuffer();
        // Clears the log once setup is done, so that a test's expected log starts with its own
        // first call. The handles in canvas stay usable as values to compare.
        fake_sdl::Reset();
    }

    // The pixels that differ from word, as (x, y) pairs in index order.
    std::vector<std::pair<int, int>> Differing(std::uint32_t word) const {
        std::vector<std::pair<int, int>> found;
        for (int y = 0; y < canvas.height; ++y)
            for (int x = 0; x < canvas.width; ++x)
                if (canvas.GetPixel(x, y).Word() != word) found.emplace_back(x, y);
        return found;
    }

    CCanvas canvas;
};

// The renderer is made for the window, so its call must come last and carry that window's handle.
// Init makes no pixel buffer; that waits for CreateBuffer, and until then Clear and Present work
// on the renderer directly.
TEST_F(CanvasTest, InitStartsSdlOpensTheWindowThenItsRenderer) {
    canvas.Init("Halvarine", WIDTH, HEIGHT);
    EXPECT_EQ(fake_sdl::Log(),
              (std::vector<Call>{
                  Call::Of(Fn::Init, {INIT_TIMER_VIDEO}),
                  Call::Of(Fn::CreateWindow,
                           {POS_UNDEFINED, POS_UNDEFINED, WIDTH, HEIGHT, WINDOW_SHOWN}, "Halvarine"),
                  Call::Of(Fn::CreateRenderer, {Arg(canvas.window), -1, RENDERER_ACCELERATED}),
              }));
    EXPECT_EQ(canvas.width, WIDTH);
    EXPECT_EQ(canvas.height, HEIGHT);
    EXPECT_NE(canvas.window, nullptr);
    EXPECT_NE(canvas.renderer, nullptr);
    EXPECT_NE(static_cast<void*>(canvas.window), static_cast<void*>(canvas.renderer));
    EXPECT_EQ(canvas.pixels, nullptr);
}

TEST_F(CanvasTest, InitPassesAnyTitle) {
    canvas.Init("Another title", WIDTH, HEIGHT);
    const std::vector<Call> log = fake_sdl::Log();
    // Stops here if a call is missing, since log[1] would otherwise read past the end.
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[1], Call::Of(Fn::CreateWindow,
                               {POS_UNDEFINED, POS_UNDEFINED, WIDTH, HEIGHT, WINDOW_SHOWN},
                               "Another title"));
}

// A new buffer is all zero words, alpha included, which is not the opaque black of a default
// CColor. The only SDL call is the one for the texture; the pixels themselves are ordinary memory.
TEST_F(CanvasTest, CreateBufferMakesAStaticArgbTextureAndAZeroedBuffer) {
    canvas.Init("Halvarine", WIDTH, HEIGHT);
    fake_sdl::Reset();
    canvas.CreateBuffer();
    EXPECT_EQ(fake_sdl::Log(), (std::vector<Call>{
                                   Call::Of(Fn::CreateTexture, {Arg(canvas.renderer), ARGB8888,
                                                                ACCESS_STATIC, WIDTH, HEIGHT}),
                               }));
    // Fatal, because Differing below reads through this pointer.
    ASSERT_NE(canvas.pixels, nullptr);
    EXPECT_NE(canvas.texture, nullptr);
    EXPECT_NE(static_cast<void*>(canvas.texture), static_cast<void*>(canvas.renderer));
    EXPECT_NE(static_cast<void*>(canvas.texture), static_cast<void*>(canvas.window));
    EXPECT_EQ(Differing(0x00000000u), (std::vector<std::pair<int, int>>{}));
}

// The colour has to be set before the clear, which uses the renderer's current draw colour.
// Channels go to SDL as red, green, blue, alpha, not in their memory order.
TEST_F(CanvasTest, ClearWithoutBufferClearsTheRendererInTheColour) {
    canvas.Init("Halvarine", WIDTH, HEIGHT);
    fake_sdl::Reset();
    canvas.Clear(CColor(1, 2, 3, 4));
    EXPECT_EQ(fake_sdl::Log(), (std::vector<Call>{
                                   Call::Of(Fn::SetRenderDrawColor, {Arg(canvas.renderer), 1, 2, 3, 4}),
                                   Call::Of(Fn::RenderClear, {Arg(canvas.renderer)}),
                               }));
}

// With a buffer, Clear changes memory only; the colour reaches the window at the next Present.
TEST_F(CanvasTest, ClearWithBufferWritesEveryPixelAndCallsNoSdl) {
    Open();
    canvas.Clear(CColor(1, 2, 3, 4));
    EXPECT_EQ(fake_sdl::Log(), std::vector<Call>{});
    EXPECT_EQ(Differing(0x04010203u), (std::vector<std::pair<int, int>>{}));
}

TEST_F(CanvasTest, PresentWithoutBufferOnlyPresents) {
    canvas.Init("Halvarine", WIDTH, HEIGHT);
    fake_sdl::Reset();
    canvas.Present();
    EXPECT_EQ(fake_sdl::Log(), (std::vector<Call>{
                                   Call::Of(Fn::RenderPresent, {Arg(canvas.renderer)}),
                               }));
}

// The upload must come before the copy, and the copy before presenting, or the window would show
// an older picture. The null rectangles mean the whole texture and the whole target. The pitch is
// in bytes, not pixels: 24 pixels of 4 bytes make 96 per row.
TEST_F(CanvasTest, PresentWithBufferUploadsCopiesAndPresents) {
    Open();
    canvas.Present();
    EXPECT_EQ(fake_sdl::Log(),
              (std::vector<Call>{
                  Call::Of(Fn::UpdateTexture,
                           {Arg(canvas.texture), Arg(nullptr), Arg(canvas.pixels), WIDTH * 4}),
                  Call::Of(Fn::RenderCopy,
                           {Arg(canvas.renderer), Arg(canvas.texture), Arg(nullptr), Arg(nullptr)}),
                  Call::Of(Fn::RenderPresent, {Arg(canvas.renderer)}),
              }));
}

TEST_F(CanvasTest, CloseWithoutBufferReleasesRendererWindowAndSdl) {
    canvas.Init("Halvarine", WIDTH, HEIGHT);
    // Taken before Close, so the expected log does not depend on what Close leaves in the canvas.
    SDL_Window* const window = canvas.window;
    SDL_Renderer* const renderer = canvas.renderer;
    fake_sdl::Reset();
    canvas.Close();
    EXPECT_EQ(fake_sdl::Log(), (std::vector<Call>{
                                   Call::Of(Fn::DestroyRenderer, {Arg(renderer)}),
                                   Call::Of(Fn::DestroyWindow, {Arg(window)}),
                                   Call::Of(Fn::Quit),
                               }));
}

// SDL_DestroyRenderer also frees the renderer's textures, so destroying the texture afterwards
// would use a dead handle. The window follows its renderer, and SDL_Quit comes last. The pixel
// pointer ends up null, which is how the canvas tells that it has no buffer.
TEST_F(CanvasTest, CloseWithBufferAlsoReleasesTheTextureFirst) {
    Open();
    SDL_Window* const window = canvas.window;
    SDL_Renderer* const renderer = canvas.renderer;
    SDL_Texture* const texture = canvas.texture;
    canvas.Close();
    EXPECT_EQ(fake_sdl::Log(), (std::vector<Call>{
                                   Call::Of(Fn::DestroyTexture, {Arg(texture)}),
                                   Call::Of(Fn::DestroyRenderer, {Arg(renderer)}),
                                   Call::Of(Fn::DestroyWindow, {Arg(window)}),
                                   Call::Of(Fn::Quit),
                               }));
    EXPECT_EQ(canvas.pixels, nullptr);
}

// Columns and rows 0 to 9 are written, 100 pixels, and x = 10 and y = 10 are left alone. The list
// is already in index order, so it needs no sorting.
TEST_F(CanvasTest, FillRectWritesTheHalfOpenRange) {
    Open();
    canvas.FillRect(0, 0, 10, 10, CColor(9, 9, 9));
    std::vector<std::pair<int, int>> expected;
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) expected.emplace_back(x, y);
    EXPECT_EQ(Differing(0x00000000u), expected);
    EXPECT_EQ(fake_sdl::Log(), std::vector<Call>{});
}

// Reversed corners count as an empty range; they are not swapped. Nothing is cleared between the
// cases, so a stray pixel from one would also show in those after it.
TEST_F(CanvasTest, FillRectOfAnEmptyRangeWritesNothing) {
    struct Case {
        const char* name;
        int x1, y1, x2, y2;
    };
    const Case cases[] = {
        {"x1 = x2", 5, 2, 5, 8},
        {"y1 = y2", 2, 5, 8, 5},
        {"x1 > x2", 8, 2, 5, 8},
        {"y1 > y2", 2, 8, 8, 5},
        {"both reversed", 8, 8, 2, 2},
    };
    Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        canvas.FillRect(c.x1, c.y1, c.x2, c.y2, CColor(9, 9, 9));
        EXPECT_EQ(Differing(0x00000000u), (std::vector<std::pair<int, int>>{}));
    }
}

}  // namespace
