// The table of report columns: the layouts it makes, cells that read back as
// the figures written, figures that do not apply, and the metrics line.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "run/number_text.h"
#include "run/report_columns.h"

namespace {

// Figures with values of every kind a column takes: short decimals that %.17g
// would lengthen, ones that need 17 digits, thirds, whole numbers, tiny ones.
SFigures Sample() {
    SFigures f;
    f.steps = 538;
    f.moves = 331;
    f.likenessPercent = 73.78367875647669;
    f.unhappyPercent = 0.0;
    f.interfaceDensity = 0.1 + 0.2;
    f.clusters = 9;
    f.meanClusterSize = 160.0;
    f.largestClusterShare = 0.9611398963730569;
    f.meanRunLength = 1.0 / 3.0;
    f.meanRunLengthSkippingEmpty = 1e-7;
    f.dissimilarity = 0.16944444444444445;
    f.frame = 539;
    f.frames = 540;
    f.second = 1714564800;
    f.moved = 2;
    f.converged = 1;
    f.frozen = 0;
    return f;
}

// Each report's columns as the lab has always written them: a file read by
// column position stays readable.
TEST(ReportColumnsTest, LayoutsKeepTheirColumns) {
    const std::string metrics = "steps,moves,interface_density,clusters,mean_cluster_size,largest_cluster_share";
    const struct {
        std::vector<EColumn> layout;
        std::string names;
    } cases[] = {
        {ReplayColumns(false), "frame,likeness_percent,unhappy_percent,moved"},
        {ReplayColumns(true), "frame,likeness_percent,unhappy_percent,moved," + metrics},
        {EnsembleColumns(false), "second,start_utc,converged,frames,likeness_percent,unhappy_percent,frozen"},
        {EnsembleColumns(true),
         "second,start_utc,converged,frames,likeness_percent,unhappy_percent," + metrics + ",frozen"},
        {MetricColumns(),
         "steps,moves,likeness_percent,unhappy_percent,interface_density,clusters,mean_cluster_size,"
         "largest_cluster_share,mean_run_length,mean_run_length_skipping_empty,dissimilarity"},
    };
    for (const auto& c : cases) EXPECT_EQ(ColumnNames(c.layout), c.names);
}

// Every row reads and writes the figure its format says, names are unique in
// their group, and every metric has its part of the metrics line.
TEST(ReportColumnsTest, EveryRowIsWhole) {
    std::set<std::string> names[2];
    for (const SColumn& c : ReportColumns()) {
        SCOPED_TRACE(c.name);
        const bool whole = c.format == EColumnFormat::Whole || c.format == EColumnFormat::UtcDate;
        EXPECT_EQ(c.whole != nullptr, whole);
        EXPECT_EQ(c.real != nullptr, !whole);
        EXPECT_GT(std::strlen(c.description), 0u);
        EXPECT_TRUE(names[static_cast<int>(c.group)].insert(c.name).second) << "named twice";
        EXPECT_EQ(c.phrase != nullptr, c.group == EColumnGroup::Metric);
    }
}

// A cell read back is the figure written, bit for bit, for every column but the
// statistics line's six decimals and the date, which are for a person.
TEST(ReportColumnsTest, CellsReadBackAsTheFiguresWritten) {
    const SFigures written = Sample();
    for (const SColumn& c : ReportColumns()) {
        SCOPED_TRACE(c.name);
        const std::string text = CellText(c, written);
        SFigures read;
        if (c.format == EColumnFormat::UtcDate) {
            EXPECT_EQ(text, "2024-05-01 12:00:00");
            EXPECT_FALSE(ReadCell(c, text, read));
            continue;
        }
        ASSERT_TRUE(ReadCell(c, text, read)) << text;
        if (c.format == EColumnFormat::SixDecimals) {
            EXPECT_EQ(text, c.real == &SFigures::likenessPercent ? "73.783679" : "0.000000");
            EXPECT_NEAR(read.*c.real, written.*c.real, 5e-7);
        } else {
            EXPECT_EQ(ColumnValue(c, read), ColumnValue(c, written)) << text;
        }
    }
    EXPECT_EQ(CellText(Column(EColumn::Dissimilarity), written), "0.16944444444444445");
    EXPECT_EQ(CellText(Column(EColumn::MeanClusterSize), written), "160");
    EXPECT_EQ(CellText(Column(EColumn::InterfaceDensity), written), "0.30000000000000004");
}

TEST(ReportColumnsTest, CellsThatAreNotFiguresAreRefused) {
    const struct {
        EColumn column;
        const char* text;
    } cases[] = {{EColumn::Steps, "12.5"}, {EColumn::Steps, ""},          {EColumn::Clusters, "-"},
                 {EColumn::Moves, "1e3"},  {EColumn::Dissimilarity, "x"}, {EColumn::Dissimilarity, "nan"},
                 {EColumn::Likeness, "1,5"}};
    for (const auto& c : cases) {
        SFigures read;
        EXPECT_FALSE(ReadCell(Column(c.column), c.text, read)) << Column(c.column).name << " = " << c.text;
    }
}

// A figure that does not apply to the world's space (NaN) keeps its column:
// its cell is empty and reads back as NaN, and the metrics line leaves it out.
TEST(ReportColumnsTest, AFigureThatDoesNotApplyLeavesAnEmptyCell) {
    SFigures f = Sample();
    f.dissimilarity = std::numeric_limits<double>::quiet_NaN();
    f.meanRunLength = std::numeric_limits<double>::quiet_NaN();
    const std::vector<EColumn> layout = MetricColumns();
    const std::vector<std::string> cells = SplitText(RowText(layout, f), ',');
    ASSERT_EQ(cells.size(), layout.size());
    for (std::size_t i = 0; i < layout.size(); ++i) {
        const SColumn& c = Column(layout[i]);
        SCOPED_TRACE(c.name);
        EXPECT_EQ(cells[i].empty(), !Applies(c, f));
        EXPECT_EQ(cells[i].empty(), layout[i] == EColumn::Dissimilarity || layout[i] == EColumn::MeanRunLength);
    }
    SFigures read;
    ASSERT_TRUE(ReadCell(Column(EColumn::Dissimilarity), "", read));
    EXPECT_TRUE(std::isnan(read.dissimilarity));
    const std::string line = MetricsLine(f);
    EXPECT_EQ(line.find("dissimilarity"), std::string::npos) << line;
    EXPECT_EQ(line.find("runs of"), std::string::npos) << line;
    EXPECT_NE(line.find(" (0.00 with empty cells skipped)"), std::string::npos) << line;
}

// The line replay --metrics writes: every metric, in the table's order, each
// rounded as printf rounds it; the largest cluster's share in percent.
TEST(ReportColumnsTest, MetricsLineHoldsEveryMetric) {
    EXPECT_EQ(MetricsLine(Sample()),
              "538 steps, 331 moves, likeness 73.7837%, unhappy 0.0000%, interface density 0.3000, 9 clusters of "
              "160.0 agents on average, the largest holding 96.11% of its kind, runs of 0.33 agents on average "
              "(0.00 with empty cells skipped), dissimilarity 0.1694");
}

// Where each figure comes from: a recorded frame's line, with or without
// metrics, and an ensemble run's end.
TEST(ReportColumnsTest, FiguresOfARecordAndOfARun) {
    SFrameRecord frame{12, SStatistics{30.0, 4, 40}, 3, SMetrics{}};
    frame.metrics.clusters = 5;
    const SFigures a = FiguresOf(frame);
    EXPECT_EQ(a.frame, 12);
    EXPECT_EQ(a.moved, 3);
    EXPECT_EQ(a.clusters, 5);
    EXPECT_EQ(a.likenessPercent, 75.0);
    EXPECT_EQ(a.unhappyPercent, 10.0);

    SRunResult run{7, 101, 1, 300.0, 0};
    run.agents = 400;
    run.frozen = 0;
    run.metrics.steps = 100;
    const SFigures b = FiguresOf(run);
    EXPECT_EQ(RowText(EnsembleColumns(true), b), "7,1970-01-01 00:00:07,1,101,75.000000,0.000000,100,0,0,0,0,0,0");
}

}  // namespace
