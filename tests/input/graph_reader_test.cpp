// The readers of networks: tables of good files and what they hold, and of bad
// ones and the one line each is refused with; generators as --graph takes them.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "input/graph_reader.h"
#include "run/lab_error.h"
#include "tests/support/files.h"

namespace {

// Links by name, "a-b" with the names in node order.
std::set<std::string> NamedLinks(const CGraph& graph) {
    // Node numbers decide how a link is spelled: with b numbered before a, the link reads "b-a"
    // whichever way round the input wrote it. Being a set, the result drops order and would hide a
    // link stored twice, so tests that care about the count also check Links().
    std::set<std::string> links;
    // A neighbour range lists a link from each of its ends, so a < *at keeps the one seen from the
    // lower number. Without it, a link between nodes 0 and 1 would come out both as "b-a" and as
    // "a-b".
    for (std::uint32_t a = 0; a < graph.Nodes(); ++a)
        for (auto at = graph.begin(a); at != graph.end(a); ++at)
            if (a < *at) links.insert(graph.Name(a) + "-" + graph.Name(*at));
    return links;
}

// The place in the result is the node's number, so comparing two of these vectors checks the
// numbering as well as the names.
std::vector<std::string> Names(const CGraph& graph) {
    std::vector<std::string> names;
    for (std::uint32_t node = 0; node < graph.Nodes(); ++node) names.push_back(graph.Name(node));
    return names;
}

// Gives the tests a scratch folder and the two steps they are built from: Write puts a network's
// text into a file and returns its path, and Refusal runs a read of that path and returns what it
// was refused with. Expected messages can then name plain files such as "edges.txt", although the
// reader was given a full path.
class GraphReaderTest : public ScratchTest {
protected:
    // A second call with the same name replaces the file, which the loops over cases rely on: each
    // reads its file before it writes the next. Binary mode and the explicit size put the bytes on
    // disk as given, so CRLF line ends and control characters reach the reader unchanged.
    std::string Write(const std::string& name, const std::string& text) {
        const std::string path = Path(name);
        std::FILE* file = std::fopen(path.c_str(), "wb");
        EXPECT_NE(file, nullptr);
        std::fwrite(text.data(), 1, text.size(), file);
        std::fclose(file);
        return path;
    }

