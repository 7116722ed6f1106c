// GraphML through expat. Expat calls back into C++ from C: a problem is kept and
// the parser stopped, and the error thrown once expat has returned.
#include <expat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <type_traits>

#include "input/graph_names.h"
#include "input/graph_reader.h"

namespace {

// Stands for a coordinate not given. ReadCoordinate accepts finite numbers only, so no file can
// give this value itself.
constexpr double UNSET = std::numeric_limits<double>::infinity();

// The ends are kept as names, since an edge may come before the nodes it joins; Finish turns them
// into numbers.
struct SEdge {
    std::string source;
    std::string target;
    std::uint64_t line;
};

struct SKey {
    char axis = 0;  // 'x', 'y', or 0 for data the reader does not use
    double fallback = UNSET;  // its <default>, if any
};

std::string_view LocalName(const XML_Char* name) {
    const std::string_view full(name);
    // A name without a namespace has no bar and is taken whole, so a file is read alike with or
    // without the GraphML namespace.
    const std::size_t bar = full.rfind('|');  // namespace URI '|' local name
    return bar == std::string_view::npos ? full : full.substr(bar + 1);
}

// expat passes names and values in turn, ended by a null, hence the steps of two.
const XML_Char* Attribute(const XML_Char** attributes, std::string_view wanted) {
    for (; attributes[0] != nullptr; attributes += 2)
        if (LocalName(attributes[0]) == wanted) return attributes[1];
    return nullptr;
}

// ReadCoordinate refuses white space, which may surround a value in XML. In "  1.5\n" the first
// character kept is at 2 and the last at 4, so 4 + 1 - 2 = 3 are kept.
std::string_view Trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") + 1 - first);
}

// Driven by expat's callbacks while Read parses: Start notes what is being declared, OnText
// gathers the text of wanted elements, and End reads that text as a number. Edges and positions
// are only collected meanwhile; Finish resolves and checks them after the last byte. An object
// reads its file once, since Finish moves the names and positions out.
class CGraphMLReader {
public:
    explicit CGraphMLReader(const std::string& path)
        : path_(path), parser_(XML_ParserCreateNS(nullptr, '|'), &XML_ParserFree) {
        // Hands the static callbacks the object they are to work on, as their self.
        XML_SetUserData(parser_.get(), this);
        XML_SetElementHandler(parser_.get(), &CGraphMLReader::OnStart, &CGraphMLReader::OnEnd);
        XML_SetCharacterDataHandler(parser_.get(), &CGraphMLReader::OnText);
    }

    CGraph Read() {
        std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path_.c_str(), "rb"), &std::fclose);
        if (file == nullptr) BadGraphInput(path_, 0, std::string("cannot open: ") + std::strerror(errno));
        std::vector<char> block(std::size_t{1} << 16);
        for (;;) {
            const std::size_t got = std::fread(block.data(), 1, block.size(), file.get());
            if (got == 0 && std::ferror(file.get()) != 0)
                BadGraphInput(path_, 0, std::string("cannot read: ") + std::strerror(errno));
            // The empty read is still passed on, as the final block, which lets expat report a
            // document that breaks off too early.
            const bool last = got == 0;
            if (XML_Parse(parser_.get(), block.data(), static_cast<int>(got), last ? 1 : 0) != XML_STATUS_OK) {
                // Stop makes XML_Parse fail too. Its message comes first, as expat would only tell
                // of an aborted parse.
                if (!problem_.empty()) BadGraphInput(path_, problemLine_, problem_);
                BadGraphInput(path_, XML_GetCurrentLineNumber(parser_.get()),
                              XML_ErrorString(XML_GetErrorCode(parser_.get())));
            }
            if (last) break;
        }
        return Finish();
    }

