// Memory before a world is made: what the machine has available, and the
// refusal of worlds that cannot fit, before anything is allocated, so that a
// run too large for the machine ends at once with one line instead of
// swapping or being killed. Called by replay, ensemble, sweep and view.
#pragma once

#include <cstdint>
#include <string>

#include "engine/params.h"

// The environment variable that, when set to a number of bytes, stands for
// the memory available (for tests, and to hold a run to less than the machine).
constexpr const char* MEMORY_AVAILABLE_VARIABLE = "HALVARINE_MEMORY_AVAILABLE";

// Bytes available to this process: MemAvailable of /proc/meminfo, or less
// when a cgroup limit (/sys/fs/cgroup/memory.max) leaves less room; the
// variable above overrides both. 0 when none can be read: nothing is known.
std::uint64_t AvailableMemoryBytes();

// "1.23 GB": bytes in decimal units with three significant digits.
std::string MemoryText(std::uint64_t bytes);

// Throws CLabError with status 2, in one line naming the estimate, the memory
// available and how to lower it, when `worlds` worlds of these parameters,
// each with `extraBytesEach` more (pictures), would need more than the memory
// available. lower: the options that lower it, such as "fewer --jobs or a
// smaller --size". Nothing when the memory available is not known.
void RequireMemoryFor(const SWorldParams& params, std::int64_t worlds, std::uint64_t extraBytesEach, bool checked,
                      const std::string& lower);
