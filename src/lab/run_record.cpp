#include "run_record.h"

#include "interrupt.h"

bool CRunRecord::OnPass(int, const Evaluation& pass) {
    frames.push_back(FrameRecord{pass, false});
    return !Interrupted();
}

void CRunRecord::OnPresented(int frame, bool moved) {
    frames[static_cast<std::size_t>(frame - 1)].moved = moved;
}

void PrintLines(const CRunRecord& record) {
    for (const FrameRecord& frame : record.frames)
        PrintStatistics(frame.pass.likenessSum, frame.pass.unhappyCount);
}
