// No heap allocation during the frames: the program's real frame loop, over the
// fake SDL, runs from the first frame after set-up until the model converges
// and then idles a while, and the heap counter must not move.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <string>
#include <vector>

#include "gfx/canvas.h"
#include "tests/fakes/fake_sdl.h"
#include "app/frame.h"
#include "tests/alloc/heap_counter.h"
#include "gfx/input.h"
#include "model/model.h"

namespace {

// A start second whose run lasts some 700 frames before it converges.
constexpr unsigned RUN_SEED = 1;
constexpr int IDLE_STEPS = 200;
// Far fewer frames would mean the measured stretch proves little.
constexpr int MIN_FRAMES = 300;

// Sends standard output to /dev/null at the descriptor, so the thousands of
// statistics lines stay out of the test log while printf still formats and
// buffers them as in the program. The FILE and its buffer stay the same; the
// buffer already exists, since the test framework has printed before.
class DiscardedStdout {
public:
    DiscardedStdout() {
        std::fflush(stdout);
        saved_ = dup(STDOUT_FILENO);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        close(null);
    }
    ~DiscardedStdout() {
        std::fflush(stdout);
        dup2(saved_, STDOUT_FILENO);
        close(saved_);
    }
    DiscardedStdout(const DiscardedStdout&) = delete;
    DiscardedStdout& operator=(const DiscardedStdout&) = delete;

private:
    int saved_;
};

TEST(NoAllocationTest, FramesAndIdleStepsNeverTouchTheHeap) {
    // Set-up, as main does it, over the fake SDL.
    fake_sdl::Reset();
    input = CInput();
    canvas.Init(WINDOW_TITLE, WINDOW_SIZE, WINDOW_SIZE);
    canvas.CreateBuffer();
    canvas.Clear(BACKGROUND);
    std::srand(RUN_SEED);
    const Palette palette = PALETTE;
    ClearGrid();
    SeedGrid();

    int frames = 0;
    heap_counter::Counts counts{};
    {
        DiscardedStdout discarded;
        // One frame outside the count: whatever stdio or the system sets up
        // on first use is set-up, not per-frame work.
        ASSERT_TRUE(RunFrame(palette));
        counts = heap_counter::During([&] {
            while (RunFrame(palette)) ++frames;
            // The idle phase of main after convergence.
            for (int i = 0; i < IDLE_STEPS && !input.IsQuit(); ++i) {
                input.Delay(FRAME_DELAY_MS);
                input.Poll();
            }
        });
    }
    canvas.Close();

    EXPECT_GE(frames, MIN_FRAMES);
    EXPECT_EQ(fake_sdl::Count(fake_sdl::Fn::RenderPresent), static_cast<std::size_t>(frames) + 1);
    EXPECT_EQ(counts.allocations, 0u) << "over " << frames << " frames";
    EXPECT_EQ(counts.releases, 0u) << "over " << frames << " frames";
}

// The counter itself: each way of reaching the heap, made on purpose inside a
// measured stretch, must show up. Without this, a counter that missed a route
// would let the test above pass for the wrong reason.
TEST(NoAllocationTest, CounterSeesEveryRouteToTheHeap) {
    // Stores through volatile pointers keep the compiler from pairing up and
    // removing allocations whose results are never used.
    static void* volatile kept;
    struct Route {
        const char* name;
        void (*allocateAndRelease)();
    };
    const Route routes[] = {
        {"new and delete", [] { delete static_cast<int*>(kept = new int(1)); }},
        {"new[] and delete[]", [] { delete[] static_cast<char*>(kept = new char[64]); }},
        {"aligned new",
         [] {
             struct alignas(64) Line {
                 char bytes[64];
             };
             delete static_cast<Line*>(kept = new Line());
         }},
        {"malloc and free", [] { std::free(kept = std::malloc(32)); }},
        {"calloc and free", [] { std::free(kept = std::calloc(4, 8)); }},
        {"realloc and free",
         [] {
             kept = std::realloc(nullptr, 16);
             std::free(kept = std::realloc(kept, 4096));
         }},
        {"strdup inside the C library", [] { std::free(kept = strdup("inside the C library")); }},
        {"a growing vector", [] { kept = std::vector<int>(100).data(); }},
        {"a long string", [] { kept = const_cast<char*>(std::string(100, 'x').c_str()); }},
        {"a unique_ptr", [] { kept = std::make_unique<double>(1.0).get(); }},
    };
    for (const Route& route : routes) {
        SCOPED_TRACE(route.name);
        const heap_counter::Counts counts = heap_counter::During(route.allocateAndRelease);
        EXPECT_GE(counts.allocations, 1u);
        EXPECT_GE(counts.releases, 1u);
    }
}

}  // namespace
