// How a long replay ends and what it says meanwhile: a run that can no longer
// change stops with its own message instead of spinning to the cap, and on a
// terminal a long run shows a progress bar that it clears again.
#include <gtest/gtest.h>

#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/params.h"
#include "engine/world.h"
#include "tests/lab/lab_support.h"

namespace {

class ReplayEndTest : public ScratchTest {};

// A small world whose agents want much and move only where they would be
// content: it stops moving within a few hundred steps, long before the cap.
const std::vector<std::string> FREEZING = {"replay", "--seed", "7", "--size", "10", "--rule", "satisfying",
                                           "--threshold", "0.7"};

TEST_F(ReplayEndTest, AFrozenRunStopsAndSaysSo) {
    const LabResult lab = RunLab(FREEZING);
    ASSERT_EQ(lab.status, 0) << lab.err;
    const std::vector<std::string> lines = SplitLines(lab.out);
    ASSERT_GT(lines.size(), 1u);
    EXPECT_LT(lines.size(), 100000u);
    // One note, naming the step since which nothing moved and the frames made.
    const std::string stopped = "; stopped after " + std::to_string(lines.size()) + " frames\n";
    EXPECT_EQ(lab.err.rfind("halvarine-lab: run started ", 0), 0u) << lab.err;
    EXPECT_NE(lab.err.find("is frozen: no unhappy agent can move under its rule since step "), std::string::npos)
        << lab.err;
    EXPECT_EQ(lab.err.size() - lab.err.rfind(stopped), stopped.size()) << lab.err;
    EXPECT_EQ(lab.err.find("has not converged"), std::string::npos) << lab.err;
    EXPECT_EQ(std::count(lab.err.begin(), lab.err.end(), '\n'), 1) << lab.err;
    // Somebody is still unhappy on the last line: frozen is not converged.
    EXPECT_EQ(lines.back().find("unhappy: 0.000000%"), std::string::npos) << lines.back();

    // The frames it made are the engine's, stepped on past them: every later
    // line repeats its last.
    SWorldParams params;
    params.width = params.height = 10;
    params.rule = ERule::Satisfying;
    params.threshold[0] = params.threshold[1] = 0.7;
    CWorld world(params);
    world.Seed(7);
    for (std::size_t i = 0; i < lines.size() + 500; ++i) {
        const SStatistics line = world.Statistics();
        char text[80];
        std::snprintf(text, sizeof text, "likeness: %f%% unhappy: %f%%", line.LikenessPercent(),
                      line.UnhappyPercent());
        ASSERT_EQ(text, lines[std::min(i, lines.size() - 1)]) << "line " << i + 1;
        ASSERT_FALSE(world.Converged());
        world.Step();
    }

    // The ensemble reports the same run frozen and not converged.
    const LabResult ensemble = RunLab({"ensemble", "--from", "7", "--count", "1", "--size", "10", "--rule",
                                       "satisfying", "--threshold", "0.7", "--csv", Path("runs.csv")});
    ASSERT_EQ(ensemble.status, 0) << ensemble.err;
    EXPECT_NE(ensemble.out.find("converged: 0\nfrozen: 1\n"), std::string::npos) << ensemble.out;
    const std::vector<std::string> rows = SplitLines(ReadText(Path("runs.csv")));
    ASSERT_EQ(rows.size(), 2u);
    const std::vector<std::string> row = SplitFields(rows[1]);
    ASSERT_EQ(row.size(), 7u);
    EXPECT_EQ(row[2], "0");
    EXPECT_EQ(row[3], std::to_string(lines.size()));
    EXPECT_EQ(row[6], "1");
}

// The lab run on a pseudo-terminal: what a person at a terminal sees on it.
// With interruptAt, the lab is sent Ctrl-C's signal once that text has shown.
std::string OnTerminal(const std::vector<std::string>& args, int& status, std::string interruptAt = "") {
    int master = -1;
    const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
    if (pid == 0) {
        std::vector<char*> argv;
        const std::string path = LabPath();
        argv.push_back(const_cast<char*>(path.c_str()));
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(path.c_str(), argv.data());
        _exit(127);
    }
    std::string seen;
    char buffer[4096];
    while (true) {
        const ssize_t n = read(master, buffer, sizeof buffer);
        if (n <= 0) break;  // EIO once the child has closed its side
        seen.append(buffer, static_cast<std::size_t>(n));
        if (!interruptAt.empty() && seen.find(interruptAt) != std::string::npos) {
            kill(pid, SIGINT);
            interruptAt.clear();
        }
    }
    close(master);
    int raw = 0;
    waitpid(pid, &raw, 0);
    status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    return seen;
}

TEST_F(ReplayEndTest, ALongRunShowsProgressOnATerminalOnly) {
    // Rounds of every unhappy agent that never settle, for far longer than the
    // bar waits on any machine: stopped by Ctrl-C once the bar has shown.
    const std::vector<std::string> endless = {"replay", "--seed", "1", "--size", "80", "--rule", "random",
                                              "--max-likeness", "0.7", "--frames", "1000000", "--every", "1000"};
    int status = -1;
    const std::string seen = OnTerminal(endless, status, " frames");
    EXPECT_EQ(status, 130) << seen;
    const std::size_t bar = seen.find("\r[");
    ASSERT_NE(bar, std::string::npos) << "no progress bar on the terminal: " << seen;
    EXPECT_NE(seen.find("/1000000 frames", bar), std::string::npos) << seen;
    // Cleared before anything else is said.
    const std::size_t cleared = seen.rfind("\r\033[K");
    ASSERT_NE(cleared, std::string::npos) << seen;
    EXPECT_GT(cleared, bar);
    EXPECT_LT(cleared, seen.find("interrupted after"));

    const std::vector<std::string> slow = {"replay", "--seed", "1", "--size", "80", "--rule", "random",
                                           "--max-likeness", "0.7", "--frames", "3000", "--every", "1000"};
    // Not on a terminal: the same run writes only its note.
    const LabResult piped = RunLab(slow);
    EXPECT_EQ(piped.status, 0);
    EXPECT_EQ(piped.err.find('\r'), std::string::npos);
    EXPECT_EQ(std::count(piped.err.begin(), piped.err.end(), '\n'), 1) << piped.err;
    EXPECT_NE(piped.err.find("has not converged after 3000 frames"), std::string::npos) << piped.err;
}

// A short run on a terminal stays as silent as anywhere else.
TEST_F(ReplayEndTest, AShortRunShowsNoProgress) {
    int status = -1;
    const std::string seen = OnTerminal({"replay", "--seed", "1714564800", "--every", "1000"}, status);
    EXPECT_EQ(status, 0) << seen;
    EXPECT_EQ(seen.find('['), std::string::npos) << seen;
}

}  // namespace
