// The engine against its slow twin, the reference world written from
// docs/engine.md alone (reference_world.h): both seeded alike, stepped side by
// side, and compared after seeding and after every step: the moves made, the
// mover and the destination, the whole grid, both lists in order, the
// statistics line, the engine's kept counts and verdicts, the counters and the
// generator's place. Invariants cannot see which draw comes first or in what
// order a round goes; this can.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cmath>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "tests/engine/engine_support.h"
#include "tests/engine/reference_world.h"
#include "engine/agent_thresholds.h"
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

// A model apart from its rule, draws, neighbourhood, edges and noise: its grid
// (never square, so that x and y cannot be swapped unseen), its population, the
// two kinds' thresholds, its radius, a threshold change made part way, and the
// noise it also runs with besides none.
struct SModelCase {
    const char* name;
    int width, height;
    double vacancy, share;
    double threshold1, threshold2;
    int radius;
    int changeAt;         // the step before which kind 1's threshold changes (0: never)
    double changedTo;
    double noise;         // 0: runs without noise only
};

const SModelCase MODELS[] = {
    {"12x9, radius 1", 12, 9, 0.2, 0.45, 0.5, 0.35, 1, 0, 0.0, 0.3},
    {"9x14, radius 2, a change at step 15", 9, 14, 0.3, 0.6, 0.55, 0.4, 2, 15, 0.45, 0.1},
    {"11x10, radius 3, few empty cells, a change at step 4", 11, 10, 0.1, 0.35, 0.45, 0.5, 3, 4, 0.3, 0.0},
    // No empty cell, the swap rule's alone. Kind 1 asks more than half, kind 2
    // less: on a mixed grid most unhappy pairs like the exchange, some do not.
    {"10x13, radius 1, no empty cell, a change at step 30", 10, 13, 0.0, 0.5, 0.6, 0.45, 1, 30, 0.5, 0.0},
};

SWorldParams ParamsOf(const SModelCase& m, ERule rule, EDraws draws, ENeighbourhood shape, bool wrap,
                      double noise) {
    SWorldParams p;
    p.width = m.width;
    p.height = m.height;
    p.vacancy = m.vacancy;
    p.share[0] = m.share;
    p.threshold[0] = m.threshold1;
    p.threshold[1] = m.threshold2;
    p.radius = m.radius;
    p.rule = rule;
    p.draws = draws;
    p.neighbourhood = shape;
    p.wrap = wrap;
    p.noise = noise;
    return p;
}

std::string SettingName(const SWorldParams& p) {
    return std::string(RuleName(p.rule)) + " rule, " + DrawsName(p.draws) + " draws, " +
           NeighbourhoodName(p.neighbourhood) + (p.wrap ? ", wrapped" : ", bounded") +
           (p.noise > 0.0 ? ", noise " + std::to_string(p.noise) : std::string());
}

std::vector<double> NoisesOf(const SModelCase& m) {
    if (m.noise > 0.0) return {0.0, m.noise};
    return {0.0};
}

