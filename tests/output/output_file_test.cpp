// Output files: written aside and renamed when whole, a writer's failure made
// the file's, written through links keeping the old file's mode, removed however
// the process ends, outputs that are one file refused, and the sweep's appended
// rows.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "output/output_file.h"
#include "run/interrupt.h"
#include "run/lab_error.h"
#include "tests/support/files.h"

namespace {

class OutputFileTest : public ScratchTest {
protected:
    void Make(const std::string& name, const std::string& text, mode_t mode = 0644) {
        FILE* file = std::fopen(Path(name).c_str(), "w");
        ASSERT_NE(file, nullptr) << name;
        std::fputs(text.c_str(), file);
        std::fclose(file);
        ASSERT_EQ(chmod(Path(name).c_str(), mode), 0);
    }
    void Link(const std::string& to, const std::string& name) {
        ASSERT_EQ(symlink(to.c_str(), Path(name).c_str()), 0) << name;
    }
    mode_t ModeOf(const std::string& name) {
        struct stat info {};
        EXPECT_EQ(stat(Path(name).c_str(), &info), 0) << name;
        return info.st_mode & 0777;
    }
    bool IsLink(const std::string& name) {
        struct stat info {};
        return lstat(Path(name).c_str(), &info) == 0 && S_ISLNK(info.st_mode);
    }
};

// GoogleTest catches what a test throws; thrown below a noexcept frame, it
// escapes as from main.
[[noreturn]] void ThrowOne() { throw std::runtime_error("nobody catches this"); }

mode_t NewFileMode() {
    const mode_t mask = umask(0);
    umask(mask);
    return static_cast<mode_t>(0666 & ~mask);
}

TEST_F(OutputFileTest, AppearsOnlyOnCommitWithTheUsualMode) {
    {
        COutputFile file(Path("kept.txt"));
        std::fputs("whole\n", file.Stream());
        EXPECT_TRUE(Files().size() == 1 && Files()[0] != "kept.txt") << "written under another name first";
        file.Commit();
    }
    {
        COutputFile dropped(Path("dropped.txt"));
        std::fputs("half", dropped.Stream());
    }
    EXPECT_EQ(Files(), std::vector<std::string>{"kept.txt"});
    EXPECT_EQ(ReadText(Path("kept.txt")), "whole\n");
    struct stat info {};
    ASSERT_EQ(stat(Path("kept.txt").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, NewFileMode());
}

// Replacing a file writes through a symbolic link to where it ends and keeps
// the file's permission bits; both kinds of file behave alike.
TEST_F(OutputFileTest, ReplacingWritesThroughLinksAndKeepsTheMode) {
    ASSERT_EQ(mkdir(Path("real").c_str(), 0755), 0);
    const struct {
        const char* name;
        std::function<void()> setUp;
        std::string written;  // the name given to the writer
        std::string target;   // the file that must hold the new text
        std::vector<std::string> links;
        mode_t mode;          // the target's mode afterwards
    } cases[] = {
        {"a private file keeps 0600", [&] { Make("private.csv", "old", 0600); }, "private.csv", "private.csv", {},
         0600},
        {"a relative link", [&] { Make("real/data.csv", "old", 0640), Link("real/data.csv", "rel.csv"); }, "rel.csv",
         "real/data.csv", {"rel.csv"}, 0640},
        {"an absolute link", [&] { Make("real/abs.csv", "old", 0600), Link(Path("real/abs.csv"), "abs.csv"); },
         "abs.csv", "real/abs.csv", {"abs.csv"}, 0600},
        {"a chain of links, relative to each link's folder",
         [&] { Make("real/end.csv", "old", 0604), Link("end.csv", "real/hop.csv"), Link("real/hop.csv", "chain.csv"); },
         "chain.csv", "real/end.csv", {"chain.csv", "real/hop.csv"}, 0604},
        {"a link to nothing yet makes its file", [&] { Link("real/new.csv", "dangling.csv"); }, "dangling.csv",
         "real/new.csv", {"dangling.csv"}, NewFileMode()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.setUp();
        for (bool appended : {false, true}) {
            if (appended) {
                CAppendFile rows(Path(c.written), false);
                rows.Line("rows");
                rows.Check();
            } else {
                COutputFile file(Path(c.written));
                std::fputs("new", file.Stream());
                file.Commit();
            }
            EXPECT_EQ(ReadText(Path(c.target)), appended ? "rows\n" : "new");
            for (const std::string& link : c.links) EXPECT_TRUE(IsLink(link)) << link << " is no longer a link";
            EXPECT_EQ(ModeOf(c.target), c.mode);
        }
    }
    // Only the files and links made above: no temporary beside a link or a target.
    EXPECT_EQ(Files(), (std::vector<std::string>{"abs.csv", "chain.csv", "dangling.csv", "private.csv", "real",
                                                 "rel.csv"}));

    Link("loop-b.csv", "loop-a.csv");
    Link("loop-a.csv", "loop-b.csv");
    try {
        COutputFile file(Path("loop-a.csv"));
        ADD_FAILURE() << "a loop of links was taken for a file";
    } catch (const CLabError& e) {
        EXPECT_EQ(e.Status(), EXIT_IO_ERROR);
        EXPECT_EQ(std::string(e.what()), "cannot write " + Path("loop-a.csv") + ": Too many levels of symbolic links");
    }
}

// A process that ends without the files' destructors (a signal's default
// action, an abort, std::exit, an exception nobody catches) still removes their
// temporaries; the signals the lab takes as an interrupt do not end it.
TEST_F(OutputFileTest, NoTemporaryOutlivesTheProcess) {
    const struct {
        const char* name;
        std::function<void()> end;
        int status;  // the exit status, or 128 + the signal
    } endings[] = {
        {"a closed pipe", [] { std::raise(SIGPIPE); }, 128 + SIGPIPE},
        {"an abort", [] { std::abort(); }, 128 + SIGABRT},
        {"std::exit", [] { std::exit(3); }, 3},
        {"an escaping exception", []() noexcept { ThrowOne(); }, 128 + SIGABRT},
        {"SIGQUIT", [] { std::raise(SIGQUIT); }, 128 + SIGQUIT},
        {"SIGXCPU", [] { std::raise(SIGXCPU); }, 128 + SIGXCPU},
        {"a hangup in the viewer", [] { RestoreDefaultInterrupt(), std::raise(SIGHUP); }, 128 + SIGHUP},
        // Noted, not an end: the first signal gives the status, a later one
        // does not change it.
        {"SIGTERM, then Ctrl-C", [] { std::raise(SIGTERM), std::raise(SIGINT), std::exit(InterruptStatus()); }, 143},
        {"a hangup under nohup",
         [] {
             std::signal(SIGHUP, SIG_IGN);
             InstallInterruptHandler();
             std::raise(SIGHUP);
             std::exit(Interrupted() ? InterruptStatus() : 0);
         },
         0},
    };
    for (const auto& ending : endings) {
        SCOPED_TRACE(ending.name);
        std::fflush(nullptr);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            InstallInterruptHandler();
            COutputFile first(Path("first.gif"));
            COutputFile second(Path("second.csv"));
            std::fputs("half a file", first.Stream());
            std::fflush(first.Stream());
            ending.end();
            std::_Exit(99);
        }
        int raw = 0;
        ASSERT_EQ(waitpid(child, &raw, 0), child);
        const int status = WIFEXITED(raw) ? WEXITSTATUS(raw) : WIFSIGNALED(raw) ? 128 + WTERMSIG(raw) : -1;
        EXPECT_EQ(status, ending.status);
        EXPECT_EQ(Files(), std::vector<std::string>{}) << "a temporary outlived its process";
        for (const std::string& left : Files()) unlink(Path(left).c_str());
    }
}

TEST_F(OutputFileTest, ReplacesAnOldFileOnlyWhenDone) {
    {
        COutputFile first(Path("f.txt"));
        std::fputs("old", first.Stream());
        first.Commit();
    }
    {
        COutputFile second(Path("f.txt"));
        std::fputs("new", second.Stream());
        EXPECT_EQ(ReadText(Path("f.txt")), "old");
        second.Commit();
    }
    EXPECT_EQ(ReadText(Path("f.txt")), "new");
}

TEST_F(OutputFileTest, AWritersFailureBecomesTheFilesAndLeavesNothing) {
    COutputFile file(Path("picture.png"));
    try {
        file.Write([](FILE* out) {
            std::fputs("half a picture", out);
            throw CWriteError("the encoder gave up");
        });
        ADD_FAILURE() << "the writer's failure was swallowed";
    } catch (const CLabError& e) {
        EXPECT_EQ(e.Status(), EXIT_IO_ERROR);
        EXPECT_EQ(std::string(e.what()), "cannot write " + Path("picture.png") + ": the encoder gave up");
    }
    EXPECT_TRUE(Files().empty());
}

TEST_F(OutputFileTest, AnAppendedFileKeepsEveryLineAndReportsAFailedWrite) {
    {
        CAppendFile rows(Path("rows.csv"), false);
        rows.Line("header");
        rows.Check();
    }
    {
        CAppendFile more(Path("rows.csv"), true);
        more.Line("row 0");
        more.Flush();
        EXPECT_EQ(ReadText(Path("rows.csv")), "header\nrow 0\n") << "a flushed line is in the file at once";
    }
    CAppendFile fresh(Path("rows.csv"), false);
    fresh.Check();
    EXPECT_EQ(ReadText(Path("rows.csv")), "");

    const struct {
        std::string path;
        std::string message;
    } failures[] = {
        {"/dev/full", "cannot write /dev/full: No space left on device"},
        {Path("missing/rows.csv"), "cannot write " + Path("missing/rows.csv") + ": No such file or directory"},
    };
    for (const auto& failure : failures) {
        SCOPED_TRACE(failure.path);
        try {
            CAppendFile rows(failure.path, true);
            rows.Line("a row that has nowhere to go");
            rows.Flush();
            rows.Check();
            ADD_FAILURE() << "the failed write was not reported";
        } catch (const CLabError& e) {
            EXPECT_EQ(e.Status(), EXIT_IO_ERROR);
            EXPECT_EQ(std::string(e.what()), failure.message);
        }
    }
}

// Two outputs of one command that are the same file are refused, naming both
// options; outputs that only look alike are not.
TEST_F(OutputFileTest, OutputsThatAreOneFileAreRefused) {
    ASSERT_EQ(mkdir(Path("sub").c_str(), 0755), 0);
    Make("old.csv", "old");
    Link("old.csv", "link.csv");
    Link("sub/new.svg", "ahead.svg");
    ASSERT_EQ(link(Path("old.csv").c_str(), Path("hard.csv").c_str()), 0);
    const struct {
        std::string a, b;
        bool same;
    } pairs[] = {
        {Path("same"), Path("same"), true},
        {Path("same"), Path("sub/../same"), true},
        {Path("sub/x.csv"), Path("sub//./x.csv"), true},
        {"relative.csv", "./relative.csv", true},
        {Path("old.csv"), Path("link.csv"), true},   // a link to an existing file
        {Path("ahead.svg"), Path("sub/new.svg"), true},  // a link to a file not made yet
        {Path("old.csv"), Path("hard.csv"), true},   // a hard link: same device and inode
        {Path("a.csv"), Path("sub/a.csv"), false},
        {Path("old.csv"), Path("old.csv.sweep.json"), false},
        {Path("x"), Path("X"), false},
    };
    for (const auto& pair : pairs) {
        SCOPED_TRACE(pair.a + " | " + pair.b);
        try {
            RefuseSharedOutputs({{"--csv", pair.a}, {"--png", ""}, {"--plot", pair.b}});
            EXPECT_FALSE(pair.same) << "two outputs on one file were let through";
        } catch (const CLabError& e) {
            EXPECT_TRUE(pair.same) << e.what();
            EXPECT_EQ(e.Status(), EXIT_USAGE);
            EXPECT_EQ(std::string(e.what()), "--csv and --plot name the same file: " +
                                                 (pair.a == pair.b ? pair.a : pair.a + " and " + pair.b));
        }
    }
    // Outputs not asked for (empty paths) are never one file with each other.
    EXPECT_NO_THROW(RefuseSharedOutputs({{"--csv", ""}, {"--plot", ""}, {"--gif", Path("a.gif")}}));
    EXPECT_EQ(Files(), (std::vector<std::string>{"ahead.svg", "hard.csv", "link.csv", "old.csv", "sub"}))
        << "the check made or removed a file";
}

}  // namespace
