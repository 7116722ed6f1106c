#include "lab/ensemble/ensemble_command.h"

#include <cstdio>
#include <memory>

#include "output/csv_writer.h"
#include "lab/ensemble/ensemble.h"
#include "output/ensemble_summary.h"
#include "run/lab_error.h"
#include "run/model_options.h"
#include "parallel/mpi_job.h"
#include "output/output_file.h"
#include "run/progress.h"
#include "output/svg_plot.h"

int RunEnsembleCommand(const SEnsembleCommandOptions& options) {
    const std::optional<Seed> from = ParseStartSecond(options.from);
    if (!from)
        throw CLabError(EXIT_USAGE, "--from: '" + options.from +
                                        "' is neither a second (0 to 4294967295) nor a UTC date "
                                        "YYYY-MM-DD HH:MM:SS");
    if (static_cast<std::uint64_t>(*from) + static_cast<std::uint64_t>(options.count) > SEED_COUNT)
        throw CLabError(EXIT_USAGE, "--count: the seconds run past 4294967295");

    SEnsembleOptions plan;
    plan.from = *from;
    plan.count = options.count;
    plan.jobs = std::min(options.jobs, options.count);
    plan.maxFrames = options.maxFrames;
    plan.params = options.params;
    plan.metrics = options.metrics;
    plan.check = options.check;
    // Inside an MPI job the other processes only run what the first hands out.
    if (MpiRank() != 0) {
        RunEnsemble(plan, [](int) {});
        return 0;
    }

    auto csv = options.csv.empty() ? nullptr : std::make_unique<COutputFile>(options.csv);
    auto plot = options.plot.empty() ? nullptr : std::make_unique<COutputFile>(options.plot);

    CProgress progress(options.count);
    const SEnsembleResult result = RunEnsemble(plan, [&](int done) { progress.Update(done); });
    progress.Finish();

    // Every thread here and one worker in each other process of an MPI job.
    PrintSummary(stdout, Summarise(result.runs), result.seconds, plan.jobs + MpiProcesses() - 1);
    std::fflush(stdout);
    if (csv != nullptr) {
        WriteEnsembleCsv(csv->Stream(), result.runs, options.metrics);
        csv->Commit();
    }
    if (plot != nullptr) {
        const std::string described = DescribeParams(options.params);
        const std::string title = std::to_string(options.count) + " Halvarine runs started from " +
                                  FormatUtcDate(*from) + " UTC" + (described.empty() ? "" : ", " + described);
        WriteHistogramPlot(plot->Stream(), result.runs, title);
        plot->Commit();
    }
    if (result.interrupted) {
        Note("interrupted: " + std::to_string(result.runs.size()) + " of " + std::to_string(options.count) +
             " runs finished");
        return EXIT_INTERRUPTED;
    }
    return 0;
}
