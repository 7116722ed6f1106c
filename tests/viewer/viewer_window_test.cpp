// `halvarine-lab view` in a real window on a private Xvfb, driven by real key
// presses and pointer moves through XTest. The window's title carries the
// seed, the step, the threshold and the state, which the tests wait on; the
// grid is read back from screenshots and compared, pixel for pixel, with the
// lab's own pictures of the same worlds.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <X11/keysym.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

#include "app/frame.h"
#include "tests/window/harness.h"
#include "tests/lab/lab_support.h"
#include "viewer/core/layout.h"
#include "tests/viewer/viewer_harness.h"
#include "tests/viewer/viewer_support.h"
#include "engine/world.h"

namespace {

constexpr std::uint32_t SEED = 1714564800;      // 2024-05-01 12:00:00 UTC
constexpr std::time_t FROZEN_SECOND = 1704067200;  // 2024-01-01 00:00:00 UTC, the viewer's "now"
constexpr const char* PREFIX = "Halvarine view";
// Generous bounds: the sanitizer build runs the viewer several times slower.
constexpr int START_MS = 20000;
constexpr int WAIT_MS = 15000;
constexpr int EXIT_MS = 10000;

std::string Seed(std::uint32_t seed) { return std::to_string(seed); }

// The world of a run at a step, made straight on the engine.
CWorld WorldAt(std::uint32_t seed, std::int64_t step, SWorldParams params = {}, std::int64_t changeAt = -1,
               double threshold = 0.0) {
    CWorld world(params);
    world.Seed(seed);
    while (world.Steps() < step) {
        if (world.Steps() == changeAt) {
            world.SetThreshold(0, threshold);
            world.SetThreshold(1, threshold);
        }
        world.Step();
    }
    return world;
}

// The grid's pixels in a screenshot, as 0xAARRGGBB words, where the layout
// puts them for the window's size.
Image GridIn(const CImage& shot, const SGridGeometry& grid) {
    Image image;
    image.width = grid.rect.w;
    image.height = grid.rect.h;
    for (int y = 0; y < grid.rect.h; ++y)
        for (int x = 0; x < grid.rect.w; ++x)
            image.words.push_back(0xFF000000u | shot.At(grid.rect.x + x, grid.rect.y + y));
    return image;
}

// The grid as the window must show it with several cells a pixel: each pixel
// the mean of its block's colours, worked out here cell by cell.
Image BlocksOf(const CWorld& world, int k) {
    Image image;
    image.width = (world.Width() + k - 1) / k;
    image.height = (world.Height() + k - 1) / k;
    for (int by = 0; by < image.height; ++by)
        for (int bx = 0; bx < image.width; ++bx) {
            unsigned sum[3] = {0, 0, 0};
            unsigned n = 0;
            for (int y = by * k; y < std::min(world.Height(), by * k + k); ++y)
                for (int x = bx * k; x < std::min(world.Width(), bx * k + k); ++x) {
                    const CColor c = PALETTE.colours[world.At(x, y).kind];
                    sum[0] += c.r;
                    sum[1] += c.g;
                    sum[2] += c.b;
                    ++n;
                }
            image.words.push_back(0xFF000000u | (sum[0] + n / 2) / n << 16 | (sum[1] + n / 2) / n << 8 |
                                  (sum[2] + n / 2) / n);
        }
    return image;
}

std::int64_t StepIn(const std::string& title) {
    const std::size_t at = title.find(" - step ");
    return at == std::string::npos ? -1 : std::stoll(title.substr(at + 8));
}

class ViewerWindowTest : public ScratchTest {
protected:
    static void SetUpTestSuite() {
        server = std::make_unique<CXServer>();
        if (!server->Start(1280, 1024, &serverError)) server.reset();
    }
    static void TearDownTestSuite() { server.reset(); }

    void SetUp() override {
        ScratchTest::SetUp();
        ASSERT_NE(server, nullptr) << "no X server: " << serverError;
        display = server->Connection();
    }

