#include "engine/metrics.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

// Union-find over cell indices, one word a cell: a root holds minus the size
// of its set, any other cell its parent. Path halving and union by size.
class CClusters {
public:
    explicit CClusters(std::size_t cells) : parent_(cells, -1) {}
    std::int32_t Root(std::int32_t i) {
        while (Up(i) >= 0) {
            const std::int32_t parent = Up(i);
            if (Up(parent) < 0) return parent;
            Up(i) = Up(parent);
            i = Up(i);
        }
        return i;
    }
    void Join(std::int32_t a, std::int32_t b) {
        a = Root(a);
        b = Root(b);
        if (a == b) return;
        if (Up(a) > Up(b)) std::swap(a, b);  // a is the larger set
        Up(a) += Up(b);
        Up(b) = a;
    }
    std::int32_t Size(std::int32_t root) { return -Up(root); }

private:
    std::int32_t& Up(std::int32_t i) { return parent_[static_cast<std::size_t>(i)]; }
    std::vector<std::int32_t> parent_;
};

// Runs along each row, from the kind of every cell (kindAt(cell index)).
// A run begins at an agent whose left neighbour in the row (the row's last
// cell, round a ring) is not of its kind; with the empty cells skipped, a run
// begins wherever the kind changes from one agent of the row to the next.
// A ring full of one kind has no beginning and holds one run.
template <typename KindAt>
SRunLengths RunLengthsOf(KindAt kindAt, int width, int height, bool wrap) {
    std::int64_t agents = 0, runs = 0, runsSkipping = 0;
    for (int y = 0; y < height; ++y) {
        const std::size_t row = static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
        std::int64_t rowAgents = 0, starts = 0, changes = 0;
        int first = 0, last = 0;
        for (int x = 0; x < width; ++x) {
            const int kind = kindAt(row + static_cast<std::size_t>(x));
            if (kind == 0) continue;
            ++rowAgents;
            const int left = x > 0 ? kindAt(row + static_cast<std::size_t>(x - 1))
                                   : wrap ? kindAt(row + static_cast<std::size_t>(width - 1)) : 0;
            starts += left != kind;
            changes += last != 0 && last != kind;
            if (first == 0) first = kind;
            last = kind;
        }
        if (rowAgents == 0) continue;
        agents += rowAgents;
        runs += starts == 0 ? 1 : starts;
        // Round a ring the last agent meets the first: a change there ends a
        // run instead of the row's end ending one.
        const std::int64_t boundaries = changes + (wrap && last != first ? 1 : 0);
        runsSkipping += wrap ? (boundaries == 0 ? 1 : boundaries) : changes + 1;
    }
    SRunLengths r;
    if (runs > 0) r.meanRunLength = static_cast<double>(agents) / static_cast<double>(runs);
    if (runsSkipping > 0) r.meanRunLengthSkippingEmpty = static_cast<double>(agents) / static_cast<double>(runsSkipping);
    return r;
}

// D = sum over blocks j and kinds k of t_j |pi_jk - pi_k|, over 2 T I, with
// I = sum over k of pi_k (1 - pi_k). Blocks are counted one band of rows at a
// time, so only one band's counts are held.
template <typename KindAt>
double DissimilarityOf(KindAt kindAt, int width, int height, int block) {
    constexpr int KINDS = METRIC_MAX_KIND + 1;  // codes 0 (empty) to METRIC_MAX_KIND
    std::int64_t total[KINDS] = {};
    const std::size_t cells = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    for (std::size_t i = 0; i < cells; ++i) ++total[kindAt(i)];
    std::int64_t agents = 0;
    int present = 0;
    for (int k = 1; k < KINDS; ++k) {
        agents += total[k];
        present += total[k] > 0;
    }
    if (present < 2) return 0.0;
    const auto t = static_cast<double>(agents);
    double share[KINDS] = {};
    double spread = 0.0;  // I
    for (int k = 1; k < KINDS; ++k) {
        share[k] = static_cast<double>(total[k]) / t;
        spread += share[k] * (1.0 - share[k]);
    }
    const int across = (width + block - 1) / block;
    std::vector<std::int64_t> counts(static_cast<std::size_t>(across) * KINDS);
    double sum = 0.0;
    for (int top = 0; top < height; top += block) {
        std::fill(counts.begin(), counts.end(), 0);
        for (int y = top; y < std::min(top + block, height); ++y)
            for (int x = 0; x < width; ++x) {
                const int kind = kindAt(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                                        static_cast<std::size_t>(x));
                ++counts[static_cast<std::size_t>(x / block * KINDS + kind)];
            }
        for (int j = 0; j < across; ++j) {
            const std::int64_t* const c = &counts[static_cast<std::size_t>(j * KINDS)];
            std::int64_t held = 0;
            for (int k = 1; k < KINDS; ++k) held += c[k];
            if (held == 0) continue;
            const auto tj = static_cast<double>(held);
            for (int k = 1; k < KINDS; ++k) sum += tj * std::fabs(static_cast<double>(c[k]) / tj - share[k]);
        }
    }
    return sum / (2.0 * t * spread);
}

}  // namespace

