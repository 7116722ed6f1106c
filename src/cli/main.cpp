// halvarine-lab: replays any Halvarine run exactly from its start second,
// exports its pictures, animation, table and plot, and runs ensembles of many
// start seconds headless. The window program itself stays as it is.
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cstdint>
#include <cstdio>
#include <thread>

#include "lab/bench/bench_command.h"
#include "lab/ensemble/ensemble_command.h"
#include "run/interrupt.h"
#include "run/lab_error.h"
#include "run/model_options.h"
#include "parallel/mpi_job.h"
#include "lab/replay/replay_command.h"
#include "lab/sweep/sweep_command.h"
#include "run/threshold_change.h"
#include "viewer/view_command.h"
#include "viewer/viewer.h"

namespace {

constexpr std::int64_t LAST_SEED = 4294967295;
constexpr int MOST_FRAMES = 1000000000;
constexpr int MOST_CELL_PIXELS = 64;

// An option given with an empty value ("--threshold ''") is a mistake, not a
// request for the default.
void RefuseEmptyValues(const CLI::App& command) {
    for (const CLI::Option* option : command.get_options()) {
        if (option->count() == 0 || option->get_expected_min() == 0) continue;
        for (const std::string& value : option->results())
            if (value.empty())
                throw CLabError(EXIT_USAGE, option->get_name() + (option->get_type_name() == "FILE"
                                                                      ? ": the file name is empty"
                                                                      : ": the value is empty"));
    }
}


const CLI::Validator UTC_DATE(
    [](std::string& text) {
        return ParseUtcDate(text) ? std::string()
                                  : "'" + text + "' is not a UTC date YYYY-MM-DD HH:MM:SS from 1970 to 2106";
    },
    "YYYY-MM-DD HH:MM:SS", "UTC date");

// Worker threads by default: one per core, or one per process inside an MPI
// job, which places one process per core itself.
int Cores() {
    if (InMpiJob()) return 1;
    const unsigned cores = std::thread::hardware_concurrency();
    return cores > 0 ? static_cast<int>(cores) : 1;
}

// The whole command: parse, check, run. Returns the exit status.
int Main(int argc, char** argv) {
    CLI::App app{"Replays Halvarine runs exactly, exports their pictures and plots, runs ensembles.",
                 "halvarine-lab"};
    app.require_subcommand(1);

    SReplayOptions replay;
    std::string at;
    std::int64_t seed = -1;
    CLI::App* replayCommand =
        app.add_subcommand("replay", "Print the window's statistics lines for one start second");
    CLI::Option* atOption =
        replayCommand->add_option("--at", at, "Start second as a UTC date, \"YYYY-MM-DD HH:MM:SS\"")
            ->type_name("DATE")
            ->check(UTC_DATE);
    CLI::Option* fromRowOption =
        replayCommand->add_option("--from-row", replay.fromRow, "Repeat run RUN of a sweep's CSV and check its figures")
            ->type_name("FILE:RUN");
    CLI::Option* seedOption =
        replayCommand->add_option("--seed", seed, "Start second as the number the window passes to srand")
            ->type_name("N")
            ->check(CLI::Range(std::int64_t{0}, LAST_SEED));
    atOption->excludes(seedOption);
    SModelOptionText replayModel;
    AddModelOptions(*replayCommand, replayModel);
    CLI::Option* framesOption = replayCommand->add_option("--frames", replay.frames, "Most frames to run")
        ->check(CLI::Range(1, MOST_FRAMES))
        ->capture_default_str();
    CLI::Option* maxStepsOption =
        replayCommand->add_option("--max-steps", replay.frames, "The same: most steps (frames) to run")
            ->check(CLI::Range(1, MOST_FRAMES))
            ->excludes(framesOption);
    const auto framesGiven = [&] { return framesOption->count() + maxStepsOption->count() > 0; };
    CLI::Option* pngOption =
        replayCommand->add_option("--png", replay.png, "Write the window's picture at the end as PNG")
        ->type_name("FILE");
    replayCommand->add_option("--png-frame", replay.pngFrame, "With --png: the picture presented at the end of frame K")
        ->check(CLI::Range(1, MOST_FRAMES))
        ->needs(pngOption);
    replayCommand->add_option("--gif", replay.gif, "Write the presented pictures as an animated GIF")
        ->type_name("FILE");
    replayCommand->add_option("--video", replay.video, "Write the presented pictures as H.264 video (MP4)")
        ->type_name("FILE");
    replayCommand->add_option("--fps", replay.fps, "With --video: pictures per second")
        ->check(CLI::Range(1, 1000))
        ->capture_default_str();
    replayCommand->add_option("--every", replay.every,
                              "Every N-th line, CSV row, GIF and video picture (1, N+1, 2N+1, ... and the last)")
        ->check(CLI::Range(1, MOST_FRAMES));
    replayCommand->add_option("--csv", replay.csv, "Write one row per frame as CSV")
        ->type_name("FILE");
    replayCommand->add_option("--plot", replay.plot, "Write likeness and unhappy share per frame as SVG")
        ->type_name("FILE");
    replayCommand->add_option("--cell", replay.cell, "Picture pixels per cell (default: fits the grid's size)")
        ->type_name("PX")
        ->check(CLI::Range(1, MOST_CELL_PIXELS));
    replayCommand->add_flag("--metrics", replay.metrics,
                            "Metric columns in the CSV, and the last line's metrics on standard error");
    replayCommand->add_flag("--check", replay.check, "Recount the whole world after every step; stop on a difference");
    std::vector<std::string> replayChanges;
    CLI::Option* changeOption =
        replayCommand
            ->add_option("--change", replayChanges,
                         "From step STEP on, threshold F (F1,F2: one per kind); may be given many times")
            ->type_name("STEP:F");

    SEnsembleCommandOptions ensemble;
    ensemble.jobs = Cores();
    CLI::App* ensembleCommand =
        app.add_subcommand("ensemble", "Run many consecutive start seconds and summarise them");
    ensembleCommand->add_option("--from", ensemble.from, "First start second: a number or a UTC date")
        ->type_name("SECOND")
        ->required();
    ensembleCommand->add_option("--count", ensemble.count, "Number of consecutive start seconds")
        ->required()
        ->check(CLI::Range(1, MOST_FRAMES));
    ensembleCommand->add_option("--jobs", ensemble.jobs, "Worker processes")
        ->check(CLI::Range(1, 1024))
        ->capture_default_str();
    SModelOptionText ensembleModel;
    AddModelOptions(*ensembleCommand, ensembleModel);
    CLI::Option* maxFramesOption =
        ensembleCommand->add_option("--max-frames", ensemble.maxFrames, "Most frames per run")
            ->check(CLI::Range(1, MOST_FRAMES))
            ->capture_default_str();
    ensembleCommand->add_option("--max-steps", ensemble.maxFrames, "The same: most steps (frames) per run")
        ->check(CLI::Range(1, MOST_FRAMES))
        ->excludes(maxFramesOption);
    ensembleCommand->add_option("--csv", ensemble.csv, "Write one row per start second as CSV")
            ->type_name("FILE");
    ensembleCommand->add_option("--plot", ensemble.plot, "Write a histogram of frames to convergence as SVG")
            ->type_name("FILE");
    ensembleCommand->add_flag("--metrics", ensemble.metrics, "Metric columns in the CSV");
    ensembleCommand->add_flag("--check", ensemble.check, "Recount every world after every step; stop on a difference");

    SSweepOptions sweep;
    sweep.jobs = Cores();
    CLI::App* sweepCommand = app.add_subcommand(
        "sweep", "Run every combination of model options given as lists or ranges, several times each");
    AddModelOptions(*sweepCommand, sweep.text.model);
    sweepCommand->footer(
        "Model options take a list a,b,c or a range from:to:step (numbers only); a per-kind threshold pair in a "
        "list is written F1/F2.");
    sweepCommand->add_option("--runs", sweep.text.runs, "Replicates of every point")
        ->check(CLI::Range(1, MOST_FRAMES))
        ->capture_default_str();
    sweepCommand->add_option("--seed", sweep.text.seed, "Seed of replicate 0; replicate r uses seed + r")
        ->check(CLI::Range(std::int64_t{0}, LAST_SEED))
        ->capture_default_str();
    sweepCommand->add_option("--max-steps", sweep.text.maxSteps, "Most steps per run")
        ->check(CLI::Range(1, MOST_FRAMES))
        ->capture_default_str();
    sweepCommand->add_option("--jobs", sweep.jobs, "Worker threads (per process in an MPI job)")
        ->check(CLI::Range(1, 1024))
        ->capture_default_str();
    sweepCommand->add_option("--csv", sweep.csv, "Append one row per run as it finishes")->type_name("FILE");
    sweepCommand->add_option("--summary", sweep.summary, "Write one row per point: means, sd, 95 % CI")
            ->type_name("FILE");
    sweepCommand->add_option("--plot", sweep.plot, "Write curves (one varying option) or heatmaps (two) as SVG")
            ->type_name("FILE");
    sweepCommand->add_flag("--resume", sweep.resume, "Finish an interrupted sweep: run only what its --csv lacks");
    sweepCommand->add_flag("--yes", sweep.text.yes, "Allow more than 1000000 runs");
    sweepCommand->add_flag("--check", sweep.check, "Recount every world after every step; stop on a difference");

    SViewCommandLine viewLine;
    CLI::App* viewCommand = AddViewCommand(app, viewLine);

    SBenchOptions bench;
    CLI::App* benchCommand = app.add_subcommand(
        "bench", "Time a fixed set of runs and print a signature of all their results");
    benchCommand->add_flag("--quick", bench.quick, "A tenth of the runs (another signature)");

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        // A misspelt command is left over as an extra word, and CLI11 then only
        // says that a command is missing.
        const std::vector<std::string> extra = app.remaining();
        if (app.get_subcommands().empty() && !extra.empty())
            Note(std::string("unknown ") + (extra.front().rfind('-', 0) == 0 ? "option" : "command") + " '" +
                 extra.front() + "' (use replay, ensemble, sweep, view or bench)");
        else
            Note(e.what());
        return EXIT_USAGE;
    }

