// The engine's copy of the C library's generator must give the C library's
// numbers for every seed, or a world at the window's settings drifts away from
// the window's run; and its reductions to a range must be exact and even.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

#include "engine/libc_random.h"

namespace {

// Seeds where the seeding arithmetic changes: 0 (taken as 1), the Park-Miller
// modulus and Schrage's factors, and the words that read as negative numbers.
const std::vector<std::uint32_t> EDGE_SEEDS = {
    0u,          1u,          2u,          3u,          7u,          31u,         42u,
    16807u,      127772u,     127773u,     127774u,     1714564800u, 2147483646u, 2147483647u,
    2147483648u, 2147483649u, 3000000000u, 4294967294u, 4294967295u,
};

std::vector<std::uint32_t> ManySeeds() {
    std::vector<std::uint32_t> seeds = EDGE_SEEDS;
    for (std::uint32_t s = 4; s < 200; ++s) seeds.push_back(s);
    std::mt19937 spread(20240501);
    for (int i = 0; i < 3000; ++i) seeds.push_back(static_cast<std::uint32_t>(spread()));
    return seeds;
}

TEST(LibcRandomTest, ThisCLibraryIsTheGeneratorTheEngineCopies) { EXPECT_TRUE(LibcRandomMatches()); }

// One generator object for all seeds, so that a reseed in the middle of a
// block of draws is covered too.
TEST(LibcRandomTest, FirstThousandDrawsEqualTheCLibraryForEverySeed) {
    CLibcRandom mine;
    int mismatches = 0;
    for (std::uint32_t seed : ManySeeds()) {
        std::srand(seed);
        mine.SeedInline(seed);
        for (int i = 0; i < 1000; ++i) {
            const int expected = std::rand();
            const int got = mine.Next();
            if (got != expected) {
                if (++mismatches <= 5)
                    ADD_FAILURE() << "seed " << seed << ", draw " << i << ": " << got << ", rand() " << expected;
                break;
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
}

TEST(LibcRandomTest, LongStretchesEqualTheCLibrary) {
    for (std::uint32_t seed : {1u, 1714564800u, 2147483648u, 4294967295u}) {
        SCOPED_TRACE(seed);
        CLibcRandom mine;
        mine.SeedInline(seed);
        std::srand(seed);
        int i = 0;
        for (; i < 300000; ++i)
            if (mine.Next() != std::rand()) break;
        EXPECT_EQ(i, 300000) << "first difference at draw " << i;
    }
}

// Seed (not SeedInline) must keep a state of its own: the window and a world
// can draw side by side without disturbing each other.
TEST(LibcRandomTest, SeededGeneratorIgnoresTheCLibrarysState) {
    ASSERT_TRUE(LibcRandomMatches());
    for (std::uint32_t seed : {0u, 99u, 2147483648u}) {
        SCOPED_TRACE(seed);
        std::srand(seed);
        std::vector<int> expected(2000);
        for (int& value : expected) value = std::rand();

        CLibcRandom mine;
        mine.Seed(seed);
        std::srand(12345);
        for (std::size_t i = 0; i < expected.size(); ++i) {
            ASSERT_EQ(mine.Next(), expected[i]) << "draw " << i;
            std::rand();
        }
    }
}

TEST(LibcRandomTest, ReseedingStartsTheSequenceAgain) {
    CLibcRandom mine;
    mine.Seed(77);
    std::vector<int> first(700);
    for (int& value : first) value = mine.Next();
    mine.Seed(78);
    for (int i = 0; i < 300; ++i) mine.Next();
    mine.Seed(77);
    for (std::size_t i = 0; i < first.size(); ++i) ASSERT_EQ(mine.Next(), first[i]) << "draw " << i;
}

struct SpreadCase {
    std::uint32_t n;
    int draws;
    std::uint32_t seed;
};

// Chi-square against a flat spread, with a limit far above what a fair
// generator reaches (mean n - 1), so a fixed seed never fails by chance while
// a value left out or favoured by a few percent still does.
TEST(LibcRandomBelowTest, StaysInRangeAndSpreadsEvenly) {
    const SpreadCase cases[] = {
        {2, 60000, 1}, {3, 90000, 1714564800u}, {7, 70000, 5}, {40, 200000, 2147483648u}, {1000, 500000, 9},
    };
    for (const SpreadCase& c : cases) {
        SCOPED_TRACE("n = " + std::to_string(c.n));
        CLibcRandom mine;
        mine.Seed(c.seed);
        std::vector<int> seen(c.n, 0);
        for (int i = 0; i < c.draws; ++i) {
            const int v = mine.Below(c.n);
            ASSERT_GE(v, 0);
            ASSERT_LT(static_cast<std::uint32_t>(v), c.n);
            ++seen[static_cast<std::size_t>(v)];
        }
        const double expected = static_cast<double>(c.draws) / c.n;
        double chiSquare = 0.0;
        for (int count : seen) chiSquare += (count - expected) * (count - expected) / expected;
        const double df = c.n - 1.0;
        EXPECT_LT(chiSquare, df + 8.0 * std::sqrt(2.0 * df) + 10.0);
    }
}

// With n = 3 x 2^29, a plain remainder of a 31-bit draw lands below 2^29 half
// the time; the uniform pick only a third of the time.
TEST(LibcRandomBelowTest, LargeRangeFavoursNoValues) {
    const std::uint32_t n = 3u << 29;
    CLibcRandom mine;
    mine.Seed(4242);
    const int draws = 60000;
    int low = 0;
    for (int i = 0; i < draws; ++i) {
        const int v = mine.Below(n);
        ASSERT_LT(static_cast<std::uint32_t>(v), n);
        low += static_cast<std::uint32_t>(v) < (1u << 29);
    }
    EXPECT_NEAR(static_cast<double>(low) / draws, 1.0 / 3, 0.015);
}

TEST(LibcRandomBelowTest, EndsOfTheRange) {
    CLibcRandom below, next;
    below.Seed(31);
    next.Seed(31);
    // 2^31 is the whole range: no draw is rejected, so Below is Next itself.
    for (int i = 0; i < 5000; ++i) ASSERT_EQ(below.Below(1u << 31), next.Next()) << "draw " << i;
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(below.Below(1), 0);
}

// The precomputed range must pick the same values from the same draws as
// Below(n), or a world's indexed draws would depend on which one it calls.
TEST(LibcRandomBelowTest, PrecomputedRangePicksAsBelow) {
    for (std::uint32_t n : {1u, 2u, 3u, 40u, 1000u, 99991u, 3u << 29, (1u << 30) + 1u, 1u << 31}) {
        SCOPED_TRACE("n = " + std::to_string(n));
        const CPickRange range(n);
        EXPECT_EQ(range.Size(), n);
        CLibcRandom plain, precomputed;
        plain.Seed(n);
        precomputed.Seed(n);
        for (int i = 0; i < 20000; ++i) {
            ASSERT_EQ(precomputed.Below(range), plain.Below(n)) << "pick " << i;
            // Both must have used up the same draws.
            if (i % 100 == 0) {
                ASSERT_EQ(precomputed.Next(), plain.Next()) << "after pick " << i;
            }
        }
    }
}

// Pairs must be the draws Next() would give, in order, across block ends, and
// the generator must carry on right after the pair that fitted.
TEST(LibcRandomTest, PairsAreConsecutiveDrawsAcrossBlocks) {
    const int block = CLibcRandom::BlockSize();
    for (int skip : {0, 1, block - 311, block - 310, block - 309, block - 1, block}) {
        for (int pairs : {1, 2, block / 2 - 1, block / 2, block / 2 + 1, 3 * block}) {
            SCOPED_TRACE("skip " + std::to_string(skip) + ", pairs " + std::to_string(pairs));
            CLibcRandom paired, single;
            paired.Seed(2024);
            single.Seed(2024);
            for (int i = 0; i < skip; ++i) {
                paired.Next();
                single.Next();
            }
            int offered = 0;
            bool same = true;
            paired.NextPairUntil(
                [&](std::uint32_t first, std::uint32_t second) {
                    const auto a = static_cast<std::uint32_t>(single.Next());
                    const auto b = static_cast<std::uint32_t>(single.Next());
                    same = same && first == a && second == b;
                    return ++offered == pairs;
                },
                [](bool done) { return done; });
            EXPECT_TRUE(same);
            EXPECT_EQ(offered, pairs);
            for (int i = 0; i < 5; ++i) ASSERT_EQ(paired.Next(), single.Next()) << "draw " << i << " after the pairs";
        }
    }
}

TEST(LibcRandomTest, PeekShowsComingDrawsWithoutTakingThem) {
    const int block = CLibcRandom::BlockSize();
    CLibcRandom mine;
    mine.Seed(606);
    int shown = 0;
    for (int round = 0; round < 3 * block; ++round) {
        for (int ahead : {0, 1, 7, 64}) {
            const int peeked = mine.Peek(ahead);
            if (peeked == -1) continue;
            ++shown;
            CLibcRandom copy = mine;
            for (int i = 0; i < ahead; ++i) copy.Next();
            ASSERT_EQ(copy.Next(), peeked) << "draw " << round << ", " << ahead << " ahead";
        }
        mine.Next();
    }
    // Most draws are made well before they are taken.
    EXPECT_GT(shown, 3 * block);
    CLibcRandom fresh;
    fresh.Seed(606);
    EXPECT_NE(fresh.Peek(0), -1);
}

TEST(FastModuloTest, EqualsTheRemainderAndQuotientForEveryKindOfDivisor) {
    const std::uint32_t divisors[] = {1u,     2u,     3u,      4u,          7u,          9u,          12u,
                                      40u,    1000u,  9999u,   10000u,      65535u,      65537u,      1000003u,
                                      2147483647u,    2147483648u, 2147483649u, 4294967295u};
    std::mt19937 random(7);
    for (std::uint32_t d : divisors) {
        SCOPED_TRACE("d = " + std::to_string(d));
        const CFastModulo modulo(d);
        std::vector<std::uint32_t> xs = {0u, 1u, d - 1u, d, d + 1u, 2147483647u, 2147483648u, 4294967294u, 4294967295u};
        // The multiples of d at the top of the range, and either side of them.
        const std::uint32_t topMultiple = 4294967295u / d * d;
        for (std::uint32_t k = 0; k < 4; ++k) {
            const std::uint32_t m = topMultiple - k * d;
            for (std::uint32_t x : {m - 1u, m, m + 1u}) xs.push_back(x);
        }
        for (int i = 0; i < 20000; ++i) xs.push_back(static_cast<std::uint32_t>(random()));
        int wrong = 0;
        for (std::uint32_t x : xs) {
            if (modulo(x) != x % d && ++wrong <= 5) ADD_FAILURE() << x << " % " << d << " gives " << modulo(x);
            // The quotient shares the multiplier, which wraps to 0 for d = 1.
            if (d >= 2 && modulo.Quotient(x) != x / d && ++wrong <= 5)
                ADD_FAILURE() << x << " / " << d << " gives " << modulo.Quotient(x);
        }
        EXPECT_EQ(wrong, 0);
    }
}

}  // namespace
