#include "web/web_options.h"

#include <algorithm>
#include <optional>

#include "engine/world.h"
#include "run/lab_error.h"
#include "run/memory_limit.h"
#include "run/model_options.h"
#include "run/number_text.h"
#include "run/start_time.h"
#include "run/threshold_change.h"
#include "viewer/core/pace.h"

namespace {

std::optional<bool> ParseFlag(const std::string& value) {
    if (value.empty() || value == "1" || value == "true" || value == "yes") return true;
    if (value == "0" || value == "false" || value == "no") return false;
    return std::nullopt;
}

bool ParseStep(const std::string& text, std::int64_t& step) {
    if (text.empty() || text.size() > 13 || text.find_first_not_of("0123456789") != std::string::npos) return false;
    step = std::stoll(text);
    return step <= MOST_OPEN_STEP;
}

}  // namespace

std::uint64_t WebRunBytes(const SWorldParams& params) {
    return static_cast<std::uint64_t>(VIEW_WORLDS) * CWorld::EstimateBytes(params, false);
}

SWebOptions ParseWebOptions(const std::vector<std::pair<std::string, std::string>>& parameters, std::uint32_t now,
                            std::uint64_t memoryLimit) {
    SWebOptions options;
    options.view.seed = now;
    SModelOptionText model;
    std::vector<std::string> given;  // the model fields given, in table order of arrival
    std::vector<SThresholdChange> changes;
    bool paused = false;
    const auto bad = [&](const std::string& name, const std::string& value, const std::string& why) {
        options.problems.push_back(name + "=" + value + ": " + why + "; " + name + " left at its default");
    };

    for (const auto& [name, value] : parameters) {
        const SModelOption* row = FindModelOption(name);
        if (row != nullptr && row->text != nullptr) {
            std::string* field = &(model.*row->text);
            if (value.empty()) {
                bad(name, value, "--" + name + ": no value");
            } else {
                *field = value;
                given.push_back(name);
            }
            continue;
        }
        if (name == "seed" || name == "at") {
            if (std::optional<Seed> seed = ParseStartSecond(value))
                options.view.seed = *seed;
            else
                bad(name, value, "neither a second from 0 to " + std::to_string(LAST_SEED) +
                                     " nor a UTC date YYYY-MM-DD HH:MM:SS");
        } else if (row != nullptr) {
            if (std::optional<bool> flag = ParseFlag(value))
                model.*row->flag = *flag;
            else
                bad(name, value, "neither 1 nor 0");
        } else if (name == "change") {
            try {
                changes.push_back(ParseThresholdChange(value));
            } catch (const CLabError& e) {
                bad(name, value, e.what());
            }
        } else if (name == "step") {
            if (!ParseStep(value, options.step))
                bad(name, value, "not a whole number from 0 to " + std::to_string(MOST_OPEN_STEP));
        } else if (name == "speed") {
            double speed = 0.0;
            if (value == "max")
                options.view.speed = 0.0;
            else if (ParseNumber(value, speed) && speed >= MIN_SPEED && speed <= MAX_SET_SPEED)
                options.view.speed = speed;
            else
                bad(name, value, "neither max nor a number of steps a second from 1 to 1048576");
        } else if (name == "paused") {
            if (std::optional<bool> flag = ParseFlag(value))
                paused = *flag;
            else
                bad(name, value, "neither 1 nor 0");
        } else {
            options.problems.push_back(name + "=" + value + ": no such parameter; ignored");
        }
    }

    // Some values make a world only with others (no empty cell needs the swap
    // rule): the model is checked whole, and the option each problem names
    // goes back to its default until the rest make a world.
    // The problem names its option; one not given (a default that the others
    // make wrong), or several together, put the last one given back.
    while (const SParamsProblem problem = CheckModelOptions(model)) {
        const bool named = std::find(given.begin(), given.end(), problem.option) != given.end();
        const std::string culprit = named ? problem.option : given.empty() ? "" : given.back();
        if (culprit.empty()) {
            options.problems.push_back(problem.text + "; the window's model instead");
            model = SModelOptionText{};
            break;
        }
        std::string* field = ModelOptionField(model, culprit);
        bad(culprit, *field, problem.text);
        field->clear();
        given.erase(std::find(given.begin(), given.end(), culprit));
    }
    options.view.params = MakeParams(model);
    // A world the page's memory cannot hold stops the page in the middle of
    // seeding: refused here, before anything is allocated.
    std::string* size = ModelOptionField(model, "size");
    if (memoryLimit > 0 && size != nullptr && !size->empty() && WebRunBytes(options.view.params) > memoryLimit) {
        SWorldParams square = options.view.params;
        int fits = MIN_SIDE;
        for (int low = MIN_SIDE, high = MAX_SIDE; low <= high;) {
            const int side = low + (high - low) / 2;
            square.width = square.height = side;
            if (WebRunBytes(square) <= memoryLimit) {
                fits = side;
                low = side + 1;
            } else {
                high = side - 1;
            }
        }
        const SWorldParams& p = options.view.params;
        bad("size", *size,
            "a " + std::to_string(p.width) + " x " + std::to_string(p.height) + " world needs about " +
                MemoryText(WebRunBytes(p)) + " here, more than the page's " + MemoryText(memoryLimit) +
                "; the largest that fits is size=" + std::to_string(fits));
        size->clear();
        options.view.params = MakeParams(model);
    }

    // A step given twice keeps its first change, as a bad parameter would be left out.
    for (const SThresholdChange& change : changes) {
        bool twice = false;
        for (const SThresholdChange& kept : options.view.changes) twice = twice || kept.from == change.from;
        if (twice) {
            options.problems.push_back("change=" + ChangeOption(change).substr(9) + ": step " +
                                       std::to_string(change.from) + " has a change already; ignored");
            continue;
        }
        options.view.changes.push_back(change);
    }
    std::sort(options.view.changes.begin(), options.view.changes.end(),
              [](const SThresholdChange& a, const SThresholdChange& b) { return a.from < b.from; });
    options.view.paused = paused || options.step > 0;
    return options;
}

std::string WebQuery(const SViewOptions& view, const std::vector<SThresholdChange>& changes, std::int64_t step) {
    std::string query = "seed=" + std::to_string(view.seed);
    // The options that differ from the window's, as DescribeParams gives them.
    for (const SModelOption& option : ModelOptions()) {
        const std::string value = option.format(view.params);
        if (!value.empty()) query += std::string("&") + option.name + "=" + value;
    }
    // Every change, those still ahead too: the link's run has the same future.
    for (const SThresholdChange& c : changes) query += "&change=" + ChangeOption(c).substr(9);  // after "--change "
    if (view.speed == 0.0)
        query += "&speed=max";
    else if (view.speed != DEFAULT_SPEED)
        query += "&speed=" + ShortestNumber(view.speed);
    query += "&step=" + std::to_string(step);
    return query;
}
