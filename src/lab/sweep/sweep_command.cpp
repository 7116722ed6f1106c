#include "lab/sweep/sweep_command.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>

#include <CLI/CLI.hpp>

#include "command/model_option_line.h"
#include "lab/sweep/sweep_plot.h"
#include "lab/sweep/sweep_resume.h"
#include "lab/sweep/sweep_summary.h"
#include "engine/world.h"
#include "output/json_text.h"
#include "output/output_file.h"
#include "parallel/mpi_job.h"
#include "parallel/parallel.h"
#include "run/interrupt.h"
#include "run/lab_error.h"
#include "run/memory_limit.h"
#include "run/progress.h"
#include "run/start_time.h"

#ifndef HALVARINE_VERSION
#define HALVARINE_VERSION "unknown"
#endif

namespace {

std::string Manifest(const SSweepPlan& plan, const std::string& commandLine) {
    return "{\n  \"program\": \"halvarine-lab sweep\",\n  \"format\": " + JsonString(SWEEP_FORMAT) +
           ",\n  \"version\": " + JsonString(HALVARINE_VERSION) +
           ",\n  \"command\": " + JsonString(commandLine) + ",\n  \"definition\": " + JsonString(plan.Definition()) +
           ",\n  \"columns\": " + JsonString(SWEEP_CSV_HEADER) + "\n}\n";
}

}  // namespace

std::string ManifestPath(const std::string& csv) { return csv + ".sweep.json"; }

std::shared_ptr<SSweepCommandLine> AddSweepCommand(CLI::App& app) {
    auto line = std::make_shared<SSweepCommandLine>();
    line->jobs = DefaultWorkerThreads();
    CLI::App* command = app.add_subcommand(
        "sweep", "Run every combination of model options given as lists or ranges, several times each");
    line->command = command;
    AddModelOptions(*command, line->text.model);
    command->footer(
        "Model options take a list a,b,c or a range from:to:step (numbers only); a per-kind threshold pair in a "
        "list is written F1/F2.");
    command->add_option("--runs", line->text.runs, "Replicates of every point")
        ->transform(WholeNumber(1, MOST_FRAMES))
        ->capture_default_str();
    command->add_option("--seed", line->text.seed, "Seed of replicate 0; replicate r uses seed + r")
        ->transform(WholeNumber(0, LAST_SEED))
        ->capture_default_str();
    command->add_option("--max-steps", line->text.maxSteps, "Most steps per run")
        ->transform(WholeNumber(1, MOST_FRAMES))
        ->capture_default_str();
    command->add_option("--jobs", line->jobs, JOBS_HELP)->transform(WholeNumber(1, MOST_JOBS))->capture_default_str();
    AddFileOption(*command, "--csv", line->csv,
                  "Write one row per run as it finishes (a fresh sweep empties the file; --resume adds to it)",
                  EFileFormat::CSV);
    AddFileOption(*command, "--summary", line->summary, "Write one row per point: means, sd, 95 % CI",
                  EFileFormat::CSV);
    AddFileOption(*command, "--plot", line->plot, "Write curves (one varying option) or heatmaps (two) as SVG",
                  EFileFormat::SVG);
    command->add_flag("--resume", line->resume, "Finish an interrupted sweep: run only what its --csv lacks");
    command->add_flag("--yes", line->text.yes, "Allow more than " + std::to_string(MAX_RUNS_UNASKED) + " runs");
    command->add_flag("--check", line->check, "Recount every world after every step; stop on a difference");
    return line;
}

SParallelResults<SRunFigures> RunSweepPlan(const SSweepPlan& plan, const SParallelPlan& parallel, bool check,
                                           const std::function<void(std::int64_t, const SRunFigures&)>& deliver,
                                           const std::function<void(std::int64_t)>& progress) {
    const auto makeWorker = [&plan, check] {
        auto world = std::make_shared<std::unique_ptr<CWorld>>();
        auto point = std::make_shared<std::int64_t>(-1);
        return [&plan, check, world, point](std::int64_t run, SRunFigures& out, const std::atomic<bool>& stop) {
            // A worker keeps its world while its runs stay on one point.
            if (*point != plan.PointOf(run)) {
                *point = plan.PointOf(run);
                world->reset();  // never two worlds of one worker at once, as the memory check counts
                *world = std::make_unique<CWorld>(plan.points[static_cast<std::size_t>(*point)]);
                if (check) (*world)->SetCheckEveryStep(true);
            }
            const std::optional<SRunFigures> finished = RunSweepRun(**world, plan.SeedOf(run), plan.maxSteps, stop);
            if (finished) out = *finished;
            return finished.has_value();
        };
    };
    return RunParallel<SRunFigures>(parallel, makeWorker, deliver, progress);
}

