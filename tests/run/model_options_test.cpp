// The model options as typed: every parameter the engine takes comes back
// from the options that describe it, presets fill in what is not given, and
// the drawn thresholds read as written.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "run/lab_error.h"
#include "run/model_options.h"

namespace {

// Reads "--size 30 --wrap --threshold 0.3,0.4" as a command line would.
SModelOptionText Typed(const std::string& line) {
    SModelOptionText text;
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string word; in >> word;) words.push_back(word);
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& option = words[i];
        if (option == "--wrap") {
            text.wrap = true;
            continue;
        }
        const std::string value = words.at(++i);
        std::string* field = ModelOptionField(text, option.substr(2));
        if (field == nullptr) ADD_FAILURE() << "no option " << option;
        else *field = value;
    }
    return text;
}

// The options DescribeParams writes make the same parameters again, and
// describe them the same way: the repeat commands of the viewer and the sweep
// rely on it.
TEST(ModelOptionsTest, DescriptionsMakeTheSameParametersAgain) {
    const char* lines[] = {
        "",
        "--size 30x20 --vacancy 0.2 --share 0.3 --threshold 0.4,0.6",
        "--kinds 3",
        "--kinds 3 --share 0.5,0.3 --threshold 0.3,0.4,0.5 --max-likeness 0.9",
        "--kinds 5 --share 0.1,0.2,0.3,0.2 --max-likeness 0.8,0.9,1,1,0.7",
        "--kinds 8 --like-count 2",
        "--threshold uniform:0.1:0.5 --rule sequential",
        "--threshold normal:0.3:0.1 --max-likeness 0.95",
        "--kinds 3 --threshold mix:0.2@0.7,0.6@0.3 --wrap --rule nearest",
        "--like-count 3 --rule swap --vacancy 0",
    };
    for (const char* line : lines) {
        SCOPED_TRACE(line);
        const SWorldParams first = MakeParams(Typed(line));
        const std::string described = DescribeParams(first);
        const SWorldParams again = MakeParams(Typed(described));
        EXPECT_EQ(DescribeParams(again), described);
        EXPECT_EQ(again.kinds, first.kinds);
        for (int k = 1; k <= first.kinds; ++k) {
            EXPECT_EQ(again.KindCount(k), first.KindCount(k)) << "kind " << k;
            EXPECT_EQ(again.threshold[k - 1], first.threshold[k - 1]) << "kind " << k;
            EXPECT_EQ(again.maxLikeness[k - 1], first.maxLikeness[k - 1]) << "kind " << k;
        }
        EXPECT_EQ(again.likeCount, first.likeCount);
        EXPECT_EQ(again.thresholdDraw, first.thresholdDraw);
        EXPECT_EQ(ThresholdText(again), ThresholdText(first));
    }
}

TEST(ModelOptionsTest, DrawnThresholdsReadAsWritten) {
    const SWorldParams uniform = MakeParams(Typed("--threshold uniform:0.1:0.5"));
    EXPECT_EQ(uniform.thresholdDraw, EThresholdDraw::Uniform);
    EXPECT_EQ(uniform.drawA, 0.1);
    EXPECT_EQ(uniform.drawB, 0.5);
    const SWorldParams mix = MakeParams(Typed("--threshold mix:0.2@0.25,0.5@0.6,0.8@0.15"));
    ASSERT_EQ(mix.thresholdDraw, EThresholdDraw::Mix);
    ASSERT_EQ(mix.mixLevels, 3);
    EXPECT_EQ(mix.mixThreshold[2], 0.8);
    EXPECT_EQ(mix.mixShare[1], 0.6);
    EXPECT_EQ(ThresholdText(mix), "mix:0.2@0.25,0.5@0.6,0.8@0.15");
    EXPECT_EQ(ThresholdText(mix, "/"), "mix:0.2@0.25/0.5@0.6/0.8@0.15");
}

// The options that keep the window's single-precision sum, as docs/engine.md
// lists them: the window's values given aloud keep it, any other value of a
// listed setting (a count, a most, drawn thresholds) loses it.
TEST(ModelOptionsTest, TheWindowsValuesGivenAloudKeepTheWindowsModel) {
    struct SCase {
        const char* line;
        bool window;
    };
    const SCase cases[] = {
        {"", true},
        {"--kinds 2", true},
        {"--max-likeness 1", true},
        {"--max-likeness 1,1 --threshold 0.3,0.3 --share 0.5", true},
        {"--size 40x40 --vacancy 0.1 --neighbourhood moore --radius 1 --rule window --draws rejection --noise 0",
         true},
        {"--preset window", true},
        {"--like-count 3", false},
        {"--like-count 0", false},
        {"--max-likeness 0.9", false},
        {"--threshold uniform:0.3:0.3", false},
        {"--threshold mix:0.3@1", false},
        {"--threshold 0.30000000000000004", false},
        {"--kinds 3", false},
        {"--size 40x41", false},
        {"--noise 0.001", false},
    };
    for (const SCase& c : cases) EXPECT_EQ(MakeParams(Typed(c.line)).IsWindowModel(), c.window) << c.line;
}

