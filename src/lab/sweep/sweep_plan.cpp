#include "lab/sweep/sweep_plan.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "run/lab_error.h"
#include "run/number_text.h"
#include "run/start_time.h"

namespace {

[[noreturn]] void Bad(const std::string& option, const std::string& problem) {
    throw CLabError(EXIT_USAGE, option + ": " + problem);
}

// The attainable likeness values just at or above t: with n neighbours only
// ratios k / m with m <= n occur, so a threshold acts as the smallest of them
// that is at least t.
double EffectiveThreshold(double t, int neighbours) {
    double best = 2.0;
    for (int m = 1; m <= neighbours; ++m)
        for (int k = 0; k <= m; ++k) {
            const double ratio = static_cast<double>(k) / static_cast<double>(m);
            if (ratio >= t && ratio < best) best = ratio;
        }
    return best;
}

// "0.1-0.7": two numbers with a dash between them, a range as people write
// it. "1e-3" is one number, and "-0.1" has nothing before its dash.
bool IsDashedRange(const std::string& text) {
    double a = 0.0, b = 0.0;
    const std::size_t dash = text.find('-', 1);
    return dash != std::string::npos && !ParseNumber(text, a) && ParseNumber(text.substr(0, dash), a) &&
           ParseNumber(text.substr(dash + 1), b);
}

}  // namespace

std::vector<std::string> ExpandThresholds(const std::string& text) {
    const bool drawn = std::any_of(text.begin(), text.end(), [](char c) { return c >= 'a' && c <= 'z'; });
    if (!drawn) return ExpandList("--threshold", text, true);
    // Items are separated by commas; a mix's later levels (F@S, written after
    // a comma or a slash) stay with their mix.
    std::vector<std::string> items;
    for (const std::string& part : SplitText(text, ',')) {
        if (part.empty()) Bad("--threshold", QuotedValue(text) + " has an empty item");
        if (part.find('@') != std::string::npos && part.rfind("mix:", 0) != 0 && !items.empty() &&
            items.back().rfind("mix:", 0) == 0)
            items.back() += "/" + part;
        else
            items.push_back(part);
    }
    return items;
}

std::vector<std::string> ExpandList(const std::string& option, const std::string& text, bool numeric) {
    if (text.empty()) Bad(option, "the list is empty");
    if (text.find(':') == std::string::npos) {
        std::vector<std::string> values = SplitText(text, ',');
        for (const std::string& v : values) {
            if (v.empty()) Bad(option, QuotedValue(text) + " has an empty item");
            if (numeric && IsDashedRange(v))
                Bad(option, QuotedValue(v) + " is not a number; ranges are written from:to:step (" +
                                v.substr(0, v.find('-', 1)) + ":" + v.substr(v.find('-', 1) + 1) + ":STEP)");
        }
        return values;
    }
    if (!numeric) Bad(option, QuotedValue(text) + ": only numbers take a range from:to:step");
    const std::vector<std::string> parts = SplitText(text, ':');
    double from = 0, to = 0, step = 0;
    if (parts.size() != 3 || !ParseNumber(parts[0], from) || !ParseNumber(parts[1], to) ||
        !ParseNumber(parts[2], step))
        Bad(option, QuotedValue(text) + " is not a range from:to:step");
    if (step == 0) Bad(option, QuotedValue(text) + ": the step is 0");
    if ((to - from) * step < 0) Bad(option, QuotedValue(text) + ": the step goes away from " + parts[1]);
    // Count the steps with a little slack, so that 0.1:0.7:0.05 ends on 0.7 and
    // not one step short or past it; each value is rounded to 12 significant
    // digits, so that it reads as written (0.3, not 0.30000000000000004).
    const double span = (to - from) / step;
    if (span > static_cast<double>(MAX_RUNS_UNASKED)) Bad(option, QuotedValue(text) + " has too many values");
    const auto steps = static_cast<std::int64_t>(std::floor(span + 1e-9));
    std::vector<std::string> values;
    for (std::int64_t k = 0; k <= steps; ++k) {
        double v = from + static_cast<double>(k) * step;
        if (k == steps && std::fabs(v - to) <= 1e-9 * std::max(1.0, std::fabs(step))) v = to;
        char rounded[40];
        std::snprintf(rounded, sizeof rounded, "%.12g", v);
        values.push_back(ShortestNumber(std::strtod(rounded, nullptr)));
    }
    return values;
}