const ERule RULES[] = {ERule::Window,     ERule::Random,  ERule::Satisfying,
                       ERule::Sequential, ERule::Nearest, ERule::Swap};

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
        out += "\n  reference " + std::string(m.what) + " " + std::to_string(k + 1) + ": " + Where(p, m.from) +
               (std::string(m.what) == "exchange" ? " with " : " to ") +
               (m.to >= 0 ? Where(p, m.to) : std::string("nowhere")) + (m.moved ? "" : " (not made)");
        const bool exchange = std::string(m.what) == "exchange";
        if (m.moverDraw >= 0) out += (exchange ? ", first by draw " : ", mover by draw ") + std::to_string(m.moverDraw);
        if (m.destinationDraw >= 0)
            out += (exchange ? ", second by draw " : ", destination by draw ") + std::to_string(m.destinationDraw);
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
    // One move: the cell it emptied is the mover's, the one it filled the
    // destination. One exchange: the two cells whose agent changed kind.
    std::vector<const SReferenceMove*> made;
    if (refMoved > 0)
        for (const SReferenceMove& m : ref.Attempts())
            if (m.moved) made.push_back(&m);
    if (made.size() == 1 && std::string(made[0]->what) != "exchange") {
        int from = -1, to = -1;
        for (std::size_t i = 0; i < kinds.size(); ++i) {
            if (before[i] != 0 && kinds[i] == 0) from = static_cast<int>(i);
            if (before[i] == 0 && kinds[i] != 0) to = static_cast<int>(i);
        }
        if (from != made[0]->from || to != made[0]->to)
            return "the engine moved " + Where(p, from) + " to " + Where(p, to) + ", the reference " +
                   Where(p, made[0]->from) + " to " + Where(p, made[0]->to) + ReferenceStep(ref);
    }
    if (made.size() == 1 && std::string(made[0]->what) == "exchange") {
        std::vector<int> changed;
        for (std::size_t i = 0; i < kinds.size(); ++i)
            if (before[i] != 0 && kinds[i] != 0 && before[i] != kinds[i]) changed.push_back(static_cast<int>(i));
        const int a = std::min(made[0]->from, made[0]->to), b = std::max(made[0]->from, made[0]->to);
        if (changed.size() != 2 || changed[0] != a || changed[1] != b)
            return "the engine exchanged " + std::to_string(changed.size()) + " agents" +
                   (changed.size() == 2 ? ", " + Where(p, changed[0]) + " and " + Where(p, changed[1]) : "") +
                   ", the reference " + Where(p, a) + " and " + Where(p, b) + ReferenceStep(ref);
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
    // What the lists do not show: every cell's kept counts and verdict, and
    // the unhappy agents counted by kind (the run's end adds the plain count).
    const std::string check = engine.Check();
    if (!check.empty()) return "the engine's check: " + check;
    // Each agent's own threshold, which moved with it: the same double, a
    // normal draw's logarithm included.
    if (p.PerAgentThresholds())
        for (std::size_t i = 0; i < kinds.size(); ++i) {
            const double mine = engine.ThresholdAt(static_cast<int>(i) % p.width, static_cast<int>(i) / p.width);
            const double theirs = ref.Thresholds()[i];
            if (mine != theirs) {
                char text[120];
                std::snprintf(text, sizeof text, " keeps threshold %a in the engine, %a in the reference", mine,
                              theirs);
                return "cell " + Where(p, static_cast<int>(i)) + text;
            }
        }
    CLibcRandom copy = CWorldTestAccess::Random(engine);
    if (static_cast<std::uint32_t>(copy.Next()) != ref.NextDraw()) {
        const std::int64_t at = EnginesDrawNumber(engine, seed, ref.Drawn());
        return "the generator: the engine's next draw is the reference's draw " +
               (at < 0 ? std::string("(none near)") : std::to_string(at)) + ", the reference's is draw " +
               std::to_string(ref.Drawn() + 1) + ReferenceStep(ref);
    }
    return {};
}

// The rules' rarer paths, counted from what the reference drew and did.
using CPaths = std::map<std::string, int>;

void CountPaths(const CReferenceWorld& ref, CPaths& paths) {
    const ERule rule = ref.Params().rule;
    bool exchangeTried = false, noiseDrawn = false, noiseMoved = false;
    for (const SReferenceDraw& d : ref.Draws()) {
        const std::string purpose = d.purpose;
        if (purpose == "last-resort pick" || purpose == "nearest tie pick" ||
            purpose == "second agent, drawn again (pick from the unhappy list)" ||
            purpose == "noise's agent, drawn again (pick from every cell)")
            ++paths[purpose];
        noiseDrawn = noiseDrawn || purpose == "noise's chance";
    }
    for (const SReferenceMove& m : ref.Attempts()) {
        const std::string what = m.what;
        if (what == "noise move") noiseMoved = true;
        if (what == "exchange") {
            exchangeTried = true;
            ++paths[m.moved ? "exchange made" : "exchange refused"];
            if (m.moved && ref.AreNeighbours(m.from, m.to)) ++paths["exchange of neighbours made"];
            if (!m.moved && ref.AreNeighbours(m.from, m.to)) ++paths["exchange of neighbours refused"];
        }
        if (what == "move" && !m.moved) {
            if (rule == ERule::Window) ++paths["window attempt refused"];
            if (rule == ERule::Satisfying) ++paths["satisfying mover stayed"];
            if (rule == ERule::Nearest) ++paths["nearest mover stayed"];
        }
    }
    if (rule == ERule::Swap && !exchangeTried) ++paths["swap step without a pair"];
    if (noiseDrawn) ++paths[noiseMoved ? "noise move" : "noise step without a move"];
}

