/*
 * Plays a fixed list of simulation runs, times them and folds their end states into one 64-bit
 * signature. Groups() fixes the list, RunBenchCommand() plays each group on one world, Sign()
 * feeds every finished run to a single CSignature, and Describe() and Rate() word the printed row.
 * The hash depends on order, so the order of groups, of seeds and of the figures in Sign() is part
 * of the result. Timings never enter it.
 */
#include "lab/bench/bench_command.h"

#include <CLI/CLI.hpp>
#include <chrono>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/libc_random.h"
#include "engine/metrics.h"
#include "engine/params.h"
#include "engine/world.h"
#include "parallel/mpi_job.h"

namespace {

// The window's runs start at the lab's first start second, 2024-05-01
// 12:00:00 UTC; every other group at seed 1.
constexpr std::uint32_t WINDOW_FIRST_SEED = 1714564800u;

struct SBenchGroup {
    SWorldParams params;
    int runs;
    std::int64_t maxSteps;  // a run still unconverged after this many steps ends there
};

// The runs, in the order the signature takes them. Changing any of them
// changes the signature; do so only together with the figures quoted for it.
std::vector<SBenchGroup> Groups(bool quick) {
    std::vector<SBenchGroup> groups;
    groups.push_back({SWorldParams{}, quick ? 200 : 2000, 1000000});
    // Three rules, two thresholds and two ways of drawing give 3 x 2 x 2 = 12 groups, with the
    // draws changing fastest. With the first group, the diamond and the large world that makes 15
    // rows.
    for (ERule rule : {ERule::Window, ERule::Random, ERule::Satisfying})
        for (double threshold : {0.3, 0.5})
            for (EDraws draws : {EDraws::Rejection, EDraws::Indexed}) {
                SWorldParams p;
                p.width = p.height = 100;
                p.threshold[0] = p.threshold[1] = threshold;
                p.rule = rule;
                p.draws = draws;
                // A round of the random rule moves every unhappy agent.
                groups.push_back({p, quick ? 10 : 100, rule == ERule::Random ? 10000 : 1000000});
            }
    // No other group sets the neighbourhood, the radius or wrapping, so this one is what covers
    // those settings in the signature.
    SWorldParams diamond;
    diamond.width = diamond.height = 100;
    diamond.threshold[0] = diamond.threshold[1] = 0.4;
    diamond.neighbourhood = ENeighbourhood::VonNeumann;
    diamond.radius = 2;
    diamond.wrap = true;
    diamond.draws = EDraws::Indexed;
    groups.push_back({diamond, quick ? 10 : 100, 1000000});
    // A million cells make for long runs, so there are few of them. The quick set also lowers the
    // step cap from 5000000 to 100000, so its large run can end sooner than the same seed does in
    // the full set.
    SWorldParams large;
    large.width = large.height = 1000;
    large.draws = EDraws::Indexed;
    groups.push_back({large, quick ? 1 : 3, quick ? 100000 : 5000000});
    return groups;
}

// Neighbourhood and wrapping are named only where they differ from Moore radius 1 without
// wrapping: the diamond group gains "r2" and "torus", a plain one stops after its threshold. Only
// threshold[0] is shown.
std::string Describe(const SWorldParams& p) {
    char text[160];
    std::snprintf(text, sizeof text, "%dx%d %s %s %.2g", p.width, p.height, RuleName(p.rule), DrawsName(p.draws),
                  p.threshold[0]);
    std::string name = text;
    if (p.neighbourhood != ENeighbourhood::Moore || p.radius != 1)
        name += std::string(" ") + NeighbourhoodName(p.neighbourhood) + " r" + std::to_string(p.radius);
    if (p.wrap) name += " torus";
    if (p.IsWindowModel()) name += " (the window's)";
    return name;
}

// 64-bit FNV-1a over whole 64-bit figures, each taken as 8 bytes with the
// least significant first, so that the signature is the same on any machine.
class CSignature {
public:
    void Add(std::uint64_t value) {
        // For 0x0102 the bytes go in as 02, 01 and six zeros. A zero byte leaves the XOR unchanged
        // but still multiplies, so it counts too.
        for (int b = 0; b < 8; ++b) {
            hash_ ^= (value >> (8 * b)) & 0xFF;
            hash_ *= PRIME;
        }
    }
    void Add(std::int64_t value) { Add(static_cast<std::uint64_t>(value)); }
    // Hashes the bit pattern, not a rounded number, so a difference in the last bit of a sum
    // changes the signature, and 0.0 and -0.0 count as different.
    void Add(double value) {
        std::uint64_t bits;
        static_assert(sizeof bits == sizeof value, "a double is 64 bits");
        std::memcpy(&bits, &value, sizeof bits);
        Add(bits);
    }
    std::uint64_t Value() const { return hash_; }

private:
    static constexpr std::uint64_t PRIME = 1099511628211u;
    std::uint64_t hash_ = 14695981039346656037u;
};

// Everything a run ends with: its length, the statistics line and every metric.
void Sign(CSignature& signature, std::uint32_t seed, const CWorld& world) {
    const SStatistics line = world.Statistics();
    const SMetrics m = ComputeMetrics(world);
    // The cast picks an overload: a 32-bit unsigned value converts equally well to all three Add()
    // parameter types, so without it the call would not compile.
    signature.Add(static_cast<std::uint64_t>(seed));
    signature.Add(world.Steps());
    signature.Add(world.Moves());
    signature.Add(static_cast<std::uint64_t>(world.Converged() ? 1 : 0));
    signature.Add(line.likenessSum);
    signature.Add(line.unhappy);
    signature.Add(m.steps);
    signature.Add(m.moves);
    signature.Add(m.likenessPercent);
    signature.Add(m.unhappyPercent);
    signature.Add(m.interfaceDensity);
    signature.Add(m.clusters);
    signature.Add(m.meanClusterSize);
    signature.Add(m.largestClusterShare);
}

// 1234567 a second as "1.23 M/s", 45678 as "45.7 k/s".
std::string Rate(double perSecond) {
    char text[32];
    if (perSecond >= 1e6)
        std::snprintf(text, sizeof text, "%.2f M/s", perSecond / 1e6);
    else if (perSecond >= 1e3)
        std::snprintf(text, sizeof text, "%.1f k/s", perSecond / 1e3);
    else
        std::snprintf(text, sizeof text, "%.0f /s", perSecond);
    return text;
}

}  // namespace

