// docs/lab/columns.md, the table of report columns that docs/lab.md shows, is
// made from the table itself: a column added, renamed or moved to another
// report fails here until the page's file is made anew.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "lab/sweep/sweep_run.h"
#include "lab/sweep/sweep_summary.h"
#include "run/report_columns.h"

namespace {

bool Holds(const std::vector<EColumn>& layout, EColumn column) {
    return std::find(layout.begin(), layout.end(), column) != layout.end();
}

// Words for the "written as" cell. A format without a case here falls through to the empty string
// and leaves that cell blank.
const char* FormatText(EColumnFormat format) {
    switch (format) {
        case EColumnFormat::Whole: return "whole number";
        case EColumnFormat::Shortest: return "shortest exact";
        case EColumnFormat::SixDecimals: return "six decimals";
        case EColumnFormat::UtcDate: return "UTC date";
    }
    return "";
}

std::string ColumnsPage() {
    // A sweep's row takes its figures from two lists, joined here into a copy. Their order does
    // not matter, as the layouts are only searched for membership.
    std::vector<EColumn> sweep = SweepFigureColumns();
    sweep.insert(sweep.end(), SweepLaterFigureColumns().begin(), SweepLaterFigureColumns().end());
    const struct {
        const char* name;
        std::vector<EColumn> layout;
    } reports[] = {
        {"replay", ReplayColumns(false)},
        {"replay --metrics", ReplayColumns(true)},
        {"ensemble", EnsembleColumns(false)},
        {"ensemble --metrics", EnsembleColumns(true)},
        {"sweep row", sweep},
        {"sweep summary, metrics line, `World.metrics()`", MetricColumns()},
    };
    std::ostringstream page;
    page << "| column | figure | written as | in |\n|---|---|---|---|\n";
    // Rows follow the order of ReportColumns(), and each index is cast straight to an EColumn, so
    // the enum's values have to run from 0 in step with that table.
    for (std::size_t i = 0; i < ReportColumns().size(); ++i) {
        const auto column = static_cast<EColumn>(i);
        const SColumn& c = Column(column);
        std::string in;
        // Names are joined in the order of the reports array, with "; " before each but the first:
        // a column found only in the two replay layouts gives "replay; replay --metrics". A column
        // in no layout gets an empty cell.
        for (const auto& report : reports)
            if (Holds(report.layout, column)) in += (in.empty() ? "" : "; ") + std::string(report.name);
        page << "| `" << c.name << "` | " << c.description << " | " << FormatText(c.format) << " | " << in
             << " |\n";
    }
    return page.str();
}

TEST(ReportColumnsDocsTest, ThePagesTableIsTheTables) {
    const std::string path = std::string(HALVARINE_SOURCE_DIR) + "/docs/lab/columns.md";
    std::ifstream in(path);
    std::stringstream text;
    // A file that cannot be opened leaves text empty. The comparison then fails, because the page
    // has at least its heading lines.
    text << in.rdbuf();
    EXPECT_EQ(text.str(), ColumnsPage()) << "write " << path << " anew from the table above";
}

}  // namespace