    // Starts the viewer with its wall clock frozen at FROZEN_SECOND, in folder
    // when one is given, and waits for its lasting window.
    void Launch(const std::vector<std::string>& args, const std::string& folder = "") {
        std::vector<std::string> all = {"view"};
        all.insert(all.end(), args.begin(), args.end());
        // The child starts in this process's folder. (A wrapper such as env -C
        // would itself run with the sanitizer build's preloads, which hang it.)
        const std::filesystem::path here = std::filesystem::current_path();
        if (!folder.empty()) std::filesystem::current_path(folder);
        std::string error;
        const bool started = child.Start(HALVARINE_LAB_PATH, all, WindowProgramEnvironment(*server, FROZEN_SECOND),
                                         CChild::Output::Pipe, &error);
        std::filesystem::current_path(here);
        ASSERT_TRUE(started) << error;
        // SDL may replace its first window when it makes the renderer: the
        // one still there half a second later is the lasting one.
        XID seen = 0;
        auto since = std::chrono::steady_clock::now();
        const bool settled = WaitUntil(
            [&] {
                const XID found = FindWindowByTitle(display, PREFIX, child.Pid());
                if (found != seen) {
                    seen = found;
                    since = std::chrono::steady_clock::now();
                }
                return seen != 0 && std::chrono::steady_clock::now() - since > std::chrono::milliseconds(500);
            },
            START_MS);
        child.Pump(0);
        ASSERT_TRUE(settled) << "no window; " << child.StatusText() << ": " << child.Err();
        window = seen;
    }

    std::string Title() { return WindowTitle(display, window); }

    // Waits until the title holds text; fails with the title it last saw.
    void AwaitTitle(const std::string& text) {
        const bool seen = WaitUntil([&] { return Title().find(text) != std::string::npos; }, WAIT_MS);
        ASSERT_TRUE(seen) << "waited for \"" << text << "\" in the title, which is \"" << Title() << "\"";
    }

    void Press(KeySym key, bool shift = false) {
        std::string error;
        ASSERT_TRUE(PressKey(display, window, key, shift, &error)) << error;
    }

    CImage Grab() {
        CImage shot;
        std::string error;
        EXPECT_TRUE(GrabWindow(display, window, &shot, &error)) << error;
        return shot;
    }

    // The window's grid must come to show expected (the X server may still be
    // working off the viewer's last requests).
    void ExpectGrid(const Image& expected, int cols, int rows) {
        Image shown;
        const bool same = WaitUntil(
            [&] {
                const CImage shot = Grab();
                shown = GridIn(shot, ComputeLayout(shot.width, shot.height, cols, rows).grid);
                return shown.width == expected.width && shown.height == expected.height &&
                       shown.words == expected.words;
            },
            WAIT_MS);
        EXPECT_TRUE(same) << "the grid shows " << shown.width << " x " << shown.height << " pixels unlike the "
                          << expected.width << " x " << expected.height << " expected; title \"" << Title() << "\"";
    }

    // The pitch the window now draws a cols x rows grid at.
    int Pitch(int cols, int rows) {
        const CImage shot = Grab();
        return ComputeLayout(shot.width, shot.height, cols, rows).grid.pitch;
    }

    void ExpectExitZero() {
        ASSERT_TRUE(child.WaitForExit(EXIT_MS)) << "still running";
        EXPECT_EQ(child.StatusText(), "exit 0") << child.Err();
    }

    std::string LastLine() const {
        const std::vector<std::string> lines = child.Lines();
        return lines.empty() ? "" : lines.back();
    }

