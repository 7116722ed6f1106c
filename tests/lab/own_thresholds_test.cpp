// `replay --own-thresholds`: every agent's threshold as the world was seeded,
// read back and held bit for bit to the engine's own seeded world, whatever
// the run does afterwards.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/world.h"
#include "tests/lab/lab_support.h"

namespace {

struct SDrawCase {
    const char* name;
    std::vector<std::string> args;  // the model options
    void (*set)(SWorldParams&);     // the same model for the engine
};

// A grid that is not square, so that x and y cannot be swapped unseen, and
// every way a threshold comes to an agent.
const SDrawCase CASES[] = {
    {"per kind", {"--threshold", "0.35,0.6"},
     [](SWorldParams& p) {
         p.threshold[0] = 0.35;
         p.threshold[1] = 0.6;
     }},
    {"uniform", {"--threshold", "uniform:0.1:0.7"},
     [](SWorldParams& p) {
         p.thresholdDraw = EThresholdDraw::Uniform;
         p.drawA = 0.1;
         p.drawB = 0.7;
     }},
    // A deviation wide enough that some draws are clipped to 0 and to 1.
    {"normal", {"--threshold", "normal:0.4:0.3"},
     [](SWorldParams& p) {
         p.thresholdDraw = EThresholdDraw::Normal;
         p.drawA = 0.4;
         p.drawB = 0.3;
     }},
    {"mix, three kinds", {"--kinds", "3", "--share", "0.5,0.3", "--threshold", "mix:0.2@0.1,0.5@0.2,0.8@0.7"},
     [](SWorldParams& p) {
         p.kinds = 3;
         p.share[0] = 0.5, p.share[1] = 0.3;
         p.thresholdDraw = EThresholdDraw::Mix;
         p.mixLevels = 3;
         p.mixThreshold[0] = 0.2, p.mixShare[0] = 0.1;
         p.mixThreshold[1] = 0.5, p.mixShare[1] = 0.2;
         p.mixThreshold[2] = 0.8, p.mixShare[2] = 0.7;
     }},
};

class OwnThresholdsTest : public ScratchTest {};

// The file against a world the engine seeded itself: one row per agent, in
// cell order, each figure reading back as the very double the agent holds.
// A change planned for step 1 is made before frame 1's line, after the
// thresholds were taken, so the file still holds the drawn ones; and asking
// for the file leaves the run itself as it was.
TEST_F(OwnThresholdsTest, RowsAreTheSeededWorldsThresholdsBitForBit) {
    for (const SDrawCase& c : CASES) {
        SCOPED_TRACE(c.name);
        SWorldParams p;
        p.width = 23;
        p.height = 17;
        c.set(p);
        ASSERT_EQ(Validate(p), "");
        CWorld world(p);
        world.Seed(4242u);

        std::vector<std::string> plainArgs = {"replay", "--seed", "4242", "--size", "23x17", "--frames", "30",
                                              "--change", "1:0.9"};
        plainArgs.insert(plainArgs.end(), c.args.begin(), c.args.end());
        std::vector<std::string> args = plainArgs;
        args.insert(args.end(), {"--own-thresholds", Path("own.csv")});
        const LabResult lab = RunLab(args);
        ASSERT_EQ(lab.status, 0) << lab.err;
        EXPECT_EQ(lab.out, RunLab(plainArgs).out);

        const std::vector<std::string> rows = SplitLines(ReadText(Path("own.csv")));
        ASSERT_FALSE(rows.empty());
        EXPECT_EQ(rows[0], "x,y,kind,threshold");
        std::size_t row = 1;
        std::vector<double> seen;
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x) {
                const SCell& cell = world.At(x, y);
                if (cell.kind == 0) continue;
                ASSERT_LT(row, rows.size()) << "no row for (" << x << ", " << y << ")";
                const std::vector<std::string> f = SplitFields(rows[row++]);
                ASSERT_EQ(f.size(), 4u);
                EXPECT_EQ(f[0], std::to_string(x));
                EXPECT_EQ(f[1], std::to_string(y));
                EXPECT_EQ(f[2], std::to_string(cell.kind));
                EXPECT_EQ(std::stod(f[3]), world.ThresholdAt(x, y)) << "(" << x << ", " << y << "): " << f[3];
                seen.push_back(std::stod(f[3]));
            }
        EXPECT_EQ(row, rows.size()) << "rows beyond the agents";
        // Drawn thresholds differ from agent to agent; a file of one repeated
        // figure would mean the draw was not what was written.
        if (p.PerAgentThresholds()) {
            std::sort(seen.begin(), seen.end());
            EXPECT_GT(std::unique(seen.begin(), seen.end()) - seen.begin(), 2);
        }
    }
}

// The file is written whole or not at all, like every output: a bad name is
// refused before any work, and a folder that cannot take it fails the run.
TEST_F(OwnThresholdsTest, BadFilesAreRefusedAndLeaveNothing) {
    struct SCase {
        std::string file;
        int status;
        const char* says;
    };
    const SCase cases[] = {
        {Path("own.png"), 2, "--own-thresholds writes a CSV table"},
        {Path("missing/own.csv"), 1, "own.csv"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.file);
        const LabResult lab = RunLab({"replay", "--seed", "1", "--threshold", "uniform:0.2:0.4", "--own-thresholds",
                                      c.file});
        EXPECT_EQ(lab.status, c.status);
        EXPECT_EQ(lab.out, "");
        EXPECT_NE(lab.err.find(c.says), std::string::npos) << lab.err;
        EXPECT_TRUE(Files().empty());
    }
}

}  // namespace
