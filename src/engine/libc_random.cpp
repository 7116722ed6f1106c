#include "libc_random.h"

#include <mutex>

namespace {

constexpr int DEGREE = 31;
constexpr int DISCARDED = 10 * DEGREE;
constexpr std::int64_t PARK_MILLER_M = 2147483647;  // 2^31 - 1
constexpr std::int64_t PARK_MILLER_A = 16807;
// Schrage's factors for a x word mod m without overflow: m = a q + s.
constexpr std::int64_t SCHRAGE_Q = 127773;
constexpr std::int64_t SCHRAGE_S = 2836;

bool Compare() {
    const std::uint32_t seeds[] = {0u, 1u, 2u, 42u, 1714564800u, 2147483647u, 2147483648u, 4294967295u};
    CLibcRandom mine;
    for (std::uint32_t seed : seeds) {
        std::srand(seed);
        mine.SeedInline(seed);
        for (int i = 0; i < 1000; ++i)
            if (std::rand() != mine.Next()) return false;
    }
    return true;
}

}  // namespace

void CLibcRandom::Seed(std::uint32_t seed) {
    if (!LibcRandomMatches()) {
        // The C library's own generator, a block of its draws at a time.
        useLibc_ = true;
        std::srand(seed);
        next_ = BLOCK;
        return;
    }
    SeedInline(seed);
}

void CLibcRandom::SeedInline(std::uint32_t seed) {
    useLibc_ = false;
    // The first word is the seed itself (0 becomes 1), read as a signed 32-bit
    // number, as are all the words that follow from it.
    std::int32_t word = static_cast<std::int32_t>(seed == 0 ? 1u : seed);
    std::uint32_t first[DEGREE];
    first[0] = static_cast<std::uint32_t>(word);
    for (int k = 1; k < DEGREE; ++k) {
        const std::int64_t hi = word / SCHRAGE_Q;
        const std::int64_t lo = word % SCHRAGE_Q;
        std::int64_t next = PARK_MILLER_A * lo - SCHRAGE_S * hi;
        if (next < 0) next += PARK_MILLER_M;
        word = static_cast<std::int32_t>(next);
        first[k] = static_cast<std::uint32_t>(word);
    }
    // r[0..30] are those words, r[31..33] repeat r[0..2], and from r[34] on
    // each is r[i - 31] + r[i - 3]; the first 310 draws are thrown away. The
    // window r_ holds r[3..33], so that the next block starts at r[34].
    std::uint32_t r[DEGREE + 3];
    for (int k = 0; k < DEGREE; ++k) r[k] = first[k];
    for (int k = DEGREE; k < DEGREE + 3; ++k) r[k] = first[k - DEGREE];
    for (int k = 0; k < LAG; ++k) r_[k] = r[k + 3];
    next_ = BLOCK;
    for (int k = 0; k < DISCARDED; ++k) Next();
}

void CLibcRandom::Refill() {
    if (useLibc_) {
        for (std::uint32_t& o : out_) o = static_cast<std::uint32_t>(std::rand());
    } else {
        // The three latest words stay in registers: reading r[i - 3] back from
        // memory right after storing it stalls the loop on store forwarding.
        std::uint32_t back3 = r_[LAG - 3], back2 = r_[LAG - 2], back1 = r_[LAG - 1];
        for (int k = LAG; k < LAG + BLOCK; ++k) {
            const std::uint32_t word = r_[k - LAG] + back3;
            r_[k] = word;
            out_[k - LAG] = word >> 1;
            back3 = back2;
            back2 = back1;
            back1 = word;
        }
        for (int k = 0; k < LAG; ++k) r_[k] = r_[BLOCK + k];
    }
    next_ = 0;
}

bool LibcRandomMatches() {
    static std::once_flag once;
    static bool matches = false;
    std::call_once(once, [] { matches = Compare(); });
    return matches;
}
