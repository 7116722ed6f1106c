// Helpers for the engine's tests: worlds drawn as text, a plain neighbour count
// that knows nothing of the engine's sliding sums and kept lists, and a way in
// to the world's kept state so that a test can corrupt it.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/libc_random.h"
#include "engine/params.h"
#include "engine/world.h"
#include "tests/engine/reference_world.h"

// The world names this struct a friend; only the tests define it.
struct CWorldTestAccess {
    static std::vector<SCell>& Cells(CWorld& w) { return w.cells_; }
    static std::vector<std::int32_t>& Unhappy(CWorld& w) { return w.unhappy_; }
    static std::vector<std::int32_t>& Empties(CWorld& w) { return w.empties_; }
    static std::vector<std::uint8_t>& UnhappyKinds(CWorld& w) { return w.unhappyKinds_; }
    static CPickRange& EmptyRange(CWorld& w) { return w.emptyRange_; }
    static std::int64_t& Population(CWorld& w, int kind) { return w.population_[kind]; }
    static const CLibcRandom& Random(const CWorld& w) { return w.random_; }
    // Whether a general world keeps its counts of each kind in the cells.
    static bool Packed(const CWorld& w) { return w.packed_; }
    // One more neighbour of `kind` kept around cell i, wherever the world
    // keeps it; returns the count now kept.
    static int AddKindCount(CWorld& w, int i, int kind) {
        if (w.packed_) {
            SCell& c = w.cells_[static_cast<std::size_t>(i)];
            CWorld::SetPacked(c, CWorld::Packed(c) + w.PackUnit(kind));
        } else {
            ++w.kindCounts_[static_cast<std::size_t>(i) * static_cast<std::size_t>(w.kinds_) +
                            static_cast<std::size_t>(kind - 1)];
        }
        return w.AroundOfKind(i, kind);
    }
    static std::vector<double>& AgentThresholds(CWorld& w) { return w.agentThreshold_; }
};

namespace engine_test {

// A grid drawn row by row, top row first: '.' empty, '1' to '8' the kinds.
using Picture = std::vector<std::string>;

inline std::vector<std::uint8_t> KindsOf(const Picture& rows) {
    std::vector<std::uint8_t> kinds;
    for (const std::string& row : rows)
        for (char c : row) kinds.push_back(c >= '1' && c <= '8' ? static_cast<std::uint8_t>(c - '0') : 0);
    return kinds;
}

inline std::vector<std::uint8_t> KindsOf(const CWorld& w) {
    std::vector<std::uint8_t> kinds;
    for (const SCell& c : w.Cells()) kinds.push_back(c.kind);
    return kinds;
}

// Parameters sized to a picture, everything else as given.
inline SWorldParams Sized(const Picture& rows, SWorldParams p = {}) {
    p.width = static_cast<int>(rows.front().size());
    p.height = static_cast<int>(rows.size());
    return p;
}

inline CWorld WorldOf(const Picture& rows, const SWorldParams& p = {}) {
    const SWorldParams sized = Sized(rows, p);
    EXPECT_EQ(Validate(sized), "");
    CWorld w(sized);
    w.SetGrid(KindsOf(rows));
    return w;
}

inline std::string Where(int x, int y) { return "cell (" + std::to_string(x) + ", " + std::to_string(y) + ")"; }

// Every neighbour of cell (x, y) straight from the definition: every offset in
// the block (or diamond), wrapped or dropped at the edges; on the hexagonal
// lattice every site within the radius in steps (small lattices only).
inline std::vector<std::size_t> PlainNeighbours(const SWorldParams& p, int x, int y) {
    std::vector<std::size_t> out;
    if (p.neighbourhood == ENeighbourhood::Hex) {
        const int self = y * p.width + x;
        for (int other = 0; other < p.width * p.height; ++other)
            if (other != self && CReferenceWorld::HexDistance(p, self, other) <= p.radius)
                out.push_back(static_cast<std::size_t>(other));
        return out;
    }
    const int r = p.radius;
    for (int dy = -r; dy <= r; ++dy)
        for (int dx = -r; dx <= r; ++dx) {
            if (dx == 0 && dy == 0) continue;
            if (p.neighbourhood == ENeighbourhood::VonNeumann && std::abs(dx) + std::abs(dy) > r) continue;
            if (p.neighbourhood == ENeighbourhood::Line && dy != 0) continue;
            int nx = x + dx, ny = y + dy;
            if (p.wrap) {
                nx = (nx + p.width) % p.width;
                ny = (ny + p.height) % p.height;
            } else if (nx < 0 || nx >= p.width || ny < 0 || ny >= p.height) {
                continue;
            }
            out.push_back(static_cast<std::size_t>(ny * p.width + nx));
        }
    return out;
}

// The same for cell index i (row-major).
inline std::vector<std::size_t> PlainNeighbours(const SWorldParams& p, std::size_t i) {
    return PlainNeighbours(p, static_cast<int>(i) % p.width, static_cast<int>(i) / p.width);
}

// Neighbour counts of each kind around one cell from the definition.
using PlainCount = std::array<int, MAX_KINDS>;

inline PlainCount PlainCountAt(const SWorldParams& p, const std::vector<std::uint8_t>& kinds, int x, int y) {
    PlainCount count{};
    for (const std::size_t n : PlainNeighbours(p, x, y))
        if (kinds[n] != 0) ++count[static_cast<std::size_t>(kinds[n] - 1)];
    return count;
}

inline std::vector<PlainCount> PlainCounts(const SWorldParams& p, const std::vector<std::uint8_t>& kinds) {
    std::vector<PlainCount> counts;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) counts.push_back(PlainCountAt(p, kinds, x, y));
    return counts;
}

