#include "run/model_options.h"

#include <CLI/CLI.hpp>

#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <vector>

#include "run/lab_error.h"
#include "run/number_text.h"

namespace {

[[noreturn]] void Bad(const std::string& option, const std::string& problem) {
    throw CLabError(EXIT_USAGE, option + ": " + problem);
}

bool ParseWhole(const std::string& text, int& value) {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos || text.size() > 9) return false;
    value = std::stoi(text);
    return true;
}

double Fraction(const std::string& option, const std::string& text, double fallback) {
    if (text.empty()) return fallback;
    double value = 0.0;
    if (!ParseNumber(text, value)) Bad(option, QuotedValue(text) + " is not a number");
    return value;
}

// Numbers separated by commas; throws naming the option when one is not.
std::vector<double> Numbers(const std::string& option, const std::string& text) {
    std::vector<double> values;
    for (const std::string& part : SplitText(text, ',')) {
        double v = 0.0;
        if (!ParseNumber(part, v)) Bad(option, QuotedValue(part) + " in " + QuotedValue(text) + " is not a number");
        values.push_back(v);
    }
    return values;
}

// One value for every kind, or one each.
void PerKind(const std::string& option, const std::string& text, int kinds, double* out) {
    const std::vector<double> values = Numbers(option, text);
    if (values.size() != 1 && values.size() != static_cast<std::size_t>(kinds))
        Bad(option, "give one value or one for each of the " + std::to_string(kinds) + " kinds, not " +
                        std::to_string(values.size()) + " (" + QuotedValue(text) + ")");
    for (int k = 0; k < kinds; ++k) out[k] = values.size() == 1 ? values[0] : values[static_cast<std::size_t>(k)];
}

// --threshold's drawn forms: uniform:A:B, normal:MEAN:SD, mix:F1@S1,F2@S2,...
bool ParseThresholdDraw(const std::string& text, SWorldParams& p) {
    const std::size_t colon = text.find(':');
    if (colon == std::string::npos) return false;
    const std::string name = text.substr(0, colon);
    const std::string rest = text.substr(colon + 1);
    if (name == "uniform" || name == "normal") {
        const std::vector<std::string> parts = SplitText(rest, ':');
        if (parts.size() != 2 || !ParseNumber(parts[0], p.drawA) || !ParseNumber(parts[1], p.drawB))
            Bad("--threshold", QuotedValue(text) + " is not " + name + (name == "uniform" ? ":A:B" : ":MEAN:SD"));
        p.thresholdDraw = name == "uniform" ? EThresholdDraw::Uniform : EThresholdDraw::Normal;
        return true;
    }
    if (name == "mix") {
        const std::vector<std::string> levels = SplitText(rest, ',');
        if (levels.size() > static_cast<std::size_t>(MAX_MIX_LEVELS))
            Bad("--threshold", QuotedValue(text) + " has more than " + std::to_string(MAX_MIX_LEVELS) + " levels");
        p.mixLevels = static_cast<int>(levels.size());
        for (std::size_t j = 0; j < levels.size(); ++j) {
            const std::vector<std::string> pair = SplitText(levels[j], '@');
            if (pair.size() != 2 || !ParseNumber(pair[0], p.mixThreshold[j]) || !ParseNumber(pair[1], p.mixShare[j]))
                Bad("--threshold", QuotedValue(levels[j]) + " in " + QuotedValue(text) + " is not F@S (a threshold and its share)");
        }
        p.thresholdDraw = EThresholdDraw::Mix;
        return true;
    }
    Bad("--threshold", "unknown distribution " + QuotedValue(name) + " (use uniform:A:B, normal:MEAN:SD or mix:F1@S1,F2@S2,...)");
}

std::string Joined(const double* values, int count, const std::string& separator) {
    std::string text;
    for (int k = 0; k < count; ++k) text += (k == 0 ? "" : separator) + ShortestNumber(values[k]);
    return text;
}

bool AllEqual(const double* values, int count) {
    for (int k = 1; k < count; ++k)
        if (values[k] != values[0]) return false;
    return true;
}

// The shares a model of `kinds` kinds has when --share is left out.
bool EqualShares(const SWorldParams& p) {
    for (int k = 0; k + 1 < p.kinds; ++k)
        if (p.share[k] != 1.0 / p.kinds) return false;
    return true;
}

}  // namespace