int RunSweepCommand(const SSweepCommandLine& line) {
    // The manifest counts: a summary written over it would leave the CSV
    // without the file that --resume checks it against.
    RefuseSharedOutputs({{"--csv", line.csv},
                         {"--csv's manifest", line.csv.empty() ? "" : ManifestPath(line.csv)},
                         {"--summary", line.summary},
                         {"--plot", line.plot}});
    const SSweepPlan plan = MakePlan(line.text);
    const bool first = MpiRank() == 0;
    if (line.resume && line.csv.empty()) throw CLabError(EXIT_USAGE, "--resume needs the sweep's --csv FILE");
    const bool drawable = !plan.varying.empty() && plan.varying.size() <= 2;
    // Each worker holds one world at a time, the largest point's at worst.
    const auto largest = std::max_element(plan.points.begin(), plan.points.end(), [&](const SWorldParams& a, const SWorldParams& b) {
        return CWorld::EstimateBytes(a, line.check) < CWorld::EstimateBytes(b, line.check);
    });
    if (largest != plan.points.end())
        RequireMemoryFor(*largest, std::min<std::int64_t>(line.jobs, plan.RunCount()), 0, line.check,
                         "fewer --jobs or smaller sizes");

    std::vector<SRunFigures> figures;
    std::unique_ptr<COutputFile> summary, plot, manifest;
    std::unique_ptr<CAppendFile> csv;
    if (first) {
        for (const std::string& warning : SameModelWarnings(plan)) Note("warning: " + warning);
        if (!line.plot.empty() && !drawable)
            Note("--plot: " + std::to_string(plan.varying.size()) +
                 " options vary; a plot shows one (curves) or two (heatmaps), so none is written");
        if (line.resume) figures = ReadFinished(plan, line.csv, line.jobs);
        // Every file that can be opened early is, so that a bad path fails
        // before the CSV is touched.
        if (!line.summary.empty()) summary = std::make_unique<COutputFile>(line.summary);
        if (!line.plot.empty() && drawable) plot = std::make_unique<COutputFile>(line.plot);
        if (!line.csv.empty()) {
            if (!line.resume) manifest = std::make_unique<COutputFile>(ManifestPath(line.csv));
            csv = std::make_unique<CAppendFile>(line.csv, line.resume);
            if (!line.resume) {
                csv->Line(SWEEP_CSV_HEADER);
                csv->Flush();
                std::fputs(Manifest(plan, line.typed).c_str(), manifest->Stream());
                manifest->Commit();
            }
        }
    }

    SParallelPlan parallel;
    parallel.first = static_cast<std::int64_t>(figures.size());
    parallel.count = plan.RunCount();
    parallel.jobs = line.jobs;
    CProgress progress(plan.RunCount(), true);
    const auto deliver = [&](std::int64_t run, const SRunFigures& f) {
        figures.push_back(f);
        if (csv == nullptr) return;
        const SSweepRow row{run, plan.PointOf(run), plan.ReplicateOf(run), plan.SeedOf(run), plan.maxSteps,
                            plan.points[static_cast<std::size_t>(plan.PointOf(run))], f};
        csv->Line(FormatSweepRow(row));
    };
    const auto report = [&](std::int64_t done) {
        if (csv != nullptr) csv->Flush();
        if (first) progress.Update(parallel.first + done);
    };
    const auto outcome = RunSweepPlan(plan, parallel, line.check, deliver, report);
    if (!first) return 0;
    progress.Finish();
    if (csv != nullptr) csv->Check();

    if (outcome.interrupted) {
        Note("interrupted: " + std::to_string(figures.size()) + " of " + std::to_string(plan.RunCount()) +
             " runs finished" + (line.csv.empty() ? "" : " and in " + line.csv + "; --resume finishes the rest"));
        return InterruptStatus();
    }
    const std::vector<SPointSummary> points = SummarisePoints(plan, figures);
    if (summary != nullptr) {
        WriteSummaryCsv(summary->Stream(), points);
        summary->Commit();
    }
    if (plot != nullptr) {
        WriteSweepPlot(plot->Stream(), plan, points);
        plot->Commit();
    }
    int converged = 0;
    for (const SRunFigures& f : figures) converged += static_cast<int>(f.converged);
    // The speed is that of the runs made here: a resumed sweep read the others.
    const std::int64_t made = plan.RunCount() - parallel.first;
    const double rate = outcome.seconds > 0 ? static_cast<double>(made) / outcome.seconds : 0;
    const int workers = parallel.jobs + MpiProcesses() - 1;
    std::printf("points: %zu\nruns: %lld (%d per point)\n", plan.points.size(),
                static_cast<long long>(plan.RunCount()), plan.runs);
    if (line.resume)
        std::printf("resumed: %lld runs from %s, %lld run now\n", static_cast<long long>(parallel.first),
                    line.csv.c_str(), static_cast<long long>(made));
    std::printf("converged: %d\nruns per second: %.1f (%d workers, %.1f per worker)\n", converged, rate, workers,
                rate / workers);
    return 0;
}
