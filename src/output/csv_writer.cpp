/*
 * Prints replay frames, ensemble results and agents' thresholds as CSV to a file the caller opened
 * and keeps. The two report tables use one column layout for the header and each row, so names and
 * cells cannot drift apart.
 */
#include "output/csv_writer.h"

#include <cinttypes>

#include "run/number_text.h"
#include "run/report_columns.h"
#include "run/start_time.h"

void WriteRunCsv(FILE* out, const CRunRecord& record) {
    const std::vector<EColumn> layout = ReplayColumns(record.Metrics());
    std::fprintf(out, "%s\n", ColumnNames(layout).c_str());
    for (const SFrameRecord& row : record.frames) std::fprintf(out, "%s\n", RowText(layout, FiguresOf(row)).c_str());
}

void WriteEnsembleCsv(FILE* out, const std::vector<SRunResult>& results, bool metrics) {
    const std::vector<EColumn> layout = EnsembleColumns(metrics);
    std::fprintf(out, "%s\n", ColumnNames(layout).c_str());
    for (const SRunResult& row : results) std::fprintf(out, "%s\n", RowText(layout, FiguresOf(row)).c_str());
}

void WriteAgentThresholdsCsv(FILE* out, const CWorld& world) {
    std::fputs("x,y,kind,threshold\n", out);
    // Rows run along x within each y, though the calls take x first.
    for (int y = 0; y < world.Height(); ++y)
        for (int x = 0; x < world.Width(); ++x) {
            // Kind 0 is an empty cell, with no agent to list.
            const int kind = world.At(x, y).kind;
            if (kind != 0)
                std::fprintf(out, "%d,%d,%d,%s\n", x, y, kind, ShortestNumber(world.ThresholdAt(x, y)).c_str());
        }
}