    InstallInterruptHandler();
    try {
        for (const CLI::App* command : app.get_subcommands()) RefuseEmptyValues(*command);
        if (*viewCommand) return RunView(MakeViewOptions(viewLine));
        if (*replayCommand) {
            // Inside an MPI job one process replays; the others have nothing to do.
            if (MpiRank() != 0) return 0;
            replay.params = MakeParams(replayModel);
            replay.changes = ParseThresholdChanges(replayChanges);
            if (fromRowOption->count() > 0) {
                if (!at.empty() || seed >= 0 || replayModel.Given() || framesGiven() || changeOption->count() > 0)
                    throw CLabError(EXIT_USAGE, "--from-row: the row gives the model, the seed and the cap");
                LoadSweepRow(replay);
                return RunReplay(replay);
            }
            if (at.empty() == (seed < 0))
                throw CLabError(EXIT_USAGE, "replay: give the start second as either --at DATE or --seed N");
            replay.seed = at.empty() ? static_cast<Seed>(seed) : *ParseUtcDate(at);
            return RunReplay(replay);
        }
        if (*benchCommand) return MpiRank() == 0 ? RunBenchCommand(bench) : 0;
        if (*sweepCommand) {
            for (int i = 0; i < argc; ++i) sweep.commandLine += (i ? " " : "") + std::string(argv[i]);
            return RunSweepCommand(sweep);
        }
        ensemble.params = MakeParams(ensembleModel);
        return RunEnsembleCommand(ensemble);
    } catch (const CLabError& e) {
        if (MpiRank() == 0) Note(e.what());
        return e.Status();
    }
}

}  // namespace

int main(int argc, char** argv) {
    StartMpiJob(&argc, &argv);
    const int status = Main(argc, argv);
    EndMpiJob();
    return status;
}
