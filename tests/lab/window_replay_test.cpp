// The lab against the real program: halvarine in a private X server with its
// wall clock frozen at a start second, and `halvarine-lab replay` of that second.
// The replay must print what the window printed and its PNG must be the
// window's converged picture, pixel for pixel.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "tests/window/harness.h"
#include "tests/lab/lab_support.h"

namespace {

constexpr const char* TITLE = "Halvarine";
// An ordinary run, watched for a few seconds.
constexpr std::time_t ORDINARY_SECOND = 1714564800;  // 2024-05-01 12:00:00 UTC
// A run that converges quickly, so the test can wait for its end.
constexpr std::time_t QUICK_SECOND = 1704077003;  // 2024-01-01 02:43:23 UTC, 428 lines

// Generous bounds: the sanitizer build runs the program several times slower.
constexpr int START_MS = 20000;
constexpr int EXIT_MS = 10000;

class LabWindowTest : public ScratchTest {
protected:
    static void SetUpTestSuite() {
        server = std::make_unique<CXServer>();
        if (!server->Start(800, 600, &serverError)) server.reset();
    }
    static void TearDownTestSuite() { server.reset(); }

    void SetUp() override {
        ScratchTest::SetUp();
        ASSERT_NE(server, nullptr) << "no X server: " << serverError;
    }

    // Starts the window program as if at second and waits for its window.
    void Launch(CChild& child, std::time_t second, CChild::Output output) {
        std::string error;
        ASSERT_TRUE(child.Start(HALVARINE_PATH, {}, WindowProgramEnvironment(*server, second), output,
                                &error))
            << error;
        ASSERT_NE(WaitForWindow(server->Connection(), TITLE, child.Pid(), START_MS), 0u)
            << "no window; program " << child.StatusText() << ": " << child.Err();
    }

    // The program's window as it is now. SDL may replace the first X window it
    // makes when it sets up the renderer, so an id found early can go stale;
    // windows vanishing during the search leave X errors that mean nothing here.
    XID Window(const CChild& child) {
        const XID window = FindWindow(server->Connection(), TITLE, child.Pid());
        TakeLastXError();
        return window;
    }

    void Close(CChild& child) {
        std::string error;
        ASSERT_TRUE(SendDeleteWindow(server->Connection(), Window(child), &error)) << error;
        ASSERT_TRUE(child.WaitForExit(EXIT_MS)) << "still running after the close message";
        EXPECT_EQ(child.StatusText(), "exit 0") << child.Err();
    }

    static std::unique_ptr<CXServer> server;
    static std::string serverError;
};

std::unique_ptr<CXServer> LabWindowTest::server;
std::string LabWindowTest::serverError;

TEST_F(LabWindowTest, ReplayPrintsTheLinesTheWindowPrinted) {
    const LabResult lab = RunLab({"replay", "--seed", std::to_string(ORDINARY_SECOND)});
    ASSERT_EQ(lab.status, 0) << lab.err;

    CChild child;
    Launch(child, ORDINARY_SECOND, CChild::Output::Terminal);
    ASSERT_TRUE(child.WaitForLines(60, START_MS)) << child.Out() << child.Err();
    Close(child);

    // The window was closed mid-run: what it printed is the replay's beginning.
    const std::string& shown = child.Out();
    ASSERT_GE(SplitLines(shown).size(), 60u);
    EXPECT_EQ(lab.out.substr(0, shown.size()), shown);
}

TEST_F(LabWindowTest, ReplayPngIsTheConvergedWindowPixelForPixel) {
    const LabResult lab = RunLab({"replay", "--seed", std::to_string(QUICK_SECOND), "--png", Path("end.png")});
    ASSERT_EQ(lab.status, 0) << lab.err;
    const Image png = ReadPng(Path("end.png"));
    std::vector<std::uint32_t> expected;
    for (std::uint32_t word : png.words) expected.push_back(word & 0xFFFFFFu);  // screenshots hold 0xRRGGBB

    CChild child;
    Launch(child, QUICK_SECOND, CChild::Output::Pipe);
    // Up to four times the run's 50 ms per frame, plus start-up.
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::milliseconds(SplitLines(lab.out).size() * 200 + START_MS);
    CImage shot;
    std::string error;
    bool reached = false;
    while (!reached && std::chrono::steady_clock::now() < deadline) {
        child.Pump(250);
        ASSERT_FALSE(child.Exited()) << child.StatusText() << " " << child.Err();
        reached = GrabWindow(server->Connection(), Window(child), &shot, &error) && shot.rgb == expected;
    }
    ASSERT_TRUE(reached) << "the window never showed the replay's picture; " << error;
    // A second later the window still shows it: it has converged and idles.
    child.Pump(1000);
    ASSERT_TRUE(GrabWindow(server->Connection(), Window(child), &shot, &error)) << error;
    EXPECT_EQ(shot.width, png.width);
    EXPECT_EQ(shot.height, png.height);
    EXPECT_TRUE(shot.rgb == expected);

    Close(child);
    // Its whole output, which a pipe receives only at exit, is the replay's.
    EXPECT_EQ(child.Out(), lab.out);
}

}  // namespace
