#include "command/command_line.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cctype>
#include <optional>
#include <vector>

#include "run/lab_error.h"
#include "run/number_text.h"
#include "run/start_time.h"

namespace {

const CLI::Validator UTC_DATE(
    [](std::string& text) {
        // An empty value is refused as every option's is (RefuseMissingValues).
        return text.empty() || ParseUtcDate(text)
                   ? std::string()
                   : QuotedValue(text) + " is not a UTC date YYYY-MM-DD HH:MM:SS from 1970 to 2106";
    },
    "YYYY-MM-DD HH:MM:SS", "UTC date");

// The words CLI11 lets a flag take after "=", in small letters. CLI11 itself
// also takes any number (--wrap=3 would mean on), which no one means.
const char* const FLAG_WORDS[] = {"true", "false", "on", "off", "yes", "no", "1", "0"};

const CLI::Validator FLAG_VALUE(
    [](std::string& value) {
        // A flag given alone reaches its check as "true" or as nothing.
        if (value.empty()) return std::string();
        std::string lower = value;
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        for (const char* word : FLAG_WORDS)
            if (lower == word) return std::string();
        return "takes no value, or on or off (true/false, yes/no, 1/0) after '=', not " + QuotedValue(value);
    },
    "");

std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Extensions people give files, and what each names. A writer takes the ones
// of its own format; the others contradict it.
struct SKnownExtension {
    const char* extension;
    const char* names;
    std::optional<EFileFormat> format;  // none: a format the lab does not write
};

const SKnownExtension KNOWN_EXTENSIONS[] = {
    {"png", "a PNG picture", EFileFormat::PNG},
    {"gif", "a GIF", EFileFormat::GIF},
    {"jpg", "a JPEG picture", std::nullopt},
    {"jpeg", "a JPEG picture", std::nullopt},
    {"webp", "a WebP picture", std::nullopt},
    {"bmp", "a BMP picture", std::nullopt},
    // The video writer's container is always MP4, whatever the name.
    {"mp4", "an MP4 video", EFileFormat::MP4},
    {"m4v", "an MP4 video", EFileFormat::MP4},
    {"mkv", "a Matroska video", std::nullopt},
    {"webm", "a WebM video", std::nullopt},
    {"avi", "an AVI video", std::nullopt},
    {"svg", "an SVG drawing", EFileFormat::SVG},
    {"pdf", "a PDF document", std::nullopt},
    {"csv", "a CSV table", EFileFormat::CSV},
    {"tsv", "a tab-separated table", std::nullopt},
    // A CSV is plain text, so a CSV writer takes .txt as well (below).
    {"txt", "plain text", std::nullopt},
    {"json", "JSON", std::nullopt},
};

// What a writer writes, as the refusal says it.
const char* Writes(EFileFormat format) {
    switch (format) {
        case EFileFormat::PNG:
            return "a PNG picture (.png)";
        case EFileFormat::GIF:
            return "an animated GIF (.gif)";
        case EFileFormat::MP4:
            return "an MP4 video (.mp4)";
        case EFileFormat::SVG:
            return "an SVG drawing (.svg)";
        case EFileFormat::CSV:
            return "a CSV table (.csv)";
    }
    return "";
}

// The extension of the last part of path, in small letters; empty when it has
// none (a leading dot starts a name, not an extension).
std::string ExtensionOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t dot = path.rfind('.');
    if (dot == std::string::npos || dot <= start) return {};
    return Lower(path.substr(dot + 1));
}

CLI::Validator WrittenAs(const std::string& option, EFileFormat format) {
    return CLI::Validator(
        [option, format](std::string& path) {
            const std::string extension = ExtensionOf(path);
            if (format == EFileFormat::CSV && extension == "txt") return std::string();
            for (const SKnownExtension& known : KNOWN_EXTENSIONS) {
                if (extension != known.extension) continue;
                if (known.format == format) return std::string();
                return QuotedValue(path) + " names " + known.names + ", but " + option + " writes " + Writes(format);
            }
            return std::string();
        },
        "");
}

// Edits between a and b: a letter added, dropped, changed, or two neighbours
// swapped, each one edit.
std::size_t EditDistance(const std::string& a, const std::string& b) {
    std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
    for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
    for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t change = a[i - 1] == b[j - 1] ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + change});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    }
    return d[a.size()][b.size()];
}

// An argument that is meant as an option: a dash and a name, not a number.
bool LooksLikeOption(const std::string& argument) {
    double number = 0.0;
    return argument.size() > 1 && argument[0] == '-' && !ParseNumber(argument, number);
}

// The option as typed, without a value given with "=".
std::string OptionPart(const std::string& argument) { return argument.substr(0, argument.find('=')); }

// The first option of command that took another of its options as its value.
CLI::Option* OptionTakingAnOption(CLI::App& command) {
    for (CLI::Option* option : command.get_options()) {
        if (option->count() == 0 || option->get_expected_min() == 0) continue;
        for (const std::string& value : option->results())
            if (LooksLikeOption(value) && command.get_option_no_throw(OptionPart(value)) != nullptr) return option;
    }
    return nullptr;
}

