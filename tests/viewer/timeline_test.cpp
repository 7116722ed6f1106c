// The timeline against plain worlds stepped straight ahead: every step back
// must give exactly the world of that step, generator and lists included, so
// that stepping forward again repeats the same future; and a threshold change
// must act from the step after the one it was made at, as a replay makes it.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "viewer/core/timeline.h"
#include "engine/world.h"

namespace {

constexpr std::uint32_t SEED = 1714564800;

// What must match between two worlds for them to be the same run: the grid,
// the counts, the verdicts and the steps taken. The future (next steps) is
// compared separately, which covers the generator and the lists' order.
struct SState {
    std::vector<std::uint8_t> kinds;
    std::vector<std::uint8_t> content;
    std::int64_t steps;
    std::int64_t moves;
    std::int64_t unhappy;
    bool operator==(const SState& o) const {
        return kinds == o.kinds && content == o.content && steps == o.steps && moves == o.moves && unhappy == o.unhappy;
    }
};

SState StateOf(const CWorld& world) {
    SState s{{}, {}, world.Steps(), world.Moves(), world.UnhappyCount()};
    for (const SCell& c : world.Cells()) {
        s.kinds.push_back(c.kind);
        s.content.push_back(c.content);
    }
    return s;
}

// The run straight ahead, with SetThreshold at the step given, as the oracle.
std::vector<SState> StraightRun(const SWorldParams& params, int steps, std::int64_t changeAt = -1,
                                double threshold = 0.0) {
    CWorld world(params);
    world.Seed(SEED);
    std::vector<SState> states;
    for (int i = 0;; ++i) {
        if (i == changeAt) {
            world.SetThreshold(0, threshold);
            world.SetThreshold(1, threshold);
        }
        states.push_back(StateOf(world));
        if (i == steps || world.Converged()) break;
        world.Step();
    }
    return states;
}

// The bytes of one snapshot: a copy of the world at step 0.
std::size_t SnapshotSize(const SWorldParams& params) {
    CWorld world(params);
    world.Seed(SEED);
    const CWorld copy = world;
    return copy.MemoryBytes();
}

struct SModel {
    const char* name;
    ERule rule;
    EDraws draws;
    int side;
    double threshold;
};

void PrintTo(const SModel& m, std::ostream* os) { *os << m.name; }

SWorldParams ParamsOf(const SModel& m) {
    SWorldParams p;
    p.rule = m.rule;
    p.draws = m.draws;
    p.width = p.height = m.side;
    p.threshold[0] = p.threshold[1] = m.threshold;
    return p;
}

// Every rule and both ways of drawing: indexed draws pick from the lists, so
// a rebuilt world must have them in the same order. Each runs well over
// STEPS steps before it converges (the random rule only with high thresholds:
// at 0.3 it converges within ten rounds).
const SModel MODELS[] = {
    {"window", ERule::Window, EDraws::Rejection, 40, 0.3},
    {"window_indexed", ERule::Window, EDraws::Indexed, 24, 0.3},
    {"random", ERule::Random, EDraws::Rejection, 20, 0.75},
    {"random_indexed", ERule::Random, EDraws::Indexed, 20, 0.75},
    {"satisfying_indexed", ERule::Satisfying, EDraws::Indexed, 24, 0.3},
};

constexpr int STEPS = 100;
// Back from STEPS to here crosses several snapshots (every 32 steps, or every
// 64 once thinned).
constexpr int BACK_TO = 30;

class TimelineTest : public ::testing::TestWithParam<SModel> {};

TEST_P(TimelineTest, EveryStepBackIsExactlyThatStepAndForwardRepeatsTheFuture) {
    const SWorldParams params = ParamsOf(GetParam());
    const std::vector<SState> straight = StraightRun(params, STEPS);
    ASSERT_EQ(straight.size(), static_cast<std::size_t>(STEPS + 1)) << "converged early";
    // Budgets: unlimited, and room for three snapshots, which thins them.
    const std::size_t roomForThree = 3 * SnapshotSize(params);
    for (const std::size_t budget : {DEFAULT_SNAPSHOT_BUDGET, roomForThree}) {
        SCOPED_TRACE(budget == roomForThree ? "snapshots thinned" : "snapshots kept");
        CTimeline timeline(params, SEED, {}, budget);
        for (int i = 0; i < STEPS; ++i) ASSERT_TRUE(timeline.Forward());
        if (budget == roomForThree) {
            EXPECT_GT(timeline.SnapshotInterval(), 32) << "the budget never thinned the snapshots";
        }
        for (int i = STEPS; i > BACK_TO; --i) {
            ASSERT_EQ(StateOf(timeline.World()), straight[static_cast<std::size_t>(i)]) << "step " << i;
            ASSERT_TRUE(timeline.Back());
        }
        // Forward again from there: the same future, generator and lists included.
        for (int i = BACK_TO; i <= STEPS; ++i) {
            ASSERT_EQ(StateOf(timeline.World()), straight[static_cast<std::size_t>(i)]) << "step " << i;
            timeline.Forward();
        }
    }
}

TEST_P(TimelineTest, AChangeActsFromTheNextStepLikeSetThresholdThere) {
    const SModel& m = GetParam();
    const SWorldParams params = ParamsOf(m);
    // A snapshot's step: stepping back past it must make the change again.
    constexpr int AT = 64;
    const std::vector<SState> changed = StraightRun(params, STEPS, AT, 0.5);
    const std::vector<SState> unchanged = StraightRun(params, STEPS);
    ASSERT_GT(changed.size(), static_cast<std::size_t>(AT + 3)) << "converged soon after the change";
    CTimeline timeline(params, SEED, {});
    for (int i = 0; i < AT; ++i) timeline.Forward();
    timeline.ChangeThreshold(0.5, 0.5);
    ASSERT_EQ(timeline.Changes().size(), 1u);
    EXPECT_EQ(timeline.Changes()[0].from, AT + 1);
    EXPECT_EQ(timeline.World().Params().threshold[0], 0.5);
    // Its verdicts change at once; its grid only with the next step.
    EXPECT_EQ(StateOf(timeline.World()), changed[AT]);
    EXPECT_EQ(StateOf(timeline.World()).kinds, unchanged[AT].kinds);
    bool differs = false;
    for (std::size_t i = AT + 1; i < changed.size() && timeline.Forward(); ++i) {
        ASSERT_EQ(StateOf(timeline.World()), changed[i]) << "step " << i;
        differs = differs || changed[i].kinds != unchanged[i].kinds;
    }
    EXPECT_TRUE(differs) << "the new threshold never changed the grid";
    while (timeline.Step() > AT + 3) timeline.Back();
    EXPECT_EQ(StateOf(timeline.World()), changed[AT + 3]);
    // Back across the change: the old threshold again before it.
    while (timeline.Step() > AT - 5) timeline.Back();
    EXPECT_EQ(StateOf(timeline.World()), unchanged[AT - 5]);
    EXPECT_EQ(timeline.World().Params().threshold[0], m.threshold);
}

TEST_P(TimelineTest, PlannedChangesMakeTheSameRunAsAChangeMadeOnTheWay) {
    const SWorldParams params = ParamsOf(GetParam());
    CTimeline live(params, SEED, {});
    for (int i = 0; i < 25; ++i) live.Forward();
    live.ChangeThreshold(0.5, 0.25);
    for (int i = 0; i < 50; ++i) live.Forward();

    SThresholdChange planned;
    planned.from = 26;
    planned.threshold[0] = 0.5;
    planned.threshold[1] = 0.25;
    CTimeline replay(params, SEED, {planned});
    while (replay.Step() < live.Step()) ASSERT_TRUE(replay.Forward());
    EXPECT_EQ(StateOf(replay.World()), StateOf(live.World()));
    // And one step further: the generators agree too.
    live.Forward();
    replay.Forward();
    EXPECT_EQ(StateOf(replay.World()), StateOf(live.World()));
}

INSTANTIATE_TEST_SUITE_P(Models, TimelineTest, ::testing::ValuesIn(MODELS),
                         [](const ::testing::TestParamInfo<SModel>& info) { return std::string(info.param.name); });

// Indexed draws pick from the lists, so these runs also tell whether the
// lists are in the order a plain run would have them.
SWorldParams Indexed() {
    SWorldParams params;
    params.draws = EDraws::Indexed;
    return params;
}

class TimelineChangesTest : public ::testing::Test {
protected:
    TimelineChangesTest() : timeline(Indexed(), SEED, {}) {}
    void Walk(std::int64_t step) {
        while (timeline.Step() < step) timeline.Forward();
        while (timeline.Step() > step) timeline.Back();
    }
    std::vector<std::int64_t> Froms() const {
        std::vector<std::int64_t> froms;
        for (const SThresholdChange& c : timeline.Changes()) froms.push_back(c.from);
        return froms;
    }
    CTimeline timeline;
};

TEST_F(TimelineChangesTest, AChangeMadeAfterSteppingBackDropsTheLaterOnes) {
    Walk(30);
    timeline.ChangeThreshold(0.5, 0.5);
    Walk(60);
    timeline.ChangeThreshold(0.25, 0.25);
    EXPECT_EQ(Froms(), (std::vector<std::int64_t>{31, 61}));
    Walk(45);
    EXPECT_EQ(timeline.World().Params().threshold[0], 0.5);
    timeline.ChangeThreshold(0.75, 0.75);
    EXPECT_EQ(Froms(), (std::vector<std::int64_t>{31, 46}));
    Walk(70);
    EXPECT_EQ(timeline.World().Params().threshold[0], 0.75);
}

TEST_F(TimelineChangesTest, ASecondChangeAtAStepReplacesTheFirstAndAReturnIsNone) {
    Walk(10);
    timeline.ChangeThreshold(0.5, 0.5);
    timeline.ChangeThreshold(0.625, 0.625);
    ASSERT_EQ(Froms(), (std::vector<std::int64_t>{11}));
    EXPECT_EQ(timeline.Changes()[0].threshold[0], 0.625);
    // Back to the thresholds in force before: nothing changed at this step.
    timeline.ChangeThreshold(0.3, 0.3);
    EXPECT_EQ(Froms(), std::vector<std::int64_t>{});
    // The world is then the run without any change, lists and generator too.
    CTimeline plain(Indexed(), SEED, {});
    for (int i = 0; i < 10; ++i) plain.Forward();
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(StateOf(timeline.World()), StateOf(plain.World()));
        timeline.Forward();
        plain.Forward();
    }
}