struct SRunOutcome {
    std::string difference;  // "" when the whole run agreed
    bool converged = false;
    bool settled = false;  // ended at a step that could change nothing any more
    std::int64_t steps = 0;
};

// Seeds both and steps them side by side until the reference converges or the cap.
SRunOutcome RunBoth(const SWorldParams& p, std::uint32_t seed, int cap, int changeAt, double changedTo,
                    CPaths& paths) {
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
        CountPaths(ref, paths);
        // A step that drew nothing and moved nobody left the world as it
        // was, so every later step would too, until a threshold change.
        if (refMoved == 0 && ref.Draws().empty() && step >= changeAt) {
            out.settled = true;
            break;
        }
    }
    d = engine_test::DifferenceFromPlainCount(engine);
    if (!d.empty()) return fail("at the end, against the plain count", d);
    out.converged = ref.Converged();
    out.steps = ref.Steps();
    return out;
}

// Every rule, draws, neighbourhood and edge, with and without noise, on every
// model case (the one without empty cells under the swap rule alone), over
// several seeds, each run to convergence or the cap.
TEST(ReferenceEquivalenceTest, EveryCombinationMatchesTheReferenceStepByStep) {
    struct STally {
        int runs = 0, converged = 0, settled = 0;
    };
    std::map<ERule, STally> byRule;  // runs without noise
    CPaths paths;
    for (const SModelCase& m : MODELS)
        for (ERule rule : RULES)
            for (EDraws draws : {EDraws::Rejection, EDraws::Indexed})
                for (ENeighbourhood shape : {ENeighbourhood::Moore, ENeighbourhood::VonNeumann})
                    for (bool wrap : {false, true})
                        for (double noise : NoisesOf(m)) {
                            if (m.vacancy == 0.0 && rule != ERule::Swap) continue;
                            const SWorldParams p = ParamsOf(m, rule, draws, shape, wrap, noise);
                            SCOPED_TRACE(std::string(m.name) + ", " + SettingName(p));
                            ASSERT_EQ(Validate(p), "");
                            for (std::uint32_t seed = 1; seed <= SEEDS; ++seed) {
                                const SRunOutcome run =
                                    RunBoth(p, seed * 7919u, STEP_CAP, m.changeAt, m.changedTo, paths);
                                if (!run.difference.empty()) {
                                    // The first difference of this combination says enough.
                                    ADD_FAILURE() << run.difference;
                                    break;
                                }
                                if (noise > 0.0) continue;
                                STally& t = byRule[rule];
                                ++t.runs;
                                t.converged += run.converged ? 1 : 0;
                                t.settled += run.settled ? 1 : 0;
                            }
                        }
    // The runs must reach the end of the rules' paths (the last moves, a
    // world where nothing can change any more), not stop while everyone still
    // moves; and every rarer path must be taken somewhere.
    for (ERule rule : RULES) {
        const STally& t = byRule[rule];
        EXPECT_GE((t.converged + t.settled) * 2, t.runs)
            << RuleName(rule) << ": " << t.converged << " of " << t.runs << " runs converged and " << t.settled
            << " settled within " << STEP_CAP << " steps";
    }
    for (const char* path :
         {"window attempt refused", "last-resort pick", "satisfying mover stayed", "nearest tie pick",
          "nearest mover stayed", "exchange made", "exchange refused", "exchange of neighbours made",
          "exchange of neighbours refused", "swap step without a pair",
          "second agent, drawn again (pick from the unhappy list)", "noise move", "noise step without a move",
          "noise's agent, drawn again (pick from every cell)"})
        EXPECT_GT(paths[path], 0) << "no run took this path: " << path;
}