// CLI11's names of the types it reads, as a person would ask for them.
std::string TypeWords(const std::string& type) {
    if (type == "INT" || type == "UINT") return "a whole number";
    if (type == "FLOAT") return "a number";
    if (type == "TEXT") return "text";
    return type;
}

// A range check's description, "INT in [1 - 1000000000]", as "1 to 1000000000";
// empty for any other.
std::string RangeWords(const std::string& description) {
    const std::size_t open = description.find(" in [");
    const std::size_t dash = description.find(" - ", open);
    if (open == std::string::npos || dash == std::string::npos || description.back() != ']') return {};
    return description.substr(open + 5, dash - open - 5) + " to " +
           description.substr(dash + 3, description.size() - dash - 4);
}

// What option wants, "N, 0 to 4294967295; start second ...": its type name,
// its range when it has one, and its help.
std::string Wants(CLI::Option& option) {
    // The full type name is the option's own followed by ":" and each check's
    // description; the range, if any, is one of those.
    std::string type = option.get_type_name();
    std::string range;
    for (int i = 0;; ++i) {
        const CLI::Validator* check = nullptr;
        try {
            check = option.get_validator(i);
        } catch (const CLI::OptionNotFound&) {
            break;
        }
        const std::string description = check->get_description();
        if (description.empty()) continue;
        const std::size_t at = type.rfind(":" + description);
        if (at != std::string::npos) type.erase(at, description.size() + 1);
        if (range.empty()) range = RangeWords(description);
    }
    std::string help = option.get_description();
    // "Start second ..." reads on in small letters; "PNG ..." keeps its capitals.
    if (help.size() > 1 && std::isupper(static_cast<unsigned char>(help[0])) &&
        std::islower(static_cast<unsigned char>(help[1])))
        help[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(help[0])));
    return TypeWords(type) + (range.empty() ? "" : ", " + range) + (help.empty() ? "" : "; " + help);
}

// "twice", "3 times".
std::string Times(std::size_t count) { return count == 2 ? "twice" : std::to_string(count) + " times"; }

// "'1' and '2'", "'1', '2' and '3'".
std::string ValuesList(const std::vector<std::string>& values) {
    std::string text;
    for (std::size_t i = 0; i < values.size(); ++i)
        text += (i == 0 ? "" : i + 1 == values.size() ? " and " : ", ") + QuotedValue(values[i]);
    return text;
}

// The first option of command given more often than it takes values.
CLI::Option* OptionGivenTooOften(CLI::App& command) {
    for (CLI::Option* option : command.get_options()) {
        const int most = std::max(option->get_items_expected_max(), 1);
        if (option->get_multi_option_policy() == CLI::MultiOptionPolicy::Throw &&
            option->count() > static_cast<std::size_t>(most))
            return option;
    }
    return nullptr;
}

// "replay, ensemble, sweep, view or bench": the commands of app.
std::string CommandNames(CLI::App& app) {
    const std::vector<CLI::App*> commands = app.get_subcommands([](CLI::App*) { return true; });
    std::string names;
    for (std::size_t i = 0; i < commands.size(); ++i)
        names += (i == 0 ? "" : i + 1 == commands.size() ? " or " : ", ") + commands[i]->get_name();
    return names;
}

}  // namespace

CLI::Validator WholeNumber(std::int64_t least, std::int64_t most) {
    const std::string range = std::to_string(least) + " to " + std::to_string(most);
    return CLI::Validator(
        [least, most, range](std::string& value) {
            if (value.empty()) return std::string("the value is empty");
            const std::string refusal = "must be a whole number from " + range + ", not " + QuotedValue(value);
            if (value.find_first_not_of("0123456789") != std::string::npos) return refusal;
            const std::size_t first = std::min(value.find_first_not_of('0'), value.size() - 1);
            const std::string digits = value.substr(first);
            // 18 digits fit in 64 bits, and no range reaches them.
            if (digits.size() > 18) return refusal;
            const long long number = std::stoll(digits);
            if (number < least || number > most) return refusal;
            value = digits;
            return std::string();
        },
        "INT in [" + std::to_string(least) + " - " + std::to_string(most) + "]");
}

void CheckFlagValues(CLI::App& app) {
    for (CLI::App* command : app.get_subcommands([](CLI::App*) { return true; })) {
        for (CLI::Option* option : command->get_options()) {
            if (option->get_expected_max() == 0 && option != command->get_help_ptr()) option->check(FLAG_VALUE);
        }
    }
}

void AddStartOptions(CLI::App& command, std::string& at, std::int64_t& seed, const std::string& seedHelp) {
    CLI::Option* atOption = command.add_option("--at", at, "Start second as a UTC date, \"YYYY-MM-DD HH:MM:SS\"")
                                ->type_name("DATE")
                                ->check(UTC_DATE);
    CLI::Option* seedOption = command.add_option("--seed", seed, seedHelp)
                                  ->type_name("N")
                                  ->transform(WholeNumber(0, LAST_SEED));
    atOption->excludes(seedOption);
}

