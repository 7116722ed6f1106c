// The C library's rand() as the window draws from it, without its global state.
//
// glibc's rand() is an additive lagged Fibonacci generator: srand(seed) fills 31
// words with the Park-Miller sequence from seed, and each draw is
// r[i] = r[i - 31] + r[i - 3] (mod 2^32), shifted right by one, after 310
// draws thrown away. CLibcRandom computes the same numbers inline; a process
// whose rand() turns out to be another generator (LibcRandomMatches() false)
// draws from std::rand() itself instead, so results never depend on which one
// ran. That fallback shares the C library's one global state: such a process
// must run one world at a time.
#pragma once

#include <cstdint>
#include <cstdlib>

// x % d for a divisor fixed in advance, by multiplication (exact for every
// 32-bit x): a grid side is not known at compile time, and a division would cost
// more than the draw it reduces.
class CFastModulo {
public:
    explicit CFastModulo(std::uint32_t d) : d_(d), m_(~std::uint64_t{0} / d + 1) {}
    std::uint32_t operator()(std::uint32_t x) const {
        const std::uint64_t low = m_ * x;
        return static_cast<std::uint32_t>((static_cast<unsigned __int128>(low) * d_) >> 64);
    }
    // x / d, by the same multiplier (d >= 2: for d = 1 it wraps to 0).
    std::uint32_t Quotient(std::uint32_t x) const {
        return static_cast<std::uint32_t>((static_cast<unsigned __int128>(m_) * x) >> 64);
    }

private:
    std::uint64_t d_;
    std::uint64_t m_;
};

// Below(n) for an n that stays the same over many draws (the empty cells of a
// world, say): the rejection limit and the remainder, worked out once, so that
// a pick costs no division.
class CPickRange {
public:
    explicit CPickRange(std::uint32_t n) : n_(n), limit_((1u << 31) - (1u << 31) % n), modulo_(n) {}
    std::uint32_t Size() const { return n_; }
    const CFastModulo& Modulo() const { return modulo_; }

private:
    friend class CLibcRandom;
    std::uint32_t n_;
    std::uint32_t limit_;
    CFastModulo modulo_;
};

class CLibcRandom {
public:
    CLibcRandom() { SeedInline(1); }

    // As srand(seed).
    void Seed(std::uint32_t seed);
    // The same, always with the inline generator (for the comparison itself).
    void SeedInline(std::uint32_t seed);

    // As rand(): from 0 to 2^31 - 1.
    int Next() {
        if (next_ == END) Refill();
        return static_cast<int>(draws_[next_++]);
    }

    // A uniform pick from 0 to n - 1 (1 <= n <= 2^31): draws that fall in the
    // last, incomplete copy of the range are drawn again, so no value is favoured.
    int Below(std::uint32_t n) {
        // A draw is rejected when its copy of the range, which starts at
        // value - value % n, does not fit below 2^31: one division a draw.
        for (;;) {
            const auto value = static_cast<std::uint32_t>(Next());
            const std::uint32_t pick = value % n;
            if (value - pick <= RANGE - n) return static_cast<int>(pick);
        }
    }
    // The same pick, the same draws.
    int Below(const CPickRange& range) {
        std::uint32_t value;
        do {
            value = static_cast<std::uint32_t>(Next());
        } while (value >= range.limit_);
        return static_cast<int>(range.modulo_(value));
    }

    // Draws two numbers at a time, as two calls of Next() would, until the
    // value map(first, second) makes accept(value) true, and returns that
    // value. The rejection loops of the world spend most of a run here: the
    // position stays in a register and a try costs no store.
    template <typename Map, typename Accept>
    auto NextPairUntil(Map map, Accept accept) -> decltype(map(0u, 0u));
    // The same with one test of the two draws themselves, fits(first, second);
    // returns the pair that passed it.
    struct SPair {
        std::uint32_t first;
        std::uint32_t second;
    };
    template <typename Fits>
    SPair NextPairUntil(Fits fits) {
        return NextPairUntil([](std::uint32_t first, std::uint32_t second) { return SPair{first, second}; },
                             [&fits](const SPair& pair) { return fits(pair.first, pair.second); });
    }

    // The draw that Next() would return after `ahead` others (0: the very next
    // one), or -1 when it is not made yet. For prefetching: it consumes nothing.
    int Peek(int ahead) const {
        const int at = next_ + ahead;
        return at < END ? static_cast<int>(draws_[at]) : -1;
    }

    // Draws made at a time.
    static constexpr int BlockSize() { return BLOCK; }

private:
    static constexpr std::uint32_t RANGE = 1u << 31;
    static constexpr int LAG = 31;
    // Words kept from the block before: the recurrence looks 31 back, the
    // four-at-a-time form of it 40 (see Refill).
    static constexpr int HISTORY = 40;
    // Words are made a block at a time, in a loop over whole vectors; a draw
    // is then one load. A block outlasts the 310 draws that seeding throws
    // away.
    static constexpr int BLOCK = 1024;
    static constexpr int END = HISTORY + BLOCK;
    static_assert(BLOCK % 4 == 0 && BLOCK >= HISTORY, "whole vectors, and a history within the last block");

    void Refill();

    // The last words of the previous block, then this block's; and this
    // block's draws, each its word shifted right by one, made with the words so
    // that the rejection loops need not shift every draw they test.
    std::uint32_t words_[END];
    std::uint32_t draws_[END];
    int next_ = END;  // the next draw's word; END when a block must be made
    bool useLibc_ = false;
};

template <typename Map, typename Accept>
auto CLibcRandom::NextPairUntil(Map map, Accept accept) -> decltype(map(0u, 0u)) {
    int at = next_;
    for (;;) {
        for (; at + 2 <= END; at += 2) {
            const auto value = map(draws_[at], draws_[at + 1]);
            if (accept(value)) {
                next_ = at + 2;
                return value;
            }
        }
        // A pair that straddles two blocks, or the end of one.
        next_ = at;
        const auto first = static_cast<std::uint32_t>(Next());
        const auto second = static_cast<std::uint32_t>(Next());
        const auto value = map(first, second);
        if (accept(value)) return value;
        at = next_;
    }
}

// True when this process's std::rand() gives CLibcRandom's numbers; checked once
// over several seeds (0, small, large and above 2^31), with the C library's
// generator reseeded along the way.
bool LibcRandomMatches();
