// The table of model options against every front end made from it: each row is
// declared on the command line with its help, reads its text and formats it
// back the same (as an option and as the browser's address parameter), is a
// sweep's axis exactly when sweepable, and the address puts back the option a
// problem names.
#include <CLI/CLI.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "command/model_option_line.h"
#include "lab/sweep/sweep_plan.h"
#include "run/lab_error.h"
#include "run/model_options.h"
#include "web/web_options.h"

namespace {

using SPairs = std::vector<std::pair<std::string, std::string>>;

// A value of a row other than the window's, with what it needs beside it.
struct SRowCase {
    const char* name;
    const char* text;
    SPairs context;
};

const SRowCase ROW_CASES[] = {
    {"size", "30x20", {}},
    {"size", "50", {}},
    {"size", "500x1", {{"neighbourhood", "line"}}},
    {"vacancy", "0.25", {}},
    {"kinds", "3", {}},
    {"share", "0.2", {}},
    {"share", "0.5,0.3", {{"kinds", "3"}}},
    {"threshold", "0.4,0.6", {}},
    {"threshold", "uniform:0.1:0.5", {}},
    {"threshold", "mix:0.2@0.7,0.6@0.3", {}},
    {"max-likeness", "0.9", {}},
    {"max-likeness", "0.8,0.9,1", {{"kinds", "3"}}},
    {"like-count", "3", {}},
    {"neighbourhood", "von-neumann", {}},
    {"neighbourhood", "line", {{"size", "100x1"}}},
    {"radius", "2", {}},
    {"wrap", "1", {}},
    {"rule", "swap", {}},
    {"draws", "indexed", {}},
    {"noise", "0.05", {}},
};

SModelOptionText TextOf(const SPairs& pairs) {
    SModelOptionText text;
    for (const auto& [name, value] : pairs) {
        const SModelOption* row = FindModelOption(name);
        if (row == nullptr) {
            ADD_FAILURE() << "no option " << name;
            continue;
        }
        if (row->flag != nullptr)
            text.*row->flag = true;
        else
            text.*row->text = value;
    }
    return text;
}

SPairs Pairs(const std::string& query) {
    SPairs pairs;
    std::size_t at = 0;
    while (at < query.size()) {
        std::size_t end = query.find('&', at);
        if (end == std::string::npos) end = query.size();
        const std::string part = query.substr(at, end - at);
        const std::size_t equals = part.find('=');
        pairs.emplace_back(part.substr(0, equals), part.substr(equals + 1));
        at = end + 1;
    }
    return pairs;
}

// Every row is an option of the command, with the row's help and value, and
// the command has no model option that is not a row.
TEST(ModelOptionTableTest, EveryRowIsDeclaredWithItsHelp) {
    SModelOptionText text;
    CLI::App app;
    AddModelOptions(app, text);
    for (const SModelOption& row : ModelOptions()) {
        SCOPED_TRACE(row.name);
        const CLI::Option* option = app.get_option_no_throw(std::string("--") + row.name);
        ASSERT_NE(option, nullptr);
        EXPECT_EQ(option->get_description(), row.help);
        EXPECT_EQ(option->get_expected_min() == 0, row.flag != nullptr);
        if (row.flag == nullptr) {
            EXPECT_EQ(option->get_type_name(), row.typeName);
        }
        // Exactly one of the two places holds the option's value.
        EXPECT_NE(row.text == nullptr, row.flag == nullptr);
    }
    std::size_t declared = 0;
    for (const CLI::Option* option : app.get_options())
        if (option != app.get_help_ptr()) ++declared;
    EXPECT_EQ(declared, ModelOptions().size());
}

// What a command line gives an option lands in that option's text and no other.
TEST(ModelOptionTableTest, EachOptionFillsItsOwnText) {
    for (const SModelOption& row : ModelOptions()) {
        SCOPED_TRACE(row.name);
        SModelOptionText parsed;
        CLI::App app;
        AddModelOptions(app, parsed);
        std::vector<std::string> args = {std::string("--") + row.name};
        if (row.flag == nullptr) args.insert(args.begin(), std::string("v-") + row.name);  // parsed from the end
        app.parse(args);
        for (const SModelOption& other : ModelOptions()) {
            const bool self = &other == &row;
            if (other.flag != nullptr)
                EXPECT_EQ(parsed.*other.flag, self) << other.name;
            else
                EXPECT_EQ(parsed.*other.text, self ? std::string("v-") + row.name : "") << other.name;
        }
        EXPECT_TRUE(parsed.Given());
    }
    EXPECT_FALSE(SModelOptionText{}.Given());
}

// A table with a row of its own is declared as it stands: a new option on the
// command line is its row.
TEST(ModelOptionTableTest, APlantedRowIsDeclaredWithoutOtherEdits) {
    std::vector<SModelOption> rows = ModelOptions();
    SModelOption planted = *FindModelOption("noise");
    planted.name = "jitter";
    planted.help = "A planted option";
    rows.push_back(planted);
    SModelOptionText text;
    CLI::App app;
    AddModelOptions(app, text, rows);
    std::vector<std::string> args = {"0.25", "--jitter"};
    app.parse(args);
    EXPECT_EQ(text.noise, "0.25");
    EXPECT_NE(app.help().find("A planted option"), std::string::npos);
}

// Read and formatted again, every row gives back the text it read: alone, in
// the description of the whole model, and as the browser's address, which
// opens the same model again.
TEST(ModelOptionTableTest, EveryRowFormatsBackTheTextItRead) {
    std::set<std::string> covered;
    for (const SRowCase& c : ROW_CASES) {
        SCOPED_TRACE(std::string(c.name) + " " + c.text);
        const SModelOption* row = FindModelOption(c.name);
        ASSERT_NE(row, nullptr);
        covered.insert(c.name);
        SPairs pairs = c.context;
        pairs.emplace_back(c.name, c.text);
        const SWorldParams p = MakeParams(TextOf(pairs));
        EXPECT_EQ(row->format(p), c.text);
        const std::string option = std::string("--") + c.name + (row->flag != nullptr ? "" : std::string(" ") + c.text);
        EXPECT_NE((" " + DescribeParams(p) + " ").find(" " + option + " "), std::string::npos) << DescribeParams(p);
        // The window's model formats to nothing.
        EXPECT_EQ(row->format(SWorldParams()), "");

        SPairs address = {{"seed", "1"}};
        address.insert(address.end(), pairs.begin(), pairs.end());
        const SWebOptions web = ParseWebOptions(address, 0);
        EXPECT_TRUE(web.problems.empty()) << web.problems.front();
        EXPECT_EQ(DescribeParams(web.view.params), DescribeParams(p));
        const std::string query = WebQuery(web.view, {}, 0);
        EXPECT_NE(("&" + query + "&").find(std::string("&") + c.name + "=" + c.text + "&"), std::string::npos)
            << query;
        const SWebOptions again = ParseWebOptions(Pairs(query), 0);
        EXPECT_TRUE(again.problems.empty());
        EXPECT_EQ(DescribeParams(again.view.params), DescribeParams(p));
    }
    // A preset is never formatted: its options are (ModelOptionsTest).
    for (const SModelOption& row : ModelOptions()) {
        if (std::string(row.name) != "preset") {
            EXPECT_EQ(covered.count(row.name), 1u) << "no case for " << row.name;
        }
    }
}

// The sweep's axes are the sweepable rows, in the order of their places; any
// other row takes one value for every point.
TEST(ModelOptionTableTest, TheSweepableRowsAreTheSweepsAxes) {
    const std::pair<const char*, const char*> lists[] = {
        {"size", "20,30"},          {"vacancy", "0.1:0.2:0.1"}, {"kinds", "2,3"},
        {"share", "0.3,0.4"},       {"threshold", "0.3,0.2/0.5"}, {"max-likeness", "0.9,1"},
        {"like-count", "2:3:1"},    {"neighbourhood", "moore,von-neumann"}, {"radius", "1,2"},
        {"rule", "window,random"},  {"draws", "rejection,indexed"}, {"noise", "0,0.1"},
    };
    std::vector<int> places;
    for (const SModelOption& row : ModelOptions()) {
        SCOPED_TRACE(row.name);
        if (row.sweepAxis < 0) continue;
        places.push_back(row.sweepAxis);
        const auto list = std::find_if(std::begin(lists), std::end(lists),
                                       [&](const auto& l) { return std::string(l.first) == row.name; });
        ASSERT_NE(list, std::end(lists)) << "no list for a sweepable row";
        SSweepText text;
        text.model.*row.text = list->second;
        const SSweepPlan plan = MakePlan(text);
        ASSERT_EQ(plan.varying.size(), 1u);
        EXPECT_EQ(plan.varying[0].name, row.name);
        EXPECT_EQ(plan.varying[0].labels.size(), 2u);
        ASSERT_EQ(plan.points.size(), 2u);
        EXPECT_NE(DescribeParams(plan.points[0]), DescribeParams(plan.points[1]));
    }
    std::sort(places.begin(), places.end());
    for (std::size_t i = 0; i < places.size(); ++i) EXPECT_EQ(places[i], static_cast<int>(i));

    // Two options swept: the first axis outermost.
    SSweepText both;
    both.model.rule = "window,random";
    both.model.size = "20,30";
    const SSweepPlan plan = MakePlan(both);
    ASSERT_EQ(plan.varying.size(), 2u);
    EXPECT_EQ(plan.varying[0].name, "size");
    EXPECT_EQ(DescribeParams(plan.points[1]), "--size 20 --rule random");

    // A list of presets is one name the sweep does not know.
    SSweepText presets;
    presets.model.preset = "window,teaching";
    EXPECT_THROW(MakePlan(presets), CLabError);
    // Words take no range.
    SSweepText words;
    words.model.rule = "1:2:1";
    EXPECT_THROW(MakePlan(words), CLabError);
}

// The address puts back to its default the option a problem names, or, when
// the problem names an option not given or several together, the last one
// given; the rest still apply.
TEST(ModelOptionTableTest, TheAddressPutsBackTheOptionAProblemNames) {
    struct SCase {
        SPairs address;
        std::vector<std::string> problems;
        const char* model;
    };
    const SCase cases[] = {
        {{{"vacancy", "0"}, {"size", "50"}},
         {"vacancy=0: --vacancy: must lie strictly between 0 and 1, not 0 (only --rule swap runs without empty "
          "cells); vacancy left at its default"},
         "--size 50"},
        {{{"size", "4"}, {"radius", "3"}, {"rule", "random"}},
         {"radius=3: --radius: 3 is too large for a 4x4 grid (each side needs at least 7 cells); radius left at its "
          "default"},
         "--size 4 --rule random"},
        {{{"radius", "3"}, {"size", "4"}},
         {"radius=3: --radius: 3 is too large for a 4x4 grid (each side needs at least 7 cells); radius left at its "
          "default"},
         "--size 4"},
        // The vacancy the rule makes wrong was not given: the rule goes back.
        {{{"size", "20"}, {"rule", "random"}, {"noise", "0.1"}, {"vacancy", "0"}},
         {"vacancy=0: --vacancy: must lie strictly between 0 and 1, not 0 (only --rule swap runs without empty "
          "cells); vacancy left at its default"},
         "--size 20 --rule random --noise 0.1"},
        {{{"rule", "swap"}, {"vacancy", "0"}, {"noise", "0.1"}},
         {"noise=0.1: --noise: moves an agent to an empty cell, and --vacancy 0 leaves none; noise left at its "
          "default"},
         "--vacancy 0 --rule swap"},
        {{{"like-count", "2"}, {"threshold", "0.5"}},
         {"like-count=2: --like-count: counts like neighbours instead of a share; give it or --threshold, not both; "
          "like-count left at its default"},
         "--threshold 0.5"},
        // Several together: the last given goes back first.
        {{{"size", "4"}, {"share", "0.02"}, {"vacancy", "0.3"}},
         {"vacancy=0.3: --vacancy 0.3 and --share 0.02 leave no agent of kind 1; vacancy left at its default",
          "share=0.02: --vacancy 0.1 and --share 0.02 leave no agent of kind 1; share left at its default"},
         "--size 4"},
    };
    for (const SCase& c : cases) {
        SPairs address = {{"seed", "1"}};
        address.insert(address.end(), c.address.begin(), c.address.end());
        const SWebOptions web = ParseWebOptions(address, 0);
        EXPECT_EQ(web.problems, c.problems);
        EXPECT_EQ(DescribeParams(web.view.params), c.model);
    }
}

}  // namespace