// What agents want and how many kinds there are, under every rule: more
// kinds with shares of their own, a most of likeness, count wants and each
// agent's own threshold (drawn at seeding, moving with the agent).
TEST(ReferenceEquivalenceTest, WantsAndKindsMatchTheReferenceStepByStep) {
    struct SWantCase {
        const char* name;
        double vacancy;
        void (*set)(SWorldParams&);
        int changeAt;  // the step before which kind 1 wants 0.5 (0: never)
    };
    const SWantCase cases[] = {
        {"3 kinds, shares 0.5,0.3, a threshold each", 0.2,
         [](SWorldParams& p) {
             p.kinds = 3;
             p.share[0] = 0.5, p.share[1] = 0.3;
             p.threshold[0] = 0.4, p.threshold[1] = 0.3, p.threshold[2] = 0.5;
         },
         12},
        {"5 kinds, equal shares", 0.25,
         [](SWorldParams& p) {
             p.kinds = 5;
             for (double& s : p.share) s = 0.2;
             for (double& t : p.threshold) t = 0.25;
         },
         0},
        {"8 kinds, radius 2", 0.2,
         [](SWorldParams& p) {
             p.kinds = 8;
             for (double& s : p.share) s = 0.125;
             for (double& t : p.threshold) t = 0.15;
             p.radius = 2;
         },
         0},
        // The counts of each kind packed into the cells, in fields of 5 bits
        // (3 kinds) and 4 (4 kinds), for each neighbourhood's own move.
        {"3 kinds, radius 2", 0.2,
         [](SWorldParams& p) {
             p.kinds = 3;
             p.share[0] = p.share[1] = 1.0 / 3;
             p.radius = 2;
         },
         8},
        {"4 kinds, von Neumann, thresholds uniform from 0.2 to 0.5", 0.2,
         [](SWorldParams& p) {
             p.kinds = 4;
             for (double& s : p.share) s = 0.25;
             p.neighbourhood = ENeighbourhood::VonNeumann;
             p.thresholdDraw = EThresholdDraw::Uniform;
             p.drawA = 0.2, p.drawB = 0.5;
         },
         0},
        {"4 kinds, von Neumann radius 2", 0.15,
         [](SWorldParams& p) {
             p.kinds = 4;
             for (double& s : p.share) s = 0.25;
             p.neighbourhood = ENeighbourhood::VonNeumann;
             p.radius = 2;
         },
         0},
        {"3 kinds on a line of 60, radius 4, a most of 0.9", 0.2,
         [](SWorldParams& p) {
             p.kinds = 3;
             p.share[0] = p.share[1] = 1.0 / 3;
             p.width = 60, p.height = 1;
             p.neighbourhood = ENeighbourhood::Line;
             p.radius = 4;
             for (double& m : p.maxLikeness) m = 0.9;
         },
         0},
        {"a most of likeness, 0.7 and 0.8", 0.2,
         [](SWorldParams& p) {
             p.threshold[1] = 0.4;
             p.maxLikeness[0] = 0.7, p.maxLikeness[1] = 0.8;
         },
         9},
        {"3 kinds, each wanting 0.3 to 0.75", 0.2,
         [](SWorldParams& p) {
             p.kinds = 3;
             p.share[0] = p.share[1] = 1.0 / 3;
             for (double& m : p.maxLikeness) m = 0.75;
         },
         0},
        {"at least 3 like neighbours", 0.2, [](SWorldParams& p) { p.likeCount = 3; }, 0},
        {"4 kinds, at least 2 like neighbours, a most of 0.9", 0.2,
         [](SWorldParams& p) {
             p.kinds = 4;
             for (double& s : p.share) s = 0.25;
             p.likeCount = 2;
             for (double& m : p.maxLikeness) m = 0.9;
         },
         0},
        {"thresholds uniform from 0.1 to 0.6", 0.2,
         [](SWorldParams& p) {
             p.thresholdDraw = EThresholdDraw::Uniform;
             p.drawA = 0.1, p.drawB = 0.6;
         },
         10},
        {"thresholds normal, mean 0.35, deviation 0.15", 0.2,
         [](SWorldParams& p) {
             p.thresholdDraw = EThresholdDraw::Normal;
             p.drawA = 0.35, p.drawB = 0.15;
         },
         0},
        {"two levels, 0.2 for 70 % and 0.6 for 30 %", 0.2,
         [](SWorldParams& p) {
             p.thresholdDraw = EThresholdDraw::Mix;
             p.mixLevels = 2;
             p.mixThreshold[0] = 0.2, p.mixShare[0] = 0.7;
             p.mixThreshold[1] = 0.6, p.mixShare[1] = 0.3;
         },
         0},
        // 30 agents a kind: the levels' ends are round(30 x 0.1) = 3 and
        // round(30 x (0.1 + 0.35)) = 13, the sum 0.44999999999999996 in
        // double precision; from the decimal 0.45 they would be 3 and 14.
        {"three levels whose second end lies on a half", 0.444,
         [](SWorldParams& p) {
             p.thresholdDraw = EThresholdDraw::Mix;
             p.mixLevels = 3;
             p.mixThreshold[0] = 0.15, p.mixShare[0] = 0.1;
             p.mixThreshold[1] = 0.35, p.mixShare[1] = 0.35;
             p.mixThreshold[2] = 0.6, p.mixShare[2] = 0.55;
         },
         0},
        {"3 kinds, three levels, a most of 0.9", 0.2,
         [](SWorldParams& p) {
             p.kinds = 3;
             p.share[0] = 0.4, p.share[1] = 0.35;
             p.thresholdDraw = EThresholdDraw::Mix;
             p.mixLevels = 3;
             p.mixThreshold[0] = 0.1, p.mixShare[0] = 0.3;
             p.mixThreshold[1] = 0.4, p.mixShare[1] = 0.5;
             p.mixThreshold[2] = 0.7, p.mixShare[2] = 0.2;
             for (double& m : p.maxLikeness) m = 0.9;
         },
         0},
        {"3 kinds, no empty cell", 0.0,
         [](SWorldParams& p) {
             p.kinds = 3;
             p.share[0] = 0.4, p.share[1] = 0.3;
             for (double& t : p.threshold) t = 0.45;
         },
         20},
    };
    CPaths paths;
    for (const SWantCase& c : cases)
        for (ERule rule : RULES)
            for (EDraws draws : {EDraws::Rejection, EDraws::Indexed})
                for (bool wrap : {false, true}) {
                    if (c.vacancy == 0.0 && rule != ERule::Swap) continue;
                    SWorldParams p;
                    p.width = 12;
                    p.height = 9;
                    p.vacancy = c.vacancy;
                    p.rule = rule;
                    p.draws = draws;
                    p.wrap = wrap;
                    c.set(p);
                    SCOPED_TRACE(std::string(c.name) + ", " + SettingName(p));
                    ASSERT_EQ(Validate(p), "");
                    for (std::uint32_t seed = 1; seed <= (SEEDS + 1) / 2; ++seed) {
                        const SRunOutcome run = RunBoth(p, seed * 104729u, STEP_CAP, c.changeAt, 0.5, paths);
                        if (!run.difference.empty()) {
                            ADD_FAILURE() << run.difference;
                            break;
                        }
                    }
                }
    for (const char* path : {"exchange made", "exchange refused", "nearest mover stayed", "window attempt refused"})
        EXPECT_GT(paths[path], 0) << "no run took this path: " << path;
}

