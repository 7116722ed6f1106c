// Networks: the compressed rows and their faults, every generator against a
// plain twin written from docs/engine.md ("Networks") that draws from the C
// library's own rand(), the parameters as typed, the circle layout and the two
// network metrics on graphs small enough to count by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/graph.h"
#include "engine/graph_generators.h"
#include "engine/graph_layout.h"
#include "engine/graph_metrics.h"

namespace {

using Links = std::set<std::pair<std::uint32_t, std::uint32_t>>;

// Returns each undirected link once, as (lower node, higher node), and on the way checks the rules
// a graph's rows must keep: ascending order, no repeats, no self-loops, and each link present in
// the rows of both its ends. The comparisons with the plain twins go through here, so they check
// the stored rows as well as the set of links.
Links LinksOf(const CGraph& graph) {
    Links links;
    for (std::uint32_t a = 0; a < graph.Nodes(); ++a) {
        EXPECT_TRUE(std::is_sorted(graph.begin(a), graph.end(a))) << "node " << a;
        // Equal entries are sure to be neighbours in the row only because it is sorted, which the
        // line above checks.
        EXPECT_EQ(std::adjacent_find(graph.begin(a), graph.end(a)), graph.end(a)) << "a repeat at node " << a;
        for (auto at = graph.begin(a); at != graph.end(a); ++at) {
            EXPECT_NE(*at, a) << "a self-loop";
            EXPECT_TRUE(graph.Linked(*at, a)) << a << " - " << *at << " kept from one end only";
            // A link turns up in two rows, so it is taken only from its lower end: 1 - 4 is kept
            // when a is 1 and skipped when a is 4.
            if (a < *at) links.insert({a, *at});
        }
    }
    // Graph.Links() counts undirected links, so it must match the set and not the total length of
    // the rows, which is twice that.
    EXPECT_EQ(links.size(), graph.Links());
    return links;
}

// Builds a graph that is meant to be valid from a flat list in which link i joins ends[2 * i] and
// ends[2 * i + 1]. It uses EXPECT because the fatal ASSERT macros cannot be used in a function
// that returns a value, so a test carries on with whatever graph came out.
CGraph Built(std::uint32_t nodes, const std::vector<std::uint32_t>& ends) {
    CGraph graph;
    const SGraphFault fault = BuildGraph(nodes, ends, graph);
    EXPECT_EQ(fault.kind, EGraphFault::None) << "at link " << fault.link;
    return graph;
}

// The links are given unsorted and with their ends either way round: 4-1, 0-4, 1-0, 2-4 and 3-4.
// Node 4 is in four of them, and its row must still come out as 0, 1, 2, 3. Node 5 is in none,
// which makes it the one isolated node, with an empty row.
TEST(GraphTest, RowsHoldEveryLinkFromBothEndsInNodeOrder) {
    const CGraph graph = Built(6, {4, 1, 0, 4, 1, 0, 2, 4, 3, 4});
    EXPECT_EQ(graph.Nodes(), 6u);
    EXPECT_EQ(graph.Links(), 5u);
    EXPECT_EQ(std::vector<std::uint32_t>(graph.begin(4), graph.end(4)), (std::vector<std::uint32_t>{0, 1, 2, 3}));
    EXPECT_EQ(std::vector<std::uint32_t>(graph.begin(1), graph.end(1)), (std::vector<std::uint32_t>{0, 4}));
    EXPECT_EQ(graph.Degree(5), 0u);
    EXPECT_EQ(graph.MostNeighbours(), 4u);
    EXPECT_EQ(graph.IsolatedNodes(), 1u);
    EXPECT_TRUE(graph.Linked(0, 4));
    EXPECT_FALSE(graph.Linked(0, 2));
    EXPECT_EQ(graph.Name(3), "3");
    EXPECT_FALSE(graph.HasPositions());
}

// Link numbers count from 0, and a repeat is reported at its later appearance, with `earlier`
// naming the first one. The node reported is the first end as typed in the faulty link: in 0-1,
// 1-2, 2-1 the fault is link 2, node 2, earlier link 1, though 1-2 was written the other way
// round.
TEST(GraphTest, TheFaultAtTheEarliestLinkIsReported) {
    struct SCase {
        const char* what;
        std::vector<std::uint32_t> ends;
        EGraphFault kind;
        std::uint64_t link;
        std::uint32_t node;
        std::uint64_t earlier;
    };
    const SCase cases[] = {
        {"a self-loop", {0, 1, 2, 2}, EGraphFault::SelfLoop, 1, 2, 0},
        {"a repeat", {0, 1, 1, 2, 0, 1}, EGraphFault::RepeatedLink, 2, 0, 0},
        {"a repeat the other way round", {0, 1, 1, 2, 2, 1}, EGraphFault::RepeatedLink, 2, 2, 1},
        {"a repeat before a self-loop", {0, 1, 1, 0, 3, 3}, EGraphFault::RepeatedLink, 1, 1, 0},
        {"a self-loop before a repeat", {0, 1, 3, 3, 1, 0}, EGraphFault::SelfLoop, 1, 3, 0},
        {"the first of two repeats", {2, 3, 0, 1, 1, 0, 3, 2}, EGraphFault::RepeatedLink, 2, 1, 1},
        {"a link repeated twice", {0, 1, 1, 0, 0, 1}, EGraphFault::RepeatedLink, 1, 1, 0},
    };
    for (const SCase& c : cases) {
        // Starts from a small valid graph so that the node count checked at the end of the loop
        // shows that a failed build leaves its output as it was.
        CGraph graph = Built(2, {0, 1});
        const SGraphFault fault = BuildGraph(4, c.ends, graph);
        EXPECT_EQ(fault.kind, c.kind) << c.what;
        EXPECT_EQ(fault.link, c.link) << c.what;
        EXPECT_EQ(fault.node, c.node) << c.what;
        // The field has a meaning only for a repeat; the 0 in the self-loop rows is a filler and
        // is not compared.
        if (c.kind == EGraphFault::RepeatedLink) {
            EXPECT_EQ(fault.earlier, c.earlier) << c.what;
        }
        EXPECT_EQ(graph.Nodes(), 2u) << c.what << ": the graph changed";
    }
}

TEST(GraphTest, ANodeTakesNeighboursUpToTheLimit) {
    // A hub far above 255 neighbours is a graph like any other.
    std::vector<std::uint32_t> ends;
    // Link number leaf - 1 joins that leaf to hub 0, so the hub ends up with exactly the limit.
    for (std::uint32_t leaf = 1; leaf <= GRAPH_MOST_NEIGHBOURS; ++leaf) {
        ends.push_back(leaf);
        ends.push_back(0);
    }
    CGraph graph;
    // The nodes are the hub, its leaves and one more that no link touches, hence the limit plus 2
    // and the single isolated node below.
    ASSERT_EQ(BuildGraph(GRAPH_MOST_NEIGHBOURS + 2, ends, graph).kind, EGraphFault::None);
    EXPECT_EQ(graph.Degree(0), GRAPH_MOST_NEIGHBOURS);
    EXPECT_EQ(graph.IsolatedNodes(), 1u);
    // One more, after a repeat among the leaves' links: the repeat comes first.
    auto more = ends;
    // Joins the spare node to the hub. Links count from 0, so this one has the limit itself as its
    // number, and the hub, node 0, is the one that overflows.
    more.insert(more.end(), {GRAPH_MOST_NEIGHBOURS + 1, 0});
    SGraphFault fault = BuildGraph(GRAPH_MOST_NEIGHBOURS + 2, more, graph);
    EXPECT_EQ(fault.kind, EGraphFault::TooManyNeighbours);
    EXPECT_EQ(fault.link, GRAPH_MOST_NEIGHBOURS);
    EXPECT_EQ(fault.node, 0u);
    auto repeatFirst = more;
    // Element 2 * 5 is the first end of link 5. The list now holds both a repeat and a hub over
    // the limit, and the repeat must win because its link comes earlier.
    repeatFirst[2 * 5] = 3;  // link 5 now joins 3 and 0, as link 2 does
    fault = BuildGraph(GRAPH_MOST_NEIGHBOURS + 2, repeatFirst, graph);
    EXPECT_EQ(fault.kind, EGraphFault::RepeatedLink);
    EXPECT_EQ(fault.link, 5u);
    EXPECT_EQ(fault.earlier, 2u);
}

// The twin's generator: the C library's rand(), as docs/engine.md says every
// draw is, and pick(n) as that page defines it.
struct SPlainDraws {
    // Seeding restarts the process-wide sequence of rand(), so only one twin can be drawing at a
    // time, and nothing else may call rand() until it has finished.
    explicit SPlainDraws(std::uint32_t seed) { std::srand(seed); }
    std::uint32_t Draw() { return static_cast<std::uint32_t>(std::rand()); }
    // Draws evenly from 0 to n - 1 by throwing away values at or above the largest multiple of n
    // that fits in 2^31. For n = 10 the limit is 2147483640, so the top 8 values are redrawn; a
    // bare remainder would favour the small results. A redraw uses up a value of the sequence, so
    // the twin must reject exactly where the generator does. n must be from 1 to 2^31: zero would
    // divide by zero, and above 2^31 the limit is 0 and the loop never ends.
    std::uint32_t Pick(std::uint64_t n) {
        const std::uint64_t limit = (std::uint64_t{1} << 31) - (std::uint64_t{1} << 31) % n;
        for (;;) {
            const std::uint32_t v = Draw();
            if (v < limit) return static_cast<std::uint32_t>(v % n);
        }
    }
};

// Puts the lower node first, so that a link has one form in the set whichever end it was found
// from.
std::pair<std::uint32_t, std::uint32_t> Pair(std::uint32_t a, std::uint32_t b) { return {std::min(a, b), std::max(a, b)}; }

// Joins each node to the k / 2 nodes after it, wrapping past the end; the k / 2 before it come
// from their own turns. With n = 10 and k = 4, node 9 adds 0-9 and 1-9. As k is even and below n,
// no link comes up twice and there are n * k / 2 of them.
Links PlainRing(std::uint32_t n, std::uint32_t k) {
    Links links;
    for (std::uint32_t i = 0; i < n; ++i)
        for (std::uint32_t j = 1; j <= k / 2; ++j) links.insert(Pair(i, (i + j) % n));
    return links;
}

// Starts from the ring and offers each ring link one chance to move its far end, nearest
// neighbours first and then by node. This order of the loops decides which draw goes to which
// link, so swapping them would give another graph from the same seed.
Links PlainWattsStrogatz(std::uint32_t n, std::uint32_t k, double p, std::uint32_t seed) {
    SPlainDraws draws(seed);
    Links links = PlainRing(n, k);
    const auto degree = [&links](std::uint32_t u) {
        // Counted afresh from the set, since earlier rewirings change the number of links at a
        // node.
        return std::count_if(links.begin(), links.end(), [u](const auto& l) { return l.first == u || l.second == u; });
    };
    for (std::uint32_t j = 1; j <= k / 2; ++j) {
        for (std::uint32_t u = 0; u < n; ++u) {
            const double d = draws.Draw();
            // A draw is below 2^31, so p = 0 never rewires and p = 1 lets every link through. The
            // draw is used up either way, which keeps later links in step.
            if (!(d < p * 2147483648.0)) continue;
            // A node already linked to all the others has no free partner, and the search below
            // would never end. This is what happens to every link of the case n = 9, k = 8, p = 1.
            if (degree(u) == n - 1) continue;
            std::uint32_t w = draws.Pick(n);
            while (w == u || links.count(Pair(u, w)) != 0) w = draws.Pick(n);
            // The old link is removed only after the new end is found, so the search cannot pick
            // the same link again. Each ring link is still in the set at its own turn, so one goes
            // and one comes and the total stays n * k / 2.
            links.erase(Pair(u, (u + j) % n));
            links.insert(Pair(u, w));
        }
    }
    return links;
}

// Adds random pairs until m different links are there; the set absorbs repeats. It ends only if m
// is no more than the n * (n - 1) / 2 possible pairs.
Links PlainGnm(std::uint32_t n, std::uint64_t m, std::uint32_t seed) {
    SPlainDraws draws(seed);
    Links links;
    while (links.size() < m) {
        // The two picks are separate statements because the order in which function arguments are
        // evaluated is not fixed, and the first draw must be a. Both are made even when they turn
        // out equal.
        const std::uint32_t a = draws.Pick(n);
        const std::uint32_t b = draws.Pick(n);
        if (a != b) links.insert(Pair(a, b));
    }
    return links;
}

// Grows from a star of node 0 and m leaves. The pool holds each node once for each link end it
// has, so an even pick from it favours nodes in proportion to their degree. The order of the pool
// matters as much as its contents, because a draw is an index into it.
Links PlainBarabasiAlbert(std::uint32_t n, std::uint32_t m, std::uint32_t seed) {
    SPlainDraws draws(seed);
    Links links;
    std::vector<std::uint32_t> pool;
    for (std::uint32_t leaf = 1; leaf <= m; ++leaf) {
        links.insert({0, leaf});
        pool.push_back(0);
    }
    for (std::uint32_t leaf = 1; leaf <= m; ++leaf) pool.push_back(leaf);
    for (std::uint32_t node = m + 1; node < n; ++node) {
        std::vector<std::uint32_t> targets;
        // Repeated targets are redrawn until m different ones are found. That can be done, as the
        // pool starts with m + 1 different nodes.
        while (targets.size() < m) {
            const std::uint32_t target = pool[draws.Pick(pool.size())];
            if (std::find(targets.begin(), targets.end(), target) == targets.end()) targets.push_back(target);
        }
        for (const std::uint32_t target : targets) links.insert(Pair(node, target));
        // The pool grows only once the targets are settled, so the new node cannot pick itself and
        // its choices do not sway one another. Targets go in as they were drawn, then the new node
        // m times.
        pool.insert(pool.end(), targets.begin(), targets.end());
        for (std::uint32_t i = 0; i < m; ++i) pool.push_back(node);
    }
    return links;
}

// Scatters n points over the unit square and tries every pair against the radius. The points go
// back through xy, x and y in turn, so that the caller can compare them too.
Links PlainGeometric(std::uint32_t n, double r, std::uint32_t seed, std::vector<double>& xy) {
    SPlainDraws draws(seed);
    xy.clear();
    for (std::uint32_t i = 0; i < n; ++i) {
        // Dividing by 2^31 gives a value from 0 up to but not including 1, with no rounding. Each
        // node takes two draws, x before y.
        xy.push_back(draws.Draw() / 2147483648.0);
        xy.push_back(draws.Draw() / 2147483648.0);
    }
    Links links;
    for (std::uint32_t a = 0; a < n; ++a)
        for (std::uint32_t b = a + 1; b < n; ++b) {
            const double dx = xy[2 * a] - xy[2 * b];
            const double dy = xy[2 * a + 1] - xy[2 * b + 1];
            // volatile: no multiply-add, exactly as the page says
            volatile double dx2 = dx * dx;
            volatile double dy2 = dy * dy;
            volatile double r2 = r * r;
            // Compares squares, which avoids a root; a pair exactly at the distance is linked.
            if (dx2 + dy2 <= r2) links.insert({a, b});
        }
    return links;
}

// Takes the same text a user would type, so the comparisons cover the parser as well as the
// generator. Both steps answer with an empty string on success.
CGraph Generated(const std::string& text, std::uint32_t seed) {
    SGraphSpec spec;
    EXPECT_EQ(ParseGraphSpec(text, spec), "") << text;
    CGraph graph;
    EXPECT_EQ(GenerateGraph(spec, seed, graph), "") << text;
    return graph;
}

// Both ends of the 32-bit range and two values between.
constexpr std::uint32_t SEEDS[] = {0, 1, 1714564800u, 4294967295u};

TEST(GraphGeneratorTest, RingsAndSmallWorldsFollowTheirDocumentedDraws) {
    struct SCase {
        std::uint32_t n, k;
        double p;
    };
    // The edge cases are the smallest ring allowed, n = 3 with k = 2; n = 9 with k = 8, where
    // everyone is linked and nothing can move; and n = 25 with p = 1, where each link is rewired.
    const SCase cases[] = {{3, 2, 0.0}, {10, 4, 0.0}, {30, 6, 0.2}, {40, 8, 0.5}, {9, 8, 1.0}, {25, 2, 1.0}, {200, 10, 0.05}};
    for (const SCase& c : cases) {
        for (const std::uint32_t seed : SEEDS) {
            // std::to_string writes six decimals, so each p in the table must survive that;
            // otherwise the generator and the twin would work with different numbers.
            const std::string ws = "ws:" + std::to_string(c.n) + ":" + std::to_string(c.k) + ":" + std::to_string(c.p);
            const CGraph graph = Generated(ws, seed);
            EXPECT_EQ(LinksOf(graph), PlainWattsStrogatz(c.n, c.k, c.p, seed)) << ws << " seed " << seed;
            EXPECT_EQ(graph.Links(), std::uint64_t{c.n} * c.k / 2) << ws;
            EXPECT_FALSE(graph.HasPositions());
        }
        const std::string ring = "ring:" + std::to_string(c.n) + ":" + std::to_string(c.k);
        // The plain ring takes no seed: the seed given here must make no difference.
        EXPECT_EQ(LinksOf(Generated(ring, 7)), PlainRing(c.n, c.k)) << ring;
    }
    // Rewiring moves links: a small world is not its ring.
    EXPECT_NE(LinksOf(Generated("ws:200:10:0.05", 1)), PlainRing(200, 10));
    EXPECT_NE(LinksOf(Generated("ws:200:10:0.05", 1)), LinksOf(Generated("ws:200:10:0.05", 2)));
}

TEST(GraphGeneratorTest, RandomGraphsFollowTheirDocumentedDraws) {
    for (const std::uint32_t seed : SEEDS) {
        // M may be at most half the possible pairs: 5 nodes have 10 pairs, so 5 links is the most,
        // and 2 nodes have one pair, so only 0 is left.
        for (const auto& [n, m] : std::vector<std::pair<std::uint32_t, std::uint64_t>>{{1, 0}, {2, 0}, {5, 5}, {50, 300}, {300, 1000}}) {
            const std::string text = "gnm:" + std::to_string(n) + ":" + std::to_string(m);
            const CGraph graph = Generated(text, seed);
            EXPECT_EQ(graph.Nodes(), n);
            EXPECT_EQ(LinksOf(graph), PlainGnm(n, m, seed)) << text << " seed " << seed;
            EXPECT_EQ(graph.Links(), m);
        }
        for (const auto& [n, m] : std::vector<std::pair<std::uint32_t, std::uint32_t>>{{2, 1}, {6, 5}, {50, 1}, {200, 3}, {120, 7}}) {
            const std::string text = "ba:" + std::to_string(n) + ":" + std::to_string(m);
            const CGraph graph = Generated(text, seed);
            EXPECT_EQ(LinksOf(graph), PlainBarabasiAlbert(n, m, seed)) << text << " seed " << seed;
            // The star gives m links and each of the n - m - 1 later nodes m more: 200 nodes with
            // m = 3 have 3 + 196 * 3 = 591. For 2:1 and 6:5 the star is the whole graph.
            EXPECT_EQ(graph.Links(), std::uint64_t{n - m - 1} * m + m) << text;
        }
    }
}

TEST(GraphGeneratorTest, GeometricGraphsLinkEveryPairWithinTheDistance) {
    // Radii from a few links to every pair; with many nodes the cells are many.
    const std::pair<std::uint32_t, double> cases[] = {{1, 0.5}, {60, 0.1}, {400, 0.06}, {2000, 0.02}, {50, 1.5}, {300, 0.3}};
    for (const auto& [n, r] : cases) {
        for (const std::uint32_t seed : SEEDS) {
            const std::string text = "geometric:" + std::to_string(n) + ":" + std::to_string(r);
            const CGraph graph = Generated(text, seed);
            std::vector<double> xy;
            EXPECT_EQ(LinksOf(graph), PlainGeometric(n, r, seed, xy)) << text << " seed " << seed;
            // Compared exactly, without a tolerance, because both sides should make the same
            // divisions of the same draws.
            EXPECT_EQ(graph.Positions(), xy) << text;
        }
    }
    // The diagonal of the unit square is about 1.414, so a radius of 1.5 links all 1225 pairs.
    EXPECT_EQ(Generated("geometric:50:1.5", 3).Links(), 50u * 49 / 2);
}

TEST(GraphGeneratorTest, TheGridGraphIsTheSquareGridsMooreNeighbourhood) {
    for (const auto& [w, h] : std::vector<std::pair<int, int>>{{1, 1}, {1, 5}, {4, 1}, {2, 2}, {7, 5}, {40, 40}}) {
        const CGraph graph = Generated("grid:" + std::to_string(w) + ":" + std::to_string(h), 0);
        // Fatal, because the loops below read the row of each node and must not run past a smaller
        // graph.
        ASSERT_EQ(graph.Nodes(), static_cast<std::uint32_t>(w * h));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const auto node = static_cast<std::uint32_t>(y * w + x);
                std::vector<std::uint32_t> moore;
                // Neighbours beyond the edge are dropped, not wrapped: a corner of the 7 by 5 grid
                // has three. Going column by column collects them out of node order, hence the
                // sort before the comparison.
                for (int dx = -1; dx <= 1; ++dx)
                    for (int dy = -1; dy <= 1; ++dy) {
                        const int nx = x + dx;
                        const int ny = y + dy;
                        if ((dx != 0 || dy != 0) && nx >= 0 && nx < w && ny >= 0 && ny < h)
                            moore.push_back(static_cast<std::uint32_t>(ny * w + nx));
                    }
                std::sort(moore.begin(), moore.end());
                EXPECT_EQ(std::vector<std::uint32_t>(graph.begin(node), graph.end(node)), moore)
                    << w << " x " << h << " at (" << x << ", " << y << ")";
                // A grid node's position is its column and row, not a point in the unit square.
                EXPECT_EQ(graph.X(node), x);
                EXPECT_EQ(graph.Y(node), y);
            }
    }
}

