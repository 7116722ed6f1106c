// The real program in a real X server: what it prints, what its window shows,
// and how it ends. Every run has its wall clock frozen at a chosen second, so
// the model library replays the same run in-process for the expected side.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <memory>
#include <thread>

#include "tests/window/harness.h"
#include "tests/window/model_replay.h"

namespace {

constexpr const char* TITLE = "Halvarine";

// 2024-01-01 00:00:00 UTC: an ordinary run, far from converging in the first
// minutes (its unhappy share starts near 17%).
constexpr std::time_t ORDINARY_SECOND = 1704067200;
// 2025-01-01 07:26:21 UTC: a run that converges after 391 frames, about 20 s,
// the quickest that halvarine_seed_search found among the 150,000 seconds from
// ORDINARY_SECOND and the 150,000 from 2025-01-01 00:00:00 UTC (typical runs
// take 500 to 700 frames).
constexpr std::time_t QUICK_SECOND = 1735716381;
constexpr int QUICK_LINES = 391;

// Generous bounds: the sanitizer build runs the program several times slower.
constexpr int START_MS = 20000;
constexpr int EXIT_MS = 10000;

std::string Joined(const std::vector<std::string>& lines, std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count && i < lines.size(); ++i) text += lines[i] + "\n";
    return text;
}

// Every line the program printed, in order, is the model's line of that frame.
void ExpectPrefixOfModel(const std::string& out, const SModelRun& model) {
    const std::vector<std::string>& lines = model.lines;
    std::size_t frame = 0;
    std::size_t start = 0;
    for (std::size_t end = out.find('\n'); end != std::string::npos; end = out.find('\n', start)) {
        ASSERT_LT(frame, lines.size()) << "more lines than the model's run has";
        ASSERT_EQ(out.substr(start, end - start), lines[frame]) << "line " << frame + 1;
        ++frame;
        start = end + 1;
    }
    EXPECT_EQ(start, out.size()) << "output ends inside a line: " << out.substr(start);
}

class WindowTest : public ::testing::Test {
protected:
    // One X server for all the tests that run in this process; each test starts
    // its own program and ends it before the next.
    static void SetUpTestSuite() {
        server = std::make_unique<CXServer>();
        if (!server->Start(800, 600, &serverError)) server.reset();
    }
    static void TearDownTestSuite() { server.reset(); }

    void SetUp() override {
        ASSERT_NE(server, nullptr) << "no X server: " << serverError;
        display = server->Connection();
    }

    void Launch(CChild& child, std::time_t second, CChild::Output output,
                const std::vector<std::string>& args = {}) {
        std::string error;
        ASSERT_TRUE(child.Start(HALVARINE_PATH, args, WindowProgramEnvironment(*server, second), output,
                                &error))
            << error;
    }

    // Looks the window up once the first line is out: SDL may replace the
    // window it opened first when it makes the renderer, and the first frame
    // runs only after that.
    XID AwaitWindow(CChild& child) {
        EXPECT_TRUE(child.WaitForLines(1, START_MS)) << "no line; stderr: " << child.Err();
        const XID window = WaitForWindow(display, TITLE, child.Pid(), START_MS);
        child.Pump(0);
        EXPECT_NE(window, 0u) << "no window titled " << TITLE << "; program " << child.StatusText()
                              << ", stdout: " << child.Out() << " stderr: " << child.Err();
        return window;
    }

    void CloseAndExpectExitZero(CChild& child, XID window) {
        std::string error;
        ASSERT_TRUE(SendDeleteWindow(display, window, &error)) << error;
        ASSERT_TRUE(child.WaitForExit(EXIT_MS)) << "still running after the close message";
        EXPECT_EQ(child.StatusText(), "exit 0") << "stderr: " << child.Err();
    }

