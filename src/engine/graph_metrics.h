// Segregation on a network, from its links and the kind on each node (0 for an
// empty node): pure functions for the metrics of a world on a graph
// (docs/engine.md, "Networks").
#pragma once

#include <cstdint>
#include <vector>

#include "engine/graph.h"

// Of the links whose two nodes both hold an agent, the share joining agents of
// different kinds; 0 when no link joins two agents.
double UnlikeLinkShare(const CGraph& graph, const std::vector<std::uint8_t>& kinds);

// The attribute assortativity coefficient of kind over the links between
// agents (empty nodes and their links left out): r = (t - s) / (1 - s), t the
// share of link ends whose other end is of the same kind, s the sum over kinds
// of the squared share of link ends of that kind. NaN when s = 1 (all of one
// kind) or no link joins two agents, as NetworkX gives it.
double KindAssortativity(const CGraph& graph, const std::vector<std::uint8_t>& kinds);
