#include "engine/metrics.h"

#include <algorithm>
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

}  // namespace

SMetrics ComputeMetrics(const CWorld& world) {
    SMetrics m;
    m.steps = world.Steps();
    m.moves = world.Moves();
    const SStatistics line = world.Statistics();
    m.likenessPercent = line.LikenessPercent();
    m.unhappyPercent = line.UnhappyPercent();

    const std::vector<SCell>& cells = world.Cells();
    // Every pair of neighbouring agents is seen from both ends, so both sums
    // count it twice and the ratio is the share of pairs.
    std::int64_t pairs = 0;
    std::int64_t mixed = 0;
    for (const SCell& c : cells) {
        if (c.kind == 0) continue;
        pairs += c.count[0] + c.count[1];
        mixed += c.count[2 - c.kind];
    }
    m.interfaceDensity = pairs == 0 ? 0.0 : static_cast<double>(mixed) / static_cast<double>(pairs);

    // Each pair of neighbours is joined once, from the cell that comes first in
    // row order: only the offsets that point later (half of them) are looked at.
    const SWorldParams& p = world.Params();
    const int width = world.Width();
    const int height = world.Height();
    std::vector<std::pair<int, int>> forward;
    for (int dy = 0; dy <= p.radius; ++dy)
        for (int dx = -p.radius; dx <= p.radius; ++dx) {
            if (dy == 0 && dx <= 0) continue;
            if (p.neighbourhood == ENeighbourhood::VonNeumann && std::abs(dx) + dy > p.radius) continue;
            forward.emplace_back(dx, dy);
        }
    CClusters clusters(cells.size());
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const auto self = static_cast<std::int32_t>(y * width + x);
            const int kind = cells[static_cast<std::size_t>(self)].kind;
            if (kind == 0) continue;
            for (const auto& [dx, dy] : forward) {
                int nx = x + dx;
                int ny = y + dy;
                if (p.wrap) {
                    nx = (nx + width) % width;
                    ny %= height;
                } else if (nx < 0 || nx >= width || ny >= height) {
                    continue;
                }
                const auto other = static_cast<std::int32_t>(ny * width + nx);
                if (cells[static_cast<std::size_t>(other)].kind == kind) clusters.Join(self, other);
            }
        }
    std::int64_t agents = 0;
    double largest = 0.0;
    const double perKind[2] = {static_cast<double>(world.Population(1)),
                               static_cast<double>(world.Population(2))};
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
    return m;
}