TEST_F(TimelineChangesTest, APlannedChangeAtASnapshotsStepCanBeTakenBack) {
    // The change from step 65 is made on arrival at 64, where a snapshot is
    // kept: the snapshot must hold the world before the change.
    SThresholdChange planned;
    planned.from = 65;
    planned.threshold[0] = planned.threshold[1] = 0.5;
    CTimeline withPlan(Indexed(), SEED, {planned});
    while (withPlan.Step() < 70) withPlan.Forward();
    while (withPlan.Step() > 64) withPlan.Back();
    EXPECT_EQ(withPlan.World().Params().threshold[0], 0.5);
    withPlan.ChangeThreshold(0.3, 0.3);
    EXPECT_TRUE(withPlan.Changes().empty());
    CTimeline plain(Indexed(), SEED, {});
    while (plain.Step() < 64) plain.Forward();
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(StateOf(withPlan.World()), StateOf(plain.World())) << "step " << plain.Step();
        withPlan.Forward();
        plain.Forward();
    }
}

TEST_F(TimelineChangesTest, RestartKeepsOnlyThePlannedChanges) {
    SThresholdChange planned;
    planned.from = 5;
    planned.threshold[0] = planned.threshold[1] = 0.5;
    CTimeline withPlan(Indexed(), SEED, {planned});
    while (withPlan.Step() < 20) withPlan.Forward();
    withPlan.ChangeThreshold(0.25, 0.25);
    withPlan.Restart(SEED + 1);
    EXPECT_EQ(withPlan.Step(), 0);
    EXPECT_EQ(withPlan.Seed(), SEED + 1);
    ASSERT_EQ(withPlan.Changes().size(), 1u);
    EXPECT_EQ(withPlan.Changes()[0].from, 5);
    CWorld fresh(Indexed());
    fresh.Seed(SEED + 1);
    EXPECT_EQ(StateOf(withPlan.World()), StateOf(fresh));
}

