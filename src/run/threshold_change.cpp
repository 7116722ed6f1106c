#include "run/threshold_change.h"

#include <algorithm>

#include "run/lab_error.h"
#include "run/model_options.h"
#include "run/number_text.h"

namespace {

bool ParseThreshold(const std::string& text, double& value) {
    return ParseNumber(text, value) && value >= 0.0 && value <= 1.0;
}

[[noreturn]] void Bad(const std::string& problem) { throw CLabError(EXIT_USAGE, "--change: " + problem); }

}  // namespace

SThresholdChange ParseThresholdChange(const std::string& text) {
    const std::string form = "'" + text + "' is not STEP:F or STEP:F1,F2 (a step from 1, thresholds from 0 to 1)";
    const std::size_t colon = text.find(':');
    if (colon == std::string::npos || colon == 0) Bad(form);
    const std::string step = text.substr(0, colon);
    if (step.find_first_not_of("0123456789") != std::string::npos || step.size() > 12) Bad(form);
    SThresholdChange change;
    change.from = std::stoll(step);
    const std::string values = text.substr(colon + 1);
    const std::size_t comma = values.find(',');
    const std::string first = values.substr(0, comma);
    const std::string second = comma == std::string::npos ? first : values.substr(comma + 1);
    if (change.from < 1 || !ParseThreshold(first, change.threshold[0]) || !ParseThreshold(second, change.threshold[1]))
        Bad(form);
    return change;
}

std::vector<SThresholdChange> ParseThresholdChanges(const std::vector<std::string>& texts) {
    std::vector<SThresholdChange> changes;
    for (const std::string& text : texts) changes.push_back(ParseThresholdChange(text));
    std::sort(changes.begin(), changes.end(),
              [](const SThresholdChange& a, const SThresholdChange& b) { return a.from < b.from; });
    for (std::size_t i = 1; i < changes.size(); ++i)
        if (changes[i].from == changes[i - 1].from)
            Bad("step " + std::to_string(changes[i].from) + " is given twice");
    return changes;
}

std::string ChangeOption(const SThresholdChange& change) {
    std::string option = "--change " + std::to_string(change.from) + ":" + ShortestNumber(change.threshold[0]);
    if (change.threshold[1] != change.threshold[0]) option += "," + ShortestNumber(change.threshold[1]);
    return option;
}

void ApplyThresholdChanges(const std::vector<SThresholdChange>& changes, CWorld& world) {
    for (const SThresholdChange& change : changes)
        if (change.from == world.Steps() + 1) {
            world.SetThreshold(0, change.threshold[0]);
            world.SetThreshold(1, change.threshold[1]);
        }
}
