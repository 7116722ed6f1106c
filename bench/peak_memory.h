// The rise of a fresh process's peak resident memory while it does one piece
// of work: the benchmarks' figure of what a world or a graph costs from
// outside, brief buffers included.
#pragma once

#include <functional>

// Runs work in a child process (so that nothing this process allocated or
// freed before blurs the figure) and returns how many bytes its peak resident
// memory rose above what was resident when work began; -1 where the system
// does not tell.
double PeakResidentRise(const std::function<void()>& work);
