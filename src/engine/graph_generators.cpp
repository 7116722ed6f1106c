#include "engine/graph_generators.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <unordered_set>
#include <utility>
#include <vector>

#include "engine/libc_random.h"

namespace {

constexpr double TWO_TO_31 = 2147483648.0;

struct SGeneratorName {
    const char* name;
    EGraphGenerator generator;
    const char* form;
};

constexpr SGeneratorName GENERATORS[] = {
    {"ring", EGraphGenerator::Ring, "ring:N:K"},
    {"ws", EGraphGenerator::WattsStrogatz, "ws:N:K:P"},
    {"gnm", EGraphGenerator::Gnm, "gnm:N:M"},
    {"ba", EGraphGenerator::BarabasiAlbert, "ba:N:M"},
    {"geometric", EGraphGenerator::Geometric, "geometric:N:R"},
    {"grid", EGraphGenerator::Grid, "grid:W:H"},
};

const SGeneratorName* FindGenerator(const std::string& text) {
    const std::string head = text.substr(0, text.find(':'));
    if (head.size() == text.size()) return nullptr;
    for (const SGeneratorName& generator : GENERATORS)
        if (head == generator.name) return &generator;
    return nullptr;
}

std::vector<std::string> Split(const std::string& text) {
    std::vector<std::string> parts;
    std::size_t from = 0;
    for (;;) {
        const std::size_t colon = text.find(':', from);
        parts.push_back(text.substr(from, colon - from));
        if (colon == std::string::npos) return parts;
        from = colon + 1;
    }
}

// A whole number from least to most, digits only; false when it is not one.
bool ReadWhole(const std::string& text, std::uint64_t least, std::uint64_t most, std::uint64_t& value) {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() && value >= least && value <= most;
}

// A finite decimal number ("0.1", "1e-2"): strtod's reading, which glibc and
// the browser's C library both round correctly, of the characters of a decimal
// number alone (no hexadecimal, infinity or NaN). The browser's C++ library
// has no from_chars for doubles.
bool ReadNumber(const std::string& text, double& value) {
    if (text.empty() || text.find_first_not_of("0123456789.eE+-") != std::string::npos) return false;
    errno = 0;
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    return end == text.c_str() + text.size() && errno == 0 && std::isfinite(value);
}

std::string WholeRange(const char* what, std::uint64_t least, std::uint64_t most) {
    return std::string(what) + " must be a whole number from " + std::to_string(least) + " to " + std::to_string(most);
}

// A link's ends for BuildGraph.
void Link(std::vector<std::uint32_t>& ends, std::uint32_t a, std::uint32_t b) {
    ends.push_back(a);
    ends.push_back(b);
}

// Thrown by a generator whose parameters alone do not bound its degrees (a
// large radius, many links among few nodes) as soon as a node passes the
// limit, before the links of all pairs could fill the memory.
struct SNodeOverLimit {
    std::uint32_t node;
};

class CDegrees {
public:
    explicit CDegrees(std::uint32_t nodes) : degrees_(nodes, 0) {}
    void Link(std::vector<std::uint32_t>& ends, std::uint32_t a, std::uint32_t b) {
        if (++degrees_[a] > GRAPH_MOST_NEIGHBOURS) throw SNodeOverLimit{a};
        if (++degrees_[b] > GRAPH_MOST_NEIGHBOURS) throw SNodeOverLimit{b};
        ::Link(ends, a, b);
    }

private:
    std::vector<std::uint32_t> degrees_;
};

// The ring's links: for j = 1 to K/2, for every node i in order, i to i + j.
std::vector<std::uint32_t> RingLinks(std::uint32_t n, std::uint32_t k) {
    std::vector<std::uint32_t> ends;
    ends.reserve(std::size_t{n} * k);
    for (std::uint32_t j = 1; j <= k / 2; ++j)
        for (std::uint32_t i = 0; i < n; ++i) Link(ends, i, static_cast<std::uint32_t>((std::uint64_t{i} + j) % n));
    return ends;
}

// Below(n) for any n from 1 to 2^31 as a 32-bit number.
std::uint32_t Pick(CLibcRandom& random, std::uint64_t n) {
    return static_cast<std::uint32_t>(random.Below(static_cast<std::uint32_t>(n)));
}

std::vector<std::uint32_t> WattsStrogatzLinks(std::uint32_t n, std::uint32_t k, double p, CLibcRandom& random) {
    // Each node's neighbours, unordered: a rewired link is taken out of two
    // lists and put into two.
    std::vector<std::vector<std::uint32_t>> around(n);
    for (std::uint32_t i = 0; i < n; ++i) {
        around[i].reserve(k);
        for (std::uint32_t j = 1; j <= k / 2; ++j) {
            around[i].push_back(static_cast<std::uint32_t>((std::uint64_t{i} + j) % n));
            around[i].push_back(static_cast<std::uint32_t>((std::uint64_t{i} + n - j) % n));
        }
    }
    const auto linked = [&around](std::uint32_t a, std::uint32_t b) {
        return std::find(around[a].begin(), around[a].end(), b) != around[a].end();
    };
    const auto drop = [&around](std::uint32_t a, std::uint32_t b) {
        auto& list = around[a];
        *std::find(list.begin(), list.end(), b) = list.back();
        list.pop_back();
    };
    const double limit = p * TWO_TO_31;  // exact: a power of two times p
    for (std::uint32_t j = 1; j <= k / 2; ++j) {
        for (std::uint32_t u = 0; u < n; ++u) {
            if (!(random.Next() < limit)) continue;
            if (around[u].size() >= n - 1) continue;  // linked to every other node: nowhere to go
            std::uint32_t w;
            do {
                w = Pick(random, n);
            } while (w == u || linked(u, w));
            const auto v = static_cast<std::uint32_t>((std::uint64_t{u} + j) % n);
            drop(u, v);
            drop(v, u);
            around[u].push_back(w);
            around[w].push_back(u);
        }
    }
    std::vector<std::uint32_t> ends;
    ends.reserve(std::size_t{n} * k);
    for (std::uint32_t a = 0; a < n; ++a)
        for (const std::uint32_t b : around[a])
            if (a < b) Link(ends, a, b);
    return ends;
}

std::vector<std::uint32_t> GnmLinks(std::uint32_t n, std::uint64_t m, CLibcRandom& random) {
    std::unordered_set<std::uint64_t> made;
    made.reserve(static_cast<std::size_t>(m));
    std::vector<std::uint32_t> ends;
    ends.reserve(static_cast<std::size_t>(2 * m));
    CDegrees degrees(n);
    while (made.size() < m) {
        const std::uint32_t a = Pick(random, n);
        const std::uint32_t b = Pick(random, n);
        if (a == b) continue;
        if (!made.insert(std::uint64_t{std::min(a, b)} << 32 | std::max(a, b)).second) continue;
        degrees.Link(ends, a, b);
    }
    return ends;
}

std::vector<std::uint32_t> BarabasiAlbertLinks(std::uint32_t n, std::uint32_t m, CLibcRandom& random) {
    std::vector<std::uint32_t> ends;
    ends.reserve(2 * (std::size_t{n} - m) * m);
    // Every link's ends, a node as often as it has links: a pick from it is a
    // node chosen in proportion to its degree. The star first: node 0 m times,
    // then 1 to m.
    std::vector<std::uint32_t> pool;
    pool.reserve(ends.capacity());
    for (std::uint32_t leaf = 1; leaf <= m; ++leaf) {
        Link(ends, 0, leaf);
        pool.push_back(0);
    }
    for (std::uint32_t leaf = 1; leaf <= m; ++leaf) pool.push_back(leaf);
    // chosenBy[node]: the last new node that chose it, so that a node is
    // chosen once by each.
    std::vector<std::uint32_t> chosenBy(n, 0);
    std::vector<std::uint32_t> targets;
    targets.reserve(m);
    for (std::uint32_t node = m + 1; node < n; ++node) {
        targets.clear();
        while (targets.size() < m) {
            const std::uint32_t target = pool[Pick(random, pool.size())];
            if (chosenBy[target] == node) continue;
            chosenBy[target] = node;
            targets.push_back(target);
        }
        for (const std::uint32_t target : targets) Link(ends, node, target);
        pool.insert(pool.end(), targets.begin(), targets.end());
        pool.insert(pool.end(), m, node);
    }
    return ends;
}

std::vector<std::uint32_t> GeometricLinks(std::uint32_t n, double r, CLibcRandom& random, std::vector<double>& xy) {
    xy.resize(2 * std::size_t{n});
    for (std::size_t i = 0; i < xy.size(); ++i) xy[i] = static_cast<double>(random.Next()) / TWO_TO_31;
    // Points are sorted into square cells a little wider than r, so that a
    // point's links lie in its own cell and the eight around it; the distance
    // itself is compared exactly, so the cells decide only what is compared.
    const double across = std::floor(1.0 / (r * (1.0 + 1e-9)));
    const auto most = static_cast<double>(std::max<std::uint32_t>(1, static_cast<std::uint32_t>(std::sqrt(n))));
    const auto side = static_cast<std::uint32_t>(std::clamp(across, 1.0, most));
    const auto cellOf = [&xy, side](std::uint32_t point) {
        const auto cx = std::min(side - 1, static_cast<std::uint32_t>(xy[2 * std::size_t{point}] * side));
        const auto cy = std::min(side - 1, static_cast<std::uint32_t>(xy[2 * std::size_t{point} + 1] * side));
        return std::size_t{cy} * side + cx;
    };
    std::vector<std::uint32_t> start(std::size_t{side} * side + 1, 0);
    for (std::uint32_t i = 0; i < n; ++i) ++start[cellOf(i) + 1];
    for (std::size_t c = 0; c + 1 < start.size(); ++c) start[c + 1] += start[c];
    std::vector<std::uint32_t> points(n);
    {
        std::vector<std::uint32_t> next(start.begin(), start.end() - 1);
        for (std::uint32_t i = 0; i < n; ++i) points[next[cellOf(i)]++] = i;
    }
    const double r2 = r * r;
    const auto near = [&xy, r2](std::uint32_t a, std::uint32_t b) {
        const double dx = xy[2 * std::size_t{a}] - xy[2 * std::size_t{b}];
        const double dy = xy[2 * std::size_t{a} + 1] - xy[2 * std::size_t{b} + 1];
        return dx * dx + dy * dy <= r2;
    };
    std::vector<std::uint32_t> ends;
    CDegrees degrees(n);
    // Each pair of cells once: a cell with itself, and with the cells to its
    // right, below left, below and below right.
    constexpr int AFTER[4][2] = {{1, 0}, {-1, 1}, {0, 1}, {1, 1}};
    for (std::uint32_t cy = 0; cy < side; ++cy) {
        for (std::uint32_t cx = 0; cx < side; ++cx) {
            const std::size_t cell = std::size_t{cy} * side + cx;
            for (std::uint32_t i = start[cell]; i < start[cell + 1]; ++i)
                for (std::uint32_t j = i + 1; j < start[cell + 1]; ++j)
                    if (near(points[i], points[j])) degrees.Link(ends, points[i], points[j]);
            for (const auto& step : AFTER) {
                const std::int64_t ox = std::int64_t{cx} + step[0];
                const std::int64_t oy = std::int64_t{cy} + step[1];
                if (ox < 0 || ox >= side || oy >= side) continue;
                const auto other = static_cast<std::size_t>(oy * side + ox);
                for (std::uint32_t i = start[cell]; i < start[cell + 1]; ++i)
                    for (std::uint32_t j = start[other]; j < start[other + 1]; ++j)
                        if (near(points[i], points[j])) degrees.Link(ends, points[i], points[j]);
            }
        }
    }
    return ends;
}

std::vector<std::uint32_t> GridLinks(std::uint32_t width, std::uint32_t height, std::vector<double>& xy) {
    std::vector<std::uint32_t> ends;
    xy.clear();
    xy.reserve(2 * std::size_t{width} * height);
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            const std::uint32_t node = y * width + x;
            xy.push_back(x);
            xy.push_back(y);
            if (x + 1 < width) Link(ends, node, node + 1);
            if (y + 1 == height) continue;
            if (x > 0) Link(ends, node, node + width - 1);
            Link(ends, node, node + width);
            if (x + 1 < width) Link(ends, node, node + width + 1);
        }
    }
    return ends;
}

