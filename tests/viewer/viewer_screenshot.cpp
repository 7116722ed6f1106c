// Saves a PNG of the viewer's window: runs `halvarine-lab view` with the given
// arguments in a private Xvfb, waits until it has paused or converged, points
// at a cell so that the panel shows it, and grabs the window. docs/viewer.png
// is made with it (README, "Viewer").
//
//   halvarine_viewer_screenshot OUT.png [view arguments...]

#include <cstdio>
#include <string>
#include <vector>

#include "tests/window/harness.h"
#include "viewer/core/layout.h"
#include "tests/viewer/viewer_harness.h"

namespace {

constexpr int START_MS = 20000;
constexpr int RUN_MS = 120000;

int Fail(const std::string& text) {
    std::fprintf(stderr, "halvarine_viewer_screenshot: %s\n", text.c_str());
    return 1;
}

bool Settled(const std::string& title) {
    return title.find(" - paused") != std::string::npos || title.find(" - converged") != std::string::npos;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Fail("usage: halvarine_viewer_screenshot OUT.png [view arguments...]");
    const std::string out = argv[1];
    std::vector<std::string> args = {"view"};
    for (int i = 2; i < argc; ++i) args.emplace_back(argv[i]);

    CXServer server;
    std::string error;
    if (!server.Start(1280, 1024, &error)) return Fail(error);
    Display* display = server.Connection();
    CChild child;
    if (!child.Start(HALVARINE_LAB_PATH, args, WindowProgramEnvironment(server, 0), CChild::Output::Pipe, &error))
        return Fail(error);
    XID window = 0;
    WaitUntil([&] { return (window = FindWindowByTitle(display, "Halvarine view", child.Pid())) != 0; }, START_MS);
    if (window == 0) return Fail("no window: " + child.Err());
    if (!WaitUntil([&] { return Settled(WindowTitle(display, window)); }, RUN_MS))
        return Fail("the run did not pause: " + WindowTitle(display, window));

    // The grid's middle cell, so that the panel describes an agent.
    CImage shot;
    if (!GrabWindow(display, window, &shot, &error)) return Fail(error);
    const SRect grid = ComputeLayout(shot.width, shot.height, 40, 40).grid.rect;
    if (!MovePointer(display, window, grid.x + grid.w / 2 + 3, grid.y + grid.h / 2 + 3, &error)) return Fail(error);
    WaitUntil([] { return false; }, 700);
    if (!GrabWindow(display, window, &shot, &error)) return Fail(error);
    if (!SavePng(shot, out, &error)) return Fail(error);
    const std::string title = WindowTitle(display, window);
    SendDeleteWindow(display, window, &error);
    child.WaitForExit(10000);
    std::printf("%s: %d x %d, %s\n", out.c_str(), shot.width, shot.height, title.c_str());
    return 0;
}