// Lines and rings (one row, the line neighbourhood): every rule, draws and
// edge, with and without noise. The radii run from 1 to the line's largest,
// and to a ring where every cell neighbours every other (2r + 1 = N).
TEST(ReferenceEquivalenceTest, LinesAndRingsMatchTheReferenceStepByStep) {
    // Wide radii make every judgement of the reference count its neighbours
    // afresh, and the widest, 254 of them: a few steps of these say enough.
    struct SLineCase {
        SModelCase model;
        int cap;
        std::uint32_t seeds;
    };
    const SLineCase lines[] = {
        {{"a line of 60, radius 1", 60, 1, 0.2, 0.5, 0.5, 0.5, 1, 0, 0.0, 0.2}, STEP_CAP, SEEDS},
        {{"a line of 45, radius 3, a change at step 10", 45, 1, 0.25, 0.4, 0.55, 0.45, 3, 10, 0.4, 0.1}, STEP_CAP, SEEDS},
        // The shortest ring for its radius: every cell neighbours every other,
        // so a ring's agents of one kind are all judged alike.
        {{"a line of 31, radius 15", 31, 1, 0.15, 0.5, 0.6, 0.5, 15, 0, 0.0, 0.0}, 40, SEEDS},
        {{"a line of 256, radius 127", 256, 1, 0.1, 0.5, 0.5, 0.55, MAX_LINE_RADIUS, 0, 0.0, 0.0}, 5, 2},
        {{"a line of 40, radius 2, no empty cell", 40, 1, 0.0, 0.5, 0.6, 0.45, 2, 0, 0.0, 0.0}, STEP_CAP, SEEDS},
    };
    std::map<ERule, int> runs, ended;  // runs without noise to the cap, and those converged or settled
    CPaths paths;
    for (const auto& [m, cap, seeds] : lines)
        for (ERule rule : RULES)
            for (EDraws draws : {EDraws::Rejection, EDraws::Indexed})
                for (bool wrap : {false, true})
                    for (double noise : NoisesOf(m)) {
                        if (m.vacancy == 0.0 && rule != ERule::Swap) continue;
                        const SWorldParams p = ParamsOf(m, rule, draws, ENeighbourhood::Line, wrap, noise);
                        SCOPED_TRACE(std::string(m.name) + ", " + SettingName(p));
                        ASSERT_EQ(Validate(p), "");
                        for (std::uint32_t seed = 1; seed <= std::min(seeds, SEEDS); ++seed) {
                            const SRunOutcome run = RunBoth(p, seed * 104729u, cap, m.changeAt, m.changedTo, paths);
                            if (!run.difference.empty()) {
                                ADD_FAILURE() << run.difference;
                                break;
                            }
                            if (noise > 0.0 || cap < STEP_CAP) continue;
                            ++runs[rule];
                            ended[rule] += run.converged || run.settled ? 1 : 0;
                        }
                    }
    for (ERule rule : RULES)
        EXPECT_GE(ended[rule] * 2, runs[rule]) << RuleName(rule) << ": " << ended[rule] << " of " << runs[rule]
                                               << " runs ended within " << STEP_CAP << " steps";
    for (const char* path : {"window attempt refused", "nearest tie pick", "exchange made",
                             "exchange refused", "exchange of neighbours made", "noise move",
                             "noise step without a move"})
        EXPECT_GT(paths[path], 0) << "no run on a line took this path: " << path;
}

