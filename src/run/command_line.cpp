/*
 * Declares a command's start options and, once CLI11 has parsed the line, refuses empty values.
 * Format and range are checked during the parse, but the date check lets empty text through, so
 * RefuseEmptyValues has to run after the parse and before the values are used.
 */
#include "run/command_line.h"

#include <CLI/CLI.hpp>

#include "run/lab_error.h"
#include "run/start_time.h"

namespace {

const CLI::Validator UTC_DATE(
    [](std::string& text) {
        // An empty value is refused as every option's is (RefuseEmptyValues).
        return text.empty() || ParseUtcDate(text)
                   ? std::string()
                   : "'" + text + "' is not a UTC date YYYY-MM-DD HH:MM:SS from 1970 to 2106";
    },
    "YYYY-MM-DD HH:MM:SS", "UTC date");

}  // namespace

void AddStartOptions(CLI::App& command, std::string& at, std::int64_t& seed, const std::string& seedHelp) {
    CLI::Option* atOption = command.add_option("--at", at, "Start second as a UTC date, \"YYYY-MM-DD HH:MM:SS\"")
                                ->type_name("DATE")
                                ->check(UTC_DATE);
    CLI::Option* seedOption = command.add_option("--seed", seed, seedHelp)
                                  ->type_name("N")
                                  ->check(CLI::Range(std::int64_t{0}, LAST_SEED));
    // One call covers both directions, since CLI11 records the exclusion on both options.
    atOption->excludes(seedOption);
}

void RefuseEmptyValues(const CLI::App& command) {
    for (const CLI::Option* option : command.get_options()) {
        // Options that were not given have no results to look at, and those with an expected
        // minimum of 0, such as flags, may stand without a value.
        if (option->count() == 0 || option->get_expected_min() == 0) continue;
        for (const std::string& value : option->results())
            if (value.empty())
                throw CLabError(EXIT_USAGE, option->get_name() + (option->get_type_name() == "FILE"
                                                                      ? ": the file name is empty"
                                                                      : ": the value is empty"));
    }
}
