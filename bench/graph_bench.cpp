// Networks: an edge list of ten million links read from a file, what the
// graph then holds, and graphs of a million nodes generated from a seed.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/peak_memory.h"
#include "engine/graph_generators.h"
#include "input/graph_reader.h"

namespace {

constexpr std::uint32_t EDGE_LIST_NODES = 1000000;
constexpr std::uint32_t EDGE_LIST_ROUNDS = 10;  // links a node: a ring of 20 neighbours each
constexpr std::uint64_t EDGE_LIST_LINKS = std::uint64_t{EDGE_LIST_NODES} * EDGE_LIST_ROUNDS;

// The file, written once per process in the temporary folder and removed at
// exit: ten million lines "A B" of numeric names up to a million, each node
// linked to the ten after it round a ring, the ring's order scattered by a
// multiplication so that names first appear in no particular order (some
// 137 MB).
const std::string& EdgeListFile() {
    static const std::string path = [] {
        const char* tmp = std::getenv("TMPDIR");
        std::string name = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/halvarine-bench-XXXXXX";
        const int fd = mkstemp(name.data());
        if (fd < 0) std::abort();
        std::FILE* file = fdopen(fd, "wb");
        const auto scattered = [](std::uint64_t i) { return (i % EDGE_LIST_NODES) * 7919 % EDGE_LIST_NODES; };
        for (std::uint32_t round = 1; round <= EDGE_LIST_ROUNDS; ++round)
            for (std::uint32_t i = 0; i < EDGE_LIST_NODES; ++i)
                std::fprintf(file, "%llu %llu\n", static_cast<unsigned long long>(scattered(i)),
                             static_cast<unsigned long long>(scattered(std::uint64_t{i} + round)));
        std::fclose(file);
        static const std::string removed = name;
        std::atexit([] { std::remove(removed.c_str()); });
        return name;
    }();
    return path;
}

// How far a fresh process's resident memory rises while it reads the file, in
// bytes a link; -1 where the system does not tell.
double PeakResidentBytesPerLink(const std::string& path) {
    const double rise = PeakResidentRise([&path] { const CGraph graph = ReadEdgeList(path); });
    return rise < 0.0 ? rise : rise / static_cast<double>(EDGE_LIST_LINKS);
}

// One iteration reads the file of ten million links into a graph (the file
// in the page cache, written by the set-up off the clock). Counters: what the
// graph keeps, in bytes a node and a link (the rows, names and their ends),
// and the rise of a fresh process's peak resident memory while reading, in
// bytes a link (the links as read, before they are sorted into rows, included).
void BM_ReadEdgeList(benchmark::State& state) {
    const std::string& path = EdgeListFile();
    std::size_t kept = 0;
    std::uint32_t nodes = 0;
    for (auto _ : state) {
        const CGraph graph = ReadEdgeList(path);
        if (graph.Links() != EDGE_LIST_LINKS) state.SkipWithError("the links read are not the links written");
        kept = graph.Bytes();
        nodes = graph.Nodes();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(EDGE_LIST_LINKS) * state.iterations());
    // Rows: 4 bytes a node and 8 a link; names: their text and an 8-byte end a node.
    state.counters["bytes_per_link"] = static_cast<double>(kept) / static_cast<double>(EDGE_LIST_LINKS);
    state.counters["nodes"] = nodes;
    const double peak = PeakResidentBytesPerLink(path);
    if (peak >= 0.0) state.counters["peak_rss_per_link"] = peak;
}
BENCHMARK(BM_ReadEdgeList)->Iterations(1)->Unit(benchmark::kMillisecond);

// One iteration generates a graph of a million nodes of mean degree 8 from a
// seed: /0 a Watts-Strogatz small world rewired at 0.1, /1 a random geometric
// graph (R = 0.0016: pi R^2 N = 8.04). Not held to a budget.
void BM_GenerateGraph(benchmark::State& state) {
    const char* text = state.range(0) == 0 ? "ws:1000000:8:0.1" : "geometric:1000000:0.0016";
    SGraphSpec spec;
    if (!ParseGraphSpec(text, spec).empty()) std::abort();
    std::uint32_t seed = 1;
    std::uint64_t links = 0;
    for (auto _ : state) {
        CGraph graph;
        if (!GenerateGraph(spec, seed++, graph).empty()) std::abort();
        links = graph.Links();
    }
    state.counters["links"] = static_cast<double>(links);
}
BENCHMARK(BM_GenerateGraph)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