// Shares: K - 1 of them leave the rest to the last kind; K must sum to 1;
// none given shares equally.
TEST(ModelOptionsTest, SharesOfEveryKind) {
    struct SCase {
        const char* line;
        std::vector<std::int64_t> counts;  // of 1440 agents
    };
    const SCase cases[] = {
        {"--kinds 3", {480, 480, 480}},
        {"--kinds 3 --share 0.5,0.25", {720, 360, 360}},
        {"--kinds 3 --share 0.5,0.25,0.25", {720, 360, 360}},
        {"--share 0.25", {360, 1080}},
        {"--share 0.25,0.75", {360, 1080}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.line);
        const SWorldParams p = MakeParams(Typed(c.line));
        ASSERT_EQ(p.kinds, static_cast<int>(c.counts.size()));
        for (int k = 1; k <= p.kinds; ++k) EXPECT_EQ(p.KindCount(k), c.counts[static_cast<std::size_t>(k - 1)]);
    }
}

// A preset fills what is not given; what is given wins, and a count given
// keeps a preset's threshold out (and the other way round).
TEST(ModelOptionsTest, PresetsFillWhatIsNotGiven) {
    for (const SPreset& preset : Presets()) {
        SCOPED_TRACE(preset.name);
        EXPECT_NO_THROW(MakeParams(Typed(std::string("--preset ") + preset.name)));
        EXPECT_EQ(DescribeParams(MakeParams(Typed(std::string("--preset ") + preset.name))),
                  DescribeParams(MakeParams(Typed(preset.options))));
    }
    // The browser's choices of a preset are the presets.
    std::string names;
    for (const SPreset& preset : Presets()) names += (names.empty() ? "" : ",") + std::string(preset.name);
    EXPECT_EQ(FindModelOption("preset")->choices, names);
    const SWorldParams teaching = MakeParams(Typed("--preset teaching --size 50 --threshold 0.4"));
    EXPECT_EQ(teaching.width, 50);
    EXPECT_EQ(teaching.threshold[0], 0.4);
    EXPECT_TRUE(teaching.wrap);
    EXPECT_EQ(teaching.rule, ERule::Random);
    const SWorldParams counted = MakeParams(Typed("--preset teaching --like-count 3"));
    EXPECT_EQ(counted.likeCount, 3);
    const SWorldParams shared = MakeParams(Typed("--preset abm-small --threshold 0.5"));
    EXPECT_EQ(shared.likeCount, -1);
    EXPECT_EQ(shared.threshold[1], 0.5);
    EXPECT_EQ(shared.rule, ERule::Sequential);
    try {
        MakeParams(Typed("--preset textbook"));
        ADD_FAILURE() << "an unknown preset was taken";
    } catch (const CLabError& e) {
        EXPECT_EQ(e.Status(), EXIT_USAGE);
        EXPECT_EQ(std::string(e.what()),
                  "--preset: unknown preset 'textbook' (use window, teaching, abm-small, abm-large, ring, or list)");
    }
}

// Every problem names the option to blame as data, beside the line the lab
// says; a problem of several options together names none.
TEST(ModelOptionsTest, ProblemsNameTheirOption) {
    struct SCase {
        const char* line;
        const char* option;
        const char* text;
    };
    const SCase cases[] = {
        {"--vacancy x", "vacancy", "--vacancy: 'x' is not a number"},
        {"--vacancy 2", "vacancy", "--vacancy: must lie strictly between 0 and 1, not 2"},
        {"--size 4x", "size", "--size: '4x' is neither N nor WxH"},
        {"--kinds 9", "kinds", "--kinds: must be a whole number from 2 to 8, not '9'"},
        {"--threshold uniform:0.5", "threshold", "--threshold: 'uniform:0.5' is not uniform:A:B"},
        {"--threshold 0.3 --like-count 2", "like-count",
         "--like-count: counts like neighbours instead of a share; give it or --threshold, not both"},
        {"--size 4 --radius 3", "radius",
         "--radius: 3 is too large for a 4x4 grid (each side needs at least 7 cells)"},
        {"--rule swap --vacancy 0 --noise 0.1", "noise",
         "--noise: moves an agent to an empty cell, and --vacancy 0 leaves none"},
        {"--preset textbook", "preset",
         "--preset: unknown preset 'textbook' (use window, teaching, abm-small, abm-large, ring, or list)"},
        {"--size 4 --share 0.02 --vacancy 0.3", "", "--vacancy 0.3 and --share 0.02 leave no agent of kind 1"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.line);
        const SParamsProblem problem = CheckModelOptions(Typed(c.line));
        EXPECT_TRUE(problem);
        EXPECT_EQ(problem.option, c.option);
        EXPECT_EQ(problem.text, c.text);
        try {
            MakeParams(Typed(c.line));
            ADD_FAILURE() << "taken";
        } catch (const CModelOptionError& e) {
            EXPECT_EQ(e.Status(), EXIT_USAGE);
            EXPECT_EQ(std::string(e.what()), c.text);
            EXPECT_EQ(e.Problem().option, c.option);
        }
    }
    SWorldParams p;
    EXPECT_FALSE(CheckModelOptions(Typed("--size 30 --rule random"), &p));
    EXPECT_EQ(p.width, 30);
    EXPECT_EQ(p.rule, ERule::Random);
}

}  // namespace
