// The command line's helpers on a small command of their own: the nearest
// option to a typo, the words for an option given without its value, the
// file options' refusal of a name that promises another format, the checks of
// whole numbers and flag values, and values quoted on one line.
#include "command/command_line.h"

#include <gtest/gtest.h>

#include <CLI/CLI.hpp>
#include <string>

#include "run/lab_error.h"

namespace {

// A command with the kinds of options the lab's commands have.
struct SSample {
    CLI::App app{"sample", "sample"};
    CLI::App* command = app.add_subcommand("replay", "");
    std::string at, png, gif, video, csv, plot, size, name;
    std::int64_t seed = -1;
    int frames = 0, maxFrames = 0, maxSteps = 0, pngFrame = 0;
    double vacancy = 0.0;
    bool wrap = false;

    SSample() {
        AddStartOptions(*command, at, seed, "Start second as the number the window passes to srand");
        AddFileOption(*command, "--png", png, "Write the picture as PNG", EFileFormat::PNG);
        command->add_option("--png-frame", pngFrame, "PNG of frame K instead")->transform(WholeNumber(1, 1000));
        AddFileOption(*command, "--gif", gif, "Write the pictures as an animated GIF", EFileFormat::GIF);
        AddFileOption(*command, "--video", video, "Write the pictures as video", EFileFormat::MP4);
        AddFileOption(*command, "--csv", csv, "Write one row per frame", EFileFormat::CSV);
        AddFileOption(*command, "--plot", plot, "Write curves as SVG", EFileFormat::SVG);
        command->add_option("--size", size, "Grid side N, or WxH")->type_name("N|WxH");
        command->add_option("--frames", frames, "Most frames to run")->transform(WholeNumber(1, 1000000000));
        command->add_option("--max-frames", maxFrames, "Most frames per run");
        command->add_option("--max-steps", maxSteps, "The same: most steps per run");
        command->add_option("--vacancy", vacancy, "Share of empty cells");
        command->add_option("--neighbourhood", name, "moore or von-neumann");
        command->add_flag("--wrap", wrap, "The grid is a torus");
        CheckFlagValues(app);
    }