    // The message a read is refused with, with the scratch folder taken off
    // the file names; "" when it is not refused.
    template <typename Read>
    std::string Refusal(Read read) {
        // Just the lab's own error counts as a refusal. An exception of another type passes
        // through and fails the test.
        try {
            read();
        } catch (const CLabError& error) {
            // Checked here, so a test of a message also tests the status. A read that fails with
            // the right words but another status is still reported.
            EXPECT_EQ(error.Status(), EXIT_USAGE) << error.what();
            std::string message = error.what();
            // A message may hold the folder more than once, as when a node of one file has no
            // position in another, so the search starts again after each erase. The extra 1 takes
            // the slash too. Each pass shortens the message, so the loop ends. A folder name
            // without a slash after it stays in the message.
            for (std::size_t at; (at = message.find(Dir() + "/")) != std::string::npos;)
                message.erase(at, Dir().size() + 1);
            return message;
        }
        return "";
    }
};

// Each case gives the file's text and what the graph must hold: names in node order, links spelled
// by NamedLinks, and the number of nodes without a link.
TEST_F(GraphReaderTest, EdgeListsNumberNodesInTheOrderTheyFirstAppear) {
    struct SCase {
        const char* what;
        const char* text;
        std::vector<std::string> names;
        std::set<std::string> links;
        std::uint32_t isolated;
    };
    // In the second case the last line is "3,1", yet its link is "1-3", because 1 was numbered
    // first. In the case with lone names, "c" gets number 2 on its own line and "b c" then links
    // that same node, so only "d" counts as isolated. Names are compared as text: 7, 07, 7.0 and
    // +7 are four nodes, although they are equal as numbers.
    const SCase cases[] = {
        {"white space", "b a\n a\tc \n", {"b", "a", "c"}, {"b-a", "a-c"}, 0},
        {"commas, comments, blank lines and CRLF", "# a ring\r\n1,2\r\n\r\n2 , 3 # the middle\r\n3,1", {"1", "2", "3"},
         {"1-2", "2-3", "1-3"}, 0},
        {"numeric names in any order", "10 0\n7 10\n0 7\n", {"10", "0", "7"}, {"10-0", "10-7", "0-7"}, 0},
        {"names that look alike stay apart", "7 07\n07 7.0\n+7 7\n", {"7", "07", "7.0", "+7"},
         {"7-07", "07-7.0", "7-+7"}, 0},
        {"a numeric name beyond the value table", "99999999999 1\n1 16777216\n", {"99999999999", "1", "16777216"},
         {"99999999999-1", "1-16777216"}, 0},
        {"a lone name declares a node without links", "a b\nc\nb c\nd\n", {"a", "b", "c", "d"}, {"a-b", "b-c"}, 1},
        {"no newline at the end", "x y", {"x", "y"}, {"x-y"}, 0},
        {"UTF-8 names", "Zürich Genève\n", {"Zürich", "Genève"}, {"Zürich-Genève"}, 0},
    };
    for (const SCase& c : cases) {
        const CGraph graph = ReadEdgeList(Write("edges.txt", c.text));
        EXPECT_EQ(Names(graph), c.names) << c.what;
        EXPECT_EQ(NamedLinks(graph), c.links) << c.what;
        EXPECT_EQ(graph.IsolatedNodes(), c.isolated) << c.what;
        EXPECT_FALSE(graph.HasPositions()) << c.what;
    }
}

// Mixes numeric names and words in one file, then checks the counts, a sample of links, and that
// no two nodes share a name.
TEST_F(GraphReaderTest, ManyNamesOfBothKindsFindTheirNodes) {
    // Enough names to grow both tables several times: numbers (first seen in a
    // scattered order) and words.
    std::string text;
    // 7919 and 5000 have no common factor, so i * 7919 % 5000 takes each value from 0 to 4999
    // once, in scattered order. Line i therefore brings two new names: its number becomes node 2i
    // and its word node 2i + 1. The largest product, 4999 * 7919, still fits an int.
    for (int i = 0; i < 5000; ++i) text += std::to_string(i * 7919 % 5000) + " n" + std::to_string(i) + "\n";
    // This loop closes a ring over the words and the next one a ring over the numbers, with commas
    // in place of spaces. Both name nodes that exist already, so each lookup must find the old
    // node, not add one.
    for (int i = 0; i < 5000; ++i) text += "n" + std::to_string(i) + " n" + std::to_string((i + 1) % 5000) + "\n";
    for (int i = 0; i < 5000; ++i) text += std::to_string(i) + "," + std::to_string((i + 1) % 5000) + "\n";
    const CGraph graph = ReadEdgeList(Write("many.txt", text));
    EXPECT_EQ(graph.Nodes(), 10000u);
    // 5000 links from number to word, 5000 between words and 5000 between numbers. The three
    // groups cannot overlap, so none is refused as a repeat.
    EXPECT_EQ(graph.Links(), 15000u);
    EXPECT_EQ(graph.Name(2), "2919");  // 7919 % 5000, on the second line
    const std::set<std::string> links = NamedLinks(graph);
    // The number stands first in the expected name because its node comes just before its word's:
    // for i = 97 the link is "3143-n97". The last i is 4947, so i + 1 stays below 5000 and does
    // not reach the link that closes the ring, whose name would start with "n0".
    for (int i = 0; i < 5000; i += 97) {
        const std::string word = "n" + std::to_string(i);
        EXPECT_EQ(links.count(std::to_string(i * 7919 % 5000) + "-" + word), 1u) << word;
        EXPECT_EQ(links.count(word + "-n" + std::to_string(i + 1)), 1u) << word;
    }
    const std::vector<std::string> names = Names(graph);
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), 10000u);
}

TEST_F(GraphReaderTest, LinesAcrossTheReadersBlocksAreReadWhole) {
    // Some 4 MiB of lines of many lengths, so that lines straddle the reader's
    // blocks of 1 MiB at every offset; then a name longer than a block.
    std::string text;
    std::vector<std::string> names;
    // Between 0 and 36 letters stand before the number, so line lengths keep changing, and the
    // number at the end keeps the names distinct. Each line joins a name to the one before it, so
    // the nodes are numbered in the order of names, which the comparison below needs.
    for (int i = 0; i < 120000; ++i) {
        names.push_back(std::string(static_cast<std::size_t>(i % 37), 'x') + std::to_string(i));
        if (i > 0) text += names[static_cast<std::size_t>(i - 1)] + " " + names.back() + "\n";
    }
    const std::string longName(3 << 20, 'L');
    // The long name stands once at the end of a line and once at the start of the next, and joins
    // the chain's two ends into a ring. The last line has no newline, so it must be taken at the
    // end of the file.
    text += names.back() + "," + longName + "\n" + longName + " " + names.front();
    const CGraph graph = ReadEdgeList(Write("long.txt", text));
    // The graph has 120000 short names and the long one. The chain's 119999 links and the 2
    // through the long name make 120001 links as well. This one is an assertion because the loop
    // below asks for nodes by number.
    ASSERT_EQ(graph.Nodes(), names.size() + 1);
    EXPECT_EQ(graph.Links(), names.size() + 1);
    for (std::uint32_t node = 0; node < names.size(); ++node) ASSERT_EQ(graph.Name(node), names[node]);
    EXPECT_EQ(graph.Name(static_cast<std::uint32_t>(names.size())), longName);
    // This link comes from the file's last line, so it shows that the text after the last newline
    // was read.
    EXPECT_TRUE(graph.Linked(0, static_cast<std::uint32_t>(names.size())));

    // The name alone is one byte over 16 MiB. It stands on the second line, so the message must
    // also count the good line before it.
    const std::string tooLong = Write("too-long.txt", "a b\n" + std::string((16 << 20) + 1, 'n') + " a\n");
    EXPECT_EQ(Refusal([&] { ReadEdgeList(tooLong); }), "too-long.txt:2: a line longer than 16 MiB");
}

