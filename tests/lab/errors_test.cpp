// Bad input and unwritable paths: one line naming the problem, the status for
// its kind (2 usage, 1 I/O), nothing on standard output and no file left.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "run/model_options.h"
#include "tests/lab/lab_support.h"

namespace {

// Runs the lab with arguments it must refuse and checks the exit status, both output streams and
// the files left behind. The cases stand in tables that ExpectRefused goes through, either looking
// for a piece of the message or comparing the whole line. InScratch turns the "@" of a table into
// the scratch folder, since its path is known only when the test runs. The last two tests check
// the other side: input that looks odd but is accepted.
class LabErrorsTest : public ScratchTest {
protected:
    // The first "@" in text stands for the scratch folder.
    std::string InScratch(std::string text) const {
        // "@/a.png" becomes a path in the scratch folder, and text without "@" comes back
        // unchanged. Since one "@" at most is replaced, a case can name the folder once in each
        // argument and once in its message.
        const std::size_t at = text.find('@');
        if (at != std::string::npos) text.replace(at, 1, Dir());
        return text;
    }

    // One command line and its refusal. An empty list of arguments is a case too: the lab started
    // without a command.
    struct ErrorCase {
        std::vector<std::string> args;  // "@" at the start of an argument stands for the scratch folder
        int status;
        // What follows "halvarine-lab: " on standard error. With exact checking it must be the
        // whole rest of the line, without the newline. Otherwise a piece is enough, and it should
        // be long enough to tell this refusal from its neighbours in the table.
        std::string message;
    };

