// Saves a PNG of the program's window mid-run, the picture in the README:
//
//   halvarine_screenshot OUT.png [start-second [lines]]
//
// Runs the program in a private Xvfb with its clock frozen at start-second,
// stops it once it has printed that many lines, checks that the window shows
// the model's grid for that moment, and writes the window's pixels.
#include <signal.h>

#include <cstdio>
#include <cstdlib>

#include "tests/window/harness.h"
#include "tests/window/model_replay.h"

namespace {

int Fail(const std::string& text) {
    std::fprintf(stderr, "halvarine_screenshot: %s\n", text.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Fail("usage: halvarine_screenshot OUT.png [start-second [lines]]");
    const std::string path = argv[1];
    // By default the window tests' quick run, three quarters of the way to
    // converging: clusters have formed, a few agents are still moving.
    const std::time_t second = argc > 2 ? static_cast<std::time_t>(std::atoll(argv[2])) : 1735716381;
    const int lines = argc > 3 ? std::atoi(argv[3]) : 300;
    if (lines < 2) return Fail("lines must be at least 2");

    std::string error;
    CXServer server;
    if (!server.Start(800, 600, &error)) return Fail(error);
    EnvironmentVars env = FrozenClock(second);
    env.emplace_back("DISPLAY", server.Name());
    CChild child;
    if (!child.Start(HALVARINE_PATH, {}, env, CChild::Output::Terminal, &error)) return Fail(error);
    const XID window = WaitForWindow(server.Connection(), "Halvarine", child.Pid(), 20000);
    if (window == 0) return Fail("no window appeared: " + child.Err());
    if (!child.WaitForLines(static_cast<std::size_t>(lines), 120000))
        return Fail("the program printed only " + std::to_string(child.Lines().size()) + " lines");
    child.Signal(SIGSTOP);
    child.Drain(200);

    const std::size_t printed = child.Lines().size();
    const SModelRun model = ReplayRun(second, static_cast<int>(printed));
    CImage shot;
    GridCells shown{};
    if (!GrabWindow(server.Connection(), window, &shot, &error)) return Fail(error);
    if (!DecodePicture(shot, &shown, &error)) return Fail(error);
    if (printed >= model.grids.size() ||
        (shown != model.grids[printed] && shown != model.grids[printed - 1]))
        return Fail("the window does not show the model's grid");
    if (!SavePng(shot, path, &error)) return Fail(error);
    std::printf("%s: second %lld after %zu lines\n", path.c_str(), static_cast<long long>(second),
                printed);
    return 0;
}
