// What `halvarine-lab view` is asked to show: one run of a model, from a seed,
// at a pace, with the threshold changes the command line plans.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/params.h"
#include "viewer/core/timeline.h"

constexpr const char* DEFAULT_FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr double DEFAULT_SPEED = 20.0;  // the window program's pace

struct SViewOptions {
    std::uint32_t seed = 0;
    SWorldParams params;
    double speed = DEFAULT_SPEED;  // steps a second; 0: as fast as it goes
    bool paused = false;           // start paused at step 0
    std::int64_t pauseAt = 0;      // pause on reaching this step; 0: never
    std::vector<SThresholdChange> changes;
    std::string font = DEFAULT_FONT;
    // Told how far each seeding of the run has come (CWorld::Seed); may be empty.
    std::function<void(double)> seedProgress;
};
