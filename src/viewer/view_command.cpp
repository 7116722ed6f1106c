#include "viewer/view_command.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <ctime>

#include "run/lab_error.h"
#include "viewer/core/pace.h"
#include "run/start_time.h"

namespace {

constexpr std::int64_t LAST_SEED = 4294967295;
constexpr std::int64_t MOST_STEPS = 1000000000000;

[[noreturn]] void Bad(const std::string& option, const std::string& problem) {
    throw CLabError(EXIT_USAGE, option + ": " + problem);
}

double Speed(const std::string& text) {
    if (text.empty()) return DEFAULT_SPEED;
    if (text == "max") return 0.0;
    double value = 0.0;
    if (!ParseNumber(text, value) || value < MIN_SPEED || value > MAX_SET_SPEED)
        Bad("--speed", "'" + text + "' is neither max nor a number of steps a second from 1 to 1048576");
    return value;
}

}  // namespace

CLI::App* AddViewCommand(CLI::App& app, SViewCommandLine& line) {
    CLI::App* command = app.add_subcommand("view", "Watch a run in a window, step it both ways, change its threshold");
    CLI::Option* at = command->add_option("--at", line.at, "Start second as a UTC date, \"YYYY-MM-DD HH:MM:SS\"")
                          ->type_name("DATE");
    CLI::Option* seed = command->add_option("--seed", line.seed, "Start second as a number (default: the current one)")
                            ->type_name("N")
                            ->check(CLI::Range(std::int64_t{0}, LAST_SEED));
    at->excludes(seed);
    AddModelOptions(*command, line.model);
    command->add_option("--speed", line.speed, "Steps a second, 1 to 1048576, or max (default 20)")->type_name("N|max");
    command->add_flag("--paused", line.paused, "Start paused at step 0");
    command->add_option("--pause-at", line.pauseAt, "Pause on reaching this step")
        ->type_name("STEP")
        ->check(CLI::Range(std::int64_t{1}, MOST_STEPS));
    command->add_option("--change", line.changes,
                        "From step STEP on, the threshold F (or F1,F2 per kind); may be given many times")
        ->type_name("STEP:F");
    return command;
}

SViewOptions MakeViewOptions(const SViewCommandLine& line) {
    SViewOptions options;
    options.params = MakeParams(line.model);
    if (!line.at.empty()) {
        const std::optional<Seed> second = ParseUtcDate(line.at);
        if (!second) Bad("--at", "'" + line.at + "' is not a UTC date YYYY-MM-DD HH:MM:SS from 1970 to 2106");
        options.seed = *second;
    } else if (line.seed >= 0) {
        options.seed = static_cast<Seed>(line.seed);
    } else {
        // The window's own choice, so that a run started now is the window's run.
        options.seed = static_cast<Seed>(std::time(nullptr));
    }
    options.speed = Speed(line.speed);
    options.paused = line.paused;
    options.pauseAt = line.pauseAt;
    options.changes = ParseThresholdChanges(line.changes);
    return options;
}