TEST(GraphGeneratorTest, GeneratorsTakeTheirParametersAsDocumented) {
    struct SGood {
        const char* text;
        EGraphGenerator generator;
        std::uint32_t nodes, k;
        std::uint64_t m;
        double p, r;
    };
    // Fields a generator does not use must stay zero, since each row is compared in full. The grid
    // has no fields of its own here and gives only its node count, 40 * 30 = 1200.
    const SGood good[] = {
        {"ring:3:2", EGraphGenerator::Ring, 3, 2, 0, 0, 0},
        {"ws:1000:8:0.1", EGraphGenerator::WattsStrogatz, 1000, 8, 0, 0.1, 0},
        {"ws:10:4:1", EGraphGenerator::WattsStrogatz, 10, 4, 0, 1.0, 0},
        {"ws:10:4:1e-2", EGraphGenerator::WattsStrogatz, 10, 4, 0, 0.01, 0},
        {"gnm:5:5", EGraphGenerator::Gnm, 5, 0, 5, 0, 0},
        {"gnm:1:0", EGraphGenerator::Gnm, 1, 0, 0, 0, 0},
        {"ba:100:3", EGraphGenerator::BarabasiAlbert, 100, 0, 3, 0, 0},
        {"geometric:1000:0.05", EGraphGenerator::Geometric, 1000, 0, 0, 0, 0.05},
        {"grid:40:30", EGraphGenerator::Grid, 1200, 0, 0, 0, 0},
    };
    for (const SGood& g : good) {
        SGraphSpec spec;
        EXPECT_TRUE(IsGraphGenerator(g.text)) << g.text;
        ASSERT_EQ(ParseGraphSpec(g.text, spec), "") << g.text;
        EXPECT_EQ(spec.generator, g.generator) << g.text;
        EXPECT_EQ(spec.nodes, g.nodes) << g.text;
        EXPECT_EQ(spec.k, g.k) << g.text;
        EXPECT_EQ(spec.m, g.m) << g.text;
        EXPECT_EQ(spec.p, g.p) << g.text;
        EXPECT_EQ(spec.r, g.r) << g.text;
    }
    // Each problem need only appear somewhere in the message. Some limits depend on the other
    // number: K stops at N - 1 or 65535, whichever is less, and for 10 nodes M stops at 22, half
    // of 45 pairs rounded down. The first oversized "ba" has 1073741825 links, one too many.
    const std::pair<const char*, const char*> bad[] = {
        {"ring:10", "expected ring:N:K"},
        {"ring:10:4:2", "expected ring:N:K"},
        {"ring:10:3", "K must be an even number from 2 to 9"},
        {"ring:10:10", "K must be an even number from 2 to 9"},
        {"ring:10:0", "K must be an even number from 2 to 9"},
        {"ring:2:2", "N must be a whole number from 3 to 2147483647"},
        {"ring:-5:2", "N must be a whole number from 3"},
        {"ring:1e3:2", "N must be a whole number from 3"},
        {"ring:2147483648:2", "N must be a whole number from 3 to 2147483647"},
        {"ring:100000:70000", "K must be an even number from 2 to 65535"},
        {"ws:10:4:1.5", "P must be a number from 0 to 1"},
        {"ws:10:4:-0.1", "P must be a number from 0 to 1"},
        {"ws:10:4:nan", "P must be a number from 0 to 1"},
        {"ws:10:4:", "P must be a number from 0 to 1"},
        {"ws:10:4:0.1x", "P must be a number from 0 to 1"},
        {"gnm:0:0", "N must be a whole number from 1"},
        {"gnm:10:23", "M must be a whole number from 0 to 22"},
        {"ba:10:10", "M must be a whole number from 1 to 9"},
        {"ba:10:0", "M must be a whole number from 1 to 9"},
        {"ba:1073741826:1", "(N - M) x M links are more than 1073741824"},
        {"ba:90000:65535", "(N - M) x M links are more than 1073741824"},
        {"geometric:10:0", "R must be a number above 0 and at most 2"},
        {"geometric:10:inf", "R must be a number above 0 and at most 2"},
        {"grid:0:5", "W must be a whole number from 1"},
        {"grid:5:", "H must be a whole number from 1"},
        {"grid:65536:65536", "W x H must be at most 2147483647 nodes"},
    };
    for (const auto& [text, problem] : bad) {
        SGraphSpec spec;
        const std::string said = ParseGraphSpec(text, spec);
        EXPECT_NE(said.find(problem), std::string::npos) << text << " said: " << said;
    }
    // A bare name, a longer name, a path, another case of letter and an empty string must not be
    // taken for generators.
    for (const char* file : {"ring", "rings:10:2", "edges.txt", "./ring:10:2", "Ring:10:2", ""})
        EXPECT_FALSE(IsGraphGenerator(file)) << file;
}