    // The check's refusal of the line, or "" when the parse took it.
    std::string Refusal(const std::vector<std::string>& line) {
        std::vector<std::string> reversed(line.rbegin(), line.rend());  // CLI11 takes them reversed
        reversed.push_back("replay");
        try {
            app.parse(reversed);
        } catch (const CLI::ParseError& e) {
            return e.what();
        }
        return "";
    }
};

TEST(NearestOptionsTest, NamesTheNearOnesAndNothingFar) {
    const SSample sample;
    const struct {
        const char* typed;
        const char* nearest;
    } cases[] = {
        {"--pgn", "--png"},                    // two letters swapped
        {"--PNG", "--png"},                    // case aside
        {"--pgn=x.png", "--png"},              // the value after = is not part of the name
        {"-seed", "--seed"},                   // one dash
        {"--sed", "--seed"},                   // a letter dropped
        {"--seeds", "--seed"},                 // a letter added
        {"--cvs", "--csv"},
        {"--ta", "--at"},
        {"--png-fram", "--png-frame"},         // nearer to --png-frame than to --png
        {"--neighborhood", "--neighbourhood"},
        {"--vacancies", "--vacancy"},          // three edits in a long name
        {"--max", "--max-frames or --max-steps"},  // the start of names
        {"--max-step", "--max-steps"},
        {"--fra", "--frames"},
        {"--pn", "--png"},                     // also the start of --png-frame, but one edit from --png
        {"--p", ""},                           // too short to be the start of a name
        {"--xyzzy", ""},
        {"--seize", "--size"},
        {"--vid", "--video"},
        {"--gi", "--gif"},
        {"--color", ""},                       // two edits in a short name
        {"--", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(NearestOptions(*sample.command, c.typed), c.nearest) << c.typed;
}

TEST(NeedsValueMessageTest, SaysTheTypeTheRangeAndTheHelp) {
    SSample sample;
    const struct {
        const char* option;
        const char* message;
    } cases[] = {
        {"--seed",
         "--seed needs a value: N, 0 to 4294967295; start second as the number the window passes to srand"},
        {"--frames", "--frames needs a value: a whole number, 1 to 1000000000; most frames to run"},
        {"--max-frames", "--max-frames needs a value: a whole number; most frames per run"},
        {"--vacancy", "--vacancy needs a value: a number; share of empty cells"},
        {"--png", "--png needs a value: FILE; write the picture as PNG"},
        {"--png-frame", "--png-frame needs a value: a whole number, 1 to 1000; PNG of frame K instead"},
        {"--size", "--size needs a value: N|WxH; grid side N, or WxH"},
        {"--neighbourhood", "--neighbourhood needs a value: text; moore or von-neumann"},
        {"--at", "--at needs a value: DATE; start second as a UTC date, \"YYYY-MM-DD HH:MM:SS\""},
    };
    for (const auto& c : cases) {
        CLI::Option* option = sample.command->get_option_no_throw(c.option);
        ASSERT_NE(option, nullptr) << c.option;
        EXPECT_EQ(NeedsValueMessage(*option), c.message);
    }
}

TEST(FileOptionTest, RefusesAKnownExtensionOfAnotherFormatOnly) {
    const struct {
        const char* option;
        const char* path;
        const char* refusal;  // empty: taken
    } cases[] = {
        {"--video", "v.gif", "--video: 'v.gif' names a GIF, but --video writes an MP4 video (.mp4)"},
        {"--video", "v.mkv", "--video: 'v.mkv' names a Matroska video, but --video writes an MP4 video (.mp4)"},
        {"--video", "v.webm", "names a WebM video"},
        {"--video", "v.mp4", ""},
        {"--video", "v.M4V", ""},
        {"--video", "v.mov", ""},  // not a name the lab knows
        {"--video", "v", ""},
        {"--video", "out.gif/v", ""},  // a folder's dot is no extension
        {"--video", ".gif", ""},       // nor a name's leading dot
        {"--png", "x.svg", "--png: 'x.svg' names an SVG drawing, but --png writes a PNG picture (.png)"},
        {"--png", "x.PNG", ""},
        {"--png", "x.jpg", "names a JPEG picture"},
        {"--png", "x.txt", "names plain text"},
        {"--gif", "x.png", "--gif: 'x.png' names a PNG picture, but --gif writes an animated GIF (.gif)"},
        {"--gif", "x.mp4", "names an MP4 video"},
        {"--gif", "x.gif", ""},
        {"--plot", "x.png", "--plot: 'x.png' names a PNG picture, but --plot writes an SVG drawing (.svg)"},
        {"--plot", "x.pdf", "names a PDF document"},
        {"--plot", "x.svg", ""},
        {"--csv", "x.png", "--csv: 'x.png' names a PNG picture, but --csv writes a CSV table (.csv)"},
        {"--csv", "x.json", "names JSON"},
        {"--csv", "x.tsv", "names a tab-separated table"},
        {"--csv", "x.csv", ""},
        {"--csv", "x.txt", ""},  // a CSV is plain text
        {"--csv", "x.dat", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.option) + " " + c.path);
        SSample sample;
        std::string refusal;
        try {
            sample.app.parse(std::vector<std::string>{c.path, c.option, "replay"});  // CLI11 takes them reversed
        } catch (const CLI::ValidationError& e) {
            refusal = e.what();
        }
        if (std::string(c.refusal).empty())
            EXPECT_EQ(refusal, "");
        else
            EXPECT_NE(refusal.find(c.refusal), std::string::npos) << refusal;
    }
}

// A value echoed in a message: quoted (QuotedValue), escaped inside a message
// already made (OneLine), or unquoted and left as typed unless it needs escapes
// (ShownText: file names, rows, a manifest's values).
TEST(QuotedValueTest, ShowsEveryValueOnOneLine) {
    const struct {
        std::string value;
        const char* quoted;
        const char* oneLine;
        const char* shown;
    } cases[] = {
        {"0.3", "'0.3'", "0.3", "0.3"},
        {"", "''", "", ""},
        {"a\nb", "'a\\nb'", "a\\nb", "a\\nb"},
        {"a\r\tb", "'a\\r\\tb'", "a\\r\\tb", "a\\r\\tb"},
        {std::string("a\0b", 3), "'a\\x00b'", "a\\x00b", "a\\x00b"},
        {"\x1b[31m\x7f", "'\\x1b[31m\\x7f'", "\\x1b[31m\\x7f", "\\x1b[31m\\x7f"},
        // A backslash of the value is escaped, so that "a\\nb" typed is told
        // from a newline; one of a message already quoted stays; a file name
        // with nothing to escape reads as typed.
        {"C:\\n", "'C:\\\\n'", "C:\\n", "C:\\n"},
        {"dir\\a\nb", "'dir\\\\a\\nb'", "dir\\a\\nb", "dir\\\\a\\nb"},
        {"it's", "'it's'", "it's", "it's"},
        {"\xc3\xa9t\xc3\xa9", "'\xc3\xa9t\xc3\xa9'", "\xc3\xa9t\xc3\xa9", "\xc3\xa9t\xc3\xa9"},  // letters beyond ASCII as they are
    };
    for (const auto& c : cases) {
        EXPECT_EQ(QuotedValue(c.value), c.quoted) << c.value;
        EXPECT_EQ(OneLine(c.value), c.oneLine) << c.value;
        EXPECT_EQ(ShownText(c.value), c.shown) << c.value;
    }
}

TEST(WholeNumberTest, TakesDigitsInItsRangeAndReadsThemInTen) {
    const struct {
        const char* value;
        int frames;           // read, when taken
        const char* refusal;  // empty: taken
    } cases[] = {
        {"1", 1, ""},
        {"1000000000", 1000000000, ""},
        {"010", 10, ""},  // CLI11 alone reads 8
        {"0000000000000000000000007", 7, ""},
        {"0", 0, "--frames: must be a whole number from 1 to 1000000000, not '0'"},
        {"1000000001", 0, "--frames: must be a whole number from 1 to 1000000000, not '1000000001'"},
        {"99999999999999999999999", 0, "--frames: must be a whole number from 1 to 1000000000, not '99999999999999999999999'"},
        {"1e3", 0, "--frames: must be a whole number from 1 to 1000000000, not '1e3'"},
        {"2.5", 0, "--frames: must be a whole number from 1 to 1000000000, not '2.5'"},
        {"0x10", 0, "--frames: must be a whole number from 1 to 1000000000, not '0x10'"},
        {"+5", 0, "--frames: must be a whole number from 1 to 1000000000, not '+5'"},
        {" 5", 0, "--frames: must be a whole number from 1 to 1000000000, not ' 5'"},
        {"5\n", 0, "--frames: must be a whole number from 1 to 1000000000, not '5\\n'"},
        {"", 0, "--frames: the value is empty"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        SSample sample;
        EXPECT_EQ(sample.Refusal({"--frames", c.value}), c.refusal);
        if (*c.refusal == '\0') {
            EXPECT_EQ(sample.frames, c.frames);
        }
    }
}

TEST(FlagValueTest, TakesOnOrOffAfterEqualsAndNothingElse) {
    const struct {
        const char* argument;
        bool wrap;            // the flag's value, when taken
        const char* refusal;  // empty: taken
    } cases[] = {
        {"--wrap", true, ""},
        {"--wrap=on", true, ""},
        {"--wrap=off", false, ""},
        {"--wrap=TRUE", true, ""},
        {"--wrap=false", false, ""},
        {"--wrap=yes", true, ""},
        {"--wrap=no", false, ""},
        {"--wrap=1", true, ""},
        {"--wrap=0", false, ""},
        {"--wrap=3", false, "--wrap: takes no value, or on or off (true/false, yes/no, 1/0) after '=', not '3'"},
        {"--wrap=-1", false, "--wrap: takes no value, or on or off (true/false, yes/no, 1/0) after '=', not '-1'"},
        {"--wrap=abc", false, "--wrap: takes no value, or on or off (true/false, yes/no, 1/0) after '=', not 'abc'"},
        {"--wrap=enable", false, "not 'enable'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.argument);
        SSample sample;
        const std::string refusal = sample.Refusal({c.argument});
        if (*c.refusal == '\0') {
            EXPECT_EQ(refusal, "");
            EXPECT_EQ(sample.wrap, c.wrap);
        } else {
            EXPECT_NE(refusal.find(c.refusal), std::string::npos) << refusal;
        }
    }
}

}  // namespace
