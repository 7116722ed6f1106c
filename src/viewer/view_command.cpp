/*
 * Turns the words given to the view command into a checked set of options and opens the window on
 * them. AddViewCommand ties each option to a field of one shared struct, which the parse of the
 * command line fills. Only after that parse can RunViewCommand read the struct: it has
 * MakeViewOptions convert and check the fields, weighs the memory, then hands over to RunView
 * until the window closes.
 */
#include "viewer/view_command.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <ctime>

#include "command/model_option_line.h"
#include "run/lab_error.h"
#include "run/memory_limit.h"
#include "run/progress.h"
#include "run/number_text.h"
#include "run/start_time.h"
#include "viewer/core/pace.h"
#include "viewer/viewer.h"

namespace {

constexpr std::int64_t MOST_STEPS = 1000000000000;

[[noreturn]] void Bad(const std::string& option, const std::string& problem) {
    throw CLabError(EXIT_USAGE, option + ": " + problem);
}

// Steps a second; 0.0 stands for max, as SViewOptions::speed has it. No text means the option was
// not given.
double Speed(const std::string& text) {
    if (text.empty()) return DEFAULT_SPEED;
    if (text == "max") return 0.0;
    double value = 0.0;
    if (!ParseNumber(text, value) || value < MIN_SPEED || value > MAX_SET_SPEED)
        Bad("--speed", QuotedValue(text) + " is neither max nor a number of steps a second from " +
                           ShortestNumber(MIN_SPEED) + " to " + ShortestNumber(MAX_SET_SPEED));
    return value;
}

}  // namespace

// The parser keeps references to the fields of line, so the caller must hold the returned pointer
// until the parse is over.
std::shared_ptr<SViewCommandLine> AddViewCommand(CLI::App& app) {
    auto line = std::make_shared<SViewCommandLine>();
    CLI::App* command = app.add_subcommand("view", "Watch a run in a window, step it both ways, change its threshold");
    line->command = command;
    AddStartOptions(*command, line->at, line->seed, "Start second as a number (default: the current one)");
    AddModelOptions(*command, line->model);
    command
        ->add_option("--speed", line->speed,
                     "Steps a second, " + ShortestNumber(MIN_SPEED) + " to " + ShortestNumber(MAX_SET_SPEED) +
                         ", or max (default " + ShortestNumber(DEFAULT_SPEED) + ")")
        ->type_name("N|max");
    command->add_flag("--paused", line->paused, "Start paused at step 0");
    // The range starts at 1, which leaves 0 in pauseAt to mean that no pause was asked for.
    command->add_option("--pause-at", line->pauseAt, "Pause on reaching this step")
        ->type_name("STEP")
        ->transform(WholeNumber(1, MOST_STEPS));
    command->add_option("--change", line->changes,
                        "From step STEP on, the threshold F (or F1,F2 per kind); may be given many times")
        ->type_name("STEP:F");
    return line;
}

SViewOptions MakeViewOptions(const SViewCommandLine& line) {
    SViewOptions options;
    options.params = MakeParams(line.model);
    // A date wins over a seed. The seed field starts at -1, so 0 counts as a seed given, not as a
    // missing one.
    if (!line.at.empty()) {
        // A date the parse took (AddStartOptions).
        options.seed = ParseUtcDate(line.at).value();
    } else if (line.seed >= 0) {
        options.seed = static_cast<Seed>(line.seed);
    } else {
        // The window's own choice, so that a run started now is the window's run.
        options.seed = static_cast<Seed>(std::time(nullptr));
    }
    options.speed = Speed(line.speed);
    options.paused = line.paused;
    options.pauseAt = line.pauseAt;
    // The check needs the model, so params must be made before this.
    options.changes = ParseThresholdChanges(line.changes);
    CheckThresholdChanges(options.changes, options.params);
    return options;
}

int RunViewCommand(const SViewCommandLine& line) {
    SViewOptions options = MakeViewOptions(line);
    // Comes before RunView, which makes the worlds.
    RequireMemoryFor(options.params, VIEW_WORLDS, 0, false, "a smaller --size");
    // Must outlive RunView: its callback is used again whenever a restart seeds the world.
    CSeedingProgress seeding("the " + std::to_string(options.params.width) + " x " +
                             std::to_string(options.params.height) + " world");
    options.seedProgress = seeding.Callback();
    return RunView(options);
}
