/*
 * Numbers node names from 0 in the order they are added, finds them again, and words the errors
 * for bad input. Numeric decides which way a name takes: a plain number below the limit indexes
 * byValue_, any other name is hashed into slots_. Both tables hold node numbers only, while the
 * text of the names lies end to end in text_. Add and Find must both ask Numeric first, or a name
 * could be stored one way and sought the other.
 */
#include "input/graph_names.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "run/lab_error.h"

bool CNameTable::Numeric(std::string_view name, std::uint32_t& value) {
    // Canonical decimals only ("7", not "07"), so that two names never share a value.
    if (name.empty() || name.size() > 8 || (name[0] == '0' && name.size() > 1)) return false;
    // Eight digits reach 99999999 at most, which fits 32 bits. "16777215" is the last numeric
    // name; "16777216" is hashed, which keeps byValue_ bounded.
    std::uint32_t v = 0;
    for (const char c : name) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + static_cast<std::uint32_t>(c - '0');
    }
    if (v >= NUMERIC_LIMIT) return false;
    value = v;
    return true;
}

std::uint64_t CNameTable::Hash(std::string_view name) {
    std::uint64_t hash = 0xcbf29ce484222325ull;  // FNV-1a
    for (const char c : name) hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001b3ull;
    // Slots are chosen by the low bits, so some of the high bits are folded into them.
    return hash ^ (hash >> 29);
}

std::string_view CNameTable::Name(std::uint32_t node) const {
    // ends_ holds where each name stops: after "ab" and "c" it is 2, 3, so node 1 runs from 2 to
    // 3. Adding a name may move text_ and leave the returned view dangling.
    const std::uint64_t from = node == 0 ? 0 : ends_[node - 1];
    return std::string_view(text_).substr(from, ends_[node] - from);
}

std::uint32_t CNameTable::Append(std::string_view name) {
    text_.append(name);
    ends_.push_back(text_.size());
    return Size() - 1;
}

std::uint32_t CNameTable::Find(std::string_view name) const {
    std::uint32_t value = 0;
    if (Numeric(name, value)) return value < byValue_.size() ? byValue_[value] : NO_NODE;
    if (slots_.empty()) return NO_NODE;
    // Works as a remainder because the size is a power of two, 1024 doubled. The search ends,
    // since Add leaves free slots in the table.
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t at = Hash(name) & mask;; at = (at + 1) & mask) {
        if (slots_[at] == NO_NODE) return NO_NODE;
        if (Name(slots_[at]) == name) return slots_[at];
    }
}

void CNameTable::Grow() {
    std::vector<std::uint32_t> old = std::move(slots_);
    slots_.assign(old.empty() ? 1024 : 2 * old.size(), NO_NODE);
    const std::size_t mask = slots_.size() - 1;
    // A name's slot depends on the table's size, so each is placed anew. The names are distinct,
    // so none need comparing.
    for (const std::uint32_t node : old) {
        if (node == NO_NODE) continue;
        std::size_t at = Hash(Name(node)) & mask;
        while (slots_[at] != NO_NODE) at = (at + 1) & mask;
        slots_[at] = node;
    }
}

std::uint32_t CNameTable::AddNumeric(std::uint32_t value) {
    // At least doubling saves a copy of the table for each rising value: value 1000 in a table of
    // 600 makes it 1200 long.
    if (value >= byValue_.size()) byValue_.resize(std::max<std::size_t>(value + 1, 2 * byValue_.size()), NO_NODE);
    std::uint32_t& node = byValue_[value];
    if (node == NO_NODE) {
        // The name's text is the value's canonical decimal, as Numeric took it.
        char digits[10];
        const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
        node = Append(std::string_view(digits, static_cast<std::size_t>(end - digits)));
    }
    return node;
}

std::uint32_t CNameTable::Add(std::string_view name) {
    std::uint32_t value = 0;
    if (Numeric(name, value)) return AddNumeric(value);
    // At most half full, so that a search ends soon at a free slot.
    if (2 * (std::size_t{hashed_} + 1) > slots_.size()) Grow();
    // Taken after Grow, which changes the size: the 513th hashed name turns 1024 slots into 2048.
    const std::size_t mask = slots_.size() - 1;
    std::size_t at = Hash(name) & mask;
    for (; slots_[at] != NO_NODE; at = (at + 1) & mask)
        if (Name(slots_[at]) == name) return slots_[at];
    ++hashed_;
    return slots_[at] = Append(name);
}

// Resets the table as well, since byValue_ and slots_ would otherwise give numbers whose text is
// gone.
void CNameTable::MoveInto(CGraph& graph) {
    graph.SetNames(std::move(text_), std::move(ends_));
    *this = CNameTable();
}

void BadGraphInput(const std::string& path, std::uint64_t line, const std::string& problem) {
    const std::string where = line == 0 ? ShownText(path) : ShownText(path) + ":" + std::to_string(line);
    throw CLabError(EXIT_USAGE, where + ": " + problem);
}

std::string ShownName(std::string_view name) { return QuotedValue(std::string(name)); }

std::string FaultProblem(const SGraphFault& fault, const CNameTable& names, std::uint32_t other,
                         std::uint64_t earlierLine) {
    const std::string node = ShownName(names.Name(fault.node));
    switch (fault.kind) {
        case EGraphFault::SelfLoop:
            return "a link from node " + node + " to itself";
        case EGraphFault::RepeatedLink:
            return "the link between " + node + " and " + ShownName(names.Name(other)) +
                   " repeats the one on line " + std::to_string(earlierLine);
        case EGraphFault::TooManyNeighbours:
            return "node " + node + " has more than " + std::to_string(GRAPH_MOST_NEIGHBOURS) +
                   " neighbours, the most a node may have";
        case EGraphFault::TooManyLinks:
            return "more than " + std::to_string(GRAPH_MOST_LINKS) + " links, the most a graph may have";
        case EGraphFault::None:
            break;
    }
    return "";
}

bool ReadCoordinate(std::string_view text, double& value) {
    // strtod's reading of a decimal number's characters alone (no hexadecimal,
    // infinity or NaN); the lab runs in the C locale.
    if (text.empty() || text.find_first_not_of("0123456789.eE+-") != std::string_view::npos) return false;
    // strtod needs a terminating null, which a view need not have.
    const std::string copy(text);
    errno = 0;
    char* end = nullptr;
    value = std::strtod(copy.c_str(), &end);
    // The whole text must have been read ("1-2" stops after the 1) and be in range ("1e999" sets
    // errno). value may have been overwritten even when this is false.
    return end == copy.c_str() + copy.size() && errno == 0 && std::isfinite(value);
}
