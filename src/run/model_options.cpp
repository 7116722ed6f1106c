/*
 * Turns the text of the model options into the parameters of a world, and parameters back into
 * option text. Everything hangs on the one table that ModelOptions returns: a row holds pointers
 * to the member that keeps the option's text or flag and to its parse and format functions.
 * CheckModelOptions fills in a preset's texts first, then runs the rows' parse functions in table
 * order on a fresh SWorldParams, and lastly hands the result to CheckParams. A parse function
 * reports bad text by throwing through Bad, which CheckModelOptions turns into a returned problem
 * and MakeParams throws again. DescribeParams goes the other way, joining what the rows' format
 * functions give.
 */
#include "run/model_options.h"

#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <vector>

#include "run/lab_error.h"
#include "run/number_text.h"

namespace {

// option as typed ("--vacancy"), since the messages name it so.
[[noreturn]] void Bad(const std::string& option, const std::string& problem) {
    // The two leading dashes are cut from the name kept as data but stay in the message:
    // "--vacancy" is stored as "vacancy". The option passed must therefore begin with its dashes.
    throw CModelOptionError(SParamsProblem{option.substr(2), option + ": " + problem});
}

// Takes digits only, so a sign, a space or a decimal point is refused and a value read is never
// negative. On false, value is left as it was.
bool ParseWhole(const std::string& text, int& value) {
    // Nine digits at most keep std::stoi within a 32-bit int: 999999999 fits, while ten digits
    // could overflow and make it throw an exception that CheckModelOptions does not catch.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos || text.size() > 9) return false;
    value = std::stoi(text);
    return true;
}

// Reads one number without checking its range; that waits for CheckParams, once all options are
// read. Empty text gives the fallback, for which callers pass the parameter's present value.
double Fraction(const std::string& option, const std::string& text, double fallback) {
    if (text.empty()) return fallback;
    double value = 0.0;
    if (!ParseNumber(text, value)) Bad(option, QuotedValue(text) + " is not a number");
    return value;
}

// Numbers separated by commas; throws naming the option when one is not.
std::vector<double> Numbers(const std::string& option, const std::string& text) {
    std::vector<double> values;
    // One bad part refuses the whole list, and the message quotes both the part and the full text,
    // so that it can be found in a long list.
    for (const std::string& part : SplitText(text, ',')) {
        double v = 0.0;
        if (!ParseNumber(part, v)) Bad(option, QuotedValue(part) + " in " + QuotedValue(text) + " is not a number");
        values.push_back(v);
    }
    return values;
}

// One value for every kind, or one each.
void PerKind(const std::string& option, const std::string& text, int kinds, double* out) {
    // With 3 kinds, "0.3" fills out[0] to out[2] with 0.3, "0.2,0.3,0.4" gives one to each, and
    // two values are refused. Entries from kinds on are not touched, so the number of kinds must
    // be settled before this is called.
    const std::vector<double> values = Numbers(option, text);
    if (values.size() != 1 && values.size() != static_cast<std::size_t>(kinds))
        Bad(option, "give one value or one for each of the " + std::to_string(kinds) + " kinds, not " +
                        std::to_string(values.size()) + " (" + QuotedValue(text) + ")");
    for (int k = 0; k < kinds; ++k) out[k] = values.size() == 1 ? values[0] : values[static_cast<std::size_t>(k)];
}

// --threshold's drawn forms: uniform:A:B, normal:MEAN:SD, mix:F1@S1,F2@S2,...
bool ParseThresholdDraw(const std::string& text, SWorldParams& p) {
    const std::size_t colon = text.find(':');
    // Without a colon the text is no drawn form; false sends ParseThreshold on to read it as plain
    // numbers. Past this point the function returns true or throws.
    if (colon == std::string::npos) return false;
    const std::string name = text.substr(0, colon);
    const std::string rest = text.substr(colon + 1);
    if (name == "uniform" || name == "normal") {
        const std::vector<std::string> parts = SplitText(rest, ':');
        // The numbers are read straight into p, so a failure can leave drawA changed. That does no
        // harm in CheckModelOptions, where p is a local that is dropped when a parse function
        // throws.
        if (parts.size() != 2 || !ParseNumber(parts[0], p.drawA) || !ParseNumber(parts[1], p.drawB))
            Bad("--threshold", QuotedValue(text) + " is not " + name + (name == "uniform" ? ":A:B" : ":MEAN:SD"));
        p.thresholdDraw = name == "uniform" ? EThresholdDraw::Uniform : EThresholdDraw::Normal;
        return true;
    }
    if (name == "mix") {
        const std::vector<std::string> levels = SplitText(rest, ',');
        // The count is checked before the loop below, which uses it to index p.mixThreshold and
        // p.mixShare.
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
    // Reached by text with a colon whose name is none of the three; Bad does not return, so no
    // value is needed after it.
    Bad("--threshold", "unknown distribution " + QuotedValue(name) + " (use uniform:A:B, normal:MEAN:SD or mix:F1@S1,F2@S2,...)");
}

// The separator goes before each value but the first, so one value stands alone and a count of 0
// gives empty text.
std::string Joined(const double* values, int count, const std::string& separator) {
    std::string text;
    for (int k = 0; k < count; ++k) text += (k == 0 ? "" : separator) + ShortestNumber(values[k]);
    return text;
}

// Compares exactly, without a tolerance, so that values are shortened to a single number only when
// nothing is lost by it.
bool AllEqual(const double* values, int count) {
    for (int k = 1; k < count; ++k)
        if (values[k] != values[0]) return false;
    return true;
}

// The shares a model of `kinds` kinds has when --share is left out.
bool EqualShares(const SWorldParams& p) {
    // The last kind is left out because its share is what the others leave. The exact comparison
    // works because ParseKinds stores the result of the same division, 1.0 / kinds.
    for (int k = 0; k + 1 < p.kinds; ++k)
        if (p.share[k] != 1.0 / p.kinds) return false;
    return true;
}

}  // namespace

namespace {

// Each option's reading of its text (never empty) and its text for a value,
// in the order of the table.

void ParseSize(const std::string& text, const SModelOptionText&, SWorldParams& p) {
    // "60x40" gives width 60 and height 40; "40" has no x and serves for both sides. Only the
    // first x divides, so in "60x40x2" the height is "40x2", which ParseWhole refuses, as it does
    // the empty height of "40x".
    const std::size_t x = text.find('x');
    const std::string w = text.substr(0, x);
    const std::string h = x == std::string::npos ? w : text.substr(x + 1);
    if (!ParseWhole(w, p.width) || !ParseWhole(h, p.height)) Bad("--size", QuotedValue(text) + " is neither N nor WxH");
}

std::string FormatSize(const SWorldParams& p) {
    // A default-made SWorldParams holds the window's model, so the format functions compare with
    // it instead of repeating its numbers.
    const SWorldParams window;
    if (p.width == window.width && p.height == window.height) return {};
    return p.width == p.height ? std::to_string(p.width) : std::to_string(p.width) + "x" + std::to_string(p.height);
}

void ParseVacancy(const std::string& text, const SModelOptionText&, SWorldParams& p) {
    p.vacancy = Fraction("--vacancy", text, p.vacancy);
}

std::string FormatVacancy(const SWorldParams& p) {
    return p.vacancy != SWorldParams().vacancy ? ShortestNumber(p.vacancy) : std::string();
}

void ParseKinds(const std::string& text, const SModelOptionText&, SWorldParams& p) {
    // The upper bound also protects the loops over the kinds, which index arrays by kind; the
    // order of the tests means p.kinds is compared only after it was read.
    if (!ParseWhole(text, p.kinds) || p.kinds < 2 || p.kinds > MAX_KINDS)
        Bad("--kinds", "must be a whole number from 2 to " + std::to_string(MAX_KINDS) + ", not " + QuotedValue(text));
    // Gives all kinds equal shares and clears the rest: 4 kinds get 0.25 each and the later
    // entries 0. This overwrites any shares already set, so --kinds has to be read before --share.
    for (int k = 0; k < MAX_KINDS; ++k) p.share[k] = k < p.kinds ? 1.0 / p.kinds : 0.0;
}

std::string FormatKinds(const SWorldParams& p) {
    return p.kinds != SWorldParams().kinds ? std::to_string(p.kinds) : std::string();
}

void ParseShare(const std::string& text, const SModelOptionText&, SWorldParams& p) {
    const std::vector<double> shares = Numbers("--share", text);
    const auto given = static_cast<int>(shares.size());
    // Both K - 1 and K shares are accepted: for 3 kinds, "0.5,0.3" and "0.5,0.3,0.2" describe the
    // same population.
    if (given != p.kinds - 1 && given != p.kinds)
        Bad("--share", "give " + std::to_string(p.kinds - 1) + " or " + std::to_string(p.kinds) + " shares for " +
                           std::to_string(p.kinds) + " kinds, not " + std::to_string(given) + " (" + QuotedValue(text) + ")");
    if (given == p.kinds) {
        double sum = 0.0;
        for (double s : shares) sum += s;
        // The tolerance allows for rounding, since decimal fractions seldom add up to exactly 1 in
        // binary. "0.33,0.33,0.33" sums to 0.99 and is still refused.
        if (std::abs(sum - 1.0) > 1e-9)
            Bad("--share", "the " + std::to_string(given) + " shares " + QuotedValue(text) + " sum to " +
                               ShortestNumber(sum) + ", not 1");
    }
    for (int k = 0; k < p.kinds; ++k) p.share[k] = k < given ? shares[static_cast<std::size_t>(k)] : 0.0;
    if (given == p.kinds - 1) {
        // For 3 kinds and "0.5,0.3" the loop above left the last share at 0; here it becomes 1 -
        // 0.5 - 0.3, about 0.2.
        double rest = 1.0;
        for (double s : shares) rest -= s;
        p.share[p.kinds - 1] = rest;
    }
}

// SharesText writes K - 1 shares, the form from which ParseShare works out the last one again.
std::string FormatShare(const SWorldParams& p) { return EqualShares(p) ? std::string() : SharesText(p); }

void ParseThreshold(const std::string& text, const SModelOptionText&, SWorldParams& p) {
    const char first = text[0];
    // A small letter at the start marks a possible drawn form; "0.3" goes straight to PerKind.
    // When a drawn form is read, p.threshold keeps its former values and thresholdDraw tells which
    // fields count.
    const bool drawn = (first >= 'a' && first <= 'z') && ParseThresholdDraw(text, p);
    if (!drawn) PerKind("--threshold", text, p.kinds, p.threshold);
}

std::string FormatThreshold(const SWorldParams& p) {
    // A count of like neighbours takes the threshold's place.
    if (p.likeCount >= 0) return {};
    // Comparing texts rather than numbers covers the drawn forms too: "uniform:0.1:0.5" can never
    // equal the text of a single number, so it is always written out.
    const std::string text = ThresholdText(p);
    return text != ShortestNumber(SWorldParams().threshold[0]) ? text : std::string();
}

void ParseMaxLikeness(const std::string& text, const SModelOptionText&, SWorldParams& p) {
    PerKind("--max-likeness", text, p.kinds, p.maxLikeness);
}

std::string FormatMaxLikeness(const SWorldParams& p) {
    const std::string most = MaxLikenessText(p);
    // The "1" here has to agree with the window's value in the max-likeness row of the table.
    return most != "1" ? most : std::string();
}

// given is the line after WithPreset, which leaves out a preset's threshold when a count was
// typed. With the presets in Presets, then, this refusal comes only when both were typed.
void ParseLikeCount(const std::string& text, const SModelOptionText& given, SWorldParams& p) {
    if (!given.threshold.empty())
        Bad("--like-count", "counts like neighbours instead of a share; give it or --threshold, not both");
    if (!ParseWhole(text, p.likeCount)) Bad("--like-count", QuotedValue(text) + " is not a whole number");
}

std::string FormatLikeCount(const SWorldParams& p) {
    // A negative likeCount means that no count is in use; ParseWhole cannot produce one, so any
    // count that was typed is written back, 0 included.
    return p.likeCount >= 0 ? std::to_string(p.likeCount) : std::string();
}

void ParseNeighbourhood(const std::string& text, const SModelOptionText&, SWorldParams& p) {
    // Names match exactly, in small letters. A new one must be added here, in the message and in
    // the choices column of its row.
    if (text == "moore")
        p.neighbourhood = ENeighbourhood::Moore;
    else if (text == "von-neumann")
        p.neighbourhood = ENeighbourhood::VonNeumann;
    else if (text == "line")
        p.neighbourhood = ENeighbourhood::Line;
    else if (text == "hex")
        p.neighbourhood = ENeighbourhood::Hex;
    else
        Bad("--neighbourhood", QuotedValue(text) + " is not moore, von-neumann, line or hex");
}

std::string FormatNeighbourhood(const SWorldParams& p) {
    return p.neighbourhood != SWorldParams().neighbourhood ? NeighbourhoodName(p.neighbourhood) : std::string();
}

void ParseRadius(const std::string& text, const SModelOptionText&, SWorldParams& p) {
    if (!ParseWhole(text, p.radius)) Bad("--radius", QuotedValue(text) + " is not a whole number");
}

std::string FormatRadius(const SWorldParams& p) {
    return p.radius != SWorldParams().radius ? std::to_string(p.radius) : std::string();
}

// Called only when the flag is set, so the text is of no interest.
void ParseWrap(const std::string&, const SModelOptionText&, SWorldParams& p) { p.wrap = true; }

// The "1" just signals that the flag is on: DescribeParams writes a flag's name without a value.
std::string FormatWrap(const SWorldParams& p) { return p.wrap ? "1" : ""; }

void ParseRule(const std::string& text, const SModelOptionText&, SWorldParams& p) {
    if (text == "window")
        p.rule = ERule::Window;
    else if (text == "random")
        p.rule = ERule::Random;
    else if (text == "satisfying")
        p.rule = ERule::Satisfying;
    else if (text == "sequential")
        p.rule = ERule::Sequential;
    else if (text == "nearest")
        p.rule = ERule::Nearest;
    else if (text == "swap")
        p.rule = ERule::Swap;
    else
        Bad("--rule", "unknown rule " + QuotedValue(text) + " (use window, random, satisfying, sequential, nearest or swap)");
}

std::string FormatRule(const SWorldParams& p) {
    return p.rule != SWorldParams().rule ? RuleName(p.rule) : std::string();
}

void ParseDraws(const std::string& text, const SModelOptionText&, SWorldParams& p) {
    if (text == "rejection")
        p.draws = EDraws::Rejection;
    else if (text == "indexed")
        p.draws = EDraws::Indexed;
    else
        Bad("--draws", QuotedValue(text) + " is neither rejection nor indexed");
}

std::string FormatDraws(const SWorldParams& p) {
    return p.draws != SWorldParams().draws ? DrawsName(p.draws) : std::string();
}

// A preset is applied to the texts before any option is read (WithPreset),
// and the parameters it made are described by the options themselves.
void ParsePreset(const std::string&, const SModelOptionText&, SWorldParams&) {}

// Being empty, this keeps --preset out of DescribeParams, whose text then does not depend on a
// preset's definition staying the same.
std::string FormatPreset(const SWorldParams&) { return {}; }

void ParseNoise(const std::string& text, const SModelOptionText&, SWorldParams& p) {
    p.noise = Fraction("--noise", text, p.noise);
}

std::string FormatNoise(const SWorldParams& p) {
    return p.noise != SWorldParams().noise ? ShortestNumber(p.noise) : std::string();
}

using T = SModelOptionText;
using V = EModelValue;

}  // namespace

// Row order matters beyond the help: it is the order of parsing, so kinds must stay above share,
// threshold and max-likeness, which check their lists against p.kinds. The sweep axis is numbered
// separately, which is why kinds is the third row but axis 9. The table is built once, on the
// first call, and never changed, so pointers to its rows stay good.
const std::vector<SModelOption>& ModelOptions() {
    // The sweep's axes keep the order sweeps have always nested their points
    // in, so that a sweep makes the same rows as before (and resumes).
    // Each row: name, keyword, value's name; help; window's value, kind of
    // value, text, flag, sweep axis, range; parse, format, choices, control.
    static const std::vector<SModelOption> options = {
        {"size", "size", "N|WxH",
         "Grid side N, or width and height WxH (4 to 10000 each; Nx1 for the line; default 40)",
         "40", V::Size, &T::size, nullptr, 0, true,
         ParseSize, FormatSize, "", {"Size", 0, 0, 0, "N or WxH, 4 to 10000 a side"}},
        {"vacancy", "vacancy", "F",
         "Share of empty cells, between 0 and 1; 0 allowed with --rule swap (default 0.1)",
         "0.1", V::Number, &T::vacancy, nullptr, 1, true,
         ParseVacancy, FormatVacancy, "", {"Vacancy", 0, 1, 0.01}},
        {"kinds", "kinds", "K",
         "Kinds of agents, 2 to 8 (default 2)",
         "2", V::Whole, &T::kinds, nullptr, 9, true,
         ParseKinds, FormatKinds, "", {"Kinds", 2, 8, 1}},
        {"share", "share", "F|F1,F2,...",
         "Share of the agents that are of kind 1, or the shares of the kinds F1,F2,...: K - 1 of them, the last kind "
         "taking the rest, or K summing to 1 (default: equal shares, 0.5)",
         "0.5", V::PerKind, &T::share, nullptr, 2, true,
         ParseShare, FormatShare, "", {"Shares", 0, 0, 0, "kind 1's share, or F1,F2,... one per kind"}},
        {"threshold", "threshold", "F|F1,...|DIST",
         "Least share of like neighbours an agent is content with: one, or one per kind F1,...,FK; or one per agent "
         "drawn at seeding: uniform:A:B, normal:MEAN:SD (clipped to 0..1), mix:F1@S1,F2@S2,... (share S of each kind "
         "wants F) (default 0.3)",
         "0.3", V::Threshold, &T::threshold, nullptr, 3, true,
         ParseThreshold, FormatThreshold, "",
         {"Start threshold", 0, 0, 0, "F, F1,F2,... one per kind, uniform:A:B, normal:MEAN:SD or mix:F1@S1,F2@S2"}},
        {"max-likeness", "max_likeness", "F|F1,...",
         "Most share of like neighbours an agent is content with: one, or one per kind (default 1)",
         "1", V::PerKind, &T::maxLikeness, nullptr, 10, true,
         ParseMaxLikeness, FormatMaxLikeness, "", {"Most alike", 0, 0, 0, "F, or F1,F2,... one per kind"}},
        {"like-count", "like_count", "N",
         "Content with at least N like neighbours, whatever the unlike ones; instead of --threshold (default: unused)",
         "", V::Whole, &T::likeCount, nullptr, 11, true,
         ParseLikeCount, FormatLikeCount, "", {"Like neighbours wanted", 0, 254, 1, "a count instead of the threshold"}},
        {"neighbourhood", "neighbourhood", "NAME",
         "moore, von-neumann, line on a grid Nx1, or hex: hexagons, wrapped only with an even number of rows "
         "(default moore)",
         "moore", V::Name, &T::neighbourhood, nullptr, 4, false,
         ParseNeighbourhood, FormatNeighbourhood, "moore,von-neumann,line,hex", {"Neighbourhood"}},
        {"radius", "radius", "R",
         "Neighbourhood radius, 1 to 5; for the line 1 to 127, 2R + 1 cells at most its length (default 1)",
         "1", V::Whole, &T::radius, nullptr, 5, true,
         ParseRadius, FormatRadius, "", {"Radius", 1, 127, 1, "1 to 5; 1 to 127 for the line"}},
        {"wrap", "wrap", "",
         "The grid is a torus (default: edges bound it)",
         "", V::Flag, nullptr, &T::wrap, -1, false,
         ParseWrap, FormatWrap, "", {"Wrap (torus)"}},
        {"rule", "rule", "NAME",
         "window, random, satisfying, sequential, nearest or swap (default window)",
         "window", V::Name, &T::rule, nullptr, 6, false,
         ParseRule, FormatRule, "window,random,satisfying,sequential,nearest,swap", {"Rule"}},
        {"draws", "draws", "NAME",
         "rejection or indexed (default rejection)",
         "rejection", V::Name, &T::draws, nullptr, 7, false,
         ParseDraws, FormatDraws, "rejection,indexed", {"Draws"}},
        {"preset", "preset", "NAME",
         "A named set of model options, which the options given override; list prints them all (window, teaching, "
         "abm-small, abm-large, ring)",
         "", V::Name, &T::preset, nullptr, -1, false,
         ParsePreset, FormatPreset, "window,teaching,abm-small,abm-large,ring", {"Preset"}},
        {"noise", "noise", "P",
         "Chance, 0 to 1, that a step ends by moving one random agent to a random empty cell (default 0)",
         "0", V::Number, &T::noise, nullptr, 8, true,
         ParseNoise, FormatNoise, "", {"Noise", 0, 1, 0.001}},
    };
    return options;
}

// Names are compared without dashes, so "--size" finds nothing; callers strip them first.
const SModelOption* FindModelOption(const std::string& name) {
    for (const SModelOption& option : ModelOptions())
        if (name == option.name) return &option;
    return nullptr;
}

// The caller's params are written only on success and otherwise keep what they held. Only
// CModelOptionError becomes a returned problem; another exception, such as the std::logic_error
// for a faulty preset, passes through to the caller.
SParamsProblem CheckModelOptions(const SModelOptionText& given, SWorldParams* params) {
    try {
        // The preset goes in before any parsing, so its values are read and checked by the same
        // functions as typed ones.
        const SModelOptionText text = WithPreset(given);
        SWorldParams p;
        for (const SModelOption& option : ModelOptions()) {
            if (option.flag != nullptr) {
                // A flag has no text of its own, so "1" stands in for it; a flag that is off is
                // skipped, as an empty text is below.
                if (text.*option.flag) option.parse("1", text, p);
            } else if (!(text.*option.text).empty()) {
                option.parse(text.*option.text, text, p);
            }
        }
        // Runs after the last option because some rules join several of them, such as a vacancy of
        // 0, which is allowed only with the swap rule.
        SParamsProblem problem = CheckParams(p);
        if (!problem && params != nullptr) *params = p;
        return problem;
    } catch (const CModelOptionError& e) {
        return e.Problem();
    }
}

SWorldParams MakeParams(const SModelOptionText& text) {
    SWorldParams p;
    SParamsProblem problem = CheckModelOptions(text, &p);
    if (problem) throw CModelOptionError(std::move(problem));
    return p;
}

// For the teaching preset this gives "--size 100 --wrap --rule random --draws indexed": its
// vacancy of 0.1 and threshold of 0.3 are the window's own and drop out.
std::string DescribeParams(const SWorldParams& p) {
    std::string text;
    for (const SModelOption& option : ModelOptions()) {
        const std::string value = option.format(p);
        if (value.empty()) continue;
        text += (text.empty() ? "--" : " --") + std::string(option.name) +
                (option.flag != nullptr ? std::string() : " " + value);
    }
    return text;
}

std::string SharesText(const SWorldParams& p, const std::string& separator) {
    // The last kind's share is left out, so shares of 0.5, 0.3 and 0.2 give "0.5,0.3".
    return Joined(p.share, p.kinds - 1, separator);
}

std::string ThresholdText(const SWorldParams& p, const std::string& separator) {
    // The separator is used between kinds and between mix levels; the colons and the @ are fixed.
    // Only text made with the comma can be read back by ParseThreshold. A like count is not
    // considered here; FormatThreshold deals with it.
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
    // WithPreset cuts the options at spaces, so a value may not contain one, and every option but
    // a flag needs its value as the next word. A new preset also belongs in the help and choices
    // of the preset row. The agent counts follow from the options: abm-small has 1600 cells, 0.375
    // of them empty, which leaves 1000 agents.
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
        // Tests the first character, so an empty options text, as the window preset has, prints
        // "(no options)".
        text += std::string(preset.name) + ": " + (*preset.options ? preset.options : "(no options)") + "\n";
        text += std::string("  ") + preset.about + "\n";
        text += std::string("  source: ") + preset.source + "\n";
    }
    return text;
}