SRunLengths ComputeRunLengths(const std::vector<std::uint8_t>& kinds, int width, int height, bool wrap) {
    return RunLengthsOf([&kinds](std::size_t i) { return int{kinds[i]}; }, width, height, wrap);
}

double ComputeDissimilarity(const std::vector<std::uint8_t>& kinds, int width, int height, int block) {
    return DissimilarityOf([&kinds](std::size_t i) { return int{kinds[i]}; }, width, height, block);
}

SMetrics ComputeMetrics(const CWorld& world) {
    SMetrics m;
    m.steps = world.Steps();
    m.moves = world.Moves();
    const SStatistics line = world.Statistics();
    m.likenessPercent = line.LikenessPercent();
    m.unhappyPercent = line.UnhappyPercent();

    const std::vector<SCell>& cells = world.Cells();
    // Every pair of neighbouring agents is seen from both ends, so both sums
    // count it twice and the ratio is the share of pairs. A cell's two counts
    // are its neighbours of kinds 1 and 2 in a world of two kinds with a
    // threshold per kind, and its like and unlike neighbours otherwise (more
    // kinds, or a threshold per agent: see SCell).
    std::int64_t pairs = 0;
    std::int64_t mixed = 0;
    for (int y = 0; y < world.Height(); ++y)
        for (int x = 0; x < world.Width(); ++x) {
            if (world.At(x, y).kind == 0) continue;
            int same = 0, other = 0;
            world.CountsAt(x, y, same, other);
            pairs += same + other;
            mixed += other;
        }
    m.interfaceDensity = pairs == 0 ? 0.0 : static_cast<double>(mixed) / static_cast<double>(pairs);

    // Each pair of neighbours is joined once, from one of its ends.
    const SWorldParams& p = world.Params();
    const int width = world.Width();
    const int height = world.Height();
    const CSpace& space = world.Space();
    CClusters clusters(cells.size());
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const int kind = cells[i].kind;
        if (kind == 0) continue;
        const auto self = static_cast<std::int32_t>(i);
        space.ForPairsFrom(self, [&](int other) {
            if (cells[static_cast<std::size_t>(other)].kind == kind) clusters.Join(self, other);
        });
    }
    std::int64_t agents = 0;
    double largest = 0.0;
    double perKind[MAX_KINDS] = {};
    for (int k = 1; k <= p.kinds; ++k) perKind[k - 1] = static_cast<double>(world.Population(k));
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const int kind = cells[i].kind;
        if (kind == 0) continue;
        ++agents;
        const auto self = static_cast<std::int32_t>(i);
        if (clusters.Root(self) != self) continue;
        ++m.clusters;
        largest = std::max(largest, clusters.Size(self) / perKind[kind - 1]);
    }
    m.meanClusterSize = m.clusters == 0 ? 0.0 : static_cast<double>(agents) / static_cast<double>(m.clusters);
    m.largestClusterShare = largest;

    const auto kindAt = [&cells](std::size_t i) { return int{cells[i].kind}; };
    const SRunLengths runs = RunLengthsOf(kindAt, width, height, p.wrap);
    m.meanRunLength = runs.meanRunLength;
    m.meanRunLengthSkippingEmpty = runs.meanRunLengthSkippingEmpty;
    m.dissimilarity = DissimilarityOf(kindAt, width, height, DISSIMILARITY_BLOCK);
    return m;
}
