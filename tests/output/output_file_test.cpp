// Output files: written aside and renamed when whole, a writer's failure made
// the file's, and the sweep's appended rows.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "output/output_file.h"
#include "run/lab_error.h"
#include "tests/support/files.h"

namespace {

class OutputFileTest : public ScratchTest {};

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
    const mode_t mask = umask(0);
    umask(mask);
    EXPECT_EQ(info.st_mode & 0777, 0666 & ~mask);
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

}  // namespace
