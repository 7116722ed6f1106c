/*
 * Reduces a sweep's figures to one set of statistics per point and writes them as CSV.
 * SummarisePoints takes each point's consecutive block of runs and works out mean, standard
 * deviation and confidence bounds for each metric, with StudentT975 giving the interval's factor;
 * WriteSummaryCsv prints the result. A metric is an index into MetricColumns(), and the statistics
 * vector, the header and the cells all rely on that one order.
 */
#include "lab/sweep/sweep_summary.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "lab/sweep/sweep_run.h"
#include "run/number_text.h"

// metric must lie in 0 to MetricCount() - 1, as the index is not checked. The static list is built
// once.
const SColumn& SummaryMetric(int metric) {
    static const std::vector<EColumn> metrics = MetricColumns();
    return Column(metrics[static_cast<std::size_t>(metric)]);
}

// A column that is no metric gives MetricCount(), one past the last valid index.
int SummaryMetricOf(EColumn column) {
    const std::vector<EColumn> metrics = MetricColumns();
    return static_cast<int>(std::find(metrics.begin(), metrics.end(), column) - metrics.begin());
}

int MetricCount() { return static_cast<int>(MetricColumns().size()); }

double MetricValue(const SRunFigures& f, int metric) { return ColumnValue(SummaryMetric(metric), f); }

double StudentT975(int df) {
    static const double TABLE[] = {12.706, 4.303, 3.182, 2.776, 2.571, 2.447, 2.365, 2.306, 2.262, 2.228,
                                   2.201,  2.179, 2.160, 2.145, 2.131, 2.120, 2.110, 2.101, 2.093, 2.086,
                                   2.080,  2.074, 2.069, 2.064, 2.060, 2.056, 2.052, 2.048, 2.045, 2.042};
    // A single replicate has df 0, and this 0 makes its interval collapse to the mean.
    if (df < 1) return 0.0;
    if (df <= 30) return TABLE[df - 1];
    // Between the tabled 30, 40, 60, 120 and infinity, linear in 1 / df.
    static const double DF[] = {30, 40, 60, 120, 1e300};
    static const double T[] = {2.042, 2.021, 2.000, 1.980, 1.960};
    for (int i = 0; i < 4; ++i)
        if (df <= DF[i + 1]) {
            const double a = 1.0 / DF[i], b = 1.0 / DF[i + 1], x = 1.0 / df;
            // For df 35 the neighbours are 30 and 40: (1/30 - 1/35) / (1/30 - 1/40) is 0.571, so
            // the result is 2.042 - 0.021 * 0.571, or 2.030. The 1e300 entry serves as infinity,
            // which gives 1.970 at df 240.
            return T[i] + (T[i + 1] - T[i]) * (a - x) / (a - b);
        }
    return 1.960;
}

std::vector<SPointSummary> SummarisePoints(const SSweepPlan& plan, const std::vector<SRunFigures>& figures) {
    const int metricCount = MetricCount();
    std::vector<SPointSummary> points;
    for (std::size_t p = 0; p < plan.points.size(); ++p) {
        SPointSummary s;
        s.stats.resize(static_cast<std::size_t>(metricCount));
        s.point = static_cast<std::int64_t>(p);
        s.params = plan.points[p];
        s.runs = plan.runs;
        // A point's runs lie side by side in figures: with 5 runs, point 2 owns entries 10 to 14.
        // figures must hold points times runs entries.
        const std::size_t first = p * static_cast<std::size_t>(plan.runs);
        for (int r = 0; r < plan.runs; ++r)
            s.converged += static_cast<int>(figures[first + static_cast<std::size_t>(r)].converged);
        for (int m = 0; m < metricCount; ++m) {
            double sum = 0.0;
            for (int r = 0; r < plan.runs; ++r) sum += MetricValue(figures[first + static_cast<std::size_t>(r)], m);
            SMetricStats& st = s.stats[static_cast<std::size_t>(m)];
            st.mean = sum / plan.runs;
            // Dividing by runs - 1 needs two runs; a single one keeps the sd of 0 it was made
            // with.
            if (plan.runs > 1) {
                double squares = 0.0;
                for (int r = 0; r < plan.runs; ++r) {
                    const double d = MetricValue(figures[first + static_cast<std::size_t>(r)], m) - st.mean;
                    squares += d * d;
                }
                st.sd = std::sqrt(squares / (plan.runs - 1));
            }
            // Figures 2, 4 and 6 have mean 4 and sd 2, so half is 4.303 * 2 / sqrt(3), about 4.97,
            // and the bounds are -0.97 and 8.97. Nothing clips them to a metric's range.
            const double half = StudentT975(plan.runs - 1) * st.sd / std::sqrt(static_cast<double>(plan.runs));
            st.low = st.mean - half;
            st.high = st.mean + half;
        }
        points.push_back(s);
    }
    return points;
}

void WriteSummaryCsv(FILE* out, const std::vector<SPointSummary>& points) {
    const int metricCount = MetricCount();
    std::fputs("point,width,height,vacancy,share,threshold_1,threshold_2,neighbourhood,radius,wrap,rule,draws,runs,"
               "converged_share",
               out);
    // Has to be called with the same ranges as stats below, or names and cells part ways.
    const auto names = [out](int from, int to) {
        for (int m = from; m < to; ++m) {
            const char* const name = SummaryMetric(m).name;
            std::fprintf(out, ",%s_mean,%s_sd,%s_ci95_low,%s_ci95_high", name, name, name, name);
        }
    };
    names(0, METRICS_BEFORE_NOISE);
    std::fputs(",noise", out);
    names(METRICS_BEFORE_NOISE, metricCount);
    std::fputs(",kinds,shares,thresholds,max_likeness,like_count\n", out);
    for (const SPointSummary& s : points) {
        const SWorldParams& p = s.params;
        std::string row = std::to_string(s.point) + "," + std::to_string(p.width) + "," + std::to_string(p.height) +
                          "," + ShortestNumber(p.vacancy) + "," + ShortestNumber(p.share[0]) + "," +
                          ShortestNumber(p.threshold[0]) + "," + ShortestNumber(p.threshold[1]) + "," +
                          NeighbourhoodName(p.neighbourhood) + "," + std::to_string(p.radius) + "," +
                          (p.wrap ? "1" : "0") + "," + RuleName(p.rule) + "," + DrawsName(p.draws) + "," +
                          std::to_string(s.runs) + "," + ShortestNumber(static_cast<double>(s.converged) / s.runs);
        const auto stats = [&](int from, int to) {
            for (int m = from; m < to; ++m) {
                const SMetricStats& st = s.stats[static_cast<std::size_t>(m)];
                // A figure that does not apply leaves NaN, so empty cells.
                for (const double v : {st.mean, st.sd, st.low, st.high})
                    row += "," + (std::isnan(v) ? std::string() : ShortestNumber(v));
            }
        };
        stats(0, METRICS_BEFORE_NOISE);
        row += "," + ShortestNumber(p.noise);
        stats(METRICS_BEFORE_NOISE, metricCount);
        row += "," + WantsText(p);
        std::fputs(row.c_str(), out);
        std::fputc('\n', out);
    }
}
