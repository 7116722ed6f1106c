#include "engine/libc_random.h"

#include <mutex>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

constexpr int DEGREE = 31;
constexpr int DISCARDED = 10 * DEGREE;
constexpr int FIRST_DRAW = DEGREE + 3;  // r[34], the first word the recurrence makes
static_assert(CLibcRandom::BlockSize() > DISCARDED, "seeding skips the thrown-away draws within the first block");
constexpr std::int64_t PARK_MILLER_M = 2147483647;  // 2^31 - 1
constexpr std::int64_t PARK_MILLER_A = 16807;
// Schrage's factors for a x word mod m without overflow: m = a q + s.
constexpr std::int64_t SCHRAGE_Q = 127773;
constexpr std::int64_t SCHRAGE_S = 2836;

bool CompareNow() {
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

// The comparison reseeds the C library's generator; where it can, it does so on
// a state of its own and puts the process's back after, so that a program that
// seeded rand() itself (the window's model, in tests) draws on undisturbed.
bool Compare() {
#ifdef __GLIBC__
    static char own[128];  // 128 bytes: the same kind of generator as rand()'s own
    char* previous = initstate(1, own, sizeof own);
    const bool same = CompareNow();
    setstate(previous);
    return same;
#else
    return CompareNow();
#endif
}

}  // namespace

void CLibcRandom::Seed(std::uint32_t seed) {
    if (!LibcRandomMatches()) {
        // The C library's own generator, a block of its draws at a time.
        useLibc_ = true;
        std::srand(seed);
        next_ = END;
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
    // each is r[i - 31] + r[i - 3]; the first 310 draws are thrown away. This
    // first block holds r[i] at place i, so its draws start at place 34.
    // r[31..33] do not follow the recurrence, so it cannot take the
    // four-at-a-time form of it that Refill uses.
    for (int k = 0; k < DEGREE; ++k) words_[k] = first[k];
    for (int k = DEGREE; k < FIRST_DRAW; ++k) words_[k] = first[k - DEGREE];
    std::uint32_t back3 = words_[FIRST_DRAW - 3], back2 = words_[FIRST_DRAW - 2], back1 = words_[FIRST_DRAW - 1];
    for (int k = FIRST_DRAW; k < END; ++k) {
        const std::uint32_t word = words_[k - LAG] + back3;
        words_[k] = word;
        draws_[k] = word >> 1;
        back3 = back2;
        back2 = back1;
        back1 = word;
    }
    next_ = FIRST_DRAW + DISCARDED;
}

void CLibcRandom::Refill() {
    if (useLibc_) {
        // The C library's own generator.
        for (int k = HISTORY; k < END; ++k) draws_[k] = static_cast<std::uint32_t>(std::rand());
        next_ = HISTORY;
        return;
    }
    for (int k = 0; k < HISTORY; ++k) words_[k] = words_[BLOCK + k];
    // r[i] = r[i - 31] + r[i - 3] four words at a time. Four neighbouring
    // words depend on one another, so the loop unrolls the recurrence in its
    // r[i - 3] term three times: r[i] = r[i - 31] + r[i - 34] + r[i - 37] +
    // r[i - 40] + r[i - 12]. Its nearest term is the whole vector three back,
    // still in a register, so no vector waits on the one just made.
#ifdef __SSE2__
    const auto load = [this](int k) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(&words_[k])); };
    __m128i back3 = load(HISTORY - 12);
    __m128i back2 = load(HISTORY - 8);
    __m128i back1 = load(HISTORY - 4);
    for (int k = HISTORY; k < END; k += 4) {
        const __m128i far = _mm_add_epi32(_mm_add_epi32(load(k - 31), load(k - 34)),
                                          _mm_add_epi32(load(k - 37), load(k - 40)));
        const __m128i word = _mm_add_epi32(far, back3);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(&words_[k]), word);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(&draws_[k]), _mm_srli_epi32(word, 1));
        back3 = back2;
        back2 = back1;
        back1 = word;
    }
#else
    for (int k = HISTORY; k < END; ++k) {
        words_[k] = words_[k - LAG] + words_[k - 3];
        draws_[k] = words_[k] >> 1;
    }
#endif
    next_ = HISTORY;
}

bool LibcRandomMatches() {
    static std::once_flag once;
    static bool matches = false;
    std::call_once(once, [] { matches = Compare(); });
    return matches;
}