CLI::Option* AddFileOption(CLI::App& command, const std::string& name, std::string& path, const std::string& help,
                           EFileFormat format) {
    return command.add_option(name, path, help)->type_name("FILE")->check(WrittenAs(name, format));
}

std::string NearestOptions(const CLI::App& command, const std::string& typed) {
    std::string name = Lower(OptionPart(typed));
    name.erase(0, name.find_first_not_of('-'));
    if (name.empty()) return {};
    const std::size_t near = name.size() <= 4 ? 1 : name.size() <= 8 ? 2 : 3;
    std::vector<std::string> nearest, started;
    std::size_t best = near + 1;
    for (const CLI::Option* option : command.get_options()) {
        for (const std::string& known : option->get_lnames()) {
            if (name.size() >= 3 && known.compare(0, name.size(), name) == 0) started.push_back("--" + known);
            const std::size_t distance = EditDistance(name, known);
            if (distance > near) continue;
            if (distance < best) {
                best = distance;
                nearest.clear();
            }
            if (distance == best) nearest.push_back("--" + known);
        }
    }
    const std::vector<std::string>& names = nearest.empty() ? started : nearest;
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i)
        text += (i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + names[i];
    return text;
}

std::string NeedsValueMessage(CLI::Option& option) { return option.get_name() + " needs a value: " + Wants(option); }

std::string ParseProblem(CLI::App& app, const CLI::ParseError& error) {
    const std::vector<CLI::App*> parsed = app.get_subcommands();
    // A program of commands that got none; a lone command (Python's date,
    // parsed as --at alone) is its own command.
    const bool hasCommands = !app.get_subcommands([](CLI::App*) { return true; }).empty();
    if (parsed.empty() && hasCommands) {
        // A misspelt command is left over as an extra word, and CLI11 then only
        // says that a command is missing.
        const std::vector<std::string> extra = app.remaining();
        if (extra.empty()) return "no command given (use " + CommandNames(app) + ")";
        return std::string("unknown ") + (extra.front().rfind('-', 0) == 0 ? "option " : "command ") +
               QuotedValue(extra.front()) + " (use " + CommandNames(app) + ")";
    }
    CLI::App& command = parsed.empty() ? app : *parsed.front();
    // "--png --seed 1": the value went missing, whatever CLI11 then tripped on.
    if (CLI::Option* option = OptionTakingAnOption(command)) return NeedsValueMessage(*option);
    for (CLI::App* holder : {&command, &app}) {
        for (const std::string& extra : holder->remaining()) {
            if (!LooksLikeOption(extra)) continue;
            const std::string nearest = NearestOptions(*holder, extra);
            return "unknown option " + OneLine(OptionPart(extra)) + (nearest.empty() ? "" : "; did you mean " + nearest + "?");
        }
    }
    for (CLI::App* holder : {&command, &app}) {
        const std::vector<std::string> extra = holder->remaining();
        if (!extra.empty())
            return "unexpected argument " + QuotedValue(extra.front()) +
                   ": a value follows its option (--size 80), and a flag (--wrap) takes none";
    }
    const std::string text = error.what();
    if (dynamic_cast<const CLI::ArgumentMismatch*>(&error) != nullptr) {
        // CLI11 says "--seed: 1 required N:INT in [0 - 4294967295] missing".
        const std::string missing = " missing";
        if (text.size() > missing.size() && text.compare(text.size() - missing.size(), missing.size(), missing) == 0) {
            if (CLI::Option* option = command.get_option_no_throw(text.substr(0, text.find(':'))))
                return NeedsValueMessage(*option);
        }
        if (CLI::Option* option = OptionGivenTooOften(command))
            return option->get_name() + " was given " + Times(option->count()) + ": " + ValuesList(option->results());
    }
    if (dynamic_cast<const CLI::ExcludesError*>(&error) != nullptr) {
        for (CLI::Option* option : command.get_options()) {
            if (option->count() == 0) continue;
            for (const CLI::Option* excluded : option->get_excludes())
                if (excluded->count() > 0)
                    return "give " + option->get_name() + " or " + excluded->get_name() + ", not both";
        }
    }
    if (dynamic_cast<const CLI::RequiredError*>(&error) != nullptr) {
        for (CLI::Option* option : command.get_options())
            if (option->get_required() && option->count() == 0)
                return command.get_name() + " needs " + option->get_name() + ": " + Wants(*option);
    }
    // The checks' own words ("--frames: must be a whole number ..."), which
    // quote their values; CLI11's may hold a value as typed.
    return OneLine(text);
}

void RefuseMissingValues(CLI::App& command) {
    if (CLI::Option* option = OptionTakingAnOption(command))
        throw CLabError(EXIT_USAGE, NeedsValueMessage(*option));
    for (const CLI::Option* option : command.get_options()) {
        if (option->count() == 0 || option->get_expected_min() == 0) continue;
        for (const std::string& value : option->results())
            if (value.empty())
                throw CLabError(EXIT_USAGE, option->get_name() + (option->get_type_name() == "FILE"
                                                                      ? ": the file name is empty"
                                                                      : ": the value is empty"));
    }
}