// However long the run and whatever the world's size, the snapshots kept
// stay within their budget (step 0 and one more are kept whatever it is, so
// every budget here has room for two and a half). The runs never converge:
// with a threshold of 1 nobody is content beside the other kind, and the
// window's rule moves nobody next to it. Each run thins the snapshots at least
// five times.
TEST(TimelineBudgetTest, KeptSnapshotsNeverExceedTheBudget) {
    struct SCase {
        int width, height;
        double room;  // the budget, in snapshots of this world
    };
    const SCase cases[] = {
        {4, 4, 2.5}, {4, 4, 7.5}, {12, 9, 3.0}, {12, 9, 16.5}, {40, 40, 3.5}, {40, 40, 5.0}, {70, 40, 2.5},
    };
    for (const SCase& c : cases) {
        SWorldParams params;
        params.width = c.width;
        params.height = c.height;
        params.threshold[0] = params.threshold[1] = 1.0;
        params.draws = EDraws::Indexed;
        const auto budget = static_cast<std::size_t>(c.room * static_cast<double>(SnapshotSize(params)));
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + ", room for " +
                     std::to_string(c.room) + " snapshots, " + std::to_string(budget) + " bytes");
        CTimeline timeline(params, SEED, {}, budget);
        const std::int64_t base = timeline.SnapshotInterval();
        // Room for n snapshots at the interval I covers some n I steps; every
        // thinning doubles I.
        const auto steps = static_cast<std::int64_t>(c.room * static_cast<double>(base)) * 64;
        for (std::int64_t step = 1; step <= steps; ++step) {
            ASSERT_TRUE(timeline.Forward()) << "converged at step " << step;
            if (timeline.Snapshots() > 2) {
                ASSERT_LE(timeline.SnapshotBytes(), budget)
                    << "at step " << step << ": " << timeline.Snapshots() << " snapshots every "
                    << timeline.SnapshotInterval() << " steps";
            }
        }
        EXPECT_GE(timeline.SnapshotInterval(), 32 * base) << "the snapshots were thinned fewer than five times";
        EXPECT_GE(timeline.Snapshots(), 2u);
        // Still exact on the way back, from the thinned snapshots (each step
        // back runs again from the last one, up to an interval's steps).
        CWorld straight(params);
        straight.Seed(SEED);
        for (std::int64_t step = 0; step < steps - 3; ++step) straight.Step();
        while (timeline.Step() > steps - 3) ASSERT_TRUE(timeline.Back());
        EXPECT_EQ(StateOf(timeline.World()), StateOf(straight));
    }
}

TEST(TimelineEndsTest, AConvergedWorldTakesNoStep) {
    // With a threshold of 0 every agent is content from the start.
    SWorldParams params;
    params.threshold[0] = params.threshold[1] = 0.0;
    CTimeline timeline(params, SEED, {});
    ASSERT_TRUE(timeline.World().Converged());
    EXPECT_FALSE(timeline.Forward());
    EXPECT_FALSE(timeline.Back());
    EXPECT_EQ(timeline.Step(), 0);
    // A change that makes agents unhappy lets it run again.
    timeline.ChangeThreshold(0.5, 0.5);
    EXPECT_FALSE(timeline.World().Converged());
    EXPECT_TRUE(timeline.Forward());
}

}  // namespace