SSweepPlan MakePlan(const SSweepText& text) {
    if (text.runs < 1) Bad("--runs", "must be at least 1");
    if (text.seed < 0 || static_cast<std::uint64_t>(text.seed) + static_cast<std::uint64_t>(text.runs) > SEED_COUNT)
        Bad("--seed", "the seeds S to S + runs - 1 must lie from 0 to " + std::to_string(LAST_SEED));
    SSweepPlan plan;
    plan.runs = text.runs;
    plan.seed = static_cast<std::uint32_t>(text.seed);
    plan.maxSteps = text.maxSteps;

    // Each swept option's values; the points are their product, the first
    // axis outermost.
    std::vector<const SModelOption*> axes;
    for (const SModelOption& option : ModelOptions())
        if (option.sweepAxis >= 0) axes.push_back(&option);
    std::sort(axes.begin(), axes.end(),
              [](const SModelOption* a, const SModelOption* b) { return a->sweepAxis < b->sweepAxis; });
    std::vector<std::vector<std::string>> values;
    std::int64_t points = 1;
    for (const SModelOption* axis : axes) {
        const std::string option = std::string("--") + axis->name;
        const std::string& given = text.model.*axis->text;
        std::vector<std::string> list = given.empty()                         ? std::vector<std::string>{""}
                                        : axis->value == EModelValue::Threshold ? ExpandThresholds(given)
                                                                                : ExpandList(option, given, axis->range);
        if (list.size() > 1) {
            plan.varying.push_back(SVaryingOption{axis->name, list});
            points *= static_cast<std::int64_t>(list.size());
            if (points * text.runs > MAX_RUNS_UNASKED && !text.yes)
                Bad("--runs", "the sweep would make more than " + std::to_string(MAX_RUNS_UNASKED) +
                                  " runs; add --yes to make them all the same");
        }
        values.push_back(std::move(list));
    }
    if (points * text.runs > MAX_RUNS_UNASKED && !text.yes)
        Bad("--runs", "the sweep would make more than " + std::to_string(MAX_RUNS_UNASKED) +
                          " runs; add --yes to make them all the same");

    // Odometer over the axes, the last one fastest.
    std::vector<std::size_t> at(values.size(), 0);
    for (std::int64_t p = 0; p < points; ++p) {
        // What is not swept is the same at every point (a flag, the preset).
        SModelOptionText one = text.model;
        for (std::size_t a = 0; a < values.size(); ++a) {
            std::string value = values[a][at[a]];
            // Values per kind in a list are written F1/F2/..., as are a mix's levels.
            if (axes[a]->value == EModelValue::PerKind || axes[a]->value == EModelValue::Threshold)
                std::replace(value.begin(), value.end(), '/', ',');
            one.*(axes[a]->text) = value;
        }
        plan.points.push_back(MakeParams(one));
        for (std::size_t a = values.size(); a-- > 0;) {
            if (++at[a] < values[a].size()) break;
            at[a] = 0;
        }
    }
    return plan;
}

std::string SSweepPlan::Definition() const {
    std::string text = "runs " + std::to_string(runs) + "; seed " + std::to_string(seed) + "; max-steps " +
                       std::to_string(maxSteps) + "; points";
    for (const SWorldParams& p : points) {
        const std::string described = DescribeParams(p);
        text += " [" + (described.empty() ? std::string("window") : described) + "]";
    }
    return text;
}

std::vector<std::string> SameModelWarnings(const SSweepPlan& plan) {
    // Points whose model is the same once each threshold is the attainable
    // likeness it acts as and the shares are whole numbers of cells.
    std::map<std::string, std::size_t> first;
    std::vector<std::string> warnings;
    for (std::size_t i = 0; i < plan.points.size(); ++i) {
        const SWorldParams& p = plan.points[i];
        const int n = p.NeighbourCount();
        char key[400];
        std::snprintf(key, sizeof key, "%dx%d e%lld k%lld t%.17g,%.17g %d r%d w%d %d %d n%.17g", p.width, p.height,
                      static_cast<long long>(p.Empties()), static_cast<long long>(p.KindOne()),
                      EffectiveThreshold(p.threshold[0], n), EffectiveThreshold(p.threshold[1], n),
                      static_cast<int>(p.neighbourhood), p.radius, p.wrap ? 1 : 0, static_cast<int>(p.rule),
                      static_cast<int>(p.draws), p.noise);
        // More kinds and the other wants: the kinds' sizes, every threshold as
        // it acts, the most, the count and any drawn thresholds.
        std::string wants = " K" + std::to_string(p.kinds);
        for (int k = 1; k <= p.kinds; ++k) {
            char part[80];
            std::snprintf(part, sizeof part, " %lld:%.17g:%.17g", static_cast<long long>(p.KindCount(k)),
                          EffectiveThreshold(p.threshold[k - 1], n), p.maxLikeness[k - 1]);
            wants += part;
        }
        wants += " c" + std::to_string(p.likeCount) + " " +
                 (p.PerAgentThresholds() ? ThresholdText(p) : std::string("per-kind"));
        const auto [it, added] = first.emplace(key + wants, i);
        if (!added)
            warnings.push_back("points " + std::to_string(it->second) + " and " + std::to_string(i) +
                               " are the same model (" + DescribeParams(plan.points[it->second]) + " and " +
                               DescribeParams(p) + "): with " + std::to_string(n) +
                               " neighbours only thresholds at a ratio k/m with m <= " + std::to_string(n) +
                               " change anything, and shares count whole cells");
    }
    return warnings;
}