inline int PlainOccupied(const PlainCount& count) {
    int occupied = 0;
    for (const int n : count) occupied += n;
    return occupied;
}

inline double PlainLikeness(int kind, const PlainCount& count) {
    const int same = count[static_cast<std::size_t>(kind - 1)];
    const int occupied = PlainOccupied(count);
    return occupied == 0 ? 0.0 : static_cast<double>(same) / static_cast<double>(occupied);
}

// The verdict from the definition: enough like neighbours (a share at least
// the threshold, or a count), and a likeness no more than the kind's most.
inline bool PlainContent(const SWorldParams& p, int kind, const PlainCount& count, double threshold) {
    const double l = PlainLikeness(kind, count);
    const bool enough = p.likeCount >= 0 ? count[static_cast<std::size_t>(kind - 1)] >= p.likeCount : l >= threshold;
    return enough && l <= p.maxLikeness[kind - 1];
}

inline bool PlainContent(const SWorldParams& p, int kind, const PlainCount& count) {
    return PlainContent(p, kind, count, p.threshold[kind - 1]);
}

// Compares every count, verdict and total the world keeps with the plain
// count of its grid under its current parameters; "" when all agree. An
// agent's own threshold cannot be counted from the grid: it is the world's.
inline std::string DifferenceFromPlainCount(const CWorld& w) {
    const SWorldParams& p = w.Params();
    const std::vector<std::uint8_t> kinds = KindsOf(w);
    const auto counts = PlainCounts(p, kinds);
    std::int64_t population[MAX_KINDS + 1] = {};
    std::int64_t unhappy = 0;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            const std::size_t i = static_cast<std::size_t>(y * p.width + x);
            const SCell& c = w.At(x, y);
            ++population[c.kind];
            const int same = counts[i][static_cast<std::size_t>(c.kind == 0 ? 0 : c.kind - 1)];
            const int other = PlainOccupied(counts[i]) - same;
            int keptSame = 0, keptOther = 0;
            w.CountsAt(x, y, keptSame, keptOther);
            if (keptSame != same || keptOther != other)
                return Where(x, y) + ": like/unlike counts " + std::to_string(keptSame) + "/" +
                       std::to_string(keptOther) + ", plainly " + std::to_string(same) + "/" + std::to_string(other);
            const bool content = c.kind == 0 || PlainContent(p, c.kind, counts[i], w.ThresholdAt(x, y));
            if (c.content != (content ? 1 : 0)) return Where(x, y) + ": verdict " + std::to_string(c.content);
            unhappy += content ? 0 : 1;
        }
    for (int k = 0; k <= p.kinds; ++k)
        if (w.Population(k) != population[k]) return "population of kind " + std::to_string(k) + " is wrong";
    if (w.UnhappyCount() != unhappy)
        return "unhappy count " + std::to_string(w.UnhappyCount()) + ", plainly " + std::to_string(unhappy);
    return {};
}

}  // namespace engine_test