    // Grabs until the window shows one of the candidate grids; the X server
    // may still be working off the program's last requests.
    int MatchPicture(XID window, const std::vector<const GridCells*>& candidates,
                     std::string* why) {
        for (int attempt = 0; attempt < 10; ++attempt) {
            CImage shot;
            GridCells shown{};
            if (!GrabWindow(display, window, &shot, why) || !DecodePicture(shot, &shown, why)) {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                continue;
            }
            for (std::size_t i = 0; i < candidates.size(); ++i)
                if (shown == *candidates[i]) return static_cast<int>(i);
            *why = "the picture shows none of the expected grids";
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return -1;
    }

    static std::unique_ptr<CXServer> server;
    static std::string serverError;
    Display* display = nullptr;
};

std::unique_ptr<CXServer> WindowTest::server;
std::string WindowTest::serverError;

// On a terminal the lines come one by one as the frames run.
TEST_F(WindowTest, PrintsTheModelsLinesForTheStartSecond) {
    const SModelRun model = ReplayRun(ORDINARY_SECOND, 200);
    CChild child;
    Launch(child, ORDINARY_SECOND, CChild::Output::Terminal);
    const XID window = AwaitWindow(child);
    ASSERT_NE(window, 0u);

    ASSERT_TRUE(child.WaitForLines(60, START_MS)) << child.Out() << child.Err();
    const std::vector<std::string> lines = child.Lines();
    ASSERT_LE(lines.size(), model.lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i], model.lines[i]) << "line " << i + 1;
    CloseAndExpectExitZero(child, window);
}

// Stopped between frames, the window shows the grid after the last printed
// line's relocation attempt, or the one before if the stop came between that
// line and its present. Squares, colours and gutters must all be exact.
TEST_F(WindowTest, PictureMidRunIsTheModelsGrid) {
    const SModelRun model = ReplayRun(ORDINARY_SECOND, 200);
    CChild child;
    Launch(child, ORDINARY_SECOND, CChild::Output::Terminal);
    const XID window = AwaitWindow(child);
    ASSERT_NE(window, 0u);

    for (const std::size_t stopAfter : {20u, 70u}) {
        SCOPED_TRACE("stopped after " + std::to_string(stopAfter) + " lines");
        ASSERT_TRUE(child.WaitForLines(stopAfter, START_MS)) << child.Out() << child.Err();
        child.Signal(SIGSTOP);
        child.Drain(200);
        const std::size_t printed = child.Lines().size();
        ASSERT_LT(printed, model.grids.size());
        ExpectPrefixOfModel(child.Out(), model);

        std::string why;
        const int match = MatchPicture(window, {&model.grids[printed], &model.grids[printed - 1]}, &why);
        EXPECT_GE(match, 0) << why << " (after " << printed << " lines)";
        child.Signal(SIGCONT);
    }
    CloseAndExpectExitZero(child, window);
}

// The quick run to its end: the window keeps the converged picture pixel for
// pixel, nothing is printed after the converging line, and closing still ends
// the program cleanly. Output goes to a pipe here, as when redirected to a
// file: the program never flushes, so all of it arrives at exit.
TEST_F(WindowTest, ConvergedRunKeepsItsPictureAndStopsPrinting) {
    const SModelRun model = ReplayRun(QUICK_SECOND, 5000);
    ASSERT_TRUE(model.converged);
    ASSERT_EQ(model.lines.size(), static_cast<std::size_t>(QUICK_LINES));
    const CImage converged = ExpectedPicture(model.grids.back());

    CChild child;
    Launch(child, QUICK_SECOND, CChild::Output::Pipe);

    // Up to four times the run's nominal 50 ms per frame, plus start-up. The
    // window is looked up again on each round: the first one SDL opens may be
    // replaced when the renderer is made.
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::milliseconds(QUICK_LINES * 200 + START_MS);
    XID window = 0;
    CImage shot;
    std::string error;
    bool reached = false;
    while (!reached && std::chrono::steady_clock::now() < deadline) {
        child.Pump(250);
        ASSERT_FALSE(child.Exited()) << child.StatusText() << " " << child.Err();
        window = FindWindow(display, TITLE, child.Pid());
        reached = window != 0 && GrabWindow(display, window, &shot, &error) &&
                  shot.rgb == converged.rgb;
    }
    ASSERT_TRUE(reached) << "the window never showed the converged grid; " << error;

    // Idle from here on: a second later the picture is the same.
    child.Pump(1000);
    ASSERT_TRUE(GrabWindow(display, window, &shot, &error)) << error;
    EXPECT_EQ(shot.width, converged.width);
    EXPECT_EQ(shot.height, converged.height);
    EXPECT_TRUE(shot.rgb == converged.rgb) << "the converged picture changed while idle";

    CloseAndExpectExitZero(child, window);
    EXPECT_EQ(child.Out(), Joined(model.lines, model.lines.size()));
}

