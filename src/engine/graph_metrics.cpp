#include "engine/graph_metrics.h"

#include <algorithm>
#include <limits>

double UnlikeLinkShare(const CGraph& graph, const std::vector<std::uint8_t>& kinds) {
    std::uint64_t between = 0;
    std::uint64_t unlike = 0;
    for (std::uint32_t node = 0; node < graph.Nodes(); ++node) {
        const std::uint8_t kind = kinds[node];
        if (kind == 0) continue;
        for (auto at = graph.begin(node); at != graph.end(node); ++at) {
            if (*at <= node || kinds[*at] == 0) continue;
            ++between;
            unlike += kinds[*at] != kind ? 1u : 0u;
        }
    }
    return between == 0 ? 0.0 : static_cast<double>(unlike) / static_cast<double>(between);
}

double KindAssortativity(const CGraph& graph, const std::vector<std::uint8_t>& kinds) {
    const std::size_t codes = std::size_t{*std::max_element(kinds.begin(), kinds.end())} + 1;
    // mixing[a * codes + b]: link ends at an agent of kind a whose other end
    // holds kind b; each link counted from both ends, as NetworkX's mixing
    // matrix counts an undirected one.
    std::vector<std::uint64_t> mixing(codes * codes, 0);
    std::uint64_t ends = 0;
    for (std::uint32_t node = 0; node < graph.Nodes(); ++node) {
        const std::uint8_t kind = kinds[node];
        if (kind == 0) continue;
        for (auto at = graph.begin(node); at != graph.end(node); ++at) {
            const std::uint8_t other = kinds[*at];
            if (other == 0) continue;
            ++mixing[kind * codes + other];
            ++ends;
        }
    }
    if (ends == 0) return std::numeric_limits<double>::quiet_NaN();
    const auto total = static_cast<double>(ends);
    double same = 0.0;
    double squares = 0.0;
    for (std::size_t kind = 1; kind < codes; ++kind) {
        std::uint64_t ofKind = 0;
        for (std::size_t other = 1; other < codes; ++other) ofKind += mixing[kind * codes + other];
        same += static_cast<double>(mixing[kind * codes + kind]) / total;
        // The matrix is symmetric: a kind's row and column sums are equal.
        const double share = static_cast<double>(ofKind) / total;
        squares += share * share;
    }
    // All of one kind: 0 / 0, NaN.
    return (same - squares) / (1.0 - squares);
}
