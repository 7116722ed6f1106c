// The model options every command that runs a world shares (replay, ensemble,
// sweep, view): grid, population, wants, neighbourhood and rule. Each is read as
// text and checked here, before any work, so that every problem reads
// "halvarine-lab: --option: ...". Left out, each is the window's value.
#pragma once

#include <string>
#include <vector>

#include "engine/params.h"

namespace CLI {
class App;
}

struct SModelOptionText {
    std::string size;           // "N" or "WxH"
    std::string vacancy;
    std::string kinds;
    std::string share;          // "F", or a share per kind F1,F2,... (K - 1 or K of them)
    std::string threshold;      // "F", "F1,...,FK", "uniform:A:B", "normal:MEAN:SD" or "mix:F1@S1,F2@S2,..."
    std::string maxLikeness;    // "F" or "F1,...,FK"
    std::string likeCount;
    std::string neighbourhood;  // "moore", "von-neumann" or "line"
    std::string radius;
    bool wrap = false;
    std::string rule;   // "window", "random", "satisfying", "sequential", "nearest" or "swap"
    std::string draws;  // "rejection" or "indexed"
    std::string noise;
    std::string preset;  // a named set of the options above; those given override it

    // True when any option was given.
    bool Given() const;
};

// Every model option that takes a value: its name without the dashes and the
// text that holds it. Presets, the browser's address and the tests fill the
// texts by name through it.
struct SModelOptionField {
    const char* name;
    std::string SModelOptionText::*text;
};
inline constexpr SModelOptionField MODEL_OPTION_FIELDS[] = {
    {"size", &SModelOptionText::size},
    {"vacancy", &SModelOptionText::vacancy},
    {"kinds", &SModelOptionText::kinds},
    {"share", &SModelOptionText::share},
    {"threshold", &SModelOptionText::threshold},
    {"max-likeness", &SModelOptionText::maxLikeness},
    {"like-count", &SModelOptionText::likeCount},
    {"neighbourhood", &SModelOptionText::neighbourhood},
    {"radius", &SModelOptionText::radius},
    {"rule", &SModelOptionText::rule},
    {"draws", &SModelOptionText::draws},
    {"noise", &SModelOptionText::noise},
    {"preset", &SModelOptionText::preset},
};

// The text of the option named (without its dashes), or null when no model
// option that takes a value has that name.
std::string* ModelOptionField(SModelOptionText& text, const std::string& name);

// Declares the options on a command. --preset list prints the presets and
// ends the parse with CLI::Success.
void AddModelOptions(CLI::App& command, SModelOptionText& text);

// A named set of model options (docs/engine.md, "Presets").
struct SPreset {
    const char* name;
    const char* options;  // as typed on a command line
    const char* about;
    const char* source;
};
const std::vector<SPreset>& Presets();
// Every preset, its options and its source, as --preset list prints them.
std::string PresetList();
// The text with the preset's options filled in where the text gives none
// (a threshold not where a count is given, nor a count where a threshold
// is). Throws CLabError (usage) for an unknown preset.
SModelOptionText WithPreset(const SModelOptionText& text);

// The parameters the options name. Throws CLabError (usage) naming the first
// option that is malformed or out of range, or a combination that makes no world.
SWorldParams MakeParams(const SModelOptionText& text);

// "--size 40 --threshold 0.3 ..." for the parameters that differ from the
// window's model; empty when none does.
std::string DescribeParams(const SWorldParams& params);

// The option texts of each part of the wants, as --share, --threshold and
// --max-likeness take them, with `separator` between values of a list:
// "0.5,0.3", "0.3", "uniform:0.1:0.5", "mix:0.2@0.7,0.6@0.3".
std::string SharesText(const SWorldParams& params, const std::string& separator = ",");
std::string ThresholdText(const SWorldParams& params, const std::string& separator = ",");
std::string MaxLikenessText(const SWorldParams& params, const std::string& separator = ",");
