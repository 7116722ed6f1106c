// The statistics of every frame of one run, as the replay prints and exports
// them.
#pragma once

#include <vector>

#include "run.h"

struct FrameRecord {
    Evaluation pass;  // the frame's statistics line
    bool moved;       // the frame's relocation attempt moved an agent (false when none was made)
};

// Records each frame; stops the run when Ctrl-C has been pressed.
class CRunRecord : public CRunObserver {
public:
    std::vector<FrameRecord> frames;  // frames[k - 1] is frame k

    bool OnPass(int frame, const Evaluation& pass) override;
    void OnPresented(int frame, bool moved) override;
};

// Writes the statistics line of every recorded frame to standard output with the
// model's own PrintStatistics: the window's bytes.
void PrintLines(const CRunRecord& record);
