// One frame of the running program: what it prints, what it asks of SDL and in
// which order, and the picture it leaves in the buffer.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "gfx/canvas.h"
#include "tests/fakes/fake_sdl.h"
#include "app/frame.h"
#include "gfx/input.h"
#include "model/model.h"

namespace {

using fake_sdl::Fn;

// The program's globals, set up as main does, over the fake SDL.
class FrameTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        fake_sdl::Reset();
        canvas.Init(WINDOW_TITLE, WINDOW_SIZE, WINDOW_SIZE);
        canvas.CreateBuffer();
    }
    static void TearDownTestSuite() { canvas.Close(); }

    void SetUp() override {
        canvas.Clear(BACKGROUND);
        input = CInput();
        std::srand(1781000000u);
        ClearGrid();
        SeedGrid();
        fake_sdl::Reset();
    }

    // Runs one frame and returns what it printed and whether the loop goes on.
    static bool Frame(std::string& printed) {
        testing::internal::CaptureStdout();
        const bool more = RunFrame(PALETTE);
        std::fflush(stdout);
        printed = testing::internal::GetCapturedStdout();
        return more;
    }

    static std::vector<Fn> Calls() {
        std::vector<Fn> fns;
        for (const fake_sdl::Call& call : fake_sdl::Log()) fns.push_back(call.fn);
        return fns;
    }

    // The colour every pixel should have for the current grid: gutters black.
    static std::uint32_t ExpectedPixel(int px, int py) {
        if (px % CELL_PITCH >= CELL_SIZE || py % CELL_PITCH >= CELL_SIZE) return BACKGROUND.Word();
        return PALETTE.colours[grid[px / CELL_PITCH][py / CELL_PITCH]].Word();
    }
};

TEST_F(FrameTest, RunningFramePrintsMovesDrawsPresentsSleepsAndPolls) {
    // The line describes the grid before the move.
    const Evaluation before = EvaluateAgents();
    char expectedLine[64];
    std::snprintf(expectedLine, sizeof expectedLine, STATISTICS_FORMAT, LikenessPercent(before.likenessSum),
                  UnhappyPercent(before.unhappyCount));
    ASSERT_GT(before.unhappyCount, 0);

    std::string printed;
    EXPECT_TRUE(Frame(printed));
    EXPECT_EQ(printed, expectedLine);
    EXPECT_EQ(Calls(), (std::vector<Fn>{Fn::UpdateTexture, Fn::RenderCopy, Fn::RenderPresent, Fn::Delay,
                                        Fn::PollEvent}));
    EXPECT_EQ(fake_sdl::Log()[3].args[0], 50);

    // The buffer shows the grid after this frame's move, with black gutters.
    for (int py = 0; py < WINDOW_SIZE; ++py)
        for (int px = 0; px < WINDOW_SIZE; ++px)
            ASSERT_EQ(canvas.GetPixel(px, py).Word(), ExpectedPixel(px, py)) << px << "," << py;
}

TEST_F(FrameTest, CornerCellsCoverTheirSquares) {
    grid[39][0] = CELL_KIND_2;
    grid[0][39] = CELL_KIND_1;
    DrawGrid(canvas, PALETTE);
    struct Square {
        int left, top;
        std::uint32_t word;
    };
    for (const Square& s : {Square{468, 0, 0xFF009600u}, Square{0, 468, 0xFFDC0000u}}) {
        // The square itself and the two-pixel gutters to its right and below.
        for (int py = s.top; py < s.top + CELL_PITCH; ++py)
            for (int px = s.left; px < s.left + CELL_PITCH; ++px) {
                const bool inside = px < s.left + CELL_SIZE && py < s.top + CELL_SIZE;
                EXPECT_EQ(canvas.GetPixel(px, py).Word(), inside ? s.word : BACKGROUND.Word())
                    << px << "," << py;
            }
    }
}

TEST_F(FrameTest, QuitRequestStopsBeforeTheEvaluation) {
    input.quit = true;
    std::memset(content, 7, sizeof content);  // a pass would rewrite these
    std::string printed;
    EXPECT_FALSE(Frame(printed));
    EXPECT_EQ(printed, "");
    EXPECT_TRUE(Calls().empty());
    EXPECT_EQ(content[0][0], 7);
}

TEST_F(FrameTest, ConvergedGridPrintsItsLineAndDrawsNothing) {
    ClearGrid();
    for (int x = 0; x <= 17; ++x)
        for (int y = 0; y < GRID_SIZE; ++y) grid[x][y] = CELL_KIND_1;
    for (int x = 19; x <= 36; ++x)
        for (int y = 0; y < GRID_SIZE; ++y) grid[x][y] = CELL_KIND_2;
    std::string printed;
    EXPECT_FALSE(Frame(printed));
    EXPECT_EQ(printed, "likeness: 100.000000% unhappy: 0.000000%\n");
    EXPECT_TRUE(Calls().empty());
    // Nothing drawn: the buffer still holds the background everywhere.
    EXPECT_EQ(canvas.GetPixel(0, 0).Word(), BACKGROUND.Word());
    EXPECT_EQ(canvas.GetPixel(475, 475).Word(), BACKGROUND.Word());
}

TEST_F(FrameTest, QuitQueuedBehindOtherEventsWaitsOneFrameForEach) {
    fake_sdl::PushEvent(fake_sdl::MouseMotionEvent(5, 6));
    fake_sdl::PushEvent(fake_sdl::KeyDownEvent());
    fake_sdl::PushEvent(fake_sdl::QuitEvent());
    std::string printed;
    int lines = 0;
    while (Frame(printed)) lines += printed.empty() ? 0 : 1;
    lines += printed.empty() ? 0 : 1;
    // Three frames poll the three events; the fourth stops at its quit test.
    EXPECT_EQ(lines, 3);
    EXPECT_EQ(fake_sdl::Count(Fn::PollEvent), 3u);
    EXPECT_EQ(input.mouseX, 5);
    EXPECT_EQ(input.mouseY, 6);
}

}  // namespace
