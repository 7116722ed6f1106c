/*
 * Collects the frames of a run in two stages: OnPass stores a sampled frame's statistics before
 * the step, and OnPresented adds the moves once the step is made.
 */
#include "run/run_record.h"

#include <cstdio>

#include "run/interrupt.h"

bool CRunRecord::OnPass(std::int64_t frame, const CWorld& world, bool last) {
    if (Sampled(frame) || last) {
        SFrameRecord record{frame, world.Statistics(), 0, SMetrics{}};
        if (metrics_ || (last && lastMetrics_)) record.metrics = ComputeMetrics(world);
        frames.push_back(record);
    }
    return !Interrupted();
}

void CRunRecord::OnPresented(std::int64_t frame, const CWorld&, int moved) {
    // A frame that was not sampled has no record, and comparing numbers keeps its moves from
    // replacing those of an earlier frame.
    if (!frames.empty() && frames.back().frame == frame) frames.back().moved = moved;
}

void PrintLine(FILE* out, const SStatistics& pass) {
    std::fprintf(out, STATISTICS_LINE_FORMAT, pass.LikenessPercent(), pass.UnhappyPercent());
}

void PrintLines(const CRunRecord& record) {
    for (const SFrameRecord& frame : record.frames) PrintLine(stdout, frame.pass);
}