std::shared_ptr<SBenchCommandLine> AddBenchCommand(CLI::App& app) {
    // CLI11 keeps a reference to line->quick and writes it while parsing, so the returned object
    // has to live until parsing is over.
    auto line = std::make_shared<SBenchCommandLine>();
    line->command =
        app.add_subcommand("bench", "Time a fixed set of runs and print a signature of all their results");
    line->command->add_flag("--quick", line->quick, "A tenth of the runs (another signature)");
    return line;
}

int RunBenchCommand(const SBenchCommandLine& line) {
    if (MpiRank() != 0) return 0;
    using Clock = std::chrono::steady_clock;
    const std::vector<SBenchGroup> groups = Groups(line.quick);
    std::printf("halvarine-lab bench: %s set of runs on one thread, timed from seeding to the last step\n",
                line.quick ? "the quick" : "the full");
    if (!LibcRandomMatches())
        std::printf("note: this C library's rand() is not the one the engine copies; runs draw from it, and the "
                    "signature is not the one other machines print\n");
    std::printf("\n%-48s %6s %9s %11s %9s %9s %12s\n", "group", "runs", "converged", "steps/run", "seconds",
                "runs/s", "steps/s");

    CSignature signature;
    double totalSeconds = 0.0;
    std::int64_t totalRuns = 0;
    for (const SBenchGroup& group : groups) {
        // One world serves the whole group and is seeded again for each run; building it stays
        // outside the timed span.
        CWorld world(group.params);
        const std::uint32_t first = group.params.IsWindowModel() ? WINDOW_FIRST_SEED : 1u;
        double seconds = 0.0;
        std::int64_t steps = 0;
        int converged = 0;
        for (int run = 0; run < group.runs; ++run) {
            const std::uint32_t seed = first + static_cast<std::uint32_t>(run);
            const Clock::time_point start = Clock::now();
            world.Seed(seed);
            while (!world.Converged() && world.Steps() < group.maxSteps) world.Step();
            // The clock is read before Sign(), so working out the metrics and hashing them adds
            // nothing to the measured time.
            seconds += std::chrono::duration<double>(Clock::now() - start).count();
            steps += world.Steps();
            converged += world.Converged() ? 1 : 0;
            Sign(signature, seed, world);
        }
        const double perRun = static_cast<double>(steps) / group.runs;
        std::printf("%-48s %6d %9d %11.1f %9.3f %9.0f %12s\n", Describe(group.params).c_str(), group.runs, converged,
                    perRun, seconds, group.runs / seconds, Rate(static_cast<double>(steps) / seconds).c_str());
        // Pushes the row out now, since a redirected stdout is usually block-buffered and a group
        // can take long.
        std::fflush(stdout);
        totalSeconds += seconds;
        totalRuns += group.runs;
    }
    std::printf("%-48s %6" PRId64 " %9s %11s %9.3f\n", "all", totalRuns, "", "", totalSeconds);
    // Sixteen hex digits with leading zeros, so two signatures can be compared as text.
    std::printf("\nsignature: %016" PRIx64 "\n", signature.Value());
    return 0;
}
