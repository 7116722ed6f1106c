// The model options every command that runs a world shares (replay, ensemble,
// sweep, view), the browser and Python: grid, population, wants, neighbourhood
// and rule, one row each in one table (ModelOptions). Each is read as text and
// checked here, before any work, so that every problem reads
// "halvarine-lab: --option: ..." and names its option as data. Left out, each
// is the window's value. The command line's declarations are in
// command/model_option_line.h.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "engine/params.h"
#include "run/lab_error.h"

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

// What a model option's value is, for the front ends that pass values rather
// than text (Python's keywords) and for the sweep's lists.
enum class EModelValue {
    Size,       // N, or width and height
    Number,     // one number
    PerKind,    // one number, or one per kind
    Threshold,  // as PerKind, or a drawn form given as text (uniform:A:B, ...)
    Whole,      // one whole number
    Name,       // a word (a rule, a preset, ...)
    Flag,       // on or off
};

// How the browser's form shows an option (web/exports.cpp sends it to the page).
struct SModelControl {
    const char* label;
    double least = 0.0;
    double most = 0.0;
    double step = 0.0;
    const char* hint = "";
};

// One model option: the one row that the command line, the presets, the
// sweep's axes, the browser's address and Python's keywords are made from. A
// new option is a text in SModelOptionText (or a flag) and a row here.
struct SModelOption {
    const char* name;      // as typed after "--", and the browser's address parameter
    const char* keyword;   // Python's keyword
    const char* typeName;  // its value in the help ("N|WxH"); empty for a flag
    const char* help;
    const char* window;    // the window's value as the option takes it; empty where none is typed (a count, a preset)
    EModelValue value;
    std::string SModelOptionText::*text;  // where its value is kept; null for a flag
    bool SModelOptionText::*flag;         // where a flag is kept; null for an option that takes a value
    // Its place among a sweep's axes, outermost 0: the order a sweep's points
    // nest in. -1: one value for every point.
    int sweepAxis;
    bool range;  // a sweep may give it as a range from:to:step
    // Reads text (not empty) into params, every option above it in the table
    // already read and `given` the whole line; throws CModelOptionError.
    void (*parse)(const std::string& text, const SModelOptionText& given, SWorldParams& params);
    // The text that gives params' value back, as the option takes it ("1" for a
    // flag that is on); empty when it is the window's value, so that the option
    // is left out.
    std::string (*format)(const SWorldParams& params);
    // The words a name takes, separated by commas ("" for any): the browser's
    // choices.
    const char* choices;
    // The browser's control: its label; a number's least, most and step (a
    // step of 0: a text field); the hint beside it.
    SModelControl control;
};

// Every model option, in the order of the commands' help.
const std::vector<SModelOption>& ModelOptions();
// The row of the option named (without its dashes), or null.
const SModelOption* FindModelOption(const std::string& name);

// The text of the option named (without its dashes), or null when no model
// option that takes a value has that name.
std::string* ModelOptionField(SModelOptionText& text, const std::string& name);

// A model option the lab refuses: a CLabError (usage) whose message is the
// problem's line, with the option to blame kept as data.
class CModelOptionError : public CLabError {
public:
    explicit CModelOptionError(SParamsProblem problem)
        : CLabError(EXIT_USAGE, problem.text), problem_(std::move(problem)) {}
    const SParamsProblem& Problem() const { return problem_; }

private:
    SParamsProblem problem_;
};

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

// The parameters the options name. Throws CModelOptionError naming the first
// option that is malformed or out of range, or a combination that makes no world.
SWorldParams MakeParams(const SModelOptionText& text);
// As MakeParams, the problem returned instead: none (false) when the options
// make a world, which is then in *params when given.
SParamsProblem CheckModelOptions(const SModelOptionText& text, SWorldParams* params = nullptr);

// "--size 40 --threshold 0.3 ..." for the parameters that differ from the
// window's model, each option's format in the table's order; empty when none
// does.
std::string DescribeParams(const SWorldParams& params);

// The option texts of each part of the wants, as --share, --threshold and
// --max-likeness take them, with `separator` between values of a list:
// "0.5,0.3", "0.3", "uniform:0.1:0.5", "mix:0.2@0.7,0.6@0.3".
std::string SharesText(const SWorldParams& params, const std::string& separator = ",");
std::string ThresholdText(const SWorldParams& params, const std::string& separator = ",");
std::string MaxLikenessText(const SWorldParams& params, const std::string& separator = ",");