// A window manager's close mid-run: the program stops within a few frames (one
// event is taken per frame) and prints nothing that the model would not.
TEST_F(WindowTest, ClosingMidRunExitsZeroWithAPrefixOfTheModelsLines) {
    const SModelRun model = ReplayRun(ORDINARY_SECOND, 400);
    CChild child;
    Launch(child, ORDINARY_SECOND, CChild::Output::Terminal);
    const XID window = AwaitWindow(child);
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(child.WaitForLines(30, START_MS)) << child.Out() << child.Err();
    child.Drain(0);
    const std::size_t beforeClose = child.Lines().size();

    CloseAndExpectExitZero(child, window);
    ExpectPrefixOfModel(child.Out(), model);
    // The close arrives as a window event and then a quit event, one per frame.
    EXPECT_LE(child.Lines().size(), beforeClose + 4);
}

// Arguments are ignored: the same second gives the same lines with them.
TEST_F(WindowTest, ArgumentsChangeNothing) {
    const SModelRun model = ReplayRun(ORDINARY_SECOND, 400);
    CChild child;
    Launch(child, ORDINARY_SECOND, CChild::Output::Terminal,
           {"--help", "-v", "40", "two words", ""});
    const XID window = AwaitWindow(child);
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(child.WaitForLines(30, START_MS)) << child.Out() << child.Err();
    CloseAndExpectExitZero(child, window);
    ExpectPrefixOfModel(child.Out(), model);
}

struct SFailure {
    const char* driver;
    const char* linePrefix;
};

// Names the case in test listings instead of a dump of its bytes.
void PrintTo(const SFailure& failure, std::ostream* os) { *os << "SDL_VIDEODRIVER=" << failure.driver; }

// SDL failing for real: one error line naming the facade method, SDL's own
// text after it, status 1, and no statistics line.
class WindowFailureTest : public ::testing::TestWithParam<SFailure> {};

TEST_P(WindowFailureTest, PrintsTheErrorLineAndExitsOne) {
    const SFailure& failure = GetParam();
    EnvironmentVars env = FrozenClock(ORDINARY_SECOND);
    env.emplace_back("SDL_VIDEODRIVER", failure.driver);
    CChild child;
    std::string error;
    ASSERT_TRUE(child.Start(HALVARINE_PATH, {}, env, CChild::Output::Pipe, &error)) << error;
    ASSERT_TRUE(child.WaitForExit(EXIT_MS)) << "still running";

    EXPECT_EQ(child.StatusText(), "exit 1") << child.Err();
    const std::string prefix = failure.linePrefix;
    const std::vector<std::string> lines = child.Lines();
    ASSERT_EQ(lines.size(), 1u) << child.Out();
    EXPECT_EQ(lines[0].substr(0, prefix.size()), prefix);
    EXPECT_GT(lines[0].size(), prefix.size()) << "SDL's error text is missing";
    EXPECT_EQ(child.Out(), lines[0] + "\n");
    // Nothing else: in the sanitizer build a leak report would also mean status 1.
    EXPECT_EQ(child.Err(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Drivers, WindowFailureTest,
    ::testing::Values(SFailure{"nosuch", "Error in CSDL::Init : "},
                      // The dummy driver has windows but no accelerated renderer.
                      SFailure{"dummy", "Error in CSDL::CreateRenderer : "}),
    [](const ::testing::TestParamInfo<SFailure>& info) { return std::string(info.param.driver); });

}  // namespace
