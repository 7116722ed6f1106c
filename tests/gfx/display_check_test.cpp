// CSDL::Init's display check over the fake SDL: SDL falling back to its
// off-screen or dummy driver, unasked, is fatal; a driver named in
// SDL_VIDEODRIVER is left alone, as is a real one.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "gfx/canvas.h"
#include "tests/fakes/fake_sdl.h"
#include "tests/gfx/fatal_line.h"
#include "gfx/sdl.h"

namespace {

using fake_sdl::Fn;

// Sets SDL_VIDEODRIVER (or unsets it, for nullopt) for one test.
class VideoDriverVariable {
public:
    explicit VideoDriverVariable(const std::optional<std::string>& value) {
        const char* old = std::getenv("SDL_VIDEODRIVER");
        if (old != nullptr) saved_ = old;
        if (value)
            setenv("SDL_VIDEODRIVER", value->c_str(), 1);
        else
            unsetenv("SDL_VIDEODRIVER");
    }
    ~VideoDriverVariable() {
        if (saved_)
            setenv("SDL_VIDEODRIVER", saved_->c_str(), 1);
        else
            unsetenv("SDL_VIDEODRIVER");
    }
    VideoDriverVariable(const VideoDriverVariable&) = delete;
    VideoDriverVariable& operator=(const VideoDriverVariable&) = delete;

private:
    std::optional<std::string> saved_;
};

class DisplayCheckTest : public ::testing::Test {
protected:
    void SetUp() override { fake_sdl::Reset(); }
    CSDL facade;
};

TEST_F(DisplayCheckTest, AFallbackDriverNobodyAskedForIsFatal) {
    const struct {
        const char* driver;
        std::optional<std::string> variable;
    } cases[] = {
        {"offscreen", std::nullopt},
        {"dummy", std::nullopt},
        // An empty variable asks for nothing, as SDL reads it.
        {"offscreen", std::string()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.driver) + (c.variable ? ", SDL_VIDEODRIVER empty" : ""));
        fake_sdl::Reset();
        fake_sdl::ScriptVideoDriver(c.driver);
        const VideoDriverVariable variable(c.variable);
        EXPECT_EXIT(
            {
                OnlyStdoutIsSeen();
                facade.Init(SDL_INIT_TIMER | SDL_INIT_VIDEO);
            },
            testing::ExitedWithCode(1),
            Exactly(std::string("Error in CSDL::Init : no display: SDL fell back to the ") + c.driver +
                    " video driver\n"));
    }
}

TEST_F(DisplayCheckTest, TheWindowProgramsSetUpStopsBeforeAnyWindow) {
    fake_sdl::ScriptVideoDriver("offscreen");
    const VideoDriverVariable variable(std::nullopt);
    EXPECT_EXIT(
        {
            OnlyStdoutIsSeen();
            std::atexit([] {
                for (const fake_sdl::Call& call : fake_sdl::Log()) std::printf("%s\n", fake_sdl::Name(call.fn));
            });
            CCanvas canvas;
            canvas.Init("Halvarine", 8, 8);
        },
        testing::ExitedWithCode(1),
        Exactly("Error in CSDL::Init : no display: SDL fell back to the offscreen video driver\nSDL_Init\n"));
}

TEST_F(DisplayCheckTest, AskedForOrRealDriversPass) {
    const struct {
        const char* driver;
        std::optional<std::string> variable;
    } cases[] = {
        {"offscreen", std::string("offscreen")},
        {"dummy", std::string("dummy")},
        {"offscreen", std::string("x11,offscreen")},
        {"x11", std::nullopt},
        {"wayland", std::string("wayland")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.driver);
        fake_sdl::Reset();
        fake_sdl::ScriptVideoDriver(c.driver);
        const VideoDriverVariable variable(c.variable);
        facade.Init(SDL_INIT_TIMER | SDL_INIT_VIDEO);
        EXPECT_EQ(fake_sdl::Count(Fn::Init), 1u);
    }
}

// (The fake answers null until SDL_Init has started the video, so a check
// made before SDL_Init would let the fallback through: the first test sees to
// the order.)
TEST_F(DisplayCheckTest, TheDriverIsReadOnceAndOnlyForVideo) {
    const VideoDriverVariable variable(std::nullopt);
    facade.Init(SDL_INIT_VIDEO);
    EXPECT_EQ(fake_sdl::Count(Fn::GetCurrentVideoDriver), 1u);
    fake_sdl::Reset();
    fake_sdl::ScriptVideoDriver("offscreen");
    facade.Init(SDL_INIT_TIMER);
    EXPECT_EQ(fake_sdl::Count(Fn::GetCurrentVideoDriver), 0u);
}

}  // namespace