// The hexagonal lattice, bounded and wrapped, radius 1 and 2, under every rule,
// both draws and with noise: two kinds with a threshold change, no empty cell,
// more kinds (counts packed in the cells and kept beside them) and each
// agent's own threshold.
TEST(ReferenceEquivalenceTest, HexagonalLatticesMatchTheReferenceStepByStep) {
    struct SHexCase {
        SModelCase model;
        void (*set)(SWorldParams&);
    };
    const SHexCase cases[] = {
        {{"12x10 hexagons, radius 1", 12, 10, 0.2, 0.45, 0.5, 0.35, 1, 0, 0.0, 0.3}, nullptr},
        {{"9x14 hexagons, radius 2, a change at step 15", 9, 14, 0.3, 0.6, 0.55, 0.4, 2, 15, 0.45, 0.1}, nullptr},
        {{"10x12 hexagons, radius 1, no empty cell, a change at step 30", 10, 12, 0.0, 0.5, 0.6, 0.45, 1, 30, 0.5,
          0.0},
         nullptr},
        {{"11x8 hexagons, radius 2, 3 kinds", 11, 8, 0.2, 0.4, 0.4, 0.3, 2, 0, 0.0, 0.2},
         [](SWorldParams& p) {
             p.kinds = 3;
             p.share[1] = 0.3;
             p.threshold[2] = 0.5;
         }},
        {{"12x10 hexagons, radius 1, 8 kinds", 12, 10, 0.25, 0.125, 0.2, 0.2, 1, 0, 0.0, 0.0},
         [](SWorldParams& p) {
             p.kinds = 8;
             for (double& share : p.share) share = 0.125;
             for (double& t : p.threshold) t = 0.2;
         }},
        {{"12x10 hexagons, radius 1, thresholds uniform from 0.2 to 0.6", 12, 10, 0.2, 0.5, 0.3, 0.3, 1, 10, 0.5,
          0.2},
         [](SWorldParams& p) {
             p.thresholdDraw = EThresholdDraw::Uniform;
             p.drawA = 0.2, p.drawB = 0.6;
         }},
    };
    std::map<ERule, int> runs, ended;  // runs without noise, and those converged or settled
    CPaths paths;
    for (const auto& [m, set] : cases)
        for (ERule rule : RULES)
            for (EDraws draws : {EDraws::Rejection, EDraws::Indexed})
                for (bool wrap : {false, true})
                    for (double noise : NoisesOf(m)) {
                        if (m.vacancy == 0.0 && rule != ERule::Swap) continue;
                        SWorldParams p = ParamsOf(m, rule, draws, ENeighbourhood::Hex, wrap, noise);
                        if (set != nullptr) set(p);
                        SCOPED_TRACE(std::string(m.name) + ", " + SettingName(p));
                        ASSERT_EQ(Validate(p), "");
                        for (std::uint32_t seed = 1; seed <= (SEEDS + 1) / 2; ++seed) {
                            const SRunOutcome run =
                                RunBoth(p, seed * 104729u, STEP_CAP, m.changeAt, m.changedTo, paths);
                            if (!run.difference.empty()) {
                                ADD_FAILURE() << run.difference;
                                break;
                            }
                            if (noise > 0.0) continue;
                            ++runs[rule];
                            ended[rule] += run.converged || run.settled ? 1 : 0;
                        }
                    }
    for (ERule rule : RULES)
        EXPECT_GE(ended[rule] * 2, runs[rule]) << RuleName(rule) << ": " << ended[rule] << " of " << runs[rule]
                                               << " runs ended within " << STEP_CAP << " steps";
    for (const char* path : {"window attempt refused", "nearest tie pick", "nearest mover stayed", "exchange made",
                             "exchange refused", "exchange of neighbours made", "noise move",
                             "noise step without a move"})
        EXPECT_GT(paths[path], 0) << "no run on the hexagonal lattice took this path: " << path;
}

