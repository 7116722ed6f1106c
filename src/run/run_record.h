// The statistics of the frames of one run, as the replay prints and exports
// them: every frame, or every K-th one for long runs, and always the last.
#pragma once

#include <vector>

#include "engine/metrics.h"
#include "run/run.h"

struct SFrameRecord {
    std::int64_t frame;
    SStatistics pass;  // the frame's statistics line
    int moved;         // moves made by the frame's step (0 when none was made)
    SMetrics metrics;  // only when the record takes metrics
};

// Records frames 1, 1 + every, 1 + 2 every, ... and the last; stops the run when
// Ctrl-C has been pressed.
class CRunRecord : public CRunObserver {
public:
    // metrics: every recorded frame takes them; lastMetrics: the last one only.
    explicit CRunRecord(std::int64_t every = 1, bool metrics = false, bool lastMetrics = false)
        : every_(every), metrics_(metrics), lastMetrics_(lastMetrics) {}

    std::vector<SFrameRecord> frames;

    bool Metrics() const { return metrics_; }
    bool OnPass(std::int64_t frame, const CWorld& world, bool last) override;
    void OnPresented(std::int64_t frame, const CWorld& world, int moved) override;

protected:
    bool Sampled(std::int64_t frame) const { return (frame - 1) % every_ == 0; }

private:
    std::int64_t every_;
    bool metrics_;
    bool lastMetrics_;
};

// The statistics line of a frame, in the window's format: "likeness: %f%%
// unhappy: %f%%\n".
void PrintLine(FILE* out, const SStatistics& pass);
// Every recorded frame's line on standard output: at the window's settings the
// window's bytes.
void PrintLines(const CRunRecord& record);
