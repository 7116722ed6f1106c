// One row per point of a sweep: every metric's mean, standard deviation and
// 95 % confidence interval over the point's replicates, and the share that
// converged.
#pragma once

#include <cstdio>
#include <vector>

#include "lab/sweep/sweep_plan.h"
#include "lab/sweep/sweep_run.h"

// The summary takes every metric of the table of report columns, in its order
// (run/report_columns.h): this many.
int MetricCount();
// The summary's columns hold the first metrics before noise, the rest after it.
constexpr int METRICS_BEFORE_NOISE = 8;
// Metric m of the summary (0 = steps) and its value in a run's figures.
const SColumn& SummaryMetric(int metric);
// The summary's number of a metric column.
int SummaryMetricOf(EColumn column);
double MetricValue(const SRunFigures& figures, int metric);

struct SMetricStats {
    double mean = 0.0;
    double sd = 0.0;    // sample standard deviation; 0 for one replicate
    double low = 0.0;   // mean -/+ t(0.975, n - 1) sd / sqrt(n); the mean itself for one replicate
    double high = 0.0;
};

struct SPointSummary {
    std::int64_t point = 0;
    SWorldParams params;
    int runs = 0;
    int converged = 0;
    std::vector<SMetricStats> stats;  // one per metric, in the summary's order
};

// figures holds every run's figures, in run order.
std::vector<SPointSummary> SummarisePoints(const SSweepPlan& plan, const std::vector<SRunFigures>& figures);

// The two-sided 95 % quantile of Student's t with df degrees of freedom.
double StudentT975(int df);

void WriteSummaryCsv(FILE* out, const std::vector<SPointSummary>& points);
