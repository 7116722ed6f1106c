#include "output/csv_writer.h"

#include <cinttypes>

#include "run/number_text.h"
#include "run/start_time.h"

const char* const METRIC_COLUMNS =
    ",steps,moves,interface_density,clusters,mean_cluster_size,largest_cluster_share";

void WriteMetricFields(FILE* out, const SMetrics& m) {
    std::fprintf(out, ",%" PRId64 ",%" PRId64 ",%s,%" PRId64 ",%s,%s", m.steps, m.moves,
                 ShortestNumber(m.interfaceDensity).c_str(), m.clusters, ShortestNumber(m.meanClusterSize).c_str(),
                 ShortestNumber(m.largestClusterShare).c_str());
}

void WriteRunCsv(FILE* out, const CRunRecord& record) {
    std::fprintf(out, "frame,likeness_percent,unhappy_percent,moved%s\n", record.Metrics() ? METRIC_COLUMNS : "");
    for (const SFrameRecord& row : record.frames) {
        std::fprintf(out, "%" PRId64 ",%f,%f,%d", row.frame, row.pass.LikenessPercent(), row.pass.UnhappyPercent(),
                     row.moved);
        if (record.Metrics()) WriteMetricFields(out, row.metrics);
        std::fputc('\n', out);
    }
}

void WriteEnsembleCsv(FILE* out, const std::vector<SRunResult>& results, bool metrics) {
    // frozen comes last, after any metric columns, so that every older column keeps its place.
    std::fprintf(out, "second,start_utc,converged,frames,likeness_percent,unhappy_percent%s,frozen\n",
                 metrics ? METRIC_COLUMNS : "");
    for (const SRunResult& row : results) {
        std::fprintf(out, "%" PRIu32 ",%s,%d,%d,%f,%f", row.seed, FormatUtcDate(row.seed).c_str(),
                     row.converged ? 1 : 0, row.frames, row.LikenessPercent(), row.UnhappyPercent());
        if (metrics) WriteMetricFields(out, row.metrics);
        std::fprintf(out, ",%d\n", row.frozen != 0 ? 1 : 0);
    }
}

void WriteAgentThresholdsCsv(FILE* out, const CWorld& world) {
    std::fputs("x,y,kind,threshold\n", out);
    for (int y = 0; y < world.Height(); ++y)
        for (int x = 0; x < world.Width(); ++x) {
            const int kind = world.At(x, y).kind;
            if (kind != 0)
                std::fprintf(out, "%d,%d,%d,%s\n", x, y, kind, ShortestNumber(world.ThresholdAt(x, y)).c_str());
        }
}
