// Where a network without positions of its own is drawn: the same doubles in
// the lab, the browser and Python, from additions, multiplications and
// divisions alone (docs/engine.md, "Networks"). The pictures call it for a
// graph whose file gave no positions.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/graph.h"

// Above this many links a picture of a network draws its nodes only: more
// lines than that cover a picture of any size in a grey mat.
constexpr std::uint64_t GRAPH_MOST_LINKS_DRAWN = 20000;

// Nodes on a circle in node order: node i at the angle 2 pi i / N clockwise
// from the top, x = 0.5 + 0.5 sin, y = 0.5 - 0.5 cos (y grows downwards), so
// the unit square holds the circle. Two doubles a node, x first.
std::vector<double> CircleLayout(std::uint32_t nodes);
// The graph's own positions when it has them, the circle otherwise.
std::vector<double> GraphLayout(const CGraph& graph);

// sin and cos of 2 pi i / n (0 <= i < n), each rounded operation as IEEE 754
// says: the quarter of the turn from whole numbers, then the Taylor series of
// both over the angle left, from 0 to below pi / 2.
void PortableSinCos(std::uint32_t i, std::uint32_t n, double& sine, double& cosine);
