// Edge lists, read in blocks of a mebibyte without iostreams: a file of ten
// million links is read in a few seconds (bench/graph_bench.cpp).
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>

#include "input/graph_names.h"
#include "input/graph_reader.h"
#include "run/lab_error.h"

namespace {

// Hands out a file's lines as views into one buffer, without copying them. The bytes from begin_
// up to end_ have been read but not handed out yet. A view stays good only until the next call of
// Next, which may move or reallocate the buffer.
class CLineReader {
public:
    explicit CLineReader(const std::string& path) : path_(path), file_(std::fopen(path.c_str(), "rb")) {
        // Throwing from the constructor leaves the destructor out, so fclose is not given null.
        if (file_ == nullptr) BadGraphInput(path, 0, std::string("cannot open: ") + std::strerror(errno));
        buffer_.resize(BLOCK);
    }
    ~CLineReader() { std::fclose(file_); }
    // A copy would close the same file a second time.
    CLineReader(const CLineReader&) = delete;
    CLineReader& operator=(const CLineReader&) = delete;

    // The next line without its end; false at the end of the file.
    bool Next(std::string_view& line) {
        // Each pass either returns or has Fill read more, and then searches again from the start
        // of the unfinished line.
        for (;;) {
            const char* from = buffer_.data() + begin_;
            const auto* newline = static_cast<const char*>(std::memchr(from, '\n', end_ - begin_));
            if (newline != nullptr) {
                line = std::string_view(from, static_cast<std::size_t>(newline - from));
                begin_ += line.size() + 1;
                ++number_;
                return true;
            }
            // Only once the file has ended may leftover bytes count as a line; before that they
            // may be the first part of a longer one.
            if (atEnd_) {
                if (begin_ == end_) return false;
                line = std::string_view(from, end_ - begin_);  // the last line, without a newline
                begin_ = end_;
                ++number_;
                return true;
            }
            Fill();
        }
    }
    // The number of the line Next gave last, from 1.
    std::uint64_t Number() const { return number_; }
    // The file's size in bytes, 0 when it has none (a pipe).
    std::uint64_t Bytes() const {
        struct stat about {};
        return fstat(fileno(file_), &about) == 0 && S_ISREG(about.st_mode) ? static_cast<std::uint64_t>(about.st_size) : 0;
    }

private:
    static constexpr std::size_t BLOCK = std::size_t{1} << 20;
    static constexpr std::size_t LONGEST = std::size_t{16} << 20;

    void Fill() {
        // Moves the unfinished line to the front, so that a line cut by the end of a block becomes
        // whole once more is read in behind it.
        std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
        end_ -= begin_;
        begin_ = 0;
        // Still full after the move: one line fills the buffer. It doubles from 1 MiB up to 16
        // MiB, and a line that fills even that is refused. The message takes number_ + 1, as this
        // line has not been counted yet.
        if (end_ == buffer_.size()) {
            if (buffer_.size() >= LONGEST) BadGraphInput(path_, number_ + 1, "a line longer than 16 MiB");
            buffer_.resize(2 * buffer_.size());
        }
        const std::size_t got = std::fread(buffer_.data() + end_, 1, buffer_.size() - end_, file_);
        end_ += got;
        // fread gives 0 at the end of the file as well as on an error; ferror tells them apart.
        if (got == 0) {
            if (std::ferror(file_) != 0) BadGraphInput(path_, 0, std::string("cannot read: ") + std::strerror(errno));
            atEnd_ = true;
        }
    }