void AddModelOptions(CLI::App& command, SModelOptionText& text) {
    command.add_option("--size", text.size,
                       "Grid side N, or width and height WxH (4 to 10000 each; Nx1 for the line; default 40)")
        ->type_name("N|WxH");
    command.add_option("--vacancy", text.vacancy,
                       "Share of empty cells, between 0 and 1; 0 allowed with --rule swap (default 0.1)")
        ->type_name("F");
    command.add_option("--kinds", text.kinds, "Kinds of agents, 2 to 8 (default 2)")->type_name("K");
    command.add_option("--share", text.share,
                       "Share of the agents that are of kind 1, or the shares of the kinds F1,F2,...: K - 1 of "
                       "them, the last kind taking the rest, or K summing to 1 (default: equal shares, 0.5)")
        ->type_name("F|F1,F2,...");
    command.add_option("--threshold", text.threshold,
                       "Least share of like neighbours an agent is content with: one, or one per kind F1,...,FK; "
                       "or one per agent drawn at seeding: uniform:A:B, normal:MEAN:SD (clipped to 0..1), "
                       "mix:F1@S1,F2@S2,... (share S of each kind wants F) (default 0.3)")
        ->type_name("F|F1,...|DIST");
    command.add_option("--max-likeness", text.maxLikeness,
                       "Most share of like neighbours an agent is content with: one, or one per kind (default 1)")
        ->type_name("F|F1,...");
    command.add_option("--like-count", text.likeCount,
                       "Content with at least N like neighbours, whatever the unlike ones; instead of --threshold "
                       "(default: unused)")
        ->type_name("N");
    command.add_option("--neighbourhood", text.neighbourhood,
                       "moore, von-neumann, line on a grid Nx1, or hex: hexagons, wrapped only with an even "
                       "number of rows (default moore)")
        ->type_name("NAME");
    command.add_option("--radius", text.radius,
                       "Neighbourhood radius, 1 to 5; for the line 1 to 127, 2R + 1 cells at most its length "
                       "(default 1)")
        ->type_name("R");
    command.add_flag("--wrap", text.wrap, "The grid is a torus (default: edges bound it)");
    command.add_option("--rule", text.rule,
                       "window, random, satisfying, sequential, nearest or swap (default window)")
        ->type_name("NAME");
    command.add_option("--draws", text.draws, "rejection or indexed (default rejection)")->type_name("NAME");
    command
        .add_option("--preset", text.preset,
                    "A named set of model options, which the options given override; list prints them all "
                    "(window, teaching, abm-small, abm-large, ring)")
        ->type_name("NAME")
        ->each([&command](const std::string& name) {
            if (name != "list") return;
            // The list ends the parse before CLI11 reports what was left over,
            // so an unknown option or a stray word beside it is left to the
            // parse to report.
            if (!command.remaining().empty() ||
                (command.get_parent() != nullptr && !command.get_parent()->remaining().empty()))
                return;
            std::fputs(PresetList().c_str(), stdout);
            throw CLI::Success();
        });
    command.add_option("--noise", text.noise,
                       "Chance, 0 to 1, that a step ends by moving one random agent to a random empty cell "
                       "(default 0)")
        ->type_name("P");
}