private:
    std::uint64_t Line() const { return XML_GetCurrentLineNumber(parser_.get()); }

    // Keeps the first problem, with its line taken while the parser still stands there. expat may
    // make a few more calls after being stopped, which is why Start and End return at once when a
    // problem is set.
    void Stop(const std::string& problem) {
        if (!problem_.empty()) return;
        problem_ = problem;
        problemLine_ = Line();
        XML_StopParser(parser_.get(), XML_FALSE);
    }

    static void OnStart(void* self, const XML_Char* name, const XML_Char** attributes) {
        static_cast<CGraphMLReader*>(self)->Start(LocalName(name), attributes);
    }
    static void OnEnd(void* self, const XML_Char* name) { static_cast<CGraphMLReader*>(self)->End(LocalName(name)); }
    // expat may deliver one run of text in several pieces, without a terminating null, so each
    // piece is appended by its length.
    static void OnText(void* self, const XML_Char* text, int length) {
        auto* reader = static_cast<CGraphMLReader*>(self);
        if (reader->collecting_) reader->text_.append(text, static_cast<std::size_t>(length));
    }

    void Start(std::string_view name, const XML_Char** attributes) {
        if (!problem_.empty()) return;
        if (name == "key") {
            const XML_Char* id = Attribute(attributes, "id");
            const XML_Char* attrName = Attribute(attributes, "attr.name");
            const XML_Char* domain = Attribute(attributes, "for");
            if (id == nullptr) return Stop("a key without an id");
            SKey key;
            // A key without "for" counts as one for all elements. A key for edges alone keeps axis
            // 0 even when it is named x, so its data is passed over.
            const std::string_view of = domain == nullptr ? "all" : domain;
            if (attrName != nullptr && (of == "node" || of == "all")) {
                if (std::string_view(attrName) == "x") key.axis = 'x';
                if (std::string_view(attrName) == "y") key.axis = 'y';
            }
            // A map's entries stay where they are when others are added, so key_ can point into it
            // until the key ends.
            key_ = &(keys_[id] = key);
        } else if (name == "default") {
            if (key_ != nullptr && key_->axis != 0) Collect();
        } else if (name == "graph") {
            if (graphs_++ > 0) return Stop("a second graph, or a graph inside a node or an edge: one graph is read");
        } else if (name == "node") {
            if (graphs_ == 0) return Stop("a node outside a graph");
            const XML_Char* id = Attribute(attributes, "id");
            if (id == nullptr) return Stop("a node without an id");
            // Without this test Add would quietly return the old number, and nodeLines_ and xy_
            // would grow out of step with names_.
            if (names_.Find(id) != NO_NODE)
                return Stop("node " + ShownName(id) + " declared before, on line " +
                            std::to_string(nodeLines_[names_.Find(id)]));
            if (names_.Size() == GRAPH_MOST_NODES)
                return Stop("more than " + std::to_string(GRAPH_MOST_NODES) + " nodes");
            // One name, one line and two coordinates are added together, so the node's number
            // indexes them all.
            node_ = names_.Add(id);
            nodeLines_.push_back(Line());
            xy_.push_back(UNSET);
            xy_.push_back(UNSET);
        } else if (name == "edge") {
            if (graphs_ == 0) return Stop("an edge outside a graph");
            const XML_Char* source = Attribute(attributes, "source");
            const XML_Char* target = Attribute(attributes, "target");
            if (source == nullptr || target == nullptr) return Stop("an edge without a source or a target");
            // The names are copied into strings, as expat's attributes last only for the length of
            // the callback.
            edges_.push_back({source, target, Line()});
        } else if (name == "hyperedge") {
            return Stop("a hyperedge: only edges between two nodes are read");
        } else if (name == "data") {
            const XML_Char* keyId = Attribute(attributes, "key");
            // Data met while no node is open, such as that of an edge or of the graph, gives no
            // position.
            if (node_ == NO_NODE || keyId == nullptr) return;
            const auto key = keys_.find(keyId);
            if (key == keys_.end() || key->second.axis == 0) return;
            axis_ = key->second.axis;
            Collect();
        }
    }

    void End(std::string_view name) {
        if (!problem_.empty()) return;
        if (name == "default" && collecting_) {
            collecting_ = false;
            if (!ReadCoordinate(Trimmed(text_), key_->fallback))
                Stop("the default " + std::string(1, key_->axis) + " " + ShownName(Trimmed(text_)) +
                     " is not a finite number");
        } else if (name == "key") {
            key_ = nullptr;
        } else if (name == "node") {
            // Data that follows, up to the next node, belongs to none.
            node_ = NO_NODE;
        } else if (name == "data" && collecting_) {
            collecting_ = false;
            double& value = xy_[2 * std::size_t{node_} + (axis_ == 'y' ? 1 : 0)];
            if (!ReadCoordinate(Trimmed(text_), value))
                Stop(std::string(1, axis_) + " " + ShownName(Trimmed(text_)) + " of node " +
                     ShownName(names_.Name(node_)) + " is not a finite number");
        }
    }

    // Begins with an empty text, so that what an earlier element gathered cannot run into this
    // number.
    void Collect() {
        collecting_ = true;
        text_.clear();
    }

    CGraph Finish() {
        if (names_.Size() == 0) BadGraphInput(path_, 0, "no node: the graph is empty");
        // Every edge's ends, up to the first edge naming a node nobody declared:
        // a fault among the links before it comes first in the file.
        std::vector<std::uint32_t> ends;
        ends.reserve(2 * edges_.size());
        std::size_t known = 0;
        std::string unknown;
        for (; known < edges_.size(); ++known) {
            const std::uint32_t source = names_.Find(edges_[known].source);
            const std::uint32_t target = names_.Find(edges_[known].target);
            if (source == NO_NODE || target == NO_NODE) {
                // With both ends undeclared the message names the source.
                unknown = source == NO_NODE ? edges_[known].source : edges_[known].target;
                break;
            }
            ends.push_back(source);
            ends.push_back(target);
        }
        CGraph graph;
        // ends holds the edges before the unknown one in the order of edges_, so fault.link finds
        // the link in ends and its line in edges_.
        const SGraphFault fault = BuildGraph(names_.Size(), ends, graph);
        if (fault.kind != EGraphFault::None) {
            const std::uint32_t first = ends[2 * fault.link];
            const std::uint32_t other = first == fault.node ? ends[2 * fault.link + 1] : first;
            BadGraphInput(path_, edges_[fault.link].line,
                          FaultProblem(fault, names_, other, edges_[fault.earlier].line));
        }
        if (known < edges_.size())
            BadGraphInput(path_, edges_[known].line, "an edge to node " + ShownName(unknown) + ", which is not declared");
        // Comes before MoveInto, which empties the table FillPositions counts the nodes by and
        // names them from.
        FillPositions(graph);
        names_.MoveInto(graph);
        return graph;
    }

    // Every node's x and y, its own or its key's default; none at all, or a
    // position for every node.
    void FillPositions(CGraph& graph) {
        double fallback[2] = {UNSET, UNSET};
        for (const auto& [id, key] : keys_)
            if (key.axis != 0) fallback[key.axis == 'y' ? 1 : 0] = key.fallback;
        bool any = false;
        for (std::size_t i = 0; i < xy_.size(); ++i) {
            // Even entries are x and odd ones y, so i % 2 picks the default for the same axis.
            if (xy_[i] == UNSET) xy_[i] = fallback[i % 2];
            any = any || xy_[i] != UNSET;
        }
        // One coordinate, even from a default, obliges every node to have both: a default x of 0
        // with no y anywhere is refused at the first node.
        if (!any) return;
        for (std::uint32_t node = 0; node < names_.Size(); ++node)
            for (int axis = 0; axis < 2; ++axis)
                if (xy_[2 * std::size_t{node} + static_cast<std::size_t>(axis)] == UNSET)
                    BadGraphInput(path_, nodeLines_[node],
                                  "node " + ShownName(names_.Name(node)) + " has no " + (axis == 0 ? "x" : "y") +
                                      ", where other nodes have positions");
        graph.SetPositions(std::move(xy_));
    }

    std::string path_;
    // Owned here so that the parser is freed also when BadGraphInput throws out of Read.
    std::unique_ptr<std::remove_pointer_t<XML_Parser>, void (*)(XML_Parser)> parser_;
    std::string problem_;
    std::uint64_t problemLine_ = 0;

    std::map<std::string, SKey> keys_;
    SKey* key_ = nullptr;  // the key being declared
    int graphs_ = 0;
    CNameTable names_;
    // The line declaring each node, by its number, for messages.
    std::vector<std::uint64_t> nodeLines_;
    // Node n's x at 2 * n and its y at 2 * n + 1, UNSET until its data gives them.
    std::vector<double> xy_;
    std::vector<SEdge> edges_;
    std::uint32_t node_ = NO_NODE;  // the node being declared
    char axis_ = 0;                 // the position its data gives
    // While set, OnText keeps the text it is given. Collect sets it for elements whose number is
    // wanted.
    bool collecting_ = false;
    std::string text_;
};

}  // namespace

CGraph ReadGraphML(const std::string& path) { return CGraphMLReader(path).Read(); }