// With a radius of 2 each of the 65537 nodes is linked to the 65536 others, one over the limit.
// The text itself parses, so the refusal comes from generating, and the graph passed in must keep
// its five nodes.
TEST(GraphGeneratorTest, AGeneratedNodeOverTheLimitIsRefused) {
    SGraphSpec spec;
    ASSERT_EQ(ParseGraphSpec("geometric:65537:2", spec), "");
    CGraph graph = Generated("ring:5:2", 0);
    const std::string problem = GenerateGraph(spec, 1, graph);
    EXPECT_NE(problem.find("more than 65535 neighbours"), std::string::npos) << problem;
    EXPECT_EQ(graph.Nodes(), 5u);
}

TEST(GraphLayoutTest, TheCircleIsExactAtItsQuartersAndCloseEverywhere) {
    const std::vector<double> four = CircleLayout(4);
    // Nodes run from (0.5, 0) through (1, 0.5), as x and y in turn. The quarters are compared
    // exactly, though a computed sine of pi is not quite zero.
    EXPECT_EQ(four, (std::vector<double>{0.5, 0.0, 1.0, 0.5, 0.5, 1.0, 0.0, 0.5}));
    for (const std::uint32_t n : {1u, 3u, 7u, 1000u, 999983u}) {
        const std::vector<double> xy = CircleLayout(n);
        // Looks at each node of a small circle but at no more than about 1000 of a large one: for
        // 999983 nodes the step is 1000.
        for (std::uint32_t i = 0; i < n; i += 1 + n / 1000) {
            const double angle = 2.0 * M_PI * i / n;
            EXPECT_NEAR(xy[2 * i], 0.5 + 0.5 * std::sin(angle), 1e-15) << i << " of " << n;
            EXPECT_NEAR(xy[2 * i + 1], 0.5 - 0.5 * std::cos(angle), 1e-15) << i << " of " << n;
        }
    }
    // A graph with positions of its own is laid out by them; one without, like the ring, falls
    // back to the circle.
    EXPECT_EQ(GraphLayout(Generated("grid:3:2", 0)), (std::vector<double>{0, 0, 1, 0, 2, 0, 0, 1, 1, 1, 2, 1}));
    EXPECT_EQ(GraphLayout(Generated("ring:7:2", 0)), CircleLayout(7));
}

