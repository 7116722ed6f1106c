// What the two readers of networks share: node names to node numbers in the
// order they are first given, and the lab's way of refusing a line of a file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/graph.h"

constexpr std::uint32_t NO_NODE = 0xffffffffu;

// Names numbered in the order they are added. Names that are plain decimal
// numbers below 2^24, as most large edge lists use, are found by their value
// in a table; every other name through a hash table over the names' text.
class CNameTable {
public:
    // The number of the node named name, a new one when the name is new.
    std::uint32_t Add(std::string_view name);
    // NO_NODE when no node has that name.
    std::uint32_t Find(std::string_view name) const;

    // The fast path of Add for a name Numeric read as value: the readers look
    // a few lines ahead and fetch each value's entry early, since a large
    // graph's table is far larger than the processor's caches.
    static bool Numeric(std::string_view name, std::uint32_t& value);
    void Prefetch(std::uint32_t value) const {
        if (value < byValue_.size()) __builtin_prefetch(&byValue_[value]);
    }
    std::uint32_t AddNumeric(std::uint32_t value);
    std::uint32_t Size() const { return static_cast<std::uint32_t>(ends_.size()); }
    std::string_view Name(std::uint32_t node) const;
    // Gives the names to graph, whose nodes they must number.
    void MoveInto(CGraph& graph);

private:
    static constexpr std::uint32_t NUMERIC_LIMIT = 1u << 24;
    static std::uint64_t Hash(std::string_view name);
    std::uint32_t Append(std::string_view name);
    void Grow();

    std::string text_;
    std::vector<std::uint64_t> ends_;
    std::vector<std::uint32_t> byValue_;  // by a numeric name's value
    std::vector<std::uint32_t> slots_;    // open addressing, NO_NODE when free
    std::uint32_t hashed_ = 0;
};

// Throws the lab's error for bad input: "FILE:LINE: problem" (no line when 0).
[[noreturn]] void BadGraphInput(const std::string& path, std::uint64_t line, const std::string& problem);
// A node's name as a message shows it.
std::string ShownName(std::string_view name);
// What BuildGraph's fault means, for a message naming the link's line; other is
// the link's other end, earlierLine the line of the link a repeat repeats.
std::string FaultProblem(const SGraphFault& fault, const CNameTable& names, std::uint32_t other,
                         std::uint64_t earlierLine);
// A finite decimal number ("0.25", "-3", "1e-3"), read the same in every locale.
bool ReadCoordinate(std::string_view text, double& value);