SWorldParams MakeParams(const SModelOptionText& given) {
    const SModelOptionText text = WithPreset(given);
    SWorldParams p;
    if (!text.size.empty()) {
        const std::size_t x = text.size.find('x');
        const std::string w = text.size.substr(0, x);
        const std::string h = x == std::string::npos ? w : text.size.substr(x + 1);
        if (!ParseWhole(w, p.width) || !ParseWhole(h, p.height))
            Bad("--size", QuotedValue(text.size) + " is neither N nor WxH");
    }
    p.vacancy = Fraction("--vacancy", text.vacancy, p.vacancy);
    if (!text.kinds.empty()) {
        if (!ParseWhole(text.kinds, p.kinds) || p.kinds < 2 || p.kinds > MAX_KINDS)
            Bad("--kinds", "must be a whole number from 2 to " + std::to_string(MAX_KINDS) + ", not " + QuotedValue(text.kinds));
        for (int k = 0; k < MAX_KINDS; ++k) p.share[k] = k < p.kinds ? 1.0 / p.kinds : 0.0;
    }
    if (!text.share.empty()) {
        const std::vector<double> shares = Numbers("--share", text.share);
        const auto given = static_cast<int>(shares.size());
        if (given != p.kinds - 1 && given != p.kinds)
            Bad("--share", "give " + std::to_string(p.kinds - 1) + " or " + std::to_string(p.kinds) + " shares for " +
                               std::to_string(p.kinds) + " kinds, not " + std::to_string(given) + " (" + QuotedValue(text.share) + ")");
        if (given == p.kinds) {
            double sum = 0.0;
            for (double s : shares) sum += s;
            if (std::abs(sum - 1.0) > 1e-9)
                Bad("--share", "the " + std::to_string(given) + " shares " + QuotedValue(text.share) + " sum to " +
                                   ShortestNumber(sum) + ", not 1");
        }
        for (int k = 0; k < p.kinds; ++k) p.share[k] = k < given ? shares[static_cast<std::size_t>(k)] : 0.0;
        if (given == p.kinds - 1) {
            double rest = 1.0;
            for (double s : shares) rest -= s;
            p.share[p.kinds - 1] = rest;
        }
    }
    if (!text.threshold.empty()) {
        const char first = text.threshold[0];
        const bool drawn = (first >= 'a' && first <= 'z') && ParseThresholdDraw(text.threshold, p);
        if (!drawn) PerKind("--threshold", text.threshold, p.kinds, p.threshold);
    }
    if (!text.maxLikeness.empty()) PerKind("--max-likeness", text.maxLikeness, p.kinds, p.maxLikeness);
    if (!text.likeCount.empty()) {
        if (!text.threshold.empty())
            Bad("--like-count", "counts like neighbours instead of a share; give it or --threshold, not both");
        if (!ParseWhole(text.likeCount, p.likeCount))
            Bad("--like-count", QuotedValue(text.likeCount) + " is not a whole number");
    }
    if (!text.neighbourhood.empty()) {
        if (text.neighbourhood == "moore")
            p.neighbourhood = ENeighbourhood::Moore;
        else if (text.neighbourhood == "von-neumann")
            p.neighbourhood = ENeighbourhood::VonNeumann;
        else if (text.neighbourhood == "line")
            p.neighbourhood = ENeighbourhood::Line;
        else if (text.neighbourhood == "hex")
            p.neighbourhood = ENeighbourhood::Hex;
        else
            Bad("--neighbourhood", QuotedValue(text.neighbourhood) + " is not moore, von-neumann, line or hex");
    }
    if (!text.radius.empty() && !ParseWhole(text.radius, p.radius))
        Bad("--radius", QuotedValue(text.radius) + " is not a whole number");
    p.wrap = text.wrap;
    if (!text.rule.empty()) {
        if (text.rule == "window")
            p.rule = ERule::Window;
        else if (text.rule == "random")
            p.rule = ERule::Random;
        else if (text.rule == "satisfying")
            p.rule = ERule::Satisfying;
        else if (text.rule == "sequential")
            p.rule = ERule::Sequential;
        else if (text.rule == "nearest")
            p.rule = ERule::Nearest;
        else if (text.rule == "swap")
            p.rule = ERule::Swap;
        else
            Bad("--rule",
                "unknown rule " + QuotedValue(text.rule) + " (use window, random, satisfying, sequential, nearest or swap)");
    }
    if (!text.draws.empty()) {
        if (text.draws == "rejection")
            p.draws = EDraws::Rejection;
        else if (text.draws == "indexed")
            p.draws = EDraws::Indexed;
        else
            Bad("--draws", QuotedValue(text.draws) + " is neither rejection nor indexed");
    }
    p.noise = Fraction("--noise", text.noise, p.noise);
    const std::string problem = Validate(p);
    if (!problem.empty()) throw CLabError(EXIT_USAGE, problem);
    return p;
}

std::string DescribeParams(const SWorldParams& p) {
    const SWorldParams window;
    std::string text;
    const auto add = [&](const std::string& option) { text += (text.empty() ? "" : " ") + option; };
    if (p.width != window.width || p.height != window.height)
        add("--size " + (p.width == p.height ? std::to_string(p.width)
                                             : std::to_string(p.width) + "x" + std::to_string(p.height)));
    if (p.vacancy != window.vacancy) add("--vacancy " + ShortestNumber(p.vacancy));
    if (p.kinds != window.kinds) add("--kinds " + std::to_string(p.kinds));
    if (!EqualShares(p)) add("--share " + SharesText(p));
    const std::string threshold = ThresholdText(p);
    if (p.likeCount >= 0) {
        add("--like-count " + std::to_string(p.likeCount));
    } else if (threshold != ShortestNumber(window.threshold[0])) {
        add("--threshold " + threshold);
    }
    const std::string most = MaxLikenessText(p);
    if (most != "1") add("--max-likeness " + most);
    if (p.neighbourhood != window.neighbourhood) add(std::string("--neighbourhood ") + NeighbourhoodName(p.neighbourhood));
    if (p.radius != window.radius) add("--radius " + std::to_string(p.radius));
    if (p.wrap) add("--wrap");
    if (p.rule != window.rule) add(std::string("--rule ") + RuleName(p.rule));
    if (p.draws != window.draws) add(std::string("--draws ") + DrawsName(p.draws));
    if (p.noise != window.noise) add("--noise " + ShortestNumber(p.noise));
    return text;
}

std::string SharesText(const SWorldParams& p, const std::string& separator) {
    return Joined(p.share, p.kinds - 1, separator);
}

