// A world too large for the memory available is refused before anything is
// allocated or written: one line with the estimate, the memory available and
// what to lower, status 2. The memory available is set through the
// environment, so nothing here needs a machine short of memory.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/lab/lab_support.h"

namespace {

class LabMemoryTest : public ScratchTest {
protected:
    void TearDown() override {
        unsetenv("HALVARINE_MEMORY_AVAILABLE");
        ScratchTest::TearDown();
    }
    LabResult RunWith(const std::string& available, std::vector<std::string> args) {
        setenv("HALVARINE_MEMORY_AVAILABLE", available.c_str(), 1);
        for (std::string& a : args)
            if (!a.empty() && a[0] == '@') a = Dir() + a.substr(1);
        return RunLab(args);
    }
};

struct SRefusal {
    const char* available;
    std::vector<std::string> args;
    std::vector<std::string> words;  // in the one line, in this order
};

TEST_F(LabMemoryTest, RefusesWhatDoesNotFitInOneLineAndWritesNothing) {
    const SRefusal cases[] = {
        // 10^8 cells at about 13 bytes a cell, with the count's buffer.
        {"1000000000",
         {"replay", "--seed", "1", "--size", "10000", "--max-steps", "1", "--csv", "@/r.csv"},
         {"a 10000 x 10000 world needs about 1.", " GB, more than the 1.00 GB of memory available; use a smaller --size"}},
        // The world fits 70 MB; with its PNG's picture (16 MB at a pixel a cell) it does not.
        {"70000000",
         {"replay", "--seed", "1", "--size", "2000", "--max-steps", "1", "--png", "@/r.png"},
         {"a 2000 x 2000 world needs about ", "more than the 70.0 MB"}},
        {"500000000",
         {"ensemble", "--from", "1", "--count", "100", "--size", "1000", "--jobs", "64", "--csv", "@/e.csv"},
         {"64 worlds of 1000 x 1000 need about ", " MB each), more than the 500 MB of memory available; use fewer --jobs or a "
                                                  "smaller --size"}},
        // Jobs beyond the runs make no world.
        {"40000000",
         {"ensemble", "--from", "1", "--count", "3", "--size", "1000", "--jobs", "1024"},
         {"3 worlds of 1000 x 1000 need about"}},
        // A sweep's workers each hold its largest point's world.
        {"100000000",
         {"sweep", "--size", "100,1500", "--runs", "4", "--jobs", "4", "--csv", "@/s.csv"},
         {"4 worlds of 1500 x 1500 need about", "use fewer --jobs or smaller sizes"}},
        // The viewer refuses before it asks for a window: its world and its
        // timeline's snapshots.
        {"100000000", {"view", "--seed", "1", "--size", "5000"}, {"4 worlds of 5000 x 5000 need about"}},
        {"lots", {"replay", "--seed", "1", "--max-steps", "1"}, {"HALVARINE_MEMORY_AVAILABLE: must be a number of bytes, not lots"}},
    };
    for (const SRefusal& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args.back());
        const LabResult r = RunWith(c.available, c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        ASSERT_EQ(SplitLines(r.err).size(), 1u) << r.err;
        std::size_t at = 0;
        for (const std::string& word : c.words) {
            const std::size_t found = r.err.find(word, at);
            EXPECT_NE(found, std::string::npos) << "'" << word << "' in " << r.err;
            if (found != std::string::npos) at = found + word.size();
        }
        EXPECT_EQ(r.err.rfind("halvarine-lab: ", 0), 0u) << r.err;
        EXPECT_TRUE(Files().empty());
    }
}

TEST_F(LabMemoryTest, RunsWhatFits) {
    const LabResult replay = RunWith("70000000", {"replay", "--seed", "1", "--size", "2000", "--max-steps", "1"});
    EXPECT_EQ(replay.status, 0) << replay.err;
    EXPECT_EQ(replay.err.find("memory"), std::string::npos) << replay.err;
    const LabResult ensemble =
        RunWith("70000000", {"ensemble", "--from", "1", "--count", "2", "--size", "100", "--jobs", "1024"});
    EXPECT_EQ(ensemble.status, 0) << ensemble.err;
}

}  // namespace