TEST(GraphMetricsTest, SharesAndAssortativityCountLinksBetweenAgents) {
    // 0 - 1 - 2 - 3 - 4, and 1 - 3, 4 - 5; node 5 empty.
    const CGraph graph = Built(6, {0, 1, 1, 2, 2, 3, 3, 4, 1, 3, 4, 5});
    struct SCase {
        std::vector<std::uint8_t> kinds;
        double unlike;
        double assortativity;  // worked out by hand from the mixing counts
    };
    const double nan = std::nan("");
    // Alternating kinds: only 1 - 3 joins like agents. Ends of kind 1 (nodes 0, 2, 4): 1 + 2 + 2
    // of 12; t = 2 / 12.
    const double t = 2.0 / 12;
    // The sum of the squared shares of link ends held by each kind, 5 and 7 of 12: the likeness to
    // expect from chance. With t it gives (t - s) / (1 - s) = -5/7, below zero because unlike
    // agents are linked more often than chance.
    const double s = (5.0 / 12) * (5.0 / 12) + (7.0 / 12) * (7.0 / 12);
    const SCase cases[] = {
        // Links between agents: 0-1 (1,1), 1-2 (1,2), 2-3 (2,2), 3-4 (2,2), 1-3 (1,2). Ends: e11 = 2,
        // e12 = e21 = 2, e22 = 4 of 10: t = 0.6, a1 = 0.4, a2 = 0.6, s = 0.52.
        {{1, 1, 2, 2, 2, 0}, 2.0 / 5, (0.6 - 0.52) / (1 - 0.52)},
        {{1, 2, 1, 2, 1, 2}, 5.0 / 6, (t - s) / (1 - s)},
        // All of one kind: no unlike link, and 0 / 0.
        {{3, 3, 3, 3, 3, 3}, 0.0, nan},
        // No two agents linked.
        {{1, 0, 2, 0, 0, 1}, 0.0, nan},
    };
    for (const SCase& c : cases) {
        EXPECT_DOUBLE_EQ(UnlikeLinkShare(graph, c.kinds), c.unlike);
        const double r = KindAssortativity(graph, c.kinds);
        // NaN compares unequal to everything, itself included, so it needs a check of its own.
        if (std::isnan(c.assortativity)) {
            EXPECT_TRUE(std::isnan(r)) << r;
        } else {
            EXPECT_NEAR(r, c.assortativity, 1e-14);
        }
    }
    // A perfectly sorted graph: two triangles of two kinds joined by nothing.
    const CGraph triangles = Built(6, {0, 1, 1, 2, 0, 2, 3, 4, 4, 5, 3, 5});
    // Each link joins like agents, so t = 1, and each kind holds half the ends, so s = 0.5: (1 -
    // 0.5) / (1 - 0.5) = 1.
    EXPECT_DOUBLE_EQ(KindAssortativity(triangles, {1, 1, 1, 2, 2, 2}), 1.0);
    EXPECT_DOUBLE_EQ(UnlikeLinkShare(triangles, {1, 1, 1, 2, 2, 2}), 0.0);
}

}  // namespace