std::string TooMany(std::uint32_t node) {
    return "node " + std::to_string(node) + " would have more than " + std::to_string(GRAPH_MOST_NEIGHBOURS) +
           " neighbours, the most a node may have";
}

}  // namespace

bool IsGraphGenerator(const std::string& text) { return FindGenerator(text) != nullptr; }

std::string ParseGraphSpec(const std::string& text, SGraphSpec& spec) {
    const SGeneratorName* generator = FindGenerator(text);
    if (generator == nullptr)
        return "not a generator (ring:N:K, ws:N:K:P, gnm:N:M, ba:N:M, geometric:N:R, grid:W:H)";
    const std::vector<std::string> parts = Split(text);
    const auto wanted = static_cast<std::size_t>(
        std::count(generator->form, generator->form + std::char_traits<char>::length(generator->form), ':') + 1);
    if (parts.size() != wanted) return std::string("expected ") + generator->form;
    SGraphSpec read;
    read.generator = generator->generator;
    std::uint64_t value = 0;
    const auto nodes = [&](std::uint64_t least) -> std::string {
        if (!ReadWhole(parts[1], least, GRAPH_MOST_NODES, value)) return WholeRange("N", least, GRAPH_MOST_NODES);
        read.nodes = static_cast<std::uint32_t>(value);
        return "";
    };
    std::string problem;
    switch (read.generator) {
        case EGraphGenerator::Ring:
        case EGraphGenerator::WattsStrogatz: {
            if (!(problem = nodes(3)).empty()) return problem;
            const std::uint64_t most = std::min<std::uint64_t>(read.nodes - 1, GRAPH_MOST_NEIGHBOURS);
            if (!ReadWhole(parts[2], 2, most, value) || value % 2 != 0)
                return "K must be an even number from 2 to " + std::to_string(most) +
                       " (the K/2 nearest nodes on each side, fewer than N)";
            read.k = static_cast<std::uint32_t>(value);
            if (std::uint64_t{read.nodes} * read.k / 2 > GRAPH_MOST_LINKS)
                return "N x K / 2 links are more than " + std::to_string(GRAPH_MOST_LINKS);
            if (read.generator == EGraphGenerator::WattsStrogatz &&
                (!ReadNumber(parts[3], read.p) || read.p < 0.0 || read.p > 1.0))
                return "P must be a number from 0 to 1 (the chance to rewire each link)";
            break;
        }
        case EGraphGenerator::Gnm: {
            if (!(problem = nodes(1)).empty()) return problem;
            // Links are drawn until M different ones are found: up to half of
            // all pairs, so that a draw finds a new one at least half the time.
            const std::uint64_t pairs = std::uint64_t{read.nodes} * (read.nodes - 1) / 2;
            const std::uint64_t most = std::min<std::uint64_t>(pairs / 2, GRAPH_MOST_LINKS);
            if (!ReadWhole(parts[2], 0, most, value))
                return WholeRange("M", 0, most) + " (at most half of the N x (N - 1) / 2 pairs)";
            read.m = value;
            break;
        }
        case EGraphGenerator::BarabasiAlbert: {
            if (!(problem = nodes(2)).empty()) return problem;
            const std::uint64_t most = std::min<std::uint64_t>(read.nodes - 1, GRAPH_MOST_NEIGHBOURS);
            if (!ReadWhole(parts[2], 1, most, value)) return WholeRange("M", 1, most) + " (fewer than N)";
            read.m = value;
            // Its pool lists both ends of every link, and one draw picks from it.
            constexpr std::uint64_t MOST_LINKS = std::uint64_t{1} << 30;
            if ((std::uint64_t{read.nodes} - read.m) * read.m > MOST_LINKS)
                return "(N - M) x M links are more than " + std::to_string(MOST_LINKS);
            break;
        }
        case EGraphGenerator::Geometric:
            if (!(problem = nodes(1)).empty()) return problem;
            if (!ReadNumber(parts[2], read.r) || !(read.r > 0.0) || read.r > 2.0)
                return "R must be a number above 0 and at most 2 (the longest link in the unit square)";
            break;
        case EGraphGenerator::Grid:
            if (!ReadWhole(parts[1], 1, GRAPH_MOST_NODES, value)) return WholeRange("W", 1, GRAPH_MOST_NODES);
            read.width = static_cast<std::uint32_t>(value);
            if (!ReadWhole(parts[2], 1, GRAPH_MOST_NODES, value)) return WholeRange("H", 1, GRAPH_MOST_NODES);
            read.height = static_cast<std::uint32_t>(value);
            if (std::uint64_t{read.width} * read.height > GRAPH_MOST_NODES)
                return "W x H must be at most " + std::to_string(GRAPH_MOST_NODES) + " nodes";
            read.nodes = read.width * read.height;
            break;
    }
    spec = read;
    return "";
}