TEST_F(GraphReaderTest, BadEdgeListsAreRefusedNamingTheirLine) {
    const std::pair<const char*, const char*> cases[] = {
        {"a b\na b c\n", "edges.txt:2: expected two node names (a link) or one (a node without links); a link takes "
                         "no weight or data"},
        {"a b 1.0\n", "edges.txt:1: expected two node names"},
        {"a b\n# fine\nc c\n", "edges.txt:3: a link from node 'c' to itself"},
        {"a b\nb c\n\nb a\n", "edges.txt:4: the link between 'b' and 'a' repeats the one on line 1"},
        {"1 2\n2 3\n1 2\n", "edges.txt:3: the link between '1' and '2' repeats the one on line 1"},
        {"a b\nb a\nc c\n", "edges.txt:2: the link between 'b' and 'a' repeats the one on line 1"},
        {"a b\nc c\nb a\n", "edges.txt:2: a link from node 'c' to itself"},
        {"", "edges.txt: no node: the graph is empty"},
        {"# nothing\n\n  ,\n", "edges.txt: no node: the graph is empty"},
        {"a\tb\nq\x01 q\x01\n", "edges.txt:2: a link from node 'q\\x01' to itself"},
    };
    for (const auto& [text, message] : cases) {
        const std::string path = Write("edges.txt", text);
        const std::string said = Refusal([&] { ReadEdgeList(path); });
        // Only the start is compared, because some expected texts stop before the end of the
        // message.
        EXPECT_EQ(said.substr(0, std::string(message).size()), message) << "for " << text << " said " << said;
    }
    EXPECT_EQ(Refusal([&] { ReadEdgeList(Path("missing.txt")); }),
              "missing.txt: cannot open: No such file or directory");
    // A folder can be opened but not read, so it fails one step later than a missing file and with
    // other words. No slash follows the folder's name here, so Refusal leaves it in.
    const std::string folder = Refusal([&] { ReadEdgeList(Dir()); });
    EXPECT_EQ(folder, Dir() + ": cannot read: Is a directory");
}

TEST_F(GraphReaderTest, ANodeOverTheNeighbourLimitIsRefusedAtItsLine) {
    std::string text;
    for (std::uint32_t leaf = 1; leaf <= GRAPH_MOST_NEIGHBOURS + 1; ++leaf) text += "hub " + std::to_string(leaf) + "\n";
    const std::string path = Write("star.txt", text);
    EXPECT_EQ(Refusal([&] { ReadEdgeList(path); }),
              "star.txt:65536: node 'hub' has more than 65535 neighbours, the most a node may have");
}

TEST_F(GraphReaderTest, PositionsComeFromASecondFile) {
    // "d" has no link but is still a node, so it needs a position like the others.
    const std::string edges = Write("edges.txt", "a b\nb c\nd\n");
    // The second file lists the nodes as c, b, d, a. Positions come back as x and y pairs in the
    // order of the edge list, so a's 3 and 4 stand first.
    const CGraph graph = ReadEdgeList(edges, Write("xy.txt", "# name x y\nc 2 -1e-3\nb,1.5,0.25\nd 0 0\n\na +3 4\n"));
    ASSERT_TRUE(graph.HasPositions());
    EXPECT_EQ(graph.Positions(), (std::vector<double>{3, 4, 1.5, 0.25, 2, -1e-3, 0, 0}));

    const std::pair<const char*, const char*> bad[] = {
        {"a 1 2\nb 1 2\nc 1 2\nd 1 2\ne 1 2\n", "xy.txt:5: node 'e' is not in edges.txt"},
        {"a 1 2\nb 1\n", "xy.txt:2: expected a node's name, its x and its y"},
        {"a 1 2 3\n", "xy.txt:1: expected a node's name, its x and its y"},
        {"a 1 2\nb one 2\n", "xy.txt:2: x 'one' is not a finite number"},
        {"a 1 nan\n", "xy.txt:1: y 'nan' is not a finite number"},
        {"a 1 2\nb 0 0\na 3 4\n", "xy.txt:3: a second position for node 'a'"},
        {"a 1 2\nb 1 2\nd 1 2\n", "edges.txt:2: node 'c' has no position in xy.txt"},
    };
    for (const auto& [text, message] : bad) {
        const std::string positions = Write("xy.txt", text);
        EXPECT_EQ(Refusal([&] { ReadEdgeList(edges, positions); }), message) << text;
    }
}

