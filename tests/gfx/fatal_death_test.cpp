// The layer's one failure path: a failed SDL call (or pixel buffer) prints one
// line on standard output and ends the process with status 1.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "gfx/canvas.h"
#include "tests/fakes/fake_sdl.h"
#include "tests/gfx/fatal_line.h"

// The out-of-memory case asks for an impossible pixel buffer: under
// AddressSanitizer calloc must then return null, as it does without it.
extern "C" __attribute__((used)) const char* __asan_default_options() {
    return "allocator_may_return_null=1";
}

namespace {

using fake_sdl::Fn;

constexpr const char* FAKE_ERROR = "the fake says no";

void OpenCanvas(CCanvas& canvas) {
    canvas.Init("Halvarine", 8, 8);
    canvas.CreateBuffer();
}

class FatalDeathTest : public ::testing::Test {
protected:
    void SetUp() override { fake_sdl::Reset(); }
    CCanvas canvas;
};

TEST_F(FatalDeathTest, EachTestedCallThatFailsEndsTheProcess) {
    struct Case {
        Fn fn;
        const char* where;
        void (*run)(CCanvas&);
    };
    const Case cases[] = {
        {Fn::Init, "CSDL::Init", [](CCanvas& c) { c.Init("Halvarine", 8, 8); }},
        {Fn::CreateWindow, "CSDL::CreateWindow", [](CCanvas& c) { c.Init("Halvarine", 8, 8); }},
        {Fn::CreateRenderer, "CSDL::CreateRenderer",
         [](CCanvas& c) { c.Init("Halvarine", 8, 8); }},
        {Fn::SetRenderDrawColor, "CSDL::SetRenderDrawColor",
         [](CCanvas& c) {
             c.Init("Halvarine", 8, 8);
             c.Clear(CColor());
         }},
        {Fn::RenderClear, "CSDL::RenderClear",
         [](CCanvas& c) {
             c.Init("Halvarine", 8, 8);
             c.Clear(CColor());
         }},
        {Fn::CreateTexture, "CSDL::CreateTexture", OpenCanvas},
        {Fn::UpdateTexture, "CSDL::UpdateTexture",
         [](CCanvas& c) {
             OpenCanvas(c);
             c.Present();
         }},
        {Fn::RenderCopy, "CSDL::RenderCopy",
         [](CCanvas& c) {
             OpenCanvas(c);
             c.Present();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        fake_sdl::Reset();
        fake_sdl::FailNext(c.fn, FAKE_ERROR);
        EXPECT_EXIT(
            {
                OnlyStdoutIsSeen();
                c.run(canvas);
            },
            testing::ExitedWithCode(1),
            Exactly(std::string("Error in ") + c.where + " : " + FAKE_ERROR + "\n"));
    }
}

TEST_F(FatalDeathTest, FailedWindowIsFollowedByNoRenderer) {
    fake_sdl::FailNext(Fn::CreateWindow, FAKE_ERROR);
    // At exit, before standard output is flushed, the child appends the calls
    // that reached the fake, so the one expected text shows both.
    EXPECT_EXIT(
        {
            OnlyStdoutIsSeen();
            std::atexit([] {
                for (const fake_sdl::Call& call : fake_sdl::Log())
                    std::printf("%s\n", fake_sdl::Name(call.fn));
            });
            canvas.Init("Halvarine", 8, 8);
        },
        testing::ExitedWithCode(1),
        Exactly(std::string("Error in CSDL::CreateWindow : ") + FAKE_ERROR +
                "\nSDL_Init\nSDL_CreateWindow\nSDL_GetError\n"));
}

TEST_F(FatalDeathTest, UnallocatableBufferEndsTheProcess) {
    EXPECT_EXIT(
        {
            OnlyStdoutIsSeen();
            canvas.Init("Halvarine", INT_MAX, INT_MAX);
            canvas.CreateBuffer();
            // Only reached if the buffer was allocated after all.
            canvas.SetPixel(0, 0, CColor());
        },
        testing::ExitedWithCode(1), Exactly("Error in CCanvas::CreateBuffer : Out of memory\n"));
}

}  // namespace