std::string GenerateGraph(const SGraphSpec& spec, std::uint32_t seed, CGraph& graph) {
    CLibcRandom random;
    random.Seed(seed);
    std::vector<std::uint32_t> ends;
    std::vector<double> xy;
    try {
        switch (spec.generator) {
            case EGraphGenerator::Ring:
                ends = RingLinks(spec.nodes, spec.k);
                break;
            case EGraphGenerator::WattsStrogatz:
                ends = WattsStrogatzLinks(spec.nodes, spec.k, spec.p, random);
                break;
            case EGraphGenerator::Gnm:
                ends = GnmLinks(spec.nodes, spec.m, random);
                break;
            case EGraphGenerator::BarabasiAlbert:
                ends = BarabasiAlbertLinks(spec.nodes, static_cast<std::uint32_t>(spec.m), random);
                break;
            case EGraphGenerator::Geometric:
                ends = GeometricLinks(spec.nodes, spec.r, random, xy);
                break;
            case EGraphGenerator::Grid:
                ends = GridLinks(spec.width, spec.height, xy);
                break;
        }
    } catch (const SNodeOverLimit& over) {
        return TooMany(over.node);
    }
    CGraph made;
    const SGraphFault fault = BuildGraph(spec.nodes, ends, made);
    if (fault.kind == EGraphFault::TooManyNeighbours) return TooMany(fault.node);
    if (fault.kind == EGraphFault::TooManyLinks)
        return "more than " + std::to_string(GRAPH_MOST_LINKS) + " links";
    // A self-loop or a repeat would be this file's own mistake, not the user's.
    if (fault.kind != EGraphFault::None) return "the generator made a self-loop or a repeated link";
    made.SetPositions(std::move(xy));
    graph = std::move(made);
    return "";
}
