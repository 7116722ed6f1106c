#include "run.h"

#include <cstdlib>
#include <cstring>

RunOutcome RunModel(Seed seed, int maxFrames, CRunObserver* observer) {
    std::srand(seed);
    ClearGrid();
    SeedGrid();

    RunOutcome outcome;
    std::int32_t before[GRID_SIZE][GRID_SIZE];
    while (outcome.frames < maxFrames) {
        const Evaluation pass = EvaluateAgents();
        ++outcome.frames;
        outcome.lastPass = pass;
        if (observer != nullptr && !observer->OnPass(outcome.frames, pass)) {
            outcome.interrupted = true;
            break;
        }
        if (pass.unhappyCount == 0) {
            outcome.converged = true;
            break;
        }
        if (observer == nullptr) {
            AttemptRelocation();
            continue;
        }
        // An attempt moves at most one agent; only a copy tells whether it did.
        std::memcpy(before, grid, sizeof grid);
        AttemptRelocation();
        observer->OnPresented(outcome.frames, std::memcmp(before, grid, sizeof grid) != 0);
    }
    return outcome;
}
