/*
 * Prints frame records and ensemble results as comma-separated rows under a fixed header, turning
 * the stored sums and counts into percentages as each row is written.
 */
#include "csv_writer.h"

#include <cinttypes>

#include "start_time.h"

void WriteRunCsv(FILE* out, const CRunRecord& record) {
    std::fputs("frame,likeness_percent,unhappy_percent,moved\n", out);
    int frame = 0;
    for (const FrameRecord& row : record.frames) {
        // The increment comes before the print, so the first record is frame 1.
        std::fprintf(out, "%d,%f,%f,%d\n", ++frame, LikenessPercent(row.pass.likenessSum),
                     UnhappyPercent(row.pass.unhappyCount), row.moved ? 1 : 0);
    }
}

void WriteEnsembleCsv(FILE* out, const std::vector<RunResult>& results) {
    std::fputs("second,start_utc,converged,frames,likeness_percent,unhappy_percent\n", out);
    for (const RunResult& row : results) {
        std::fprintf(out, "%" PRIu32 ",%s,%d,%d,%f,%f\n", row.seed, FormatUtcDate(row.seed).c_str(),
                     row.converged ? 1 : 0, row.frames, LikenessPercent(row.likenessSum),
                     UnhappyPercent(row.unhappyCount));
    }
}
