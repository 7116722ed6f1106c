// A network for agents to live on: nodes numbered from 0, undirected links,
// kept in compressed rows (docs/engine.md, "Networks"). Made by the generators
// (graph_generators.h) and by the file readers (input/graph_reader.h), which
// check what a user may get wrong; the world reads each node's neighbours, in
// increasing node number, from here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Node numbers are 32-bit, and a pick among the nodes must fit one draw
// (at most 2^31 values).
constexpr std::uint32_t GRAPH_MOST_NODES = 2147483647u;
// Each link is kept from both ends, and rows start at 32-bit offsets.
constexpr std::uint64_t GRAPH_MOST_LINKS = 2147483647u;
// A node's neighbours of each kind must fit a 16-bit count: generous for hubs
// (a Barabási-Albert graph of a million nodes has some of a few thousand).
constexpr std::uint32_t GRAPH_MOST_NEIGHBOURS = 65535u;

// What BuildGraph found wrong with a list of links; link is the number of the
// link (from 0, in the list's order) where it shows first, node the node it
// concerns.
enum class EGraphFault {
    None,
    SelfLoop,           // link joins node to itself
    RepeatedLink,       // link joins two nodes an earlier link joins (in either direction)
    TooManyNeighbours,  // link gives node its GRAPH_MOST_NEIGHBOURS + 1st neighbour
    TooManyLinks,       // link is the GRAPH_MOST_LINKS + 1st
};
struct SGraphFault {
    EGraphFault kind = EGraphFault::None;
    std::uint64_t link = 0;
    std::uint32_t node = 0;
    std::uint64_t earlier = 0;  // RepeatedLink: the link it repeats
};

class CGraph {
public:
    // The graph of no node.
    CGraph();

    std::uint32_t Nodes() const { return static_cast<std::uint32_t>(offsets_.size() - 1); }
    std::uint64_t Links() const { return neighbours_.size() / 2; }
    std::uint32_t Degree(std::uint32_t node) const { return offsets_[node + 1] - offsets_[node]; }
    // A node's neighbours, in increasing node number.
    const std::uint32_t* begin(std::uint32_t node) const { return neighbours_.data() + offsets_[node]; }
    const std::uint32_t* end(std::uint32_t node) const { return neighbours_.data() + offsets_[node + 1]; }
    bool Linked(std::uint32_t a, std::uint32_t b) const;
    std::uint32_t MostNeighbours() const;
    // Nodes without a link: an agent there has no neighbour and is never content
    // unless its threshold is 0.
    std::uint32_t IsolatedNodes() const;

    // A node's name in its file; a generated graph's nodes are named by their
    // numbers ("0", "1", ...).
    std::string Name(std::uint32_t node) const;
    // Names in node order (each at most once, none empty).
    void SetNames(std::vector<std::string> names);
    // The same, as one text and where each name ends in it.
    void SetNames(std::string text, std::vector<std::uint64_t> ends);

    // Positions for drawing, where the graph has them (generated lattices and
    // points, files that give them; otherwise graph_layout.h lays one out).
    bool HasPositions() const { return !positions_.empty(); }
    double X(std::uint32_t node) const { return positions_[2 * std::size_t{node}]; }
    double Y(std::uint32_t node) const { return positions_[2 * std::size_t{node} + 1]; }
    // x0, y0, x1, y1, ...: two doubles a node, or none.
    void SetPositions(std::vector<double> xy);
    const std::vector<double>& Positions() const { return positions_; }

    // Bytes held on the heap, names and positions included.
    std::size_t Bytes() const;

private:
    friend SGraphFault BuildGraph(std::uint32_t nodes, const std::vector<std::uint32_t>& ends, CGraph& graph);

    std::vector<std::uint32_t> offsets_;     // Nodes() + 1: where each node's row starts
    std::vector<std::uint32_t> neighbours_;  // every link from both ends, each row sorted
    std::string nameText_;
    std::vector<std::uint64_t> nameEnds_;  // empty: names are the node numbers
    std::vector<double> positions_;
};

// Makes graph from nodes nodes and the links (ends[2i], ends[2i + 1]), every
// end below nodes. On a fault, returns the one at the earliest link and leaves
// graph as it was; the readers turn it into a line of their file, the
// generators into a refusal of their parameters. The graph made has no names
// and no positions yet.
SGraphFault BuildGraph(std::uint32_t nodes, const std::vector<std::uint32_t>& ends, CGraph& graph);
