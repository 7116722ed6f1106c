// CInput against the fake SDL's scripted event queue.
#include <gtest/gtest.h>

#include <vector>

#include "tests/fakes/fake_sdl.h"
#include "gfx/input.h"

namespace {

using fake_sdl::Call;
using fake_sdl::Fn;

class InputTest : public ::testing::Test {
protected:
    void SetUp() override { fake_sdl::Reset(); }

    // Fails with the state shown when it differs from the expected one.
    void ExpectState(int mouseX, int mouseY, bool quit) const {
        // The quit state is checked through the field and through IsQuit, so the two cannot drift
        // apart.
        EXPECT_EQ(input.mouseX, mouseX);
        EXPECT_EQ(input.mouseY, mouseY);
        EXPECT_EQ(input.quit, quit);
        EXPECT_EQ(input.IsQuit(), quit);
    }

    CInput input;
};

TEST_F(InputTest, StartsWithMouseAtOriginAndNoQuit) { ExpectState(0, 0, false); }

TEST_F(InputTest, TakesOneEventPerPoll) {
    // The quit is queued ahead of the motion, so a Poll that drained the whole queue would already
    // show the mouse at 123, 45 after the first call.
    fake_sdl::PushEvent(fake_sdl::QuitEvent());
    fake_sdl::PushEvent(fake_sdl::MouseMotionEvent(123, 45));

    input.Poll();
    ExpectState(0, 0, true);
    input.Poll();
    ExpectState(123, 45, true);
    EXPECT_EQ(fake_sdl::Count(Fn::PollEvent), 2u);
}

TEST_F(InputTest, EmptyQueueChangesNothing) {
    fake_sdl::PushEvent(fake_sdl::MouseMotionEvent(7, 8));
    input.Poll();
    // The queue is empty from here on. These two polls must keep the last position, 7, 8, rather
    // than go back to the origin.
    input.Poll();
    input.Poll();
    ExpectState(7, 8, false);
}

TEST_F(InputTest, OtherEventsAreConsumedWithoutEffect) {
    // Zeroed first, since SDL_Event is a union and only the two fields below are set.
    SDL_Event window{};
    window.type = SDL_WINDOWEVENT;
    window.window.event = SDL_WINDOWEVENT_EXPOSED;
    fake_sdl::PushEvent(fake_sdl::KeyDownEvent());
    fake_sdl::PushEvent(window);
    fake_sdl::PushEvent(fake_sdl::QuitEvent());

    input.Poll();
    input.Poll();
    ExpectState(0, 0, false);
    // Both were taken off the queue: the quit behind them comes next.
    input.Poll();
    ExpectState(0, 0, true);
}

TEST_F(InputTest, QuitStaysSetWhileTheMouseKeepsMoving) {
    // The second quit must not switch the flag back, and the position is taken as it comes: -3 and
    // 600 are neither clamped nor rejected.
    fake_sdl::PushEvent(fake_sdl::QuitEvent());
    fake_sdl::PushEvent(fake_sdl::MouseMotionEvent(-3, 600));
    fake_sdl::PushEvent(fake_sdl::QuitEvent());
    fake_sdl::PushEvent(fake_sdl::KeyDownEvent());
    // Six polls for four events, so the last two also show that an empty queue leaves the quit
    // set.
    for (int i = 0; i < 6; ++i) input.Poll();
    ExpectState(-3, 600, true);
}

TEST_F(InputTest, DelayPassesItsValue) {
    input.Delay(50);
    // The largest 32-bit value has to arrive as 4294967295; passing through a signed int on the
    // way would log -1.
    input.Delay(0xFFFFFFFFu);
    EXPECT_EQ(fake_sdl::Log(), (std::vector<Call>{
                                   Call::Of(Fn::Delay, {50}),
                                   Call::Of(Fn::Delay, {0xFFFFFFFF}),
                               }));
}

}  // namespace