// The window's own settings: the statistics line summed in single precision,
// and the same world under indexed draws, or with noise, summed in double.
TEST(ReferenceEquivalenceTest, WindowSettingsMatchTheReference) {
    struct SCase {
        EDraws draws;
        double noise;
        int cap;
        bool converges;
    };
    for (const SCase& c : {SCase{EDraws::Rejection, 0.0, 20000, true}, SCase{EDraws::Indexed, 0.0, 20000, true},
                           SCase{EDraws::Rejection, 0.3, 3000, false}}) {
        SWorldParams p;
        p.draws = c.draws;
        p.noise = c.noise;
        SCOPED_TRACE(SettingName(p));
        for (std::uint32_t seed : {1714564800u, 0u}) {
            CPaths paths;
            const SRunOutcome run = RunBoth(p, seed, c.cap, 0, 0.0, paths);
            EXPECT_EQ(run.difference, "");
            if (c.converges) {
                EXPECT_TRUE(run.converged) << "seed " << seed;
            }
        }
    }
}

// The portable logarithm as the page spells it out is the engine's, bit for
// bit: over the s of every normal draw the polar method keeps from a few
// seeds (where the two would part first), at each end of the mantissa's
// range and on both sides of where it is doubled, and beyond the draws'
// range. Each is also within the three units in the last place the page
// promises of the true logarithm (taken in long double).
TEST(ReferenceEquivalenceTest, ThePagesLogarithmIsTheEnginesBitForBit) {
    std::vector<double> xs = {1.0, 0.5, 0.25, 0.75, std::nextafter(1.0, 0.0), 0x1.6a09e667f3bcdp-1,
                              std::nextafter(0x1.6a09e667f3bcdp-1, 0.0), std::nextafter(0x1.6a09e667f3bcdp-1, 1.0),
                              0x1.6a09e667f3bcdp-2, std::nextafter(0x1.6a09e667f3bcdp-2, 0.0), 1e-300, 4.9e-324,
                              2.0, 3.0, 1e300,
                              // the farthest from the truth a scan found, 2.52 and 2.40 units
                              0x1.651924ae0da59p-1, 0x1.6d5c5b79616a9p+0};
    for (std::uint32_t seed : {1u, 42u, 1714564800u}) {
        CReferenceGenerator g;
        g.Seed(seed);
        for (int i = 0; i < 20000; ++i) {
            const double v1 = 2.0 * (g.Next() / 2147483648.0) - 1.0;
            const double v2 = 2.0 * (g.Next() / 2147483648.0) - 1.0;
            const double s = v1 * v1 + v2 * v2;
            if (s > 0.0 && s < 1.0) xs.push_back(s);
        }
    }
    int wrong = 0;
    for (const double x : xs) {
        const double engine = PortableLog(x);
        if (engine != ReferenceLog(x) && ++wrong <= 5)
            ADD_FAILURE() << std::hexfloat << "log " << x << ": the engine's " << engine << ", the page's "
                          << ReferenceLog(x);
        if (x == 1.0) {
            EXPECT_EQ(engine, 0.0);
            continue;
        }
        const long double truth = std::log(static_cast<long double>(x));
        const double ulp = std::nextafter(std::abs(engine), HUGE_VAL) - std::abs(engine);
        EXPECT_LE(std::abs(static_cast<long double>(engine) - truth), 3.0L * ulp) << std::hexfloat << "log " << x;
    }
    EXPECT_EQ(wrong, 0) << "of " << xs.size() << " logarithms";
}

