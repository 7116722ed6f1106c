"""Networks written by NetworkX, read by Halvarine's readers, and measured by both.

Usage: networkx_test.py GRAPH_DUMP

GRAPH_DUMP is the test program tests/input/graph_dump.cpp. NetworkX writes
edge lists, files of positions and GraphML; the program must read back the
same nodes (in the documented order), links and positions. On graphs of
NetworkX's and of Halvarine's own generators, with kinds and empty nodes drawn
at random, the share of unlike links and the assortativity coefficient must
equal NetworkX's attribute_assortativity_coefficient on the subgraph of
occupied nodes. Runs on Debian's python3 with python3-networkx.
"""
import math
import os
import random
import subprocess
import sys
import tempfile
import unittest

import networkx as nx

DUMP = None


def dump(*args):
    """The program's nodes, links, positions and figures, as Python values."""
    run = subprocess.run([DUMP, *args], capture_output=True, text=True, check=False)
    if run.returncode != 0:
        raise AssertionError(f"graph_dump {' '.join(args)} exited {run.returncode}: {run.stderr}")
    nodes, positions, links, figures = [], {}, set(), {}
    for line in run.stdout.splitlines():
        word, *rest = line.split(" ")
        if word == "node":
            nodes.append(rest[0])
            if len(rest) == 3:
                positions[rest[0]] = (float(rest[1]), float(rest[2]))
        elif word == "link":
            links.add(frozenset(rest))
        else:
            figures[word] = float(rest[0])
    return nodes, positions, links, figures


def named_links(graph):
    return {frozenset((str(a), str(b))) for a, b in graph.edges()}


def first_appearance(path):
    """Node names in the order an edge list first gives them, read plainly."""
    order = []
    with open(path, encoding="utf-8") as lines:
        for line in lines:
            for name in line.split("#")[0].replace(",", " ").split():
                if name not in order:
                    order.append(name)
    return order


def unlike_share(graph, kind):
    between = [(a, b) for a, b in graph.edges() if kind[a] and kind[b]]
    if not between:
        return 0.0
    return sum(kind[a] != kind[b] for a, b in between) / len(between)


class ReadersMatchNetworkX(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()

    def tearDown(self):
        self.dir.cleanup()

    def path(self, name):
        return os.path.join(self.dir.name, name)

    def test_edge_lists(self):
        rng = random.Random(5)
        graphs = {
            "karate": nx.karate_club_graph(),
            "gnm": nx.gnm_random_graph(300, 900, seed=3),
            "words": nx.relabel_nodes(nx.barabasi_albert_graph(200, 3, seed=4), lambda n: f"site-{n * 37 % 1000}"),
        }
        for name, graph in graphs.items():
            with self.subTest(graph=name):
                graph.remove_nodes_from(list(nx.isolates(graph)))  # an edge list holds none
                edges = self.path(name + ".txt")
                nx.write_edgelist(graph, edges, data=False, delimiter=rng.choice([" ", ",", "\t"]))
                nodes, positions, links, _ = dump(edges)
                self.assertEqual(nodes, first_appearance(edges))
                self.assertEqual(links, named_links(graph))
                self.assertEqual(positions, {})
                # Positions from a second file, in another order than the nodes'.
                layout = nx.spring_layout(graph, seed=1)
                xy = self.path(name + ".xy")
                with open(xy, "w", encoding="utf-8") as out:
                    for node in sorted(layout, key=str, reverse=True):
                        out.write(f"{node} {layout[node][0]!r} {layout[node][1]!r}\n")
                _, positions, _, _ = dump(edges, xy)
                self.assertEqual(positions, {str(n): (float(p[0]), float(p[1])) for n, p in layout.items()})

    def test_graphml(self):
        graph = nx.Graph()
        graph.add_nodes_from(["z", "alpha", "7", "lone", "β"])
        graph.add_edges_from([("z", "alpha"), ("7", "z"), ("β", "alpha"), ("7", "β")])
        plain = self.path("plain.graphml")
        nx.write_graphml(graph, plain)
        nodes, positions, links, _ = dump(plain)
        self.assertEqual(nodes, [str(n) for n in graph.nodes()])
        self.assertEqual(links, named_links(graph))
        self.assertEqual(positions, {})
        self.assertIn("isolated 1", subprocess.run([DUMP, plain], capture_output=True, text=True).stdout)

        placed = nx.random_geometric_graph(150, 0.15, seed=9)
        for node, (x, y) in nx.get_node_attributes(placed, "pos").items():
            placed.nodes[node]["x"] = x
            placed.nodes[node]["y"] = y
            del placed.nodes[node]["pos"]
        path = self.path("placed.graphml")
        nx.write_graphml(placed, path)
        nodes, positions, links, _ = dump(path)
        self.assertEqual(nodes, [str(n) for n in placed.nodes()])
        self.assertEqual(links, named_links(placed))
        self.assertEqual(positions, {str(n): (d["x"], d["y"]) for n, d in placed.nodes(data=True)})

    def test_metrics(self):
        rng = random.Random(11)
        own = {}
        for spec in ["ws:400:6:0.2", "ba:300:2", "geometric:300:0.1", "grid:12:9", "gnm:100:150"]:
            nodes, _, links, _ = dump(spec, "--seed", "1714564800")
            graph = nx.Graph()
            graph.add_nodes_from(nodes)
            graph.add_edges_from(tuple(link) for link in links)
            own[spec] = graph
        graphs = {**own, "karate": nx.karate_club_graph(), "gnm": nx.gnm_random_graph(120, 400, seed=2)}
        for name, graph in graphs.items():
            graph = nx.relabel_nodes(graph, str)
            edges = self.path("metrics.txt")
            nx.write_edgelist(graph, edges, data=False)
            for kinds, empty in [(2, 0.0), (2, 0.2), (3, 0.1), (8, 0.3)]:
                with self.subTest(graph=name, kinds=kinds, empty=empty):
                    kind = {n: (0 if rng.random() < empty else rng.randint(1, kinds)) for n in graph.nodes()}
                    kinds_path = self.path("kinds.txt")
                    with open(kinds_path, "w", encoding="utf-8") as out:
                        out.writelines(f"{n} {k}\n" for n, k in kind.items())
                    _, _, _, figures = dump(edges, "--kinds", kinds_path)
                    occupied = graph.subgraph([n for n in graph.nodes() if kind[n]]).copy()
                    nx.set_node_attributes(occupied, {n: kind[n] for n in occupied.nodes()}, "kind")
                    expected = nx.attribute_assortativity_coefficient(occupied, "kind")
                    self.assertTrue(math.isclose(figures["assortativity"], expected, rel_tol=1e-12, abs_tol=1e-12),
                                    f"{figures['assortativity']} against NetworkX's {expected}")
                    self.assertTrue(math.isclose(figures["unlike"], unlike_share(graph, kind), rel_tol=1e-12))
        # All of one kind: NetworkX's 0 / 0 is NaN, and so is ours.
        graph = nx.relabel_nodes(nx.cycle_graph(6), str)
        nx.write_edgelist(graph, edges, data=False)
        with open(kinds_path, "w", encoding="utf-8") as out:
            out.writelines(f"{n} 2\n" for n in graph.nodes())
        _, _, _, figures = dump(edges, "--kinds", kinds_path)
        self.assertTrue(math.isnan(figures["assortativity"]))
        self.assertEqual(figures["unlike"], 0.0)


if __name__ == "__main__":
    DUMP = sys.argv.pop(1)
    unittest.main()