// Goes through the table, so a new row is covered without a change here. A preset counts as given
// too, even one without options.
bool SModelOptionText::Given() const {
    for (const SModelOption& option : ModelOptions())
        if (option.flag != nullptr ? this->*option.flag : !(this->*option.text).empty()) return true;
    return false;
}

// The pointer leads into the caller's text, so it can be written through and is good only as long
// as that object lives. A flag such as wrap gives null, having no text.
std::string* ModelOptionField(SModelOptionText& text, const std::string& name) {
    const SModelOption* option = FindModelOption(name);
    return option != nullptr && option->text != nullptr ? &(text.*option->text) : nullptr;
}

// Works on texts alone, before anything is parsed, so "given" means simply not empty, and a typed
// value wins even when it equals the default.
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
        // Skips empty words, such as those from doubled spaces, so that they are not taken for
        // options.
        if (option.empty()) continue;
        const SModelOption* row = option.rfind("--", 0) == 0 ? FindModelOption(option.substr(2)) : nullptr;
        if (row != nullptr && row->flag != nullptr) {
            // A flag can only be switched on, so a preset's --wrap holds whatever else is given.
            // It takes no value, hence the jump past the code that consumes one.
            out.*row->flag = true;
            continue;
        }
        // at() throws if a preset ends with an option that lacks its value. The extra step of i
        // below makes the loop go on after the value.
        const std::string& value = words.at(i + 1);
        ++i;
        // A preset may not name another preset. An unknown option or a nested preset is a mistake
        // in the table, not in what was typed, so it throws std::logic_error rather than a usage
        // error.
        std::string* field = row != nullptr && option != "--preset" ? &(out.*row->text) : nullptr;
        if (field == nullptr) throw std::logic_error("preset " + text.preset + " names " + option);
        // A count and a threshold exclude each other: the one given wins.
        if (option == "--threshold" && !text.likeCount.empty()) continue;
        // With abm-small and a typed --threshold 0.5, the preset's count of 3 is dropped here;
        // otherwise ParseLikeCount would refuse the pair. The test looks at text, what was given,
        // and not at out, which may already hold values from the preset.
        if (option == "--like-count" && !text.threshold.empty()) continue;
        if (field->empty()) *field = value;
    }
    return out;
}
