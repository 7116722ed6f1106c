// CSDL::Init's display check over the fake SDL: SDL falling back to its
// off-screen or dummy driver, unasked, is fatal; a driver named in
// SDL_VIDEODRIVER is left alone, as is a real one. And the Wayland driver is
// left out of SDL's turn exactly when nothing could lead it to a compositor.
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

// Sets an environment variable (or unsets it, for nullopt) for one test.
class Variable {
public:
    // Only the pointer to the name is kept, so the name must outlive the object; the uses here
    // pass string literals. A nullopt value unsets the variable, while an empty string sets it to
    // empty, and the tests below treat these as separate cases.
    Variable(const char* name, const std::optional<std::string>& value) : name_(name) {
        const char* old = std::getenv(name);
        // Copied into a string before the change below, because setenv and unsetenv may invalidate
        // the text that getenv points to.
        if (old != nullptr) saved_ = old;
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }
    // Puts back what the constructor found, also when a test returns early on a failed assertion.
    // A variable that did not exist before is removed again rather than left empty.
    ~Variable() {
        if (saved_)
            setenv(name_, saved_->c_str(), 1);
        else
            unsetenv(name_);
    }
    // A copy would restore the old value a second time, possibly while the original is still meant
    // to hold the new one.
    Variable(const Variable&) = delete;
    Variable& operator=(const Variable&) = delete;

private:
    const char* name_;
    std::optional<std::string> saved_;
};

// SDL_VIDEODRIVER for one test.
class VideoDriverVariable : public Variable {
public:
    explicit VideoDriverVariable(const std::optional<std::string>& value) : Variable("SDL_VIDEODRIVER", value) {}
};

class DisplayCheckTest : public ::testing::Test {
protected:
    // The fake's script and call log are global, so each test starts from a clean one.
    void SetUp() override { fake_sdl::Reset(); }
    CSDL facade;
};

TEST_F(DisplayCheckTest, AFallbackDriverNobodyAskedForIsFatal) {
    // A null variable means SDL_VIDEODRIVER is not in the environment at all. Together with the
    // empty string, these are the two ways of asking for no driver.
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
        // SetUp runs once for the test, not once per case, so the loop has to reset the fake
        // itself.
        fake_sdl::Reset();
        fake_sdl::ScriptVideoDriver(c.driver);
        // Must be set before EXPECT_EXIT, because the child process that runs Init takes its
        // environment from here.
        const VideoDriverVariable variable(c.variable);
        // The block runs in a child process, so the exit ends only the child and the loop goes on.
        // For "dummy" the whole expected output is "Error in CSDL::Init : no display: SDL fell
        // back to the dummy video driver" and a newline.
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
    // The same failure reached through CCanvas::Init. The expected text ends with SDL_Init as the
    // only logged call, which shows that neither a window nor a renderer was asked for.
    EXPECT_EXIT(
        {
            OnlyStdoutIsSeen();
            std::atexit([] {
                // Exit handlers run before standard output is flushed and closed, so these names
                // still come out, after the error line. The driver query is missing from the
                // expected names because the fake counts it without logging it.
                for (const fake_sdl::Call& call : fake_sdl::Log()) std::printf("%s\n", fake_sdl::Name(call.fn));
            });
            CCanvas canvas;
            canvas.Init("Halvarine", 8, 8);
        },
        testing::ExitedWithCode(1),
        Exactly("Error in CSDL::Init : no display: SDL fell back to the offscreen video driver\nSDL_Init\n"));
}

TEST_F(DisplayCheckTest, AskedForOrRealDriversPass) {
    // The variable may hold a list: "x11,offscreen" names offscreen, so ending up there counts as
    // asked for. A real driver passes whether the variable is unset, as for x11 here, or names it,
    // as for wayland.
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
        // Called in the test process itself, without a child: if the check were fatal here, the
        // whole test program would end with status 1.
        facade.Init(SDL_INIT_TIMER | SDL_INIT_VIDEO);
        EXPECT_EQ(fake_sdl::Count(Fn::Init), 1u);
    }
}

// What could lead libwayland to a compositor, for one test: none unless set.
struct SWaylandWay {
    // The cases below fill these by position, as socket, display, runtimeDir, so a change of order
    // would silently change what they test.
    std::optional<std::string> socket, display, runtimeDir;
};

class WaylandVariables {
public:
    // All three variables are set or unset, also those the case says nothing about, so the desktop
    // session that runs the tests cannot lend a way to a compositor.
    explicit WaylandVariables(const SWaylandWay& way)
        : socket_("WAYLAND_SOCKET", way.socket),
          display_("WAYLAND_DISPLAY", way.display),
          runtimeDir_("XDG_RUNTIME_DIR", way.runtimeDir) {}

private:
    Variable socket_, display_, runtimeDir_;
};

