// The new calls' failures take the layer's one way out: "Error in
// CSDL::<Method> : <SDL's text>" on standard output, status 1.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "gfx/canvas.h"
#include "tests/fakes/fake_sdl.h"
#include "tests/gfx/fatal_line.h"
#include "gfx/text.h"

namespace {

using fake_sdl::Fn;

constexpr const char* FAKE_ERROR = "the fake says no";

TEST(ViewerFatalDeathTest, EachNewCallThatFailsEndsTheProcess) {
    // The steps are plain function pointers, so the lambdas cannot capture anything and each
    // builds the canvas or font it needs.
    struct Case {
        Fn fn;
        const char* where;
        void (*run)();
    };
    // Each case makes the calls that must succeed first and then the one that fails. The name in
    // the message is given separately because it can differ from the fake's own, as in
    // RenderUTF8_Blended.
    const Case cases[] = {
        {Fn::GetDisplayUsableBounds, "CSDL::GetDisplayUsableBounds",
         [] {
             int w, h;
             UsableDisplaySize(w, h);
         }},
        {Fn::GetRendererOutputSize, "CSDL::GetRendererOutputSize",
         [] {
             CCanvas canvas;
             canvas.InitResizable("Halvarine view", 8, 8);
             int w, h;
             canvas.OutputSize(w, h);
         }},
        {Fn::CreateWindow, "CSDL::CreateWindow",
         [] {
             CCanvas canvas;
             canvas.InitResizable("Halvarine view", 8, 8);
         }},
        {Fn::TtfInit, "CSDL::TtfInit",
         [] {
             CFont font;
             font.Open("font.ttf", 13);
         }},
        {Fn::OpenFont, "CSDL::OpenFont",
         [] {
             CFont font;
             // The same steps as for TtfInit: which call fails is decided by the fake, not by what
             // is run.
             font.Open("font.ttf", 13);
         }},
        {Fn::RenderUTF8Blended, "CSDL::RenderUTF8_Blended",
         [] {
             CFont font;
             font.Open("font.ttf", 13);
             font.Render("step 1");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        fake_sdl::Reset();
        // Armed before the child process starts, so the child begins with the failure in place.
        // Only the named call fails, and those leading up to it go through.
        fake_sdl::FailNext(c.fn, FAKE_ERROR);
        // If the failing call returned instead of ending the process, the child would outlive the
        // block and the case would fail.
        EXPECT_EXIT(
            {
                OnlyStdoutIsSeen();
                c.run();
            },
            testing::ExitedWithCode(1), Exactly(std::string("Error in ") + c.where + " : " + FAKE_ERROR + "\n"));
    }
}

}  // namespace
