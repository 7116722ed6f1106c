// Networks drawn from a run's seed: every generator takes its draws from one
// CLibcRandom seeded as the world seeds its own, in the order docs/engine.md
// ("Networks") gives, so that the lab, the browser and Python make the same
// graph from the same text and seed. The input layer (input/graph_reader.h)
// turns a refusal into the lab's error.
#pragma once

#include <cstdint>
#include <string>

#include "engine/graph.h"

enum class EGraphGenerator { Ring, WattsStrogatz, Gnm, BarabasiAlbert, Geometric, Grid };

// A generator and its parameters as typed ("ws:1000:8:0.1").
struct SGraphSpec {
    EGraphGenerator generator = EGraphGenerator::Ring;
    std::uint32_t nodes = 0;  // N; W x H for the grid
    std::uint32_t k = 0;      // ring, ws: neighbours a node (even)
    std::uint64_t m = 0;      // gnm: links; ba: links a new node brings
    double p = 0.0;           // ws: the chance to rewire a link
    double r = 0.0;           // geometric: the greatest distance of a link
    std::uint32_t width = 0;  // grid
    std::uint32_t height = 0;
};

// True when text names a generator ("ring:", "ws:", "gnm:", "ba:",
// "geometric:", "grid:" before anything else); anything else is a file.
bool IsGraphGenerator(const std::string& text);
// Reads text into spec; an empty string when it is a graph that can be made,
// otherwise the problem in a user's words, without the option's name.
std::string ParseGraphSpec(const std::string& text, SGraphSpec& spec);

// Makes the graph spec describes from seed into graph; an empty string, or the
// problem (a node over the neighbour limit) in a user's words, graph untouched.
std::string GenerateGraph(const SGraphSpec& spec, std::uint32_t seed, CGraph& graph);
