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

class CLibcRandom {
public:
    CLibcRandom() { SeedInline(1); }

    // As srand(seed).
    void Seed(std::uint32_t seed);
    // The same, always with the inline generator (for the comparison itself).
    void SeedInline(std::uint32_t seed);

    // As rand(): from 0 to 2^31 - 1.
    int Next() {
        if (next_ == BLOCK) Refill();
        return static_cast<int>(out_[next_++]);
    }

    // A uniform pick from 0 to n - 1 (1 <= n <= 2^31): draws that fall in the
    // last, incomplete copy of the range are drawn again, so no value is favoured.
    int Below(std::uint32_t n) {
        const std::uint32_t limit = RANGE - RANGE % n;
        std::uint32_t value;
        do {
            value = static_cast<std::uint32_t>(Next());
        } while (value >= limit);
        return static_cast<int>(value % n);
    }

private:
    static constexpr std::uint32_t RANGE = 1u << 31;
    static constexpr int LAG = 31;
    // Words are made a block at a time: the recurrence then runs in a tight
    // loop with three independent chains, and a draw is one load.
    static constexpr int BLOCK = 256;

    void Refill();

    std::uint32_t r_[LAG + BLOCK];  // the last 31 words of the previous block, then this block
    std::uint32_t out_[BLOCK];      // this block's draws
    int next_ = BLOCK;              // the next draw in out_; BLOCK when a block must be made
    bool useLibc_ = false;
};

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

private:
    std::uint64_t d_;
    std::uint64_t m_;
};

// True when this process's std::rand() gives CLibcRandom's numbers; checked once
// over several seeds (0, small, large and above 2^31), with the C library's
// generator reseeded along the way.
bool LibcRandomMatches();