// The statistics line's sum in single precision exactly on the window's
// settings (every row of the page's list met) and in double elsewhere, after
// threshold changes too. Both sums are made here from the agents' likeness in
// cell order; the seeded world is one where they differ, so each row shows
// which one the engine took.
TEST(ReferenceEquivalenceTest, TheSumIsSinglePrecisionExactlyOnThePagesList) {
    struct SCase {
        const char* name;
        void (*set)(SWorldParams&);
        bool single;
    };
    const SCase cases[] = {
        {"the window's settings", [](SWorldParams&) {}, true},
        {"a count want", [](SWorldParams& p) { p.likeCount = 3; }, false},
        {"a count want of 0", [](SWorldParams& p) { p.likeCount = 0; }, false},
        {"a most below 1", [](SWorldParams& p) { p.maxLikeness[1] = 0.9; }, false},
        {"own thresholds, all 0.3", [](SWorldParams& p) {
             p.thresholdDraw = EThresholdDraw::Mix;
             p.mixLevels = 1;
             p.mixThreshold[0] = 0.3, p.mixShare[0] = 1.0;
         }, false},
        {"a threshold a bit above 0.3", [](SWorldParams& p) { p.threshold[1] = std::nextafter(0.3, 1.0); }, false},
        {"three kinds", [](SWorldParams& p) {
             p.kinds = 3;
             p.share[1] = 0.25;
         }, false},
        {"a share of 0.4", [](SWorldParams& p) { p.share[0] = 0.4; }, false},
        {"wrapped", [](SWorldParams& p) { p.wrap = true; }, false},
        {"indexed draws", [](SWorldParams& p) { p.draws = EDraws::Indexed; }, false},
        {"noise", [](SWorldParams& p) { p.noise = 0.01; }, false},
        {"41 x 40", [](SWorldParams& p) { p.width = 41; }, false},
    };
    const auto sums = [](const CWorld& w, float& single, double& twice) {
        single = 0.0f;
        twice = 0.0;
        for (int y = 0; y < w.Height(); ++y)
            for (int x = 0; x < w.Width(); ++x)
                if (w.At(x, y).kind != 0) {
                    single = static_cast<float>(single + w.LikenessAt(x, y));
                    twice += w.LikenessAt(x, y);
                }
    };
    const auto expectSum = [&](const CWorld& w, bool single, const std::string& when) {
        float f;
        double d;
        sums(w, f, d);
        ASSERT_NE(static_cast<double>(f), d) << when << ": a world where both sums agree shows nothing";
        EXPECT_EQ(w.Statistics().likenessSum, single ? static_cast<double>(f) : d)
            << when << ": expected the sum in " << (single ? "single" : "double") << " precision";
    };
    for (const SCase& c : cases) {
        SWorldParams p;
        c.set(p);
        ASSERT_EQ(Validate(p), "") << c.name;
        CWorld world(p);
        world.Seed(1714564800u);
        expectSum(world, c.single, c.name);
        CReferenceWorld ref(p);
        ref.Seed(1714564800u);
        EXPECT_EQ(ref.LikenessSum(), world.Statistics().likenessSum) << c.name << ": the reference";
    }
    // Threshold changes choose again: away from 0.3 double, both back to 0.3
    // single, whichever kind moved.
    CWorld world{SWorldParams{}};
    world.Seed(1714564800u);
    world.SetThreshold(1, 0.4);
    expectSum(world, false, "kind 2 changed to 0.4");
    world.SetThreshold(0, 0.3);
    expectSum(world, false, "then kind 1 to 0.3, kind 2 still 0.4");
    world.SetThreshold(1, 0.3);
    expectSum(world, true, "then kind 2 back to 0.3");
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
