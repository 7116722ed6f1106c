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
    const std::string form =
        QuotedValue(text) + " is not STEP:F or STEP:F1,F2,... (a step from 1, thresholds from 0 to 1, one per kind)";
    const std::size_t colon = text.find(':');
    if (colon == std::string::npos || colon == 0) Bad(form);
    const std::string step = text.substr(0, colon);
    if (step.find_first_not_of("0123456789") != std::string::npos || step.size() > 12) Bad(form);
    SThresholdChange change;
    change.from = std::stoll(step);
    if (change.from < 1) Bad(form);
    std::vector<std::string> values;
    std::size_t start = colon + 1;
    for (;;) {
        const std::size_t comma = text.find(',', start);
        values.push_back(text.substr(start, comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    if (values.size() > static_cast<std::size_t>(MAX_KINDS)) Bad(form);
    change.given = static_cast<int>(values.size());
    for (int k = 0; k < MAX_KINDS; ++k)
        if (!ParseThreshold(values[static_cast<std::size_t>(change.given == 1 ? 0 : std::min(k, change.given - 1))],
                            change.threshold[k]))
            Bad(form);
    return change;
}

void CheckThresholdChanges(const std::vector<SThresholdChange>& changes, const SWorldParams& params) {
    for (const SThresholdChange& change : changes) {
        if (params.likeCount >= 0)
            Bad("changes thresholds, and --like-count " + std::to_string(params.likeCount) +
                " asks for a count of like neighbours instead");
        if (change.given != 1 && change.given != params.kinds)
            Bad(ChangeOption(change).substr(9) + " gives " + std::to_string(change.given) + " thresholds for " +
                std::to_string(params.kinds) + " kinds: give one, or one for each kind");
    }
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
    bool same = true;
    for (int k = 1; k < change.given; ++k) same = same && change.threshold[k] == change.threshold[0];
    if (!same)
        for (int k = 1; k < change.given; ++k) option += "," + ShortestNumber(change.threshold[k]);
    return option;
}

void ApplyThresholdChanges(const std::vector<SThresholdChange>& changes, CWorld& world) {
    for (const SThresholdChange& change : changes)
        if (change.from == world.Steps() + 1) {
            for (int k = 0; k < world.Params().kinds; ++k) world.SetThreshold(k, change.threshold[k]);
        }
}
