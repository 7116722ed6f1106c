// The page's address as options: the lab's option names as URL parameters
// (seed=1714564800&size=100&rule=random&change=201:0.5&step=400), each checked
// as the lab checks it. A bad parameter is named in a problem and left at its
// default; the rest still apply.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "viewer/core/view_options.h"

// The steps a page may be asked to open at: as many as --pause-at takes.
constexpr std::int64_t MOST_OPEN_STEP = 1000000000000;

struct SWebOptions {
    SViewOptions view;       // seed, model, speed, changes; paused when asked or when step is given
    std::int64_t step = 0;   // the step to open at (paused there); 0: step 0
    std::vector<std::string> problems;  // one line per bad parameter: "vacancy=2: --vacancy: ..."
};

// (name, value) pairs in the address's order, already percent-decoded; a
// parameter without '=' has an empty value. now: the seed when none is given.
// memoryLimit: the bytes a run may take (0: no limit); a size whose run
// would take more is a bad parameter, named with the largest size that fits.
SWebOptions ParseWebOptions(const std::vector<std::pair<std::string, std::string>>& parameters,
                            std::uint32_t now, std::uint64_t memoryLimit = 0);

// The most a page's run of this model holds at once: the viewer's world and
// its timeline's snapshots.
std::uint64_t WebRunBytes(const SWorldParams& params);

// The address's parameters for a run at a step: the seed, the model options
// that differ from the window's, every threshold change of the run (those
// still ahead too), and the step. Read back by ParseWebOptions, it opens the same
// picture.
std::string WebQuery(const SViewOptions& view, const std::vector<SThresholdChange>& changes, std::int64_t step);
