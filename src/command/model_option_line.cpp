#include "command/model_option_line.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <string>

void AddModelOptions(CLI::App& command, SModelOptionText& text, const std::vector<SModelOption>& rows) {
    for (const SModelOption& row : rows) {
        const std::string name = std::string("--") + row.name;
        if (row.flag != nullptr) {
            command.add_flag(name, text.*row.flag, row.help);
            continue;
        }
        CLI::Option* option = command.add_option(name, text.*row.text, row.help)->type_name(row.typeName);
        if (name != "--preset") continue;
        option->each([&command](const std::string& preset) {
            if (preset != "list") return;
            // The list ends the parse before CLI11 reports what was left over,
            // so an unknown option or a stray word beside it is left to the
            // parse to report.
            if (!command.remaining().empty() ||
                (command.get_parent() != nullptr && !command.get_parent()->remaining().empty()))
                return;
            std::fputs(PresetList().c_str(), stdout);
            throw CLI::Success();
        });
    }
}
