// Finds start seconds whose runs converge in few frames, for the window tests
// that watch a whole run end. Every run is fixed by its start second, so the
// model alone tells how many statistics lines the program will print.
//
//   halvarine_seed_search [first-second [count [max-frames]]]
//
// Prints one line per second that converges within max-frames, then the best.
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "tests/window/model_replay.h"

int main(int argc, char** argv) {
    const long long first = argc > 1 ? std::atoll(argv[1]) : static_cast<long long>(std::time(nullptr));
    const long long count = argc > 2 ? std::atoll(argv[2]) : 10000;
    int limit = argc > 3 ? std::atoi(argv[3]) : 400;

    long long best = -1;
    int bestLines = 0;
    for (long long second = first; second < first + count; ++second) {
        const int lines = LinesUntilConverged(static_cast<std::time_t>(second), limit);
        if (lines == 0) continue;
        std::printf("%lld converges after %d lines\n", second, lines);
        std::fflush(stdout);
        if (best < 0 || lines < bestLines) {
            best = second;
            bestLines = lines;
            limit = lines;  // only a faster run is of interest from here on
        }
    }
    if (best < 0) {
        std::printf("none converges within %d lines\n", limit);
        return 1;
    }
    std::printf("best: %lld (%d lines)\n", best, bestLines);
    return 0;
}
