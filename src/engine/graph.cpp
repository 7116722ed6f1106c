/*
 * Checks a list of undirected links and packs it into compressed rows, then answers questions
 * about nodes from those rows. BuildGraph counts degrees, turns the counts into row starts, writes
 * each link into the rows of both its ends and sorts each row, which the binary search in Linked
 * relies on. Rows are built in local vectors and moved into the graph only when no fault was
 * found. Names and positions must be set after a build, since a successful one replaces the whole
 * graph.
 */
#include "engine/graph.h"

#include <algorithm>
#include <cstddef>
#include <unordered_map>
#include <unordered_set>
#include <utility>

// One offset even without nodes: Nodes() is the size less one, which would wrap round on an empty
// vector.
CGraph::CGraph() : offsets_(1, 0) {}

bool CGraph::Linked(std::uint32_t a, std::uint32_t b) const { return std::binary_search(begin(a), end(a), b); }

std::uint32_t CGraph::MostNeighbours() const {
    std::uint32_t most = 0;
    for (std::uint32_t node = 0; node < Nodes(); ++node) most = std::max(most, Degree(node));
    return most;
}

std::uint32_t CGraph::IsolatedNodes() const {
    std::uint32_t isolated = 0;
    for (std::uint32_t node = 0; node < Nodes(); ++node) isolated += Degree(node) == 0 ? 1u : 0u;
    return isolated;
}

// Names "ab" and "c" are kept as "abc" with ends 2 and 3, so node 1 starts at 2 and is 1 long.
std::string CGraph::Name(std::uint32_t node) const {
    if (nameEnds_.empty()) return std::to_string(node);
    const std::uint64_t from = node == 0 ? 0 : nameEnds_[node - 1];
    return nameText_.substr(static_cast<std::size_t>(from), static_cast<std::size_t>(nameEnds_[node] - from));
}

void CGraph::SetNames(std::vector<std::string> names) {
    std::string text;
    std::vector<std::uint64_t> ends;
    ends.reserve(names.size());
    for (const std::string& name : names) {
        text += name;
        ends.push_back(text.size());
    }
    SetNames(std::move(text), std::move(ends));
}

void CGraph::SetNames(std::string text, std::vector<std::uint64_t> ends) {
    nameText_ = std::move(text);
    nameEnds_ = std::move(ends);
}

void CGraph::SetPositions(std::vector<double> xy) { positions_ = std::move(xy); }

// Counts capacity, not size, so room reserved but unused is included.
std::size_t CGraph::Bytes() const {
    return offsets_.capacity() * sizeof(std::uint32_t) + neighbours_.capacity() * sizeof(std::uint32_t) +
           nameText_.capacity() + nameEnds_.capacity() * sizeof(std::uint64_t) +
           positions_.capacity() * sizeof(double);
}

namespace {

// The smaller node goes in the high half, so 2-5 and 5-2 give the same key.
std::uint64_t LinkKey(std::uint32_t a, std::uint32_t b) {
    if (a > b) std::swap(a, b);
    return std::uint64_t{a} << 32 | b;
}

}  // namespace

SGraphFault BuildGraph(std::uint32_t nodes, const std::vector<std::uint32_t>& ends, CGraph& graph) {
    const std::uint64_t links = ends.size() / 2;
    SGraphFault fault;
    // Links before `usable` are free of self-loops and of nodes over the limit;
    // a repeat among them would come earlier than the fault at `usable`.
    std::uint64_t usable = links;
    if (links > GRAPH_MOST_LINKS) {
        fault = {EGraphFault::TooManyLinks, GRAPH_MOST_LINKS, ends[static_cast<std::size_t>(2 * GRAPH_MOST_LINKS)]};
        usable = GRAPH_MOST_LINKS;
    }
    std::vector<std::uint32_t> offsets(std::size_t{nodes} + 1, 0);
    for (std::uint64_t i = 0; i < usable; ++i) {
        const std::uint32_t a = ends[static_cast<std::size_t>(2 * i)];
        const std::uint32_t b = ends[static_cast<std::size_t>(2 * i + 1)];
        if (a == b) {
            fault = {EGraphFault::SelfLoop, i, a};
            usable = i;
            break;
        }
        // Counted one place up, so that the running sum below leaves each row's start at its own
        // node. Both ends are counted before either is tested, hence both are undone on a fault.
        const bool aFull = ++offsets[std::size_t{a} + 1] > GRAPH_MOST_NEIGHBOURS;
        const bool bFull = ++offsets[std::size_t{b} + 1] > GRAPH_MOST_NEIGHBOURS;
        if (aFull || bFull) {
            --offsets[std::size_t{a} + 1];
            --offsets[std::size_t{b} + 1];
            fault = {EGraphFault::TooManyNeighbours, i, aFull ? a : b};
            usable = i;
            break;
        }
    }
    // Degrees 1, 2, 1 stand as 0, 1, 2, 1 and become 0, 1, 3, 4. The last is twice the links used,
    // at most 4294967294, which still fits 32 bits.
    for (std::size_t node = 0; node < nodes; ++node) offsets[node + 1] += offsets[node];

    std::vector<std::uint32_t> neighbours(offsets[nodes]);
    {
        // The next free place in each row; a copy, because offsets must keep the starts.
        std::vector<std::uint32_t> next(offsets.begin(), offsets.end() - 1);
        for (std::uint64_t i = 0; i < usable; ++i) {
            const std::uint32_t a = ends[static_cast<std::size_t>(2 * i)];
            const std::uint32_t b = ends[static_cast<std::size_t>(2 * i + 1)];
            neighbours[next[a]++] = b;
            neighbours[next[b]++] = a;
        }
    }
    std::vector<std::uint64_t> repeated;
    for (std::uint32_t node = 0; node < nodes; ++node) {
        const auto first = neighbours.begin() + static_cast<std::ptrdiff_t>(offsets[node]);
        const auto last = neighbours.begin() + static_cast<std::ptrdiff_t>(offsets[node + 1]);
        std::sort(first, last);
        // Sorting puts equal neighbours side by side. A repeated pair shows in both nodes' rows
        // and is recorded from the lower node's alone.
        for (auto at = first; at + 1 < last; ++at)
            if (at[0] == at[1] && node < at[0]) repeated.push_back(LinkKey(node, at[0]));
    }
    if (!repeated.empty()) {
        // Rare, and only for input in error: find which link repeats an earlier one first.
        const std::unordered_set<std::uint64_t> twice(repeated.begin(), repeated.end());
        std::unordered_map<std::uint64_t, std::uint64_t> seen;  // key -> its first link
        for (std::uint64_t i = 0; i < usable; ++i) {
            const std::uint64_t key = LinkKey(ends[static_cast<std::size_t>(2 * i)], ends[static_cast<std::size_t>(2 * i + 1)]);
            if (twice.count(key) == 0) continue;
            const auto [first, fresh] = seen.emplace(key, i);
            if (!fresh) return {EGraphFault::RepeatedLink, i, ends[static_cast<std::size_t>(2 * i)], first->second};
        }
    }
    if (fault.kind != EGraphFault::None) return fault;

    graph = CGraph();
    graph.offsets_ = std::move(offsets);
    graph.neighbours_ = std::move(neighbours);
    return fault;
}
