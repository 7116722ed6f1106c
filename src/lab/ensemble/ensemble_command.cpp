/*
 * Connects the ensemble command line to the runs and their outputs. AddEnsembleCommand() binds the
 * options to a shared line object, PlanEnsemble() checks it and turns it into SEnsembleOptions,
 * and RunEnsembleCommand() plays the plan, prints the summary and writes the CSV and plot that
 * were asked for. An unreadable start second or a range past the last seed leaves as CLabError
 * before a run starts.
 */
#include "lab/ensemble/ensemble_command.h"

#include <CLI/CLI.hpp>
#include <cstdio>
#include <memory>

#include "command/model_option_line.h"
#include "lab/ensemble/ensemble.h"
#include "output/csv_writer.h"
#include "output/ensemble_summary.h"
#include "output/output_file.h"
#include "output/svg_plot.h"
#include "parallel/mpi_job.h"
#include "parallel/parallel.h"
#include "run/interrupt.h"
#include "run/lab_error.h"
#include "run/memory_limit.h"
#include "run/progress.h"
#include "run/start_time.h"

std::shared_ptr<SEnsembleCommandLine> AddEnsembleCommand(CLI::App& app) {
    auto line = std::make_shared<SEnsembleCommandLine>();
    // Set before --jobs is declared, because capture_default_str() records the value at that
    // moment for the help text.
    line->jobs = DefaultWorkerThreads();
    CLI::App* command = app.add_subcommand("ensemble", "Run many consecutive start seconds and summarise them");
    line->command = command;
    command->add_option("--from", line->from, "First start second: a number or a UTC date")
        ->type_name("SECOND")
        ->required();
    command->add_option("--count", line->count, "Number of consecutive start seconds")
        ->required()
        ->transform(WholeNumber(1, MOST_FRAMES));
    command->add_option("--jobs", line->jobs, JOBS_HELP)
        ->transform(WholeNumber(1, MOST_JOBS))
        ->capture_default_str();
    AddModelOptions(*command, line->model);
    CLI::Option* maxFrames = command->add_option("--max-frames", line->maxFrames, "Most frames per run")
                                 ->transform(WholeNumber(1, MOST_FRAMES))
                                 ->capture_default_str();
    // Writes to the same field as --max-frames; excludes() makes giving both a parse error, so
    // neither silently overrides the other.
    command->add_option("--max-steps", line->maxFrames, "The same: most steps (frames) per run")
        ->transform(WholeNumber(1, MOST_FRAMES))
        ->excludes(maxFrames);
    AddFileOption(*command, "--csv", line->csv, "Write one row per start second as CSV", EFileFormat::CSV);
    AddFileOption(*command, "--plot", line->plot, "Write a histogram of frames to convergence as SVG",
                  EFileFormat::SVG);
    command->add_flag("--metrics", line->metrics, "Metric columns in the CSV");
    command->add_flag("--check", line->check, "Recount every world after every step; stop on a difference");
    return line;
}

SEnsembleOptions PlanEnsemble(const SEnsembleCommandLine& line) {
    const SWorldParams params = MakeParams(line.model);
    const std::optional<Seed> from = ParseStartSecond(line.from);
    if (!from)
        throw CLabError(EXIT_USAGE, "--from: " + QuotedValue(line.from) + " is neither a second (0 to " +
                                        std::to_string(LAST_SEED) + ") nor a UTC date YYYY-MM-DD HH:MM:SS");
    // Widened to 64 bits before adding, as a 32-bit sum could wrap: 4294967295 + 2 would come out
    // as 1 and pass.
    if (static_cast<std::uint64_t>(*from) + static_cast<std::uint64_t>(line.count) > SEED_COUNT)
        throw CLabError(EXIT_USAGE, "--count: the seconds run past " + std::to_string(LAST_SEED));

    SEnsembleOptions plan;
    plan.from = *from;
    plan.count = line.count;
    // RunEnsembleCommand() bases the memory check and the summary's worker count on this, so jobs
    // that would find no seed are not counted.
    plan.jobs = std::min(line.jobs, line.count);
    plan.maxFrames = line.maxFrames;
    plan.params = params;
    plan.metrics = line.metrics;
    plan.check = line.check;
    return plan;
}

int RunEnsembleCommand(const SEnsembleCommandLine& line) {
    RefuseSharedOutputs({{"--csv", line.csv}, {"--plot", line.plot}});
    const SEnsembleOptions plan = PlanEnsemble(line);
    RequireMemoryFor(plan.params, plan.jobs, 0, plan.check, "fewer --jobs or a smaller --size");
    // Inside an MPI job the other processes only run what the first hands out.
    if (MpiRank() != 0) {
        // Takes the same plan as the first process but shows no progress, prints no summary and
        // makes no output file.
        RunEnsemble(plan, [](int) {});
        return 0;
    }

    // An option left out gives a null pointer, which the writing steps below test for. Both
    // objects are made before the runs start.
    auto csv = line.csv.empty() ? nullptr : std::make_unique<COutputFile>(line.csv);
    auto plot = line.plot.empty() ? nullptr : std::make_unique<COutputFile>(line.plot);

    CProgress progress(line.count);
    const SEnsembleResult result = RunEnsemble(plan, [&](int done) { progress.Update(done); });
    progress.Finish();

    // Every thread here and one worker in each other process of an MPI job.
    PrintSummary(stdout, Summarise(result.runs), result.seconds, plan.jobs + MpiProcesses() - 1);
    std::fflush(stdout);
    if (csv != nullptr) {
        WriteEnsembleCsv(csv->Stream(), result.runs, line.metrics);
        // Comes only after the whole table has been written; an exception on the way skips it.
        csv->Commit();
    }
    if (plot != nullptr) {
        const std::string described = DescribeParams(plan.params);
        const std::string title = std::to_string(line.count) + " Halvarine runs started from " +
                                  FormatUtcDate(plan.from) + " UTC" + (described.empty() ? "" : ", " + described);
        WriteHistogramPlot(plot->Stream(), result.runs, title);
        plot->Commit();
    }
    // Reached after the summary and the files are done, so an interrupted ensemble still leaves
    // those for its finished runs, then adds the note and returns its own exit status.
    if (result.interrupted) {
        Note("interrupted: " + std::to_string(result.runs.size()) + " of " + std::to_string(line.count) +
             " runs finished");
        return InterruptStatus();
    }
    return 0;
}
