// One run reduced to its last statistics line (and, when asked, its metrics):
// what an ensemble keeps of each start second.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>

#include "engine/metrics.h"
#include "engine/params.h"
#include "run/start_time.h"

// How one run ended.
struct SRunResult {
    Seed seed;
    std::int32_t frames;        // statistics lines, the converging one included
    std::int32_t converged;     // 1 when the last line shows nobody unhappy
    double likenessSum;         // of the last line (the window's single-precision sum at its settings)
    std::int32_t unhappyCount;  // of the last line
    std::int32_t frozen = 0;    // 1 when the run stopped because nobody unhappy could ever move (never converged)
    std::int64_t agents = SWorldParams{}.Agents();
    bool hasMetrics = false;
    SMetrics metrics{};  // of the world at the end, when asked for

    double LikenessPercent() const { return likenessSum * 100.0 / static_cast<double>(agents); }
    double UnhappyPercent() const { return unhappyCount * 100.0 / static_cast<double>(agents); }
};

// One run of the window's model in this process, without observer.
SRunResult RunOne(Seed seed, int maxFrames);
// One run of world (its parameters) from seed; nothing when stop, given and
// set, cut it short.
std::optional<SRunResult> RunOne(CWorld& world, Seed seed, std::int64_t maxFrames, bool metrics,
                                 const std::atomic<bool>* stop = nullptr);
