// The lab's CSV tables: the metric columns, read back, give exactly the
// doubles that were written, in the fewest digits that do so.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "output/csv_writer.h"
#include "run/report_columns.h"
#include "run/run.h"
#include "run/start_time.h"

namespace {

// Doubles of every kind a metric takes: short decimals that %.17g would
// lengthen, ones that need all 17 digits, thirds, whole numbers, tiny ones.
const double VALUES[] = {19.4, 0.1 + 0.2, 1.0 / 3.0, 12.0, 1e-7, 0.0, 1.0, 0.7071067811865476};
constexpr std::size_t COUNT = sizeof VALUES / sizeof VALUES[0];

SMetrics MetricsOf(std::size_t i) {
    SMetrics m;
    m.steps = static_cast<std::int64_t>(i) * 1000;
    m.moves = static_cast<std::int64_t>(i) * 7;
    m.interfaceDensity = VALUES[i];
    m.clusters = static_cast<std::int64_t>(i) + 3;
    m.meanClusterSize = VALUES[(i + 1) % COUNT];
    m.largestClusterShare = VALUES[(i + 2) % COUNT];
    return m;
}

template <typename Write>
std::vector<std::vector<std::string>> WrittenRows(Write write) {
    FILE* out = std::tmpfile();
    write(out);
    std::rewind(out);
    std::string text;
    char chunk[4096];
    std::size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, out)) > 0) text.append(chunk, got);
    std::fclose(out);
    std::vector<std::vector<std::string>> rows;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> fields;
        std::istringstream in(line);
        for (std::string field; std::getline(in, field, ',');) fields.push_back(field);
        rows.push_back(fields);
    }
    return rows;
}

// The metric columns from `first` on: steps, moves, interface_density,
// clusters, mean_cluster_size, largest_cluster_share; `after` columns follow.
void ExpectMetrics(const std::vector<std::string>& row, std::size_t first, const SMetrics& m, std::size_t after = 0) {
    ASSERT_EQ(row.size(), first + 6 + after);
    EXPECT_EQ(row[first], std::to_string(m.steps));
    EXPECT_EQ(row[first + 1], std::to_string(m.moves));
    EXPECT_EQ(std::strtod(row[first + 2].c_str(), nullptr), m.interfaceDensity) << row[first + 2];
    EXPECT_EQ(row[first + 3], std::to_string(m.clusters));
    EXPECT_EQ(std::strtod(row[first + 4].c_str(), nullptr), m.meanClusterSize) << row[first + 4];
    EXPECT_EQ(std::strtod(row[first + 5].c_str(), nullptr), m.largestClusterShare) << row[first + 5];
}

TEST(CsvWriterTest, RunMetricColumnsReadBackAsTheSameDoubles) {
    CRunRecord record(1, true);
    for (std::size_t i = 0; i < COUNT; ++i) record.frames.push_back({static_cast<std::int64_t>(i) + 1, {}, 1, MetricsOf(i)});
    const auto rows = WrittenRows([&](FILE* out) { WriteRunCsv(out, record); });
    ASSERT_EQ(rows.size(), COUNT + 1);
    for (std::size_t i = 0; i < COUNT; ++i) {
        SCOPED_TRACE("row " + std::to_string(i));
        ExpectMetrics(rows[i + 1], 4, MetricsOf(i));
    }
    // The fewest digits: 19.4, not 19.399999999999999; whole numbers in full.
    EXPECT_EQ(rows[1][6], "19.4");
    EXPECT_EQ(rows[1][8], "0.30000000000000004");
    EXPECT_EQ(rows[4][6], "12");
}

TEST(CsvWriterTest, EnsembleMetricColumnsReadBackAsTheSameDoubles) {
    std::vector<SRunResult> runs;
    for (std::size_t i = 0; i < COUNT; ++i) {
        SRunResult run{static_cast<Seed>(i), 10, 1, 1000.0, 0};
        run.hasMetrics = true;
        run.metrics = MetricsOf(i);
        run.frozen = static_cast<std::int32_t>(i % 2);
        runs.push_back(run);
    }
    const auto rows = WrittenRows([&](FILE* out) { WriteEnsembleCsv(out, runs, true); });
    ASSERT_EQ(rows.size(), COUNT + 1);
    for (std::size_t i = 0; i < COUNT; ++i) {
        SCOPED_TRACE("row " + std::to_string(i));
        ExpectMetrics(rows[i + 1], 6, MetricsOf(i), 1);
        EXPECT_EQ(rows[i + 1].back(), i % 2 == 1 ? "1" : "0");  // frozen, after the metrics
    }
}

// The header of each table is its layout in the table of report columns, and
// every cell of a real run's rows, read by that column, is the record's
// figure: exactly where the column is meant to be read back, to the six
// decimals of the statistics line otherwise.
void ExpectTable(const std::vector<std::vector<std::string>>& rows, const std::vector<EColumn>& layout,
                 const std::vector<SFigures>& figures) {
    ASSERT_EQ(rows.size(), figures.size() + 1);
    std::vector<std::string> names;
    for (const EColumn c : layout) names.push_back(Column(c).name);
    EXPECT_EQ(rows[0], names);
    for (std::size_t r = 0; r < figures.size(); ++r) {
        ASSERT_EQ(rows[r + 1].size(), layout.size());
        for (std::size_t i = 0; i < layout.size(); ++i) {
            const SColumn& c = Column(layout[i]);
            SCOPED_TRACE("row " + std::to_string(r) + ", " + c.name);
            const std::string& cell = rows[r + 1][i];
            SFigures read;
            if (c.format == EColumnFormat::UtcDate) {
                EXPECT_EQ(cell, FormatUtcDate(static_cast<Seed>(figures[r].*c.whole)));
            } else if (c.format == EColumnFormat::SixDecimals) {
                ASSERT_TRUE(ReadCell(c, cell, read)) << cell;
                EXPECT_NEAR(read.*c.real, figures[r].*c.real, 5e-7);
            } else {
                ASSERT_TRUE(ReadCell(c, cell, read)) << cell;
                EXPECT_EQ(ColumnValue(c, read), ColumnValue(c, figures[r]));
            }
        }
    }
}

TEST(CsvWriterTest, TablesAreTheirLayoutsAndReadBackAsTheRun) {
    SWorldParams params;
    params.width = params.height = 12;
    params.kinds = 3;
    params.rule = ERule::Random;
    for (const bool metrics : {false, true}) {
        SCOPED_TRACE(metrics ? "with metrics" : "without");
        CWorld world(params);
        CRunRecord record(3, metrics);
        RunWorld(world, 99, 40, &record);
        ASSERT_GT(record.frames.size(), 2u);
        std::vector<SFigures> frames;
        for (const SFrameRecord& frame : record.frames) frames.push_back(FiguresOf(frame));
        ExpectTable(WrittenRows([&](FILE* out) { WriteRunCsv(out, record); }), ReplayColumns(metrics), frames);

        std::vector<SRunResult> runs;
        std::vector<SFigures> ends;
        for (const Seed seed : {Seed{5}, Seed{1714564800}}) {
            CWorld again(params);
            runs.push_back(*RunOne(again, seed, 30, metrics));
            ends.push_back(FiguresOf(runs.back()));
        }
        ExpectTable(WrittenRows([&](FILE* out) { WriteEnsembleCsv(out, runs, metrics); }), EnsembleColumns(metrics),
                    ends);
    }
}

}  // namespace
