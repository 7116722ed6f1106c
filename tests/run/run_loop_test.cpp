// The run loop's ends: a run that can no longer change ends frozen, exactly
// where its streak without moves is first looked at, and is otherwise frame
// for frame the run that goes on to its cap; a run that is not frozen is not
// touched at all.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/params.h"
#include "engine/world.h"
#include "run/run.h"
#include "run/run_record.h"
#include "run/threshold_change.h"

namespace {

struct SLoopCase {
    const char* name;
    SWorldParams params;
    std::int64_t cap;
    std::vector<SThresholdChange> changes;
};

SWorldParams Small(ERule rule, double threshold, int side = 8) {
    SWorldParams p;
    p.width = p.height = side;
    p.rule = rule;
    p.draws = EDraws::Indexed;
    p.threshold[0] = p.threshold[1] = threshold;
    return p;
}

SWorldParams Ring() {
    SWorldParams p;
    p.width = 200;
    p.height = 1;
    p.neighbourhood = ENeighbourhood::Line;
    p.radius = 4;
    p.wrap = true;
    p.vacancy = 0.0;
    p.threshold[0] = p.threshold[1] = 0.5;
    p.rule = ERule::Swap;
    p.draws = EDraws::Indexed;
    return p;
}

SThresholdChange ChangeAt(std::int64_t step, double threshold) {
    SThresholdChange change;
    change.from = step;
    for (double& t : change.threshold) t = threshold;
    return change;
}

struct SRecorded {
    SRunOutcome outcome;
    CRunRecord record;
};

SRecorded RunCase(const SLoopCase& c, Seed seed, bool endFrozen) {
    CWorld world(c.params);
    SRecorded r;
    r.outcome = RunWorld(world, seed, c.cap, &r.record, nullptr, c.changes, endFrozen);
    return r;
}

std::string Line(const SFrameRecord& f) {
    return std::to_string(f.pass.likenessSum) + " " + std::to_string(f.pass.unhappy) + " " + std::to_string(f.moved);
}

TEST(RunLoopTest, FrozenRunsEndWhereTheirStreakIsLookedAtAndOthersRunOn) {
    const std::vector<SLoopCase> cases = {
        {"satisfying, wanting much", Small(ERule::Satisfying, 0.7), 20000, {}},
        {"window, wanting much", Small(ERule::Window, 0.7), 20000, {}},
        {"nearest, wanting much", Small(ERule::Nearest, 0.7), 300, {}},
        {"swap ring", Ring(), 20000, {}},
        {"satisfying, wanting little: converges", Small(ERule::Satisfying, 0.3), 20000, {}},
        {"random never freezes", Small(ERule::Random, 0.7), 300, {}},
        {"noise never freezes",
         [] {
             SWorldParams p = Small(ERule::Satisfying, 0.7);
             p.noise = 0.001;
             return p;
         }(),
         5000,
         {}},
    };
    int frozenRuns = 0, otherRuns = 0;
    for (const SLoopCase& c : cases) {
        for (Seed seed = 1; seed <= 6; ++seed) {
            SCOPED_TRACE(std::string(c.name) + ", seed " + std::to_string(seed));
            const SRecorded ended = RunCase(c, seed, true);
            const SRecorded capped = RunCase(c, seed, false);
            EXPECT_FALSE(capped.outcome.frozen);
            const auto& mine = ended.record.frames;
            const auto& full = capped.record.frames;
            ASSERT_EQ(mine.size(), static_cast<std::size_t>(ended.outcome.frames));
            ASSERT_LE(mine.size(), full.size());
            // Every frame both made is the same frame: looking costs no draw.
            for (std::size_t i = 0; i + 1 < mine.size(); ++i) ASSERT_EQ(Line(mine[i]), Line(full[i])) << "frame " << i + 1;
            if (!ended.outcome.frozen) {
                ++otherRuns;
                EXPECT_EQ(mine.size(), full.size());
                EXPECT_EQ(ended.outcome.converged, capped.outcome.converged);
                if (!mine.empty()) {
                    EXPECT_EQ(Line(mine.back()), Line(full.back()));
                }
                continue;
            }
            ++frozenRuns;
            EXPECT_FALSE(ended.outcome.converged);
            EXPECT_FALSE(capped.outcome.converged) << "a frozen run converged when let run";
            EXPECT_EQ(ended.outcome.Presented(), ended.outcome.frames - 1);
            // Nothing moved after the step it names, and the last move was there.
            const std::int64_t since = ended.outcome.frozenSince;
            for (std::size_t i = static_cast<std::size_t>(since); i < full.size(); ++i)
                ASSERT_EQ(full[i].moved, 0) << "frame " << i + 1 << " moved, after step " << since;
            if (since > 0) {
                EXPECT_GT(full[static_cast<std::size_t>(since - 1)].moved, 0);
            }
            // The first look comes once the streak is as long as the rule asks,
            // and the frame after it is the last.
            EXPECT_EQ(ended.outcome.frames, since + FirstFrozenCheck(c.params) + 1);
            EXPECT_EQ(Line(mine.back()).substr(0, Line(mine.back()).rfind(' ')),
                      Line(full.back()).substr(0, Line(full.back()).rfind(' ')));
        }
    }
    // Both kinds of end came up, or the comparison proves nothing.
    EXPECT_GT(frozenRuns, 0);
    EXPECT_GT(otherRuns, 0);
}

// A threshold change still to come may free a frozen world, so the run goes on
// to it; the change lowers the wants and the run converges after it.
TEST(RunLoopTest, AChangeStillToComeKeepsTheRunGoing) {
    const SLoopCase c{"satisfying, wanting much, then little", Small(ERule::Satisfying, 0.7), 20000,
                      {ChangeAt(5000, 0.2)}};
    int frozenBefore = 0;
    for (Seed seed = 1; seed <= 6; ++seed) {
        SCOPED_TRACE(seed);
        // Without the change the same run freezes long before step 5000.
        SLoopCase without = c;
        without.changes.clear();
        const SRecorded alone = RunCase(without, seed, true);
        frozenBefore += alone.outcome.frozen && alone.outcome.frames < 5000;
        const SRecorded ended = RunCase(c, seed, true);
        EXPECT_FALSE(ended.outcome.frozen);
        EXPECT_TRUE(ended.outcome.converged);
        EXPECT_GT(ended.outcome.frames, 5000);
    }
    EXPECT_GT(frozenBefore, 0);
}

}  // namespace
