/*
 * Decides by the text alone where a graph comes from: a generator, a GraphML file or an edge list.
 * LoadGraph asks about generators first, so text that IsGraphGenerator accepts is not opened as a
 * file.
 */
#include "input/graph_reader.h"

#include <algorithm>
#include <cctype>

#include "engine/graph_generators.h"
#include "run/lab_error.h"

namespace {

bool EndsWith(const std::string& text, const std::string& end) {
    if (text.size() < end.size()) return false;
    // Compares from the last character backwards. Only text's characters are lowered, so end must
    // be given in lower case.
    return std::equal(end.rbegin(), end.rend(), text.rbegin(),
                      [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); });
}

}  // namespace

CGraph ReadGraphFile(const std::string& path, const std::string& positionsPath) {
    if (EndsWith(path, ".graphml") || EndsWith(path, ".xml")) {
        if (!positionsPath.empty())
            throw CLabError(EXIT_USAGE, ShownText(positionsPath) +
                                            ": positions come from the GraphML file's own x and y data");
        return ReadGraphML(path);
    }
    return ReadEdgeList(path, positionsPath);
}

CGraph LoadGraph(const std::string& text, std::uint32_t seed) {
    if (!IsGraphGenerator(text)) return ReadGraphFile(text);
    SGraphSpec spec;
    // Empty means no problem so far: the graph is generated only from a spec that parsed.
    std::string problem = ParseGraphSpec(text, spec);
    CGraph graph;
    if (problem.empty()) problem = GenerateGraph(spec, seed, graph);
    if (!problem.empty()) throw CLabError(EXIT_USAGE, "--graph " + QuotedValue(text) + ": " + problem);
    return graph;
}
