// The engine against its slow twin, the reference world written from
// docs/engine.md alone (reference_world.h): both seeded alike, stepped side by
// side, and compared after seeding and after every step: the moves made, the
// mover and the destination, the whole grid, both lists in order, the
// statistics line, the counters and the generator's place. Invariants cannot
// see which draw comes first or in what order a round goes; this can.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/engine/engine_support.h"
#include "tests/engine/reference_world.h"
#include "engine/params.h"
#include "engine/world.h"

namespace {

using engine_test::KindsOf;

#ifdef HALVARINE_ENGINE_ALWAYS_CHECK
// Every engine step recounts its world in this build, and the reference,
// unoptimised there, counts every verdict afresh: fewer seeds and shorter runs.
constexpr std::uint32_t SEEDS = 2;
constexpr int STEP_CAP = 600;
#else
constexpr std::uint32_t SEEDS = 8;
constexpr int STEP_CAP = 1000;
#endif

// A model apart from its rule, draws, neighbourhood and edges: its grid (never
// square, so that x and y cannot be swapped unseen), its population, the two
// kinds' thresholds, its radius, and a threshold change made part way.
struct SModelCase {
    const char* name;
    int width, height;
    double vacancy, share;
    double threshold1, threshold2;
    int radius;
    int changeAt;         // the step before which kind 1's threshold changes (0: never)
    double changedTo;
};

const SModelCase MODELS[] = {
    {"12x9, radius 1", 12, 9, 0.2, 0.45, 0.5, 0.35, 1, 0, 0.0},
    {"9x14, radius 2, a change at step 15", 9, 14, 0.3, 0.6, 0.55, 0.4, 2, 15, 0.45},
    {"11x10, radius 3, few empty cells, a change at step 4", 11, 10, 0.1, 0.35, 0.45, 0.5, 3, 4, 0.3},
};

SWorldParams ParamsOf(const SModelCase& m, ERule rule, EDraws draws, ENeighbourhood shape, bool wrap) {
    SWorldParams p;
    p.width = m.width;
    p.height = m.height;
    p.vacancy = m.vacancy;
    p.share = m.share;
    p.threshold[0] = m.threshold1;
    p.threshold[1] = m.threshold2;
    p.radius = m.radius;
    p.rule = rule;
    p.draws = draws;
    p.neighbourhood = shape;
    p.wrap = wrap;
    return p;
}

std::string SettingName(const SWorldParams& p) {
    return std::string(RuleName(p.rule)) + " rule, " + DrawsName(p.draws) + " draws, " +
           NeighbourhoodName(p.neighbourhood) + (p.wrap ? ", wrapped" : ", bounded");
}

std::string Where(const SWorldParams& p, int cell) {
    return "(" + std::to_string(cell % p.width) + ", " + std::to_string(cell / p.width) + ")";
}

// The reference's step as a reader needs it to find the draw at fault: its
// moves (those touching `cell` when one is given, else the first few) and the
// draws that chose them.
std::string ReferenceStep(const CReferenceWorld& ref, int cell = -1) {
    const SWorldParams& p = ref.Params();
    std::string out;
    int shown = 0;
    for (std::size_t k = 0; k < ref.Attempts().size() && shown < 4; ++k) {
        const SReferenceMove& m = ref.Attempts()[k];
        if (cell >= 0 && m.from != cell && m.to != cell) continue;
        ++shown;
        out += "\n  reference move " + std::to_string(k + 1) + ": " + Where(p, m.from) + " to " +
               (m.to >= 0 ? Where(p, m.to) : std::string("nowhere")) + (m.moved ? "" : " (not made)");
        if (m.moverDraw >= 0) out += ", mover by draw " + std::to_string(m.moverDraw);
        if (m.destinationDraw >= 0) out += ", destination by draw " + std::to_string(m.destinationDraw);
    }
    if (!ref.Draws().empty()) {
        const SReferenceDraw& first = ref.Draws().front();
        out += "\n  the reference's step drew " + std::to_string(ref.Draws().size()) + " numbers, draws " +
               std::to_string(first.number) + " to " + std::to_string(ref.Draws().back().number) + ", the first for " +
               first.purpose;
    }
    return out;
}

// Where the engine's generator stands, as the number of the reference's draw
// that comes next for it; -1 when it is nowhere near.
std::int64_t EnginesDrawNumber(const CWorld& engine, std::uint32_t seed, std::int64_t near) {
    CLibcRandom copy = CWorldTestAccess::Random(engine);
    const auto a = static_cast<std::uint32_t>(copy.Next());
    const auto b = static_cast<std::uint32_t>(copy.Next());
    CReferenceGenerator g;
    g.Seed(seed);
    const std::int64_t from = std::max<std::int64_t>(0, near - 1000);
    for (std::int64_t i = 0; i < from; ++i) g.Next();
    std::uint32_t previous = g.Next();
    for (std::int64_t n = from + 1; n <= near + 1000; ++n) {
        const std::uint32_t next = g.Next();
        if (previous == a && next == b) return n;
        previous = next;
    }
    return -1;
}

template <typename T>
std::string ListDifference(const char* name, const std::vector<T>& engine, const std::vector<int>& ref,
                           const SWorldParams& p) {
    const std::size_t n = std::min(engine.size(), ref.size());
    for (std::size_t i = 0; i < n; ++i)
        if (static_cast<int>(engine[i]) != ref[i])
            return std::string(name) + " list, place " + std::to_string(i) + ": the engine's " +
                   Where(p, static_cast<int>(engine[i])) + ", the reference's " + Where(p, ref[i]);
    if (engine.size() != ref.size())
        return std::string(name) + " list: " + std::to_string(engine.size()) + " entries in the engine, " +
               std::to_string(ref.size()) + " in the reference";
    return {};
}

std::string EngineLine(const CWorld& engine) {
    const SStatistics s = engine.Statistics();
    char text[128];
    std::snprintf(text, sizeof text, STATISTICS_LINE_FORMAT, s.LikenessPercent(), s.UnhappyPercent());
    return text;
}

// "" when the engine and the reference agree on everything after a step that
// started from the grid `before` and moved engineMoved and refMoved agents.
std::string FirstDifference(CWorld& engine, const CReferenceWorld& ref, std::uint32_t seed,
                            const std::vector<std::uint8_t>& before, int engineMoved, int refMoved) {
    const SWorldParams& p = ref.Params();
    const std::vector<std::uint8_t> kinds = KindsOf(engine);
    if (engineMoved != refMoved)
        return "the engine moved " + std::to_string(engineMoved) + " agents, the reference " +
               std::to_string(refMoved) + ReferenceStep(ref);
    // One move: the cell it emptied is the mover's, the one it filled the destination.
    if (p.rule != ERule::Random && refMoved == 1) {
        int from = -1, to = -1;
        for (std::size_t i = 0; i < kinds.size(); ++i) {
            if (before[i] != 0 && kinds[i] == 0) from = static_cast<int>(i);
            if (before[i] == 0 && kinds[i] != 0) to = static_cast<int>(i);
        }
        const SReferenceMove& m = ref.Attempts().back();
        if (from != m.from || to != m.to)
            return "the engine moved " + Where(p, from) + " to " + Where(p, to) + ", the reference " +
                   Where(p, m.from) + " to " + Where(p, m.to) + ReferenceStep(ref);
    }
    for (std::size_t i = 0; i < kinds.size(); ++i)
        if (kinds[i] != ref.Kinds()[i]) {
            const int cell = static_cast<int>(i);
            return "cell " + Where(p, cell) + " holds kind " + std::to_string(kinds[i]) + " in the engine, " +
                   std::to_string(ref.Kinds()[i]) + " in the reference" + ReferenceStep(ref, cell);
        }
    std::string list = ListDifference("unhappy", CWorldTestAccess::Unhappy(engine), ref.UnhappyList(), p);
    if (list.empty()) list = ListDifference("empty", CWorldTestAccess::Empties(engine), ref.EmptyList(), p);
    if (!list.empty()) return list + ReferenceStep(ref);
    const std::string line = EngineLine(engine);
    const double sum = ref.LikenessSum();
    if (line != ref.StatisticsLine(sum) || engine.Statistics().likenessSum != sum)
        return "statistics: the engine's " + line + "the reference's " + ref.StatisticsLine(sum);
    if (engine.Steps() != ref.Steps() || engine.Moves() != ref.Moves())
        return "counters: the engine " + std::to_string(engine.Steps()) + " steps and " +
               std::to_string(engine.Moves()) + " moves, the reference " + std::to_string(ref.Steps()) + " and " +
               std::to_string(ref.Moves());
    CLibcRandom copy = CWorldTestAccess::Random(engine);
    if (static_cast<std::uint32_t>(copy.Next()) != ref.NextDraw()) {
        const std::int64_t at = EnginesDrawNumber(engine, seed, ref.Drawn());
        return "the generator: the engine's next draw is the reference's draw " +
               (at < 0 ? std::string("(none near)") : std::to_string(at)) + ", the reference's is draw " +
               std::to_string(ref.Drawn() + 1) + ReferenceStep(ref);
    }
    return {};
}

struct SRunOutcome {
    std::string difference;  // "" when the whole run agreed
    bool converged = false;
    std::int64_t steps = 0;
    // Steps that took the rules' rarer paths: an attempt of the window's rule
    // that moved nobody, the satisfying rule's last-resort pick, and its step
    // that found no cell at all.
    int refused = 0, lastResort = 0, stayed = 0;
};

// Seeds both and steps them side by side until the reference converges or the cap.
SRunOutcome RunBoth(const SWorldParams& p, std::uint32_t seed, int cap, int changeAt, double changedTo) {
    SRunOutcome out;
    CWorld engine(p);
    engine.Seed(seed);
    CReferenceWorld ref(p);
    ref.Seed(seed);
    const auto fail = [&](const std::string& when, const std::string& what) {
        out.difference = "seed " + std::to_string(seed) + ", " + when + ": " + what;
        return out;
    };
    std::string d = FirstDifference(engine, ref, seed, KindsOf(engine), 0, 0);
    if (!d.empty()) return fail("after seeding", d);
    for (int step = 1; step <= cap && !ref.Converged(); ++step) {
        if (step == changeAt) {
            engine.SetThreshold(0, changedTo);
            ref.SetThreshold(0, changedTo);
            d = FirstDifference(engine, ref, seed, KindsOf(engine), 0, 0);
            if (!d.empty()) return fail("after the threshold change before step " + std::to_string(step), d);
            if (ref.Converged()) break;
        }
        if (engine.Converged()) return fail("step " + std::to_string(step), "the engine has converged, the reference not");
        const std::vector<std::uint8_t> before = KindsOf(engine);
        const int engineMoved = engine.Step();
        const int refMoved = ref.Step();
        d = FirstDifference(engine, ref, seed, before, engineMoved, refMoved);
        if (!d.empty()) return fail("step " + std::to_string(step), d);
        if (p.rule == ERule::Window) out.refused += refMoved == 0 ? 1 : 0;
        if (p.rule == ERule::Satisfying) {
            out.stayed += refMoved == 0 ? 1 : 0;
            const std::vector<SReferenceDraw>& draws = ref.Draws();
            out.lastResort += !draws.empty() && std::string(draws.back().purpose) == "last-resort pick" ? 1 : 0;
        }
    }
    out.converged = ref.Converged();
    out.steps = ref.Steps();
    return out;
}

// Every rule, draws, neighbourhood and edge, on every model case, over several
// seeds, each run to convergence or the cap.
TEST(ReferenceEquivalenceTest, EveryCombinationMatchesTheReferenceStepByStep) {
    struct STally {
        int runs = 0, converged = 0;
    };
    STally byRule[3];
    SRunOutcome paths;
    for (const SModelCase& m : MODELS)
        for (ERule rule : {ERule::Window, ERule::Random, ERule::Satisfying})
            for (EDraws draws : {EDraws::Rejection, EDraws::Indexed})
                for (ENeighbourhood shape : {ENeighbourhood::Moore, ENeighbourhood::VonNeumann})
                    for (bool wrap : {false, true}) {
                        const SWorldParams p = ParamsOf(m, rule, draws, shape, wrap);
                        SCOPED_TRACE(std::string(m.name) + ", " + SettingName(p));
                        ASSERT_EQ(Validate(p), "");
                        for (std::uint32_t seed = 1; seed <= SEEDS; ++seed) {
                            const SRunOutcome run = RunBoth(p, seed * 7919u, STEP_CAP, m.changeAt, m.changedTo);
                            if (!run.difference.empty()) {
                                // The first difference of this combination says enough.
                                ADD_FAILURE() << run.difference;
                                break;
                            }
                            STally& t = byRule[static_cast<int>(rule)];
                            ++t.runs;
                            t.converged += run.converged ? 1 : 0;
                            paths.refused += run.refused;
                            paths.lastResort += run.lastResort;
                            paths.stayed += run.stayed;
                        }
                    }
    // The runs must reach the end of the rules' paths (the last moves, the
    // satisfying rule's last resort), not stop while everyone still moves.
    for (ERule rule : {ERule::Window, ERule::Random, ERule::Satisfying}) {
        const STally& t = byRule[static_cast<int>(rule)];
        EXPECT_GE(t.converged * 2, t.runs) << RuleName(rule) << ": " << t.converged << " of " << t.runs
                                           << " runs converged within " << STEP_CAP << " steps";
    }
    EXPECT_GT(paths.refused, 0) << "no attempt of the window's rule was refused";
    EXPECT_GT(paths.lastResort, 0) << "the satisfying rule never picked from its full list";
    EXPECT_GT(paths.stayed, 0) << "the satisfying rule's mover always found a cell";
}

// The window's own settings: the statistics line summed in single precision,
// and the same world under indexed draws, summed in double.
TEST(ReferenceEquivalenceTest, WindowSettingsMatchTheReferenceToConvergence) {
    for (EDraws draws : {EDraws::Rejection, EDraws::Indexed}) {
        SWorldParams p;
        p.draws = draws;
        SCOPED_TRACE(SettingName(p));
        for (std::uint32_t seed : {1714564800u, 0u}) {
            const SRunOutcome run = RunBoth(p, seed, 20000, 0, 0.0);
            EXPECT_EQ(run.difference, "");
            EXPECT_TRUE(run.converged) << "seed " << seed;
        }
    }
}

// The generator as the page describes it is the C library's rand().
TEST(ReferenceEquivalenceTest, ThePagesGeneratorIsTheCLibrarys) {
    for (std::uint32_t seed : {0u, 1u, 42u, 1714564800u, 2147483647u, 2147483648u, 4294967295u}) {
        CReferenceGenerator g;
        g.Seed(seed);
        std::srand(seed);
        for (int i = 0; i < 2000; ++i) ASSERT_EQ(g.Next(), static_cast<std::uint32_t>(std::rand())) << "seed " << seed << ", draw " << i + 1;
    }
}

}  // namespace