TEST_F(GraphReaderTest, GraphMLNumbersNodesAsDeclaredWithPositionsFromXAndY) {
    const std::string head =
        "<?xml version='1.0' encoding='utf-8'?>\n"
        "<graphml xmlns=\"http://graphml.graphdrawing.org/xmlns\">\n"
        "<key id=\"d0\" for=\"node\" attr.name=\"x\" attr.type=\"double\"/>\n"
        "<key id=\"d1\" for=\"node\" attr.name=\"y\" attr.type=\"double\"><default>7</default></key>\n"
        "<key id=\"w\" for=\"edge\" attr.name=\"weight\" attr.type=\"double\"/>\n";
    // The first edge stands before the nodes it joins and names n2 and n0, so edges have to wait
    // until the declarations are known. n0 has no y of its own and takes the key's default, 7. The
    // direction and the weight of an edge are accepted and leave plain links.
    const CGraph graph = ReadGraphML(Write("g.graphml", head +
                                                          "<graph edgedefault=\"directed\">\n"
                                                          "<edge source=\"n2\" target=\"n0\"><data key=\"w\">3</data></edge>\n"
                                                          "<node id=\"n2\"><data key=\"d0\"> 1.5 </data><data key=\"d1\">2</data></node>\n"
                                                          "<node id=\"n0\"><data key=\"d0\">-1</data></node>\n"
                                                          "<node id=\"n1\"><data key=\"d0\">0</data><data key=\"d1\">0</data></node>\n"
                                                          "<edge source=\"n1\" target=\"n2\"/>\n"
                                                          "</graph></graphml>\n"));
    EXPECT_EQ(Names(graph), (std::vector<std::string>{"n2", "n0", "n1"}));
    EXPECT_EQ(NamedLinks(graph), (std::set<std::string>{"n2-n0", "n2-n1"}));
    EXPECT_EQ(graph.Positions(), (std::vector<double>{1.5, 2, -1, 7, 0, 0}));

    // Without keys for x and y the graph has no positions, and "c", which no edge names, is
    // isolated.
    const CGraph plain = ReadGraphML(Write("p.xml",
                                           "<graphml><graph><node id=\"a\"/><node id=\"b\"/><node id=\"c\"/>"
                                           "<edge source=\"a\" target=\"b\"/></graph></graphml>"));
    EXPECT_EQ(Names(plain), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_FALSE(plain.HasPositions());
    EXPECT_EQ(plain.IsolatedNodes(), 1u);
    // Chosen by the file's name.
    EXPECT_EQ(ReadGraphFile(Path("p.xml")).Nodes(), 3u);
    // The ending is matched whatever its case: ".GraphML" is read as GraphML just as ".xml" was.
    EXPECT_EQ(ReadGraphFile(Write("p.GraphML", "<graphml><graph><node id=\"a\"/></graph></graphml>")).Nodes(), 1u);
}

TEST_F(GraphReaderTest, BadGraphMLIsRefusedNamingItsLine) {
    const std::string keys =
        "<graphml>\n<key id=\"x\" for=\"node\" attr.name=\"x\"/>\n<key id=\"y\" for=\"node\" attr.name=\"y\"/>\n";
    const std::pair<std::string, const char*> cases[] = {
        {"<graphml><graph>\n<node id=\"a\"/>\n<node id=\"a\"/>\n</graph></graphml>",
         "g.graphml:3: node 'a' declared before, on line 2"},
        {"<graphml><graph>\n<node id=\"a\"/><node id=\"b\"/>\n<edge source=\"a\" target=\"c\"/>\n</graph></graphml>",
         "g.graphml:3: an edge to node 'c', which is not declared"},
        {"<graphml><graph>\n<node id=\"a\"/>\n<edge source=\"a\" target=\"a\"/>\n</graph></graphml>",
         "g.graphml:3: a link from node 'a' to itself"},
        {"<graphml><graph>\n<node id=\"a\"/><node id=\"b\"/>\n<edge source=\"a\" target=\"b\"/>\n"
         "<edge source=\"b\" target=\"a\"/>\n</graph></graphml>",
         "g.graphml:4: the link between 'b' and 'a' repeats the one on line 3"},
        // The repeat comes before the unknown node, so it is the one reported.
        {"<graphml><graph>\n<node id=\"a\"/><node id=\"b\"/>\n<edge source=\"a\" target=\"b\"/>\n"
         "<edge source=\"b\" target=\"a\"/>\n<edge source=\"a\" target=\"z\"/>\n</graph></graphml>",
         "g.graphml:4: the link between 'b' and 'a' repeats the one on line 3"},
        {"<graphml><graph>\n<node id=\"a\"/>\n<node/>\n</graph></graphml>", "g.graphml:3: a node without an id"},
        {"<graphml><graph>\n<node id=\"a\"/>\n<edge source=\"a\"/>\n</graph></graphml>",
         "g.graphml:3: an edge without a source or a target"},
        {"<graphml><graph>\n<node id=\"a\">\n<graph/></node>\n</graph></graphml>",
         "g.graphml:3: a second graph, or a graph inside a node or an edge: one graph is read"},
        {"<graphml><graph>\n<hyperedge/>\n</graph></graphml>", "g.graphml:2: a hyperedge: only edges between two nodes are read"},
        {"<graphml><graph>\n<node id=\"a\"/>\n</graph>", "g.graphml:3: no element found"},
        {"<graphml><graph>\n<node id=\"a\">\n</graph></graphml>", "g.graphml:3: mismatched tag"},
        {"", "g.graphml:1: no element found"},
        {"<graphml><graph></graph></graphml>", "g.graphml: no node: the graph is empty"},
        {"<graphml>\n<node id=\"a\"/></graphml>", "g.graphml:2: a node outside a graph"},
        {keys + "<graph>\n<node id=\"a\"><data key=\"x\">1</data><data key=\"y\">2</data></node>\n<node id=\"b\">"
                "<data key=\"x\">1</data></node>\n</graph></graphml>",
         "g.graphml:6: node 'b' has no y, where other nodes have positions"},
        {keys + "<graph>\n<node id=\"a\"><data key=\"x\">1</data><data key=\"y\">2</data></node>\n<node id=\"b\">"
                "\n<data key=\"x\">east</data></node>\n</graph></graphml>",
         "g.graphml:7: x 'east' of node 'b' is not a finite number"},
    };
    for (const auto& [text, message] : cases) {
        const std::string path = Write("g.graphml", text);
        EXPECT_EQ(Refusal([&] { ReadGraphML(path); }), message) << text;
    }
    EXPECT_EQ(Refusal([&] { ReadGraphML(Path("none.graphml")); }),
              "none.graphml: cannot open: No such file or directory");
    // Neither file exists, and the message is about the positions, so this pair is refused before
    // the GraphML file is opened.
    EXPECT_EQ(Refusal([&] { ReadGraphFile(Path("none.graphml"), Path("xy.txt")); }),
              "xy.txt: positions come from the GraphML file's own x and y data");
}

TEST_F(GraphReaderTest, GeneratorsAreMadeFromTheSeedAndRefusedNamingTheOption) {
    // The same text and seed must give the same links. 100 nodes with 6 neighbours each make 100 *
    // 6 / 2 = 300 links, and rewiring moves links without changing their number.
    const CGraph first = LoadGraph("ws:100:6:0.3", 42);
    const CGraph again = LoadGraph("ws:100:6:0.3", 42);
    EXPECT_EQ(NamedLinks(first), NamedLinks(again));
    EXPECT_EQ(first.Links(), 300u);
    EXPECT_EQ(Refusal([] { LoadGraph("ws:100:7:0.3", 1); }),
              "--graph 'ws:100:7:0.3': K must be an even number from 2 to 99 (the K/2 nearest nodes on each side, "
              "fewer than N)");
    // With 70000 nodes a node could have up to 69999 neighbours, which is over the limit.
    EXPECT_EQ(Refusal([] { LoadGraph("geometric:70000:2", 1); }),
              "--graph 'geometric:70000:2': node 0 would have more than 65535 neighbours, the most a node may have");
    // Anything else is a file.
    const std::string path = Write("ring:5:2", "a b\n");
    EXPECT_EQ(Refusal([] { LoadGraph("rings:5:2", 1); }), "rings:5:2: cannot open: No such file or directory");
    EXPECT_EQ(LoadGraph(path, 1).Nodes(), 2u);
}

}  // namespace
