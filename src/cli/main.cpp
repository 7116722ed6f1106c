// halvarine-lab's entry point: the table of its commands, each declared and run
// by its own folder (lab/replay, lab/ensemble, lab/sweep, viewer, lab/bench),
// and the one place where a problem becomes a line on standard error and an
// exit status.
#include <CLI/CLI.hpp>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "lab/bench/bench_command.h"
#include "lab/ensemble/ensemble_command.h"
#include "lab/replay/replay_command.h"
#include "lab/sweep/sweep_command.h"
#include "parallel/mpi_job.h"
#include "command/command_line.h"
#include "run/interrupt.h"
#include "run/lab_error.h"
#include "viewer/view_command.h"

namespace {

constexpr const char* DESCRIPTION =
    "Replays Halvarine runs exactly, exports their pictures and plots, runs ensembles and sweeps, shows a run in a "
    "window and times the engine.";

// A command: its options on the app, and its run once they are parsed.
struct SCommand {
    CLI::App* command;
    std::function<int(const std::string& typed)> run;
};

template <typename Line>
SCommand Command(std::shared_ptr<Line> line, int (*run)(const Line&)) {
    return {line->command, [line, run](const std::string& typed) {
                line->typed = typed;
                return run(*line);
            }};
}

// Parses the command line and runs the command it names. Returns the exit
// status; every problem is said here, on the first process of an MPI job.
int Main(int argc, char** argv) {
    CLI::App app{DESCRIPTION, "halvarine-lab"};
    app.require_subcommand(1);
    const std::vector<SCommand> commands = {
        Command(AddReplayCommand(app), RunReplayCommand),
        Command(AddEnsembleCommand(app), RunEnsembleCommand),
        Command(AddSweepCommand(app), RunSweepCommand),
        Command(AddViewCommand(app), RunViewCommand),
        Command(AddBenchCommand(app), RunBenchCommand),
    };
    CheckFlagValues(app);

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
        return app.exit(e);
    } catch (const CLI::Success&) {
        return 0;  // an option that said all there was to say (--preset list)
    } catch (const CLI::ParseError& e) {
        Note(ParseProblem(app, e));
        return EXIT_USAGE;
    }

    // The command line as files record it: the program by its name, not by the
    // path it was started from, which belongs to one machine.
    std::string typed = std::filesystem::path(argv[0]).filename().string();
    for (int i = 1; i < argc; ++i) typed += " " + std::string(argv[i]);
    InstallInterruptHandler();
    try {
        for (const SCommand& command : commands) {
            if (!*command.command) continue;
            RefuseMissingValues(*command.command);
            return command.run(typed);
        }
        return EXIT_USAGE;  // require_subcommand(1) leaves no way here
    } catch (const CLabError& e) {
        // A message that echoes a path or a value as typed stays one line.
        if (MpiRank() == 0) Note(OneLine(e.what()));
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