TEST_F(DisplayCheckTest, WaylandIsLeftOutOfSDLsTurnOnlyWhenItCannotConnect) {
    // The driver list scripted below without wayland, in the same order and joined by commas.
    const char* const OTHERS = "x11,KMSDRM,offscreen,dummy";
    // A socket is enough alone, and so is an absolute display path or an absolute runtime folder.
    // A bare display name such as "wayland-0" is looked up in the runtime folder, so without one
    // it leads nowhere. A driver asked for in SDL_VIDEODRIVER means no hint, even with no way to a
    // compositor.
    const struct {
        const char* what;
        SWaylandWay way;
        std::optional<std::string> asked;  // SDL_VIDEODRIVER
        const char* hint;                  // null: none set
    } cases[] = {
        {"no way to a compositor", {}, std::nullopt, OTHERS},
        {"SDL_VIDEODRIVER empty, which asks for nothing", {}, std::string(), OTHERS},
        {"a display name with no runtime folder", {std::nullopt, std::string("wayland-0"), std::nullopt}, std::nullopt,
         OTHERS},
        {"a runtime folder that is not absolute", {std::nullopt, std::nullopt, std::string("run/user")}, std::nullopt,
         OTHERS},
        {"a runtime folder", {std::nullopt, std::nullopt, std::string("/run/user/0")}, std::nullopt, nullptr},
        {"an absolute display", {std::nullopt, std::string("/tmp/wayland-1"), std::nullopt}, std::nullopt, nullptr},
        {"a socket handed over", {std::string("3"), std::nullopt, std::nullopt}, std::nullopt, nullptr},
        {"a driver asked for", {}, std::string("x11"), nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fake_sdl::Reset();
        fake_sdl::ScriptVideoDrivers({"x11", "wayland", "KMSDRM", "offscreen", "dummy"});
        // The list above is what SDL has to choose from; this is the driver it reports after
        // starting. A real one lets Init return, so that the hint can be read.
        fake_sdl::ScriptVideoDriver("x11");
        const WaylandVariables wayland(c.way);
        const VideoDriverVariable variable(c.asked);
        facade.Init(SDL_INIT_TIMER | SDL_INIT_VIDEO);
        EXPECT_EQ(fake_sdl::Count(Fn::Init), 1u);
        // The streamed text is evaluated only when the check fails, and then the hint is not null.
        if (c.hint == nullptr)
            EXPECT_EQ(fake_sdl::VideoDriverHint(), nullptr) << fake_sdl::VideoDriverHint();
        else
            EXPECT_STREQ(fake_sdl::VideoDriverHint(), c.hint);
    }
}

TEST_F(DisplayCheckTest, NoHintWithoutAWaylandDriverOrWithoutVideo) {
    // The empty braces leave all three members nullopt, so every way to a compositor is closed and
    // only the driver list or the missing video flag can keep the hint away.
    const WaylandVariables wayland({});
    const VideoDriverVariable variable(std::nullopt);
    fake_sdl::ScriptVideoDrivers({"x11", "offscreen", "dummy"});
    facade.Init(SDL_INIT_TIMER | SDL_INIT_VIDEO);
    EXPECT_EQ(fake_sdl::VideoDriverHint(), nullptr);
    fake_sdl::Reset();
    fake_sdl::ScriptVideoDrivers({"x11", "wayland"});
    // Now wayland is in the list, but the timer alone starts no video, so there is no driver to
    // choose and no hint to set.
    facade.Init(SDL_INIT_TIMER);
    EXPECT_EQ(fake_sdl::VideoDriverHint(), nullptr);
}

TEST_F(DisplayCheckTest, AFallbackIsStillFatalWhenWaylandWasLeftOut) {
    const WaylandVariables wayland({});
    const VideoDriverVariable variable(std::nullopt);
    fake_sdl::ScriptVideoDrivers({"x11", "wayland", "offscreen"});
    fake_sdl::ScriptVideoDriver("offscreen");
    // Leaving wayland out must not count as somebody asking for the drivers that remain: the hint
    // names offscreen here, yet landing on it is still fatal.
    EXPECT_EXIT(
        {
            OnlyStdoutIsSeen();
            facade.Init(SDL_INIT_TIMER | SDL_INIT_VIDEO);
        },
        testing::ExitedWithCode(1), Exactly("Error in CSDL::Init : no display: SDL fell back to the offscreen video driver\n"));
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
    // The scripted offscreen driver would be fatal with video. Without the video flag it is not
    // even asked for, and Init returns.
    facade.Init(SDL_INIT_TIMER);
    EXPECT_EQ(fake_sdl::Count(Fn::GetCurrentVideoDriver), 0u);
}

}  // namespace