std::string ThresholdText(const SWorldParams& p, const std::string& separator) {
    switch (p.thresholdDraw) {
        case EThresholdDraw::PerKind: break;
        case EThresholdDraw::Uniform: return "uniform:" + ShortestNumber(p.drawA) + ":" + ShortestNumber(p.drawB);
        case EThresholdDraw::Normal: return "normal:" + ShortestNumber(p.drawA) + ":" + ShortestNumber(p.drawB);
        case EThresholdDraw::Mix: {
            std::string text = "mix:";
            for (int j = 0; j < p.mixLevels; ++j)
                text += (j == 0 ? "" : separator) + ShortestNumber(p.mixThreshold[j]) + "@" + ShortestNumber(p.mixShare[j]);
            return text;
        }
    }
    return AllEqual(p.threshold, p.kinds) ? ShortestNumber(p.threshold[0]) : Joined(p.threshold, p.kinds, separator);
}

std::string MaxLikenessText(const SWorldParams& p, const std::string& separator) {
    return AllEqual(p.maxLikeness, p.kinds) ? ShortestNumber(p.maxLikeness[0]) : Joined(p.maxLikeness, p.kinds, separator);
}

const std::vector<SPreset>& Presets() {
    static const std::vector<SPreset> presets = {
        {"window", "", "the window's model: 40 x 40, 720 + 720 agents, threshold 0.3, the window's rule",
         "this program's window"},
        {"teaching", "--size 100 --wrap --vacancy 0.1 --threshold 0.3 --rule random --draws indexed",
         "the usual textbook set-up: a 100 x 100 torus, every unhappy agent moved each round",
         "A. B. Downey, Think Complexity, 2nd ed., O'Reilly 2018, ch. 9"},
        {"abm-small", "--size 40 --vacancy 0.375 --like-count 3 --rule sequential --draws indexed",
         "1000 agents on 40 x 40, content with 3 like neighbours of 8, bounded edges; compared over 20 rounds",
         "G. Datseris, A. R. Vahdati, T. C. DuBois, Agents.jl, Simulation 2022: the framework comparison's "
         "Schelling-small"},
        {"abm-large", "--size 100 --vacancy 0.2 --like-count 8 --radius 2 --rule sequential --draws indexed",
         "8000 agents on 100 x 100, content with 8 like neighbours of 24, bounded edges; compared over 20 rounds",
         "the same comparison's Schelling-large"},
        {"ring",
         "--size 1000x1 --neighbourhood line --radius 4 --wrap --vacancy 0 --threshold 0.5 --rule swap --draws indexed",
         "a ring of 1000 agents seeing 4 on each side, content with half alike; unhappy pairs swap",
         "C. Brandt, N. Immorlica, G. Kamath, R. Kleinberg, An analysis of one-dimensional Schelling "
         "segregation, STOC 2012"},
    };
    return presets;
}

std::string PresetList() {
    std::string text;
    for (const SPreset& preset : Presets()) {
        text += std::string(preset.name) + ": " + (*preset.options ? preset.options : "(no options)") + "\n";
        text += std::string("  ") + preset.about + "\n";
        text += std::string("  source: ") + preset.source + "\n";
    }
    return text;
}

bool SModelOptionText::Given() const {
    if (wrap) return true;
    for (const SModelOptionField& field : MODEL_OPTION_FIELDS)
        if (!(this->*field.text).empty()) return true;
    return false;
}

std::string* ModelOptionField(SModelOptionText& text, const std::string& name) {
    for (const SModelOptionField& field : MODEL_OPTION_FIELDS)
        if (name == field.name) return &(text.*field.text);
    return nullptr;
}

SModelOptionText WithPreset(const SModelOptionText& text) {
    if (text.preset.empty()) return text;
    const SPreset* found = nullptr;
    for (const SPreset& preset : Presets())
        if (text.preset == preset.name) found = &preset;
    if (found == nullptr) {
        std::string names;
        for (const SPreset& preset : Presets()) names += std::string(names.empty() ? "" : ", ") + preset.name;
        Bad("--preset", "unknown preset " + QuotedValue(text.preset) + " (use " + names + ", or list)");
    }
    SModelOptionText out = text;
    const std::vector<std::string> words = SplitText(found->options, ' ');
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& option = words[i];
        if (option.empty()) continue;
        if (option == "--wrap") {
            out.wrap = true;
            continue;
        }
        const std::string& value = words.at(i + 1);
        ++i;
        std::string* field =
            option.rfind("--", 0) == 0 && option != "--preset" ? ModelOptionField(out, option.substr(2)) : nullptr;
        if (field == nullptr) throw std::logic_error("preset " + text.preset + " names " + option);
        // A count and a threshold exclude each other: the one given wins.
        if (option == "--threshold" && !text.likeCount.empty()) continue;
        if (option == "--like-count" && !text.threshold.empty()) continue;
        if (field->empty()) *field = value;
    }
    return out;
}
