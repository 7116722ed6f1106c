// Prints a network as the readers and generators make it, for the test that
// holds them to NetworkX (networkx_test.py):
//
//   graph_dump GRAPH [POSITIONS] [--seed S] [--kinds FILE]
//
// GRAPH is what --graph takes (a file or a generator), POSITIONS an edge
// list's file of positions. Prints "nodes N", "isolated I", one "node NAME"
// line a node in node order (with its x and y when it has them), one
// "link A B" line a link (A before B in node order); with --kinds, a file of
// "NAME KIND" lines (0 for an empty node), also "unlike SHARE" and
// "assortativity R". Numbers as %.17g. A refused input: its message on
// standard error and its status.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "engine/graph_metrics.h"
#include "input/graph_reader.h"
#include "run/lab_error.h"

int main(int argc, char** argv) {
    std::vector<std::string> files;
    std::uint32_t seed = 0;
    std::string kindsPath;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--seed" && i + 1 < argc) {
            seed = static_cast<std::uint32_t>(std::strtoul(argv[++i], nullptr, 10));
        } else if (arg == "--kinds" && i + 1 < argc) {
            kindsPath = argv[++i];
        } else {
            files.push_back(arg);
        }
    }
    if (files.empty() || files.size() > 2) {
        std::fprintf(stderr, "usage: graph_dump GRAPH [POSITIONS] [--seed S] [--kinds FILE]\n");
        return 2;
    }
    try {
        const CGraph graph = files.size() == 2 ? ReadGraphFile(files[0], files[1]) : LoadGraph(files[0], seed);
        std::printf("nodes %u\nisolated %u\n", graph.Nodes(), graph.IsolatedNodes());
        for (std::uint32_t node = 0; node < graph.Nodes(); ++node) {
            if (graph.HasPositions())
                std::printf("node %s %.17g %.17g\n", graph.Name(node).c_str(), graph.X(node), graph.Y(node));
            else
                std::printf("node %s\n", graph.Name(node).c_str());
        }
        for (std::uint32_t a = 0; a < graph.Nodes(); ++a)
            for (auto at = graph.begin(a); at != graph.end(a); ++at)
                if (a < *at) std::printf("link %s %s\n", graph.Name(a).c_str(), graph.Name(*at).c_str());
        if (!kindsPath.empty()) {
            std::map<std::string, int> byName;
            std::ifstream in(kindsPath);
            std::string name;
            int kind = 0;
            while (in >> name >> kind) byName[name] = kind;
            std::vector<std::uint8_t> kinds(graph.Nodes());
            for (std::uint32_t node = 0; node < graph.Nodes(); ++node)
                kinds[node] = static_cast<std::uint8_t>(byName.at(graph.Name(node)));
            std::printf("unlike %.17g\nassortativity %.17g\n", UnlikeLinkShare(graph, kinds),
                        KindAssortativity(graph, kinds));
        }
    } catch (const CLabError& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return error.Status();
    }
    return 0;
}