    std::string path_;
    std::FILE* file_;
    std::vector<char> buffer_;
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
    bool atEnd_ = false;
    std::uint64_t number_ = 0;
};

// '\r' is among them, so lines ending in CR LF leave no stray character on the last name.
bool Separator(char c) { return c == ' ' || c == ',' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// The line's fields before any "#": up to three kept, and their count (4 for
// more than three).
int Fields(std::string_view line, std::string_view fields[3]) {
    // The cut is made wherever the # stands, even inside a word: "a b#c" gives the fields a and b.
    const std::size_t comment = line.find('#');
    if (comment != std::string_view::npos) line = line.substr(0, comment);
    int count = 0;
    std::size_t at = 0;
    for (;;) {
        while (at < line.size() && Separator(line[at])) ++at;
        if (at == line.size()) return count;
        std::size_t end = at;
        while (end < line.size() && !Separator(line[end])) ++end;
        // A fourth field is reported but not stored, since fields has room for three.
        if (count == 3) return 4;
        fields[count++] = line.substr(at, end - at);
        at = end;
    }
}

// The lines of links number first and second (from 0), read again: only a
// file in error needs them, so a good one keeps no line numbers.
void LinkLines(const std::string& path, std::uint64_t first, std::uint64_t second, std::uint64_t& firstLine,
               std::uint64_t& secondLine) {
    CLineReader reader(path);
    std::string_view line;
    std::string_view fields[3];
    std::uint64_t link = 0;
    while (reader.Next(line)) {
        // Passes over the lines for which ReadEdgeList adds no link, so that link counts in step
        // with the pairs in its list.
        if (Fields(line, fields) != 2) continue;
        if (link == first) firstLine = reader.Number();
        if (link == second) secondLine = reader.Number();
        ++link;
    }
}

// The first line naming node.
std::uint64_t NodeLine(const std::string& path, std::string_view name) {
    CLineReader reader(path);
    std::string_view line;
    std::string_view fields[3];
    while (reader.Next(line)) {
        const int count = Fields(line, fields);
        for (int i = 0; i < count && i < 2; ++i)
            if (fields[i] == name) return reader.Number();
    }
    // Not found: BadGraphInput takes 0 to mean the file as a whole.
    return 0;
}

std::vector<double> ReadPositions(const std::string& path, const std::string& edgesPath, const CNameTable& names) {
    // Marks a node without a position. No line can give this value, since ReadCoordinate accepts
    // finite numbers only. Node n has its x at 2 * n and its y just after.
    constexpr double UNSET = std::numeric_limits<double>::infinity();
    std::vector<double> xy(2 * std::size_t{names.Size()}, UNSET);
    CLineReader reader(path);
    std::string_view line;
    std::string_view fields[3];
    while (reader.Next(line)) {
        const int count = Fields(line, fields);
        if (count == 0) continue;
        if (count != 3) BadGraphInput(path, reader.Number(), "expected a node's name, its x and its y");
        const std::uint32_t node = names.Find(fields[0]);
        if (node == NO_NODE)
            BadGraphInput(path, reader.Number(),
                          "node " + ShownName(fields[0]) + " is not in " + ShownText(edgesPath));
        double& x = xy[2 * std::size_t{node}];
        double& y = xy[2 * std::size_t{node} + 1];
        // Tested before x is written, while it still tells whether an earlier line placed this
        // node.
        if (x != UNSET) BadGraphInput(path, reader.Number(), "a second position for node " + ShownName(fields[0]));
        if (!ReadCoordinate(fields[1], x))
            BadGraphInput(path, reader.Number(), "x " + ShownName(fields[1]) + " is not a finite number");
        if (!ReadCoordinate(fields[2], y))
            BadGraphInput(path, reader.Number(), "y " + ShownName(fields[2]) + " is not a finite number");
    }
    // Looking at x is enough: a line with a good x and a bad y has already thrown, so a node has
    // both or neither.
    for (std::uint32_t node = 0; node < names.Size(); ++node)
        if (xy[2 * std::size_t{node}] == UNSET)
            BadGraphInput(edgesPath, NodeLine(edgesPath, names.Name(node)),
                          "node " + ShownName(names.Name(node)) + " has no position in " + ShownText(path));
    return xy;
}

}  // namespace

// Numbers the nodes and lists the links in one pass, then has BuildGraph check them. The edge list
// is read again only to find a line number for a message. Both the messages and ReadPositions need
// names, so it is moved into the graph last.
CGraph ReadEdgeList(const std::string& path, const std::string& positionsPath) {
    CNameTable names;
    std::vector<std::uint32_t> ends;
    {
        CLineReader reader(path);
        // A link takes four bytes at least ("a b" and a newline): room for
        // every link at once, so that the list is never copied to grow. Pages
        // never written take no memory.
        ends.reserve(reader.Bytes() / 2);
        // Lines of numeric names wait a few lines in a ring, their entries
        // fetched meanwhile, and are then numbered in their order.
        struct SPending {
            std::uint32_t a;
            std::uint32_t b;
            bool link;
        };
        constexpr std::size_t AHEAD = 16;
        SPending pending[AHEAD];
        std::size_t first = 0;
        std::size_t waiting = 0;
        // ends gets the two numbers of a link side by side, so link i lies at 2 * i and 2 * i + 1.
        // a is numbered before b because it stands first on the line.
        const auto number = [&](const SPending& line) {
            const std::uint32_t a = names.AddNumeric(line.a);
            if (!line.link) return;
            ends.push_back(a);
            ends.push_back(names.AddNumeric(line.b));
        };
        const auto numberWaiting = [&] {
            for (; waiting > 0; --waiting, first = (first + 1) % AHEAD) number(pending[first]);
        };
        std::string_view line;
        std::string_view fields[3];
        while (reader.Next(line)) {
            const int count = Fields(line, fields);
            if (count == 0) continue;
            if (count > 2)
                BadGraphInput(path, reader.Number(),
                              "expected two node names (a link) or one (a node without links); a link takes no "
                              "weight or data");
            SPending numeric{0, 0, count == 2};
            // A link with only one numeric name takes the slower way as a whole, where Add decides
            // for each name.
            if (CNameTable::Numeric(fields[0], numeric.a) && (count == 1 || CNameTable::Numeric(fields[1], numeric.b))) {
                if (waiting == AHEAD) {
                    number(pending[first]);
                    first = (first + 1) % AHEAD;
                    --waiting;
                }
                names.Prefetch(numeric.a);
                names.Prefetch(numeric.b);
                // The slot behind the newest waiting line: with first 14 and waiting 3 it is 17 %
                // 16 = 1.
                pending[(first + waiting++) % AHEAD] = numeric;
            } else {
                // Numbers go by first appearance, so the waiting lines have to be numbered before
                // this one. For "1 2" and then "x 3" the nodes 1, 2, x and 3 get 0 to 3; without
                // this call x would get 0.
                numberWaiting();
                const std::uint32_t a = names.Add(fields[0]);
                if (count == 2) {
                    ends.push_back(a);
                    ends.push_back(names.Add(fields[1]));
                }
            }
            if (names.Size() > GRAPH_MOST_NODES)
                BadGraphInput(path, reader.Number(), "more than " + std::to_string(GRAPH_MOST_NODES) + " nodes");
        }
        numberWaiting();
    }
    if (names.Size() == 0) BadGraphInput(path, 0, "no node: the graph is empty");
    CGraph graph;
    const SGraphFault fault = BuildGraph(names.Size(), ends, graph);
    if (fault.kind != EGraphFault::None) {
        std::uint64_t line = 0;
        std::uint64_t earlierLine = 0;
        LinkLines(path, fault.link, fault.earlier, line, earlierLine);
        const std::uint32_t first = ends[2 * fault.link];
        // The end of the link that is not fault.node; for a link from a node to itself both are
        // the same.
        const std::uint32_t other = first == fault.node ? ends[2 * fault.link + 1] : first;
        BadGraphInput(path, line, FaultProblem(fault, names, other, earlierLine));
    }
    if (!positionsPath.empty()) graph.SetPositions(ReadPositions(positionsPath, path, names));
    names.MoveInto(graph);
    return graph;
}
