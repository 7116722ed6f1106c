// The lab's outputs as a whole: two options naming one file are refused before
// any work, and SIGTERM or SIGHUP end a command as Ctrl-C does, keeping what is
// finished and leaving no temporary file.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "tests/lab/lab_support.h"

namespace {

class LabFilesTest : public ScratchTest {
protected:
    // "@" at the start of an argument stands for the scratch folder.
    std::vector<std::string> InScratch(std::vector<std::string> args) const {
        for (std::string& arg : args)
            if (!arg.empty() && arg[0] == '@') arg = Dir() + arg.substr(1);
        return args;
    }
};

// Names in folder, sorted.
std::vector<std::string> Listed(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(LabFilesTest, TwoOutputsOnOneFileAreRefusedBeforeAnyWork) {
    ASSERT_EQ(mkdir(Path("sub").c_str(), 0755), 0);
    {
        FILE* old = std::fopen(Path("old.csv").c_str(), "w");
        ASSERT_NE(old, nullptr);
        std::fputs("old\n", old);
        std::fclose(old);
    }
    ASSERT_EQ(symlink("old.csv", Path("link.svg").c_str()), 0);
    ASSERT_EQ(link(Path("old.csv").c_str(), Path("hard.svg").c_str()), 0);
    ASSERT_EQ(link(Path("old.csv").c_str(), Path("hard.csv").c_str()), 0);
    // The manifest's name ends in .json, which --summary refuses: only a link
    // can make the two one file.
    ASSERT_EQ(symlink("s.csv.sweep.json", Path("manifest.csv").c_str()), 0);
    const std::vector<std::string> before = Files();

    const struct {
        std::vector<std::string> args;
        std::string message;  // "@" stands for the scratch folder
    } cases[] = {
        {{"replay", "--seed", "1714564800", "--csv", "@/same", "--plot", "@/same", "--png", "@/same", "--gif",
          "@/same"},
         "--csv and --png name the same file: @/same"},
        {{"replay", "--seed", "1714564800", "--csv", "@/t", "--plot", "@/sub/../t"},
         "--csv and --plot name the same file: @/t and @/sub/../t"},
        {{"replay", "--seed", "1714564800", "--csv", "@/t.csv", "--own-thresholds", "@/t.csv"},
         "--csv and --own-thresholds name the same file: @/t.csv"},
        {{"ensemble", "--from", "5", "--count", "3", "--csv", "@/old.csv", "--plot", "@/link.svg"},
         "--csv and --plot name the same file: @/old.csv and @/link.svg"},
        {{"ensemble", "--from", "5", "--count", "3", "--csv", "@/old.csv", "--plot", "@/hard.svg"},
         "--csv and --plot name the same file: @/old.csv and @/hard.svg"},
        {{"sweep", "--size", "10", "--csv", "@/s.csv", "--summary", "@/s.csv"},
         "--csv and --summary name the same file: @/s.csv"},
        {{"sweep", "--size", "10", "--threshold", "0.3,0.5", "--csv", "@/p", "--plot", "@/p"},
         "--csv and --plot name the same file: @/p"},
        {{"sweep", "--size", "10", "--csv", "@/s.csv", "--summary", "@/manifest.csv"},
         "--csv's manifest and --summary name the same file: @/s.csv.sweep.json and @/manifest.csv"},
        {{"sweep", "--size", "10", "--csv", "@/old.csv", "--summary", "@/hard.csv", "--resume"},
         "--csv and --summary name the same file: @/old.csv and @/hard.csv"},
    };
    for (const auto& c : cases) {
        std::string message = c.message;
        for (std::size_t at; (at = message.find('@')) != std::string::npos;) message.replace(at, 1, Dir());
        SCOPED_TRACE(message);
        const LabResult result = RunLab(InScratch(c.args));
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.err, "halvarine-lab: " + message + "\n");
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(Files(), before) << "a refused command made or removed a file";
        EXPECT_EQ(ReadText(Path("old.csv")), "old\n");
    }
}

// A batch scheduler's time limit (SIGTERM) and a closed terminal (SIGHUP) are
// Ctrl-C: the finished runs are written, the status is 128 + the signal, and no
// temporary file is left, whatever the command was writing.
TEST_F(LabFilesTest, TermAndHangupEndACommandAsCtrlCDoes) {
    const auto rowsIn = [](const std::string& file) { return SplitLines(ReadText(file)).size(); };
    const auto temporaryIn = [](const std::string& folder) {
        // A temporary that holds some pictures already.
        for (const std::string& name : Listed(folder)) {
            struct stat info {};
            if (name[0] == '.' && stat((folder + "/" + name).c_str(), &info) == 0 && info.st_size > 40000)
                return true;
        }
        return false;
    };
    const struct {
        const char* name;
        std::vector<std::string> args;  // "@" stands for the case's folder
        std::function<bool(const std::string& folder)> ready;
        std::string said;
        std::vector<std::string> kept;
        std::size_t fewestRows;  // in the kept CSV
    } cases[] = {
        {"ensemble",
         {"ensemble", "--from", "1714564800", "--count", "100000", "--jobs", "2", "--csv", "@/e.csv", "--plot",
          "@/e.svg"},
         [](const std::string&) {
             // The ensemble writes at its end: some runs must have finished,
             // even in the sanitizer build.
             std::this_thread::sleep_for(std::chrono::milliseconds(1500));
             return true;
         },
         "interrupted: ", {"e.csv", "e.svg", "stderr", "stdout"}, 2},
        {"sweep",
         {"sweep", "--size", "40", "--threshold", "0.3,0.4", "--runs", "400", "--jobs", "2", "--csv", "@/s.csv",
          "--summary", "@/summary.csv", "--plot", "@/s.svg"},
         [&](const std::string& folder) { return rowsIn(folder + "/s.csv") >= 20; },
         "--resume finishes the rest", {"s.csv", "s.csv.sweep.json", "stderr", "stdout"}, 20},
        {"replay",
         {"replay", "--seed", "1714564800", "--size", "100", "--threshold", "0.95", "--frames", "1000000", "--gif",
          "@/r.gif", "--csv", "@/r.csv"},
         temporaryIn, "nothing written", {"stderr", "stdout"}, 0},
    };
    for (const auto& c : cases) {
        for (int signal : {SIGTERM, SIGHUP}) {
            const std::string folder = Path(std::string(c.name) + "-" + std::to_string(signal));
            SCOPED_TRACE(folder);
            ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
            std::vector<std::string> args = c.args;
            for (std::string& arg : args)
                if (arg[0] == '@') arg = folder + arg.substr(1);
            const int pid = StartLab(args, folder);
            bool ready = false;
            for (int wait = 0; wait < 3000 && !(ready = c.ready(folder)); ++wait)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            EXPECT_TRUE(ready) << "the command did not get under way";
            kill(pid, signal);
            EXPECT_EQ(WaitLab(pid), 128 + signal);
            EXPECT_NE(ReadText(folder + "/stderr").find(c.said), std::string::npos) << ReadText(folder + "/stderr");
            EXPECT_EQ(Listed(folder), c.kept) << "a temporary file was left, or a finished one not written";
            if (c.fewestRows > 0) {
                const std::string csv = folder + "/" + c.kept[0];
                const std::string text = ReadText(csv);
                EXPECT_GE(SplitLines(text).size(), c.fewestRows);
                EXPECT_TRUE(!text.empty() && text.back() == '\n') << "whole rows only";
            }
        }
    }
}

}  // namespace