    // Runs each case: its status, one line on standard error that holds its
    // message (is exactly it, when exact), nothing on standard output and the
    // scratch folder as it was.
    template <std::size_t N>
    void ExpectRefused(const ErrorCase (&cases)[N], bool exact) {
        // Listed once, before the first case, so a case that leaves a file fails its own check and
        // those of the cases after it. What a test puts into the folder beforehand belongs to the
        // expected state.
        const std::vector<std::string> before = Files();
        // Cases that expect "Permission denied" are left out for root, because the write would
        // succeed and the refusal would not come. They are recognised by their message, so a new
        // case of this kind must hold these words.
        const bool root = geteuid() == 0;  // root writes into a read-only folder all the same
        for (const ErrorCase& c : cases) {
            std::vector<std::string> args;
            std::string shown;
            // The arguments are also joined into one line for the trace. The checks below do not
            // stop at a failure, so without it a report from a long table would not show which
            // command it belongs to.
            for (const std::string& arg : c.args) {
                args.push_back(InScratch(arg));
                shown += args.back() + " ";
            }
            SCOPED_TRACE(shown);
            if (root && c.message.find("Permission denied") != std::string::npos) continue;
            // The lab prints the path it was given, so the message needs the same replacement as
            // the arguments.
            const std::string message = InScratch(c.message);
            const LabResult lab = RunLab(args);
            EXPECT_EQ(lab.status, c.status);
            if (exact) {
                // The comparison takes in the name at the front and the newline at the end, so a
                // second line, a missing newline or a different word fails it.
                EXPECT_EQ(lab.err, "halvarine-lab: " + message + "\n");
            } else {
                // rfind with position 0 can match only at the very start, so this asks whether the
                // text begins with the program's name.
                EXPECT_EQ(lab.err.rfind("halvarine-lab: ", 0), 0u) << lab.err;
                EXPECT_NE(lab.err.find(message), std::string::npos) << lab.err;
                // A usage text or a second complaint printed after the message would still hold
                // the expected piece. Counting the lines catches that.
                EXPECT_EQ(SplitLines(lab.err).size(), 1u) << lab.err;
            }
            EXPECT_EQ(lab.out, "");
            // Several cases name an output file and make their mistake in another option,
            // sometimes one that comes later on the line. An equal listing shows that the lab
            // checked the whole line before creating anything, temporary files included.
            EXPECT_EQ(Files(), before);
        }
    }
};

// One table for the whole command line, grouped by kind of mistake: unknown options, missing
// values, file names of the wrong format, numbers out of range, model options that do not fit
// together, and paths that cannot be written. The last kind ends with status 1, the others with 2.
// To add a case, give the arguments, the status and a piece of the message that no other refusal
// would hold.
TEST_F(LabErrorsTest, EachBadInputGivesItsLineAndStatusAndNoFile) {
    // Mode 0555 lets the folder be entered and listed but not written to, which the case with
    // "@/locked/a.gif" needs. It is made before ExpectRefused lists the scratch folder, so it
    // counts as part of the state that must not change.
    ASSERT_EQ(mkdir(Path("locked").c_str(), 0555), 0);
    // Many limits follow from arithmetic. A radius of 4 spans 2 * 4 + 1 = 9 cells, too many for a
    // side of 8, and a radius of 10 needs a line of 21. A 4x4 grid at vacancy 0.01 has 16 * 0.01 =
    // 0.16 empty cells, so none. 2000 cells of 10 pixels are 20000 pixels, over 16384. Two seconds
    // from 4294967295 would need 4294967296, one past the largest. The shares 0.5, 0.3 and 0.3 add
    // up to 1.1.
    const ErrorCase cases[] = {
        // An unknown option names the nearest known ones of its command, if any is near.
        {{"replay", "--seed", "1", "--bogus"}, 2, "unknown option --bogus"},
        {{"replay", "--seed", "1", "--pgn", "@/a.png"}, 2, "unknown option --pgn; did you mean --png?"},
        {{"replay", "--pgn=@/a.png", "--seed", "1"}, 2, "unknown option --pgn; did you mean --png?"},
        {{"ensemble", "--from", "5", "--count", "2", "--max-step", "9"}, 2,
         "unknown option --max-step; did you mean --max-steps?"},
        {{"sweep", "--runz", "2", "--csv", "@/s.csv"}, 2, "unknown option --runz; did you mean --runs?"},
        {{"view", "-seed", "1"}, 2, "unknown option -seed; did you mean --seed?"},
        // An option without its value says what it wants, also when CLI11 took
        // the next option as the value.
        {{"replay", "--seed"}, 2,
         "--seed needs a value: N, 0 to 4294967295; start second as the number the window passes to srand"},
        {{"replay", "--seed", "--png", "@/a.png"}, 2, "--seed needs a value: N, 0 to 4294967295;"},
        {{"replay", "--png", "--seed", "5"}, 2, "--png needs a value: FILE; write the window's picture at the end as PNG"},
        {{"replay", "--seed", "5", "--csv", "--plot", "@/a.svg"}, 2, "--csv needs a value: FILE;"},
        {{"ensemble", "--from", "5", "--count"}, 2,
         "--count needs a value: a whole number, 1 to 1000000000; number of consecutive start seconds"},
        {{"sweep", "--size", "8", "--threshold"}, 2, "--threshold needs a value: F|F1,...|DIST;"},
        // A file name that promises another format than its option writes.
        {{"replay", "--seed", "5", "--video", "@/v.gif"}, 2,
         "--video: '@/v.gif' names a GIF, but --video writes an MP4 video (.mp4)"},
        {{"replay", "--seed", "5", "--png", "@/a.svg"}, 2, "--png: '@/a.svg' names an SVG drawing"},
        {{"replay", "--seed", "5", "--gif", "@/a.png"}, 2, "--gif: '@/a.png' names a PNG picture"},
        {{"replay", "--seed", "5", "--plot", "@/a.png"}, 2, "--plot: '@/a.png' names a PNG picture"},
        {{"replay", "--seed", "5", "--csv", "@/a.png"}, 2, "--csv: '@/a.png' names a PNG picture"},
        {{"ensemble", "--from", "5", "--count", "2", "--plot", "@/e.png"}, 2, "--plot: '@/e.png' names a PNG picture"},
        {{"ensemble", "--from", "5", "--count", "2", "--csv", "@/e.svg"}, 2, "--csv: '@/e.svg' names an SVG drawing"},
        {{"sweep", "--size", "8", "--csv", "@/s.json"}, 2, "--csv: '@/s.json' names JSON"},
        {{"sweep", "--size", "8", "--summary", "@/s.svg"}, 2, "--summary: '@/s.svg' names an SVG drawing"},
        {{"sweep", "--size", "8", "--threshold", "0.3,0.5", "--plot", "@/s.png"}, 2, "--plot: '@/s.png' names a PNG"},
        {{"--bogus"}, 2, "unknown option '--bogus'"},
        {{"replay-all"}, 2, "unknown command 'replay-all'"},
        {{}, 2, "no command given (use replay, ensemble, sweep, view or bench)"},
        {{"replay", "--csv", "@/a.csv"}, 2, "give the start second as either --at DATE or --seed N"},
        {{"replay", "--at", "2024-02-30 10:00:00", "--csv", "@/a.csv"}, 2, "--at: '2024-02-30 10:00:00' is not a UTC date"},
        {{"replay", "--at", "yesterday"}, 2, "--at: 'yesterday' is not a UTC date"},
        {{"replay", "--at", ""}, 2, "--at: the value is empty"},
        {{"view", "--at", "2024-13-01 00:00:00"}, 2, "--at: '2024-13-01 00:00:00' is not a UTC date"},
        {{"view", "--at", ""}, 2, "--at: the value is empty"},
        {{"replay", "--seed", "-3"}, 2, "--seed: must be a whole number from 0 to 4294967295, not '-3'"},
        {{"replay", "--seed", "4294967296"}, 2, "--seed: must be a whole number from 0 to 4294967295, not '4294967296'"},
        {{"replay", "--seed", "5", "--at", "2024-05-01 12:00:00"}, 2, "give --at or --seed, not both"},
        {{"replay", "--seed", "5", "--frames", "0"}, 2, "--frames: must be a whole number from 1 to 1000000000, not '0'"},
        {{"replay", "--seed", "5", "--png-frame", "3"}, 2, "--png-frame requires --png"},
        {{"replay", "--seed", "5", "--every", "0"}, 2, "--every: must be a whole number from 1 to 1000000000, not '0'"},
        {{"replay", "--seed", "5", "--frames", "10", "--png", "@/a.png", "--png-frame", "11"}, 2,
         "--png-frame 11: the run presents only 10 pictures"},
        {{"ensemble", "--from", "5", "--count", "-5"}, 2, "--count: must be a whole number from 1 to 1000000000, not '-5'"},
        {{"ensemble", "--from", "5", "--count", "0"}, 2, "--count: must be a whole number from 1 to 1000000000, not '0'"},
        {{"ensemble", "--count", "5"}, 2, "ensemble needs --from: SECOND; first start second: a number or a UTC date"},
        {{"ensemble", "--from", "5", "--count", "2", "--jobs", "0"}, 2, "--jobs: must be a whole number from 1 to 1024, not '0'"},
        {{"ensemble", "--from", "2024-13-01 00:00:00", "--count", "2", "--csv", "@/e.csv"}, 2,
         "--from: '2024-13-01 00:00:00' is neither a second"},
        {{"ensemble", "--from", "4294967295", "--count", "2", "--csv", "@/e.csv"}, 2, "the seconds run past 4294967295"},
        // Model options: checked before any run or file.
        {{"replay", "--seed", "5", "--size", "3", "--csv", "@/a.csv"}, 2, "--size: each side must be from 4 to 10000"},
        {{"replay", "--seed", "5", "--size", "40x10001"}, 2, "--size: each side must be from 4 to 10000"},
        {{"replay", "--seed", "5", "--size", "40by40"}, 2, "--size: '40by40' is neither N nor WxH"},
        {{"replay", "--seed", "5", "--vacancy", "0"}, 2, "--vacancy: must lie strictly between 0 and 1"},
        {{"replay", "--seed", "5", "--vacancy", "1"}, 2, "--vacancy: must lie strictly between 0 and 1"},
        {{"replay", "--seed", "5", "--vacancy", "ten"}, 2, "--vacancy: 'ten' is not a number"},
        {{"replay", "--seed", "5", "--size", "4", "--vacancy", "0.01"}, 2, "leaves no empty cell"},
        {{"replay", "--seed", "5", "--size", "4", "--share", "0.01"}, 2, "leave no agent of kind 1"},
        {{"replay", "--seed", "5", "--share", "1.5"}, 2, "--share: must lie strictly between 0 and 1"},
        {{"replay", "--seed", "5", "--threshold", "1.2"}, 2, "--threshold: must lie from 0 to 1"},
        {{"replay", "--seed", "5", "--threshold", "0.3,"}, 2, "--threshold: '' in '0.3,' is not a number"},
        {{"replay", "--seed", "5", "--radius", "6"}, 2, "--radius: must be from 1 to 5"},
        {{"replay", "--seed", "5", "--size", "8", "--radius", "4"}, 2, "--radius: 4 is too large for a 8x8 grid"},
        {{"replay", "--seed", "5", "--neighbourhood", "triangle"}, 2, "--neighbourhood: 'triangle' is not moore, von-neumann, line or hex"},
        // Hexagons wrap only when their rows' shifts repeat round the torus.
        {{"replay", "--seed", "5", "--neighbourhood", "hex", "--wrap", "--size", "30x21", "--png", "@/a.png"}, 2,
         "--wrap: a hexagonal lattice wraps only with an even number of rows"},
        // The line: one row only, no other neighbourhood on one row, a radius its counts and its length can hold.
        {{"replay", "--seed", "5", "--neighbourhood", "line", "--png", "@/a.png"}, 2,
         "--neighbourhood: line needs a grid one cell tall (--size Nx1), not 40x40"},
        {{"sweep", "--size", "30x2", "--neighbourhood", "line", "--csv", "@/s.csv"}, 2,
         "--neighbourhood: line needs a grid one cell tall (--size Nx1), not 30x2"},
        {{"replay", "--seed", "5", "--size", "40x1", "--csv", "@/a.csv"}, 2,
         "--size: a grid one cell tall needs --neighbourhood line, not moore"},
        {{"replay", "--seed", "5", "--size", "1000x1", "--neighbourhood", "line", "--radius", "128"}, 2,
         "--radius: must be from 1 to 127 for the line, not 128"},
        {{"ensemble", "--from", "5", "--count", "2", "--size", "3x1", "--neighbourhood", "line", "--csv", "@/e.csv"}, 2,
         "--size: a line must be from 4 to 10000 cells long, not 3"},
        {{"sweep", "--size", "20x1", "--neighbourhood", "line", "--radius", "10", "--wrap", "--csv", "@/s.csv"}, 2,
         "--radius: 10 is too large for a line of 20 cells (it needs at least 21)"},
        {{"replay", "--seed", "5", "--rule", "schelling"}, 2, "--rule: unknown rule 'schelling'"},
        {{"replay", "--seed", "5", "--draws", "fair"}, 2, "--draws: 'fair' is neither rejection nor indexed"},
        {{"replay", "--seed", "5", "--noise", "1.5", "--csv", "@/a.csv"}, 2, "--noise: must lie from 0 to 1, not 1.5"},
        {{"replay", "--seed", "5", "--noise", "-0.1"}, 2, "--noise: must lie from 0 to 1, not -0.1"},
        {{"replay", "--seed", "5", "--noise", "some"}, 2, "--noise: 'some' is not a number"},
        {{"replay", "--seed", "5", "--rule", "nearest", "--vacancy", "0", "--png", "@/a.png"}, 2,
         "--vacancy: must lie strictly between 0 and 1, not 0"},
        {{"ensemble", "--from", "5", "--count", "2", "--rule", "sequential", "--vacancy", "0", "--csv", "@/e.csv"}, 2,
         "--vacancy: must lie strictly between 0 and 1, not 0"},
        {{"replay", "--seed", "5", "--rule", "swap", "--vacancy", "0", "--noise", "0.1", "--csv", "@/a.csv"}, 2,
         "--noise: moves an agent to an empty cell, and --vacancy 0 leaves none"},
        {{"replay", "--seed", "5", "--rule", "swap", "--vacancy", "1"}, 2, "--vacancy: must lie from 0 to below 1, not 1"},
        // More kinds and the wants.
        {{"replay", "--seed", "5", "--kinds", "9", "--csv", "@/a.csv"}, 2, "--kinds: must be a whole number from 2 to 8, not '9'"},
        {{"replay", "--seed", "5", "--kinds", "1"}, 2, "--kinds: must be a whole number from 2 to 8, not '1'"},
        {{"replay", "--seed", "5", "--kinds", "3", "--share", "0.5"}, 2,
         "--share: give 2 or 3 shares for 3 kinds, not 1 ('0.5')"},
        {{"replay", "--seed", "5", "--kinds", "3", "--share", "0.5,0.3,0.3", "--png", "@/a.png"}, 2,
         "--share: the 3 shares '0.5,0.3,0.3' sum to 1.1, not 1"},
        {{"replay", "--seed", "5", "--kinds", "3", "--share", "0.5,0.5"}, 2,
         "--share: the first 2 shares sum to 1, which leaves nothing for kind 3"},
        {{"replay", "--seed", "5", "--size", "4", "--kinds", "8"}, 2, "leave no agent of kind"},
        {{"replay", "--seed", "5", "--kinds", "3", "--threshold", "0.3,0.4"}, 2,
         "--threshold: give one value or one for each of the 3 kinds, not 2 ('0.3,0.4')"},
        {{"replay", "--seed", "5", "--threshold", "0.5", "--max-likeness", "0.4", "--csv", "@/a.csv"}, 2,
         "--max-likeness: 0.4 for kind 1 lies below its threshold 0.5, so no agent of it could be content"},
        {{"replay", "--seed", "5", "--like-count", "9"}, 2, "--like-count: 9 is more than the 8 neighbours a cell has"},
        {{"replay", "--seed", "5", "--like-count", "3", "--threshold", "0.4"}, 2,
         "--like-count: counts like neighbours instead of a share; give it or --threshold, not both"},
        {{"replay", "--seed", "5", "--like-count", "-1"}, 2, "--like-count: '-1' is not a whole number"},
        {{"replay", "--seed", "5", "--threshold", "poisson:3"}, 2,
         "--threshold: unknown distribution 'poisson' (use uniform:A:B, normal:MEAN:SD or mix:"},
        {{"replay", "--seed", "5", "--threshold", "uniform:0.5"}, 2, "--threshold: 'uniform:0.5' is not uniform:A:B"},
        {{"replay", "--seed", "5", "--threshold", "uniform:0.6:0.2", "--gif", "@/a.gif"}, 2,
         "--threshold: uniform:A:B needs 0 <= A <= B <= 1, not uniform:0.6:0.2"},
        {{"replay", "--seed", "5", "--threshold", "normal:0.3:-1"}, 2,
         "--threshold: normal:MEAN:SD needs a mean and a deviation from 0 to 1, not normal:0.3:-1"},
        {{"replay", "--seed", "5", "--threshold", "mix:0.2-0.5"}, 2,
         "--threshold: '0.2-0.5' in 'mix:0.2-0.5' is not F"},  // '@' stands for the folder here
        {{"replay", "--seed", "5", "--kinds", "3", "--change", "5:0.3,0.4", "--png", "@/a.png"}, 2,
         "--change: 5:0.3,0.4 gives 2 thresholds for 3 kinds: give one, or one for each kind"},
        {{"replay", "--seed", "5", "--like-count", "2", "--change", "5:0.3"}, 2,
         "--change: changes thresholds, and --like-count 2 asks for a count of like neighbours instead"},
        {{"sweep", "--kinds", "2,3,9", "--csv", "@/s.csv"}, 2, "--kinds: must be a whole number from 2 to 8, not '9'"},
        {{"replay", "--seed", "5", "--preset", "textbook", "--png", "@/a.png"}, 2,
         "--preset: unknown preset 'textbook' (use window, teaching, abm-small, abm-large, ring, or list)"},
        {{"sweep", "--preset", "ring", "--rule", "random", "--csv", "@/s.csv"}, 2,
         "--vacancy: must lie strictly between 0 and 1, not 0 (only --rule swap runs without empty cells)"},
        {{"view", "--kinds", "3", "--max-likeness", "0.9,0.8"}, 2,
         "--max-likeness: give one value or one for each of the 3 kinds, not 2 ('0.9,0.8')"},
        {{"sweep", "--rule", "sequential,nearest,swapping", "--csv", "@/s.csv"}, 2, "--rule: unknown rule 'swapping'"},
        {{"sweep", "--noise", "0,0.5,2", "--csv", "@/s.csv"}, 2, "--noise: must lie from 0 to 1, not 2"},
        {{"view", "--noise", "-1"}, 2, "--noise: must lie from 0 to 1, not -1"},
        {{"replay", "--seed", "5", "--frames", "9", "--max-steps", "9"}, 2, "give --frames or --max-steps, not both"},
        {{"replay", "--seed", "5", "--gif", ""}, 2, "--gif: the file name is empty"},
        {{"replay", "--seed", "5", "--cell", "0"}, 2, "--cell: must be a whole number from 1 to 64, not '0'"},
        {{"replay", "--seed", "5", "--size", "2000", "--cell", "10", "--png", "@/a.png"}, 2,
         "--cell: 10 pixels a cell make a picture wider than 16384 pixels"},
        {{"ensemble", "--from", "5", "--count", "2", "--rule", "every", "--csv", "@/e.csv"}, 2, "--rule: unknown rule 'every'"},
        {{"ensemble", "--from", "5", "--count", "2", "--csv", ""}, 2, "--csv: the file name is empty"},
        {{"replay", "--seed", "5", "--png", "@/missing/a.png"}, 1, "cannot write @/missing/a.png: No such file or directory"},
        {{"replay", "--seed", "5", "--csv", "@"}, 1, "cannot write @: Is a directory"},
        {{"replay", "--seed", "5", "--video", "@/missing/a.mp4"}, 1, "cannot write @/missing/a.mp4: No such file or directory"},
        {{"replay", "--seed", "5", "--video", "@/a.mp4", "--fps", "0"}, 2, "--fps: must be a whole number from 1 to 1000, not '0'"},
        {{"replay", "--seed", "5", "--change", "0:0.5", "--png", "@/a.png"}, 2,
         "--change: '0:0.5' is not STEP:F or STEP:F1,F2,... (a step from 1, thresholds from 0 to 1, one per kind)"},
        {{"replay", "--seed", "5", "--change", "3:0.2,1.5", "--png", "@/a.png"}, 2,
         "--change: '3:0.2,1.5' is not STEP:F or STEP:F1,F2,... (a step from 1, thresholds from 0 to 1, one per kind)"},
        {{"replay", "--seed", "5", "--change", "3:0.5", "--change", "3:0.4", "--png", "@/a.png"}, 2,
         "--change: step 3 is given twice"},
        {{"replay", "--from-row", "@/a.csv:0", "--change", "3:0.5"}, 2,
         "--from-row: the row gives the model, the seed and the cap"},
        {{"replay", "--seed", "5", "--gif", "@/locked/a.gif"}, 1, "cannot write @/locked/a.gif: Permission denied"},
        {{"ensemble", "--from", "5", "--count", "2", "--plot", "@/missing/e.svg"}, 1,
         "cannot write @/missing/e.svg: No such file or directory"},
    };
    // A piece of the message is enough here, since many of the expected texts above stop before
    // the line ends. The wording in full is the matter of the next test.
    ExpectRefused(cases, false);
}

// What CLI11 refuses, said exactly as the lab says it: the whole line, and
// any value echoed on it on one line.
TEST_F(LabErrorsTest, EachRefusedLineIsOneTrueLineInTheLabsWords) {
    // Some cases pass values with a newline, a tab or an escape character. The lab must show them
    // as \n, \t and \x1b, because a raw newline would split the message in two. In the table the
    // value is written "0.1\n0.2" and the message "0.1\\n0.2": a real newline goes in, and a
    // backslash and an n come out. The advice on ranges reuses the numbers given, so "0.05-0.2" is
    // answered with 0.05:0.2:STEP, and in a list only the faulty item is quoted.
    const ErrorCase cases[] = {
        // Given more often than once.
        {{"replay", "--seed", "1", "--seed", "2"}, 2, "--seed was given twice: '1' and '2'"},
        {{"sweep", "--runs", "2", "--runs", "3", "--runs", "4", "--csv", "@/s.csv"}, 2,
         "--runs was given 3 times: '2', '3' and '4'"},
        {{"view", "--speed", "5", "--speed", "max"}, 2, "--speed was given twice: '5' and 'max'"},
        // A whole number: a number of another form is not called out of range.
        {{"replay", "--seed", "5", "--frames", "1e3"}, 2,
         "--frames: must be a whole number from 1 to 1000000000, not '1e3'"},
        {{"ensemble", "--from", "5", "--count", "2.5"}, 2,
         "--count: must be a whole number from 1 to 1000000000, not '2.5'"},
        {{"sweep", "--seed", "0x10", "--csv", "@/s.csv"}, 2,
         "--seed: must be a whole number from 0 to 4294967295, not '0x10'"},
        {{"view", "--pause-at", "1.5"}, 2, "--pause-at: must be a whole number from 1 to 1000000000000, not '1.5'"},
        {{"replay", "--seed", "5", "--max-steps", ""}, 2, "--max-steps: the value is empty"},
        // A flag takes on or off after "=", nothing else.
        {{"replay", "--seed", "5", "--wrap=abc"}, 2,
         "--wrap: takes no value, or on or off (true/false, yes/no, 1/0) after '=', not 'abc'"},
        {{"replay", "--seed", "5", "--max-steps", "1", "--wrap=3", "--csv", "@/a.csv"}, 2,
         "--wrap: takes no value, or on or off (true/false, yes/no, 1/0) after '=', not '3'"},
        {{"bench", "--quick=2"}, 2, "--quick: takes no value, or on or off (true/false, yes/no, 1/0) after '=', not '2'"},
        {{"replay", "--seed", "5", "--wrap", "3"}, 2,
         "unexpected argument '3': a value follows its option (--size 80), and a flag (--wrap) takes none"},
        // --preset list prints nothing when the line holds a mistake.
        {{"replay", "--preset", "list", "--bogus"}, 2, "unknown option --bogus"},
        {{"ensemble", "--preset", "list", "--cvs", "@/e.csv"}, 2, "unknown option --cvs; did you mean --csv?"},
        {{"view", "--preset", "list", "extra"}, 2,
         "unexpected argument 'extra': a value follows its option (--size 80), and a flag (--wrap) takes none"},
        // Required, excluded, no command.
        {{"ensemble", "--from", "5"}, 2,
         "ensemble needs --count: a whole number, 1 to 1000000000; number of consecutive start seconds"},
        {{"replay", "--at", "2024-05-01 12:00:00", "--seed", "5"}, 2, "give --at or --seed, not both"},
        {{"ensemble", "--from", "5", "--count", "2", "--max-frames", "9", "--max-steps", "9"}, 2,
         "give --max-frames or --max-steps, not both"},
        {{}, 2, "no command given (use replay, ensemble, sweep, view or bench)"},
        // A range as people write it is not the sweep's.
        {{"sweep", "--threshold", "0.1-0.7", "--csv", "@/s.csv"}, 2,
         "--threshold: '0.1-0.7' is not a number; ranges are written from:to:step (0.1:0.7:STEP)"},
        {{"sweep", "--vacancy", "0.1,0.05-0.2", "--csv", "@/s.csv"}, 2,
         "--vacancy: '0.05-0.2' is not a number; ranges are written from:to:step (0.05:0.2:STEP)"},
        {{"sweep", "--size", "10-20", "--csv", "@/s.csv"}, 2,
         "--size: '10-20' is not a number; ranges are written from:to:step (10:20:STEP)"},
        // A value holding a newline or another control character stays on one line.
        {{"replay", "--seed", "5", "--vacancy", "0.1\n0.2"}, 2, "--vacancy: '0.1\\n0.2' is not a number"},
        {{"replay", "--seed", "5\n"}, 2, "--seed: must be a whole number from 0 to 4294967295, not '5\\n'"},
        {{"replay", "--at", "2024-05-01\n12:00:00"}, 2,
         "--at: '2024-05-01\\n12:00:00' is not a UTC date YYYY-MM-DD HH:MM:SS from 1970 to 2106"},
        {{"replay", "--seed", "5", "--png", "a\nb.svg"}, 2,
         "--png: 'a\\nb.svg' names an SVG drawing, but --png writes a PNG picture (.png)"},
        {{"replay", "--seed", "5", "--rule", "a\tb"}, 2,
         "--rule: unknown rule 'a\\tb' (use window, random, satisfying, sequential, nearest or swap)"},
        {{"ensemble", "--from", "x\ny", "--count", "2"}, 2,
         "--from: 'x\\ny' is neither a second (0 to 4294967295) nor a UTC date YYYY-MM-DD HH:MM:SS"},
        {{"replay", "--seed", "5", "--change", "3:\x1b[1m"}, 2,
         "--change: '3:\\x1b[1m' is not STEP:F or STEP:F1,F2,... (a step from 1, thresholds from 0 to 1, one per kind)"},
        {{"replay", "--seed", "5", "--bo\ngus"}, 2, "unknown option --bo\\ngus"},
        {{"replay-\nall"}, 2, "unknown command 'replay-\\nall' (use replay, ensemble, sweep, view or bench)"},
        {{"view", "--speed", "5", "--speed", "m\nax"}, 2, "--speed was given twice: '5' and 'm\\nax'"},
        {{"replay", "--seed", "5", "--csv", "@/missing/a\nb.csv"}, 1,
         "cannot write @/missing/a\\nb.csv: No such file or directory"},
    };
    // Compared in full, so a change to the wording of one of these messages has to be made in the
    // table as well.
    ExpectRefused(cases, true);
}

// A whole number is read in ten, whatever zeros lead it: --seed 010 is 10, not
// octal 8.
TEST_F(LabErrorsTest, LeadingZerosDoNotChangeANumbersBase) {
    // Three runs that differ only in the seed as written. If the zero chose the base, "010" would
    // be read as 8 and would match the third run instead of the second. Three steps keep the runs
    // short and still give output to compare.
    const LabResult padded = RunLab({"replay", "--seed", "010", "--max-steps", "3"});
    const LabResult plain = RunLab({"replay", "--seed", "10", "--max-steps", "3"});
    const LabResult octal = RunLab({"replay", "--seed", "8", "--max-steps", "3"});
    // The status is checked first, because a refused seed would leave the output empty and the
    // comparison below would then blame the wrong thing.
    ASSERT_EQ(padded.status, 0) << padded.err;
    EXPECT_EQ(padded.out, plain.out);
    // Gives the check above its force: if seeds 8 and 10 printed the same, equal output for "010"
    // and "10" would prove nothing about the base.
    EXPECT_NE(padded.out, octal.out);
}

// --preset list is no mistake: every command that takes model options prints
// the presets, each with its options and its source, and does nothing else.
TEST_F(LabErrorsTest, PresetListPrintsEveryPresetAndRunsNothing) {
    // The type is written out for each line because the loop cannot deduce one from bare nested
    // braces. Three of the lines also ask for a CSV file, so that the empty folder at the end
    // shows the list being printed instead of a run, not in addition to one. A new command with
    // model options needs a line here.
    for (const std::vector<std::string>& line :
         {std::vector<std::string>{"replay", "--preset", "list", "--csv", InScratch("@/x.csv")},
          std::vector<std::string>{"ensemble", "--preset", "list", "--csv", InScratch("@/x.csv")},
          std::vector<std::string>{"sweep", "--preset", "list", "--csv", InScratch("@/x.csv")},
          std::vector<std::string>{"view", "--preset", "list"}}) {
        // The command's name tells the four rounds apart in a failure report.
        SCOPED_TRACE(line.front());
        const LabResult lab = RunLab(line);
        EXPECT_EQ(lab.status, 0) << lab.err;
        // The list is a result, not a complaint, so it belongs on standard output with status 0.
        // The refusals above are the opposite: there standard output must stay empty.
        EXPECT_EQ(lab.err, "");
        // Comparing the whole text also shows that the four commands print the same list, with
        // nothing of their own before or after it.
        EXPECT_EQ(lab.out, PresetList());
        // The comparison above would still hold if PresetList() left a preset out, since both
        // sides would lack it. This loop goes through the presets themselves and so covers a new
        // one without a change here. The ": " after the name keeps a short name such as "ring"
        // from being found inside another word.
        for (const SPreset& preset : Presets()) {
            EXPECT_NE(lab.out.find(std::string(preset.name) + ": "), std::string::npos) << preset.name;
            EXPECT_NE(lab.out.find(preset.source), std::string::npos) << preset.name;
        }
        // This test puts nothing into its scratch folder, so the listing must be empty. It is
        // checked in each round, which ties a stray file to the command that wrote it.
        EXPECT_EQ(Files(), std::vector<std::string>{}) << "a file was written";
    }
}

}  // namespace
