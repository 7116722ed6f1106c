// Thresholds of one's own: each agent's drawn at seeding, after every agent is
// placed, from the world's generator (docs/engine.md, "A threshold per agent").
#pragma once

#include <cstdint>
#include <vector>

#include "engine/libc_random.h"
#include "engine/params.h"

// Every cell's threshold, row-major, for the agents on kinds (0 for an empty
// cell): uniform and normal draws visit the agents in cell order, a mix deals
// each kind's levels out by a shuffle, kind by kind.
std::vector<double> DrawAgentThresholds(const SWorldParams& params, const std::vector<std::uint8_t>& kinds,
                                        CLibcRandom& random);

// The natural logarithm of x > 0 from additions, multiplications and one
// division alone, each rounded as IEEE 754 says: the same bits on every
// machine and in every build, where the C library's log may differ in the last
// place. Within three units in the last place of the true value.
double PortableLog(double x);
