// Networks from files, and from generators as a user types them: what the lab,
// the viewer and Python will give a world on a graph. Every problem with the
// input is a CLabError of status 2 in one line, "FILE:LINE: problem" for a
// file, "--graph 'TEXT': problem" for a generator (docs/engine.md, "Networks").
#pragma once

#include <cstdint>
#include <string>

#include "engine/graph.h"

// An edge list: one link a line as two node names separated by white space,
// commas or both; a line of one name declares a node with no link; "#" starts
// a comment; blank lines are skipped. Nodes are numbered in the order their
// names first appear. positionsPath, when not empty, names a file of
// "name x y" lines giving every node its position.
CGraph ReadEdgeList(const std::string& path, const std::string& positionsPath = "");

// GraphML through expat: nodes numbered in the order they are declared, every
// edge a link whatever the graph's edgedefault, positions from the node data
// whose key is named "x" and "y".
CGraph ReadGraphML(const std::string& path);

// A GraphML file when its name ends in .graphml or .xml (in any case), an edge
// list otherwise.
CGraph ReadGraphFile(const std::string& path, const std::string& positionsPath = "");

// What --graph takes: a generator ("ws:1000:8:0.1") made from seed, or a file.
CGraph LoadGraph(const std::string& text, std::uint32_t seed);