    static std::unique_ptr<CXServer> server;
    static std::string serverError;
    Display* display = nullptr;
    CChild child;
    XID window = 0;
};

std::unique_ptr<CXServer> ViewerWindowTest::server;
std::string ViewerWindowTest::serverError;

TEST_F(ViewerWindowTest, ThePictureAtAStepIsTheReplaysPicture) {
    Launch({"--seed", Seed(SEED), "--speed", "200", "--pause-at", "60"});
    AwaitTitle("seed 1714564800 - step 60 - threshold 0.3 - paused");
    const int pitch = Pitch(40, 40);
    EXPECT_EQ(pitch, 12) << "the window opens at the window program's geometry";
    const LabResult lab = RunLab({"replay", "--seed", Seed(SEED), "--png", Path("replay.png"), "--png-frame", "60",
                                  "--cell", std::to_string(pitch)});
    ASSERT_EQ(lab.status, 0) << lab.err;
    ExpectGrid(ReadPng(Path("replay.png")), 40, 40);

    Press(XK_Escape);
    ExpectExitZero();
    EXPECT_EQ(child.Out(),
              "view: paused, seed 1714564800 (2024-05-01 12:00:00 UTC), step 60; threshold 0.3; repeat: "
              "halvarine-lab view --seed 1714564800 --pause-at 60\n");
}

TEST_F(ViewerWindowTest, PauseHoldsThePictureAndThePointerShowsACell) {
    Launch({"--seed", Seed(SEED)});
    ASSERT_TRUE(WaitUntil([&] { return StepIn(Title()) >= 5; }, WAIT_MS)) << Title();
    Press(' ');
    AwaitTitle(" - paused");
    const std::int64_t step = StepIn(Title());
    ExpectGrid(PictureOf(WorldAt(SEED, step), 12), 40, 40);
    const CImage before = Grab();
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const CImage after = Grab();
    EXPECT_TRUE(before.rgb == after.rgb) << "the picture changed while paused";
    EXPECT_EQ(StepIn(Title()), step);

    // The panel's notes describe the cell under the pointer; the grid stays.
    const SLayout layout = ComputeLayout(before.width, before.height, 40, 40);
    const auto notes = [&](const CImage& shot) {
        std::vector<std::uint32_t> pixels;
        for (int y = layout.notes.y; y < layout.notes.y + 2 * LINE_HEIGHT; ++y)
            for (int x = layout.notes.x; x < layout.notes.Right(); ++x) pixels.push_back(shot.At(x, y));
        return pixels;
    };
    std::string error;
    ASSERT_TRUE(MovePointer(display, window, layout.grid.rect.x + 5 * 12 + 4, layout.grid.rect.y + 7 * 12 + 4, &error))
        << error;
    EXPECT_TRUE(WaitUntil([&] { return notes(Grab()) != notes(before); }, WAIT_MS)) << "the notes did not change";
    EXPECT_TRUE(GridIn(Grab(), layout.grid).words == GridIn(before, layout.grid).words);

    ASSERT_TRUE(SendDeleteWindow(display, window, &error)) << error;
    ExpectExitZero();
    EXPECT_EQ(LastLine().rfind("view: paused, seed 1714564800 (2024-05-01 12:00:00 UTC), step " + std::to_string(step) +
                                   ";",
                               0),
              0u)
        << LastLine();
}

TEST_F(ViewerWindowTest, StepKeysGiveTheExactPicturesOfTheirSteps) {
    Launch({"--seed", Seed(SEED), "--paused"});
    AwaitTitle(" - step 0 - threshold 0.3 - paused");
    ExpectGrid(PictureOf(WorldAt(SEED, 0), 12), 40, 40);
    const struct {
        KeySym key;
        std::int64_t step;
    } presses[] = {{XK_period, 1}, {XK_period, 2}, {XK_period, 3}, {XK_Right, 4},
                   {XK_Left, 3},   {XK_Left, 2},   {XK_comma, 1},  {XK_Right, 2}};
    for (const auto& p : presses) {
        Press(p.key);
        AwaitTitle(" - step " + std::to_string(p.step) + " - ");
        ExpectGrid(PictureOf(WorldAt(SEED, p.step), 12), 40, 40);
    }
    Press(XK_q);
    ExpectExitZero();
}

TEST_F(ViewerWindowTest, TheThresholdKeyActsFromTheNextStepAndTheLastLineSaysSo) {
    Launch({"--seed", Seed(SEED), "--speed", "400", "--pause-at", "10"});
    AwaitTitle(" - step 10 - threshold 0.3 - paused");
    Press(XK_bracketright);
    AwaitTitle(" - step 10 - threshold 0.375 (3/8) - paused");
    for (int i = 0; i < 30; ++i) Press(XK_period);
    AwaitTitle(" - step 40 - threshold 0.375 (3/8) - paused");
    const CWorld changed = WorldAt(SEED, 40, SWorldParams{}, 10, 0.375);
    ASSERT_FALSE(PictureOf(changed, 12).words == PictureOf(WorldAt(SEED, 40), 12).words)
        << "this run's grid does not show the change by step 40: pick a later step";
    ExpectGrid(PictureOf(changed, 12), 40, 40);
    // '[' twice: 3/8, then 1/3 (which 0.3 acts as), then 2/7.
    Press(XK_bracketleft);
    Press(XK_bracketleft);
    AwaitTitle(" - step 40 - threshold 0.2857 (2/7) - paused");
    Press(XK_Escape);
    ExpectExitZero();
    EXPECT_EQ(LastLine(),
              "view: paused, seed 1714564800 (2024-05-01 12:00:00 UTC), step 40; threshold 0.3, 0.375 (3/8) from "
              "step 11, 0.2857 (2/7) from step 41; repeat: halvarine-lab view --seed 1714564800 --change 11:0.375 "
              "--change 41:0.2857142857142857 --pause-at 40");
}

TEST_F(ViewerWindowTest, RestartKeysChangeTheSeedWhichStartsAsTheCurrentSecond) {
    Launch({"--paused"});
    AwaitTitle(" - seed 1704067200 - step 0 - ");
    ExpectGrid(PictureOf(WorldAt(FROZEN_SECOND, 0), 12), 40, 40);
    Press(XK_r);
    AwaitTitle(" - seed 1704067201 - step 0 - ");
    ExpectGrid(PictureOf(WorldAt(FROZEN_SECOND + 1, 0), 12), 40, 40);
    Press(XK_period);
    AwaitTitle(" - seed 1704067201 - step 1 - ");
    Press(XK_r, true);
    AwaitTitle(" - seed 1704067201 - step 0 - ");
    ExpectGrid(PictureOf(WorldAt(FROZEN_SECOND + 1, 0), 12), 40, 40);
    Press(XK_Escape);
    ExpectExitZero();
    EXPECT_EQ(LastLine().rfind("view: paused, seed 1704067201 (2024-01-01 00:00:01 UTC), step 0;", 0), 0u) << LastLine();
}

TEST_F(ViewerWindowTest, SaveWritesTheReplaysPictureAndAFailedSaveLeavesNoFile) {
    const std::string folder = Path("run");
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    Launch({"--seed", Seed(SEED), "--speed", "400", "--pause-at", "25"}, folder);
    AwaitTitle(" - step 25 - ");
    Press(XK_s);
    ASSERT_TRUE(child.WaitForLines(1, WAIT_MS)) << child.Err();
    const std::string saved = folder + "/halvarine-1714564800-25.png";
    EXPECT_EQ(child.Lines()[0], "view: saved " + saved);
    const LabResult lab = RunLab({"replay", "--seed", Seed(SEED), "--png", Path("replay.png"), "--png-frame", "25"});
    ASSERT_EQ(lab.status, 0) << lab.err;
    const Image replay = ReadPng(Path("replay.png"));
    const Image written = ReadPng(saved);
    EXPECT_EQ(written.width, replay.width);
    EXPECT_TRUE(written.words == replay.words) << "the saved picture is not the replay's";
    EXPECT_EQ(ReadPngTexts(saved).at("Description"),
              "seed 1714564800 (2024-05-01 12:00:00 UTC), step 25; threshold 0.3; repeat: halvarine-lab view "
              "--seed 1714564800 --pause-at 25");

    // The folder goes away under the viewer: the next save fails, says so and
    // leaves nothing, and the viewer carries on.
    std::filesystem::remove_all(folder);
    Press(XK_s);
    ASSERT_TRUE(child.WaitForLines(2, WAIT_MS)) << child.Out() << child.Err();
    const std::string failed = child.Lines()[1];
    EXPECT_EQ(failed.rfind("view: could not save halvarine-1714564800-25.png: cannot write ", 0), 0u) << failed;
    EXPECT_EQ(failed.substr(failed.size() - 27), ": No such file or directory") << failed;
    EXPECT_EQ(Files(), std::vector<std::string>{"replay.png"});
    Press(XK_period);
    AwaitTitle(" - step 26 - ");
    std::string error;
    ASSERT_TRUE(SendDeleteWindow(display, window, &error)) << error;
    ExpectExitZero();
}

TEST_F(ViewerWindowTest, ResizingKeepsTheWholeGridVisible) {
    constexpr int SIDE = 500;
    SWorldParams params;
    params.width = params.height = SIDE;
    const CWorld world = WorldAt(SEED, 0, params);
    Launch({"--seed", Seed(SEED), "--size", std::to_string(SIDE), "--paused"});
    AwaitTitle(" - step 0 - ");
    // The first picture at the size the viewer chose, before any resize: a
    // resize sent while the window is still being set up can be undone by it.
    {
        const CImage shot = Grab();
        const SLayout first = ComputeLayout(shot.width, shot.height, SIDE, SIDE);
        ExpectGrid(first.grid.cellsPerPixel > 1 ? BlocksOf(world, first.grid.cellsPerPixel)
                                                : PictureOf(world, first.grid.pitch),
                   SIDE, SIDE);
    }
    const struct {
        int width;
        int height;
        bool beside;
        int pitch;
        int cellsPerPixel;
    } sizes[] = {
        {600, 500, true, 1, 3},    // three cells a pixel beside the panel
        {1200, 1000, true, 1, 1},  // one pixel a cell
        {560, 1000, false, 1, 1},  // tall: the panel goes under
        {1270, 1010, true, 1, 1},
    };
    for (const auto& s : sizes) {
        SCOPED_TRACE(std::to_string(s.width) + " x " + std::to_string(s.height));
        std::string error;
        ASSERT_TRUE(ResizeWindow(display, window, s.width, s.height, &error)) << error;
        ASSERT_TRUE(WaitUntil(
            [&] {
                const CImage shot = Grab();
                return shot.width == s.width && shot.height == s.height;
            },
            WAIT_MS));
        const SLayout layout = ComputeLayout(s.width, s.height, SIDE, SIDE);
        EXPECT_EQ(layout.panelBeside, s.beside);
        EXPECT_EQ(layout.grid.pitch, s.pitch);
        EXPECT_EQ(layout.grid.cellsPerPixel, s.cellsPerPixel);
        const SRect& r = layout.grid.rect;
        EXPECT_TRUE(r.x >= 0 && r.y >= 0 && r.Right() <= s.width && r.Bottom() <= s.height);
        ExpectGrid(s.cellsPerPixel > 1 ? BlocksOf(world, s.cellsPerPixel) : PictureOf(world, s.pitch), SIDE, SIDE);
    }
    Press(XK_Escape);
    ExpectExitZero();
}

// Without a display SDL would take its off-screen driver and run with no
// window anyone sees; both programs stop at once instead. A driver asked for
// by name is left to fail or work as it will.
TEST(NoDisplayTest, BothProgramsStopWithTheFatalLine) {
    if (std::filesystem::exists("/dev/dri/card0")) GTEST_SKIP() << "a console display could serve SDL here";
    const std::string line = "Error in CSDL::Init : no display: SDL fell back to the offscreen video driver\n";
    const struct {
        const char* name;
        std::vector<std::string> command;
        std::string driver;  // SDL_VIDEODRIVER, or empty for none
        std::string out;     // all of standard output, or its start for an SDL text
        bool whole;          // and nothing on standard error
    } cases[] = {
        {"window program", {HALVARINE_PATH}, "", line, true},
        {"viewer", {HALVARINE_LAB_PATH, "view", "--seed", "7"}, "", line, true},
        {"viewer, dummy asked for", {HALVARINE_LAB_PATH, "view", "--seed", "7"}, "dummy",
         "Error in CSDL::CreateRenderer : ", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Nothing leads to a Wayland compositor either: libwayland would say
        // so on standard error if SDL's Wayland driver were tried.
        std::vector<std::string> args = {"-u", "DISPLAY",        "-u", "WAYLAND_DISPLAY", "-u", "WAYLAND_SOCKET",
                                         "-u", "XDG_RUNTIME_DIR", "-u", "SDL_VIDEODRIVER"};
        if (!c.driver.empty()) args.push_back("SDL_VIDEODRIVER=" + c.driver);
        args.insert(args.end(), c.command.begin(), c.command.end());
        CChild child;
        std::string error;
        ASSERT_TRUE(child.Start("/usr/bin/env", args, {}, CChild::Output::Pipe, &error)) << error;
        ASSERT_TRUE(child.WaitForExit(EXIT_MS)) << "still running";
        EXPECT_EQ(child.StatusText(), "exit 1") << child.Err();
        if (c.whole) {
            EXPECT_EQ(child.Out(), c.out);
            EXPECT_EQ(child.Err(), "");
        } else {
            EXPECT_EQ(child.Out().rfind(c.out, 0), 0u) << child.Out();
            EXPECT_GT(child.Out().size(), c.out.size() + 1) << "SDL's text is missing";
        }
    }
}

}  // namespace
