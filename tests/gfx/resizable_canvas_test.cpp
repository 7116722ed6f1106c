// The canvas calls that the viewer adds: a resizable window sized to the
// display, a buffer that follows the window's size, and its title.
#include <gtest/gtest.h>

#include <vector>

#include "gfx/canvas.h"
#include "tests/fakes/fake_sdl.h"

namespace {

using fake_sdl::Arg;
using fake_sdl::Call;
using fake_sdl::Fn;

// SDL's timer flag, 0x1, together with its video flag, 0x20.
constexpr std::int64_t INIT_TIMER_VIDEO = 0x21;
constexpr std::int64_t POS_UNDEFINED = 0x1FFF0000;
// The window flags for shown, 0x4, and resizable, 0x20. A window opened without the second would
// log 0x4 alone.
constexpr std::int64_t SHOWN_RESIZABLE = 0x4 | 0x20;
constexpr std::int64_t RENDERER_ACCELERATED = 2;
constexpr std::int64_t ARGB8888 = 0x16362004;

class ResizableCanvasTest : public ::testing::Test {
protected:
    void SetUp() override { fake_sdl::Reset(); }
    // The first test never opens the canvas, so there is nothing to close and the renderer is
    // still null. In the others Close runs here even after a failed assertion.
    void TearDown() override {
        if (canvas.renderer != nullptr) canvas.Close();
    }
    CCanvas canvas;
};

TEST_F(ResizableCanvasTest, TheDisplaysAreaIsMeasuredOnceSdlHasStarted) {
    // The area starts 30 pixels down, as below a panel. Only its width and height are handed on,
    // not its position.
    fake_sdl::ScriptUsableBounds(SDL_Rect{0, 30, 1366, 738});
    int w = 0;
    int h = 0;
    UsableDisplaySize(w, h);
    EXPECT_EQ(w, 1366);
    EXPECT_EQ(h, 738);
    // SDL has to be started before it can be asked about displays, so the order matters. The
    // driver query is counted below but does not appear in this log.
    EXPECT_EQ(fake_sdl::Log(), (std::vector<Call>{
                                   Call::Of(Fn::Init, {INIT_TIMER_VIDEO}),
                                   Call::Of(Fn::GetDisplayUsableBounds, {0}),
                               }));
    // The same display check as every Init.
    EXPECT_EQ(fake_sdl::Count(Fn::GetCurrentVideoDriver), 1u);
}

TEST_F(ResizableCanvasTest, InitResizableOpensAResizableWindowAsInitDoes) {
    canvas.InitResizable("Halvarine view", 844, 500);
    canvas.SetMinimumSize(484, 500);
    canvas.SetTitle("Halvarine view - step 1");
    // The whole sequence is compared, so a call too many fails as well. The handles come from the
    // canvas itself, which shows that the minimum size and the title reach the window and not the
    // renderer.
    EXPECT_EQ(fake_sdl::Log(),
              (std::vector<Call>{
                  Call::Of(Fn::Init, {INIT_TIMER_VIDEO}),
                  Call::Of(Fn::CreateWindow, {POS_UNDEFINED, POS_UNDEFINED, 844, 500, SHOWN_RESIZABLE},
                           "Halvarine view"),
                  Call::Of(Fn::CreateRenderer, {Arg(canvas.window), -1, RENDERER_ACCELERATED}),
                  Call::Of(Fn::SetWindowMinimumSize, {Arg(canvas.window), 484, 500}),
                  Call::Of(Fn::SetWindowTitle, {Arg(canvas.window)}, "Halvarine view - step 1"),
              }));
    EXPECT_EQ(canvas.width, 844);
    EXPECT_EQ(canvas.height, 500);
}

TEST_F(ResizableCanvasTest, OutputSizeAsksTheRenderer) {
    canvas.InitResizable("Halvarine view", 844, 500);
    int w = 0;
    int h = 0;
    // With nothing scripted, the fake reports the size the window was created with.
    canvas.OutputSize(w, h);
    EXPECT_EQ(w, 844);
    EXPECT_EQ(h, 500);
    // A window manager's size, or a display's scale, wins over the one asked for.
    fake_sdl::ScriptOutputSize(1688, 1000);
    // The second call has to ask the renderer again: a size remembered from the first would still
    // be 844 by 500. The new one is exactly double, as on a display scaled by two.
    canvas.OutputSize(w, h);
    EXPECT_EQ(w, 1688);
    EXPECT_EQ(h, 1000);
    EXPECT_EQ(fake_sdl::Count(Fn::GetRendererOutputSize), 2u);
    EXPECT_EQ(fake_sdl::Log().back(), Call::Of(Fn::GetRendererOutputSize, {Arg(canvas.renderer)}));
}

TEST_F(ResizableCanvasTest, ResizeReplacesTheTextureAndTheBuffer) {
    canvas.InitResizable("Halvarine view", 30, 20);
    canvas.CreateBuffer();
    // Fills the old buffer with a colour that is not zero, so pixels carried over into the new one
    // would show.
    canvas.FillRect(0, 0, 30, 20, CColor(9, 9, 9));
    // Kept because Resize replaces the canvas's own pointer, and the log check needs the old one.
    SDL_Texture* const old = canvas.texture;
    fake_sdl::Reset();
    canvas.Resize(50, 40);
    // The old texture goes first, then one of the new size is made on the same renderer. The
    // window and the renderer are not created again.
    EXPECT_EQ(fake_sdl::Log(), (std::vector<Call>{
                                   Call::Of(Fn::DestroyTexture, {Arg(old)}),
                                   Call::Of(Fn::CreateTexture, {Arg(canvas.renderer), ARGB8888, 0, 50, 40}),
                               }));
    EXPECT_EQ(canvas.width, 50);
    EXPECT_EQ(canvas.height, 40);
    ASSERT_NE(canvas.pixels, nullptr);
    EXPECT_NE(static_cast<void*>(canvas.texture), static_cast<void*>(old));
    // The whole new buffer is there, and zeroed (the sanitizer build sees any
    // read past a buffer still of the old size).
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 50; ++x) ASSERT_EQ(canvas.GetPixel(x, y).Word(), 0u) << x << ", " << y;
    // Clears the log so that its entry 0 is the first call Present makes.
    fake_sdl::Reset();
    canvas.Present();
    // The last argument is the length of a row in bytes: 50 pixels of 4 bytes make 200. A row
    // length left over from the old width of 30 would be 120 and skew the picture.
    EXPECT_EQ(fake_sdl::Log()[0],
              Call::Of(Fn::UpdateTexture, {Arg(canvas.texture), Arg(nullptr), Arg(canvas.pixels), 50 * 4}));
}

}  // namespace
