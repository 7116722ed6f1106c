// The viewer's decisions and texts without a window: what each key does to the
// run, what the screen, the title and the last line say, that the repeat
// command repeats the run, and what 'S' writes.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <CLI/CLI.hpp>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "app/frame.h"
#include "tests/lab/lab_support.h"
#include "run/number_text.h"
#include "run/run_record.h"
#include "viewer/core/painter.h"
#include "viewer/core/session.h"
#include "viewer/core/timeline.h"
#include "viewer/view_command.h"
#include "tests/viewer/viewer_support.h"

namespace {

// Drives CSession by its key actions, RunStep and Save, and compares the state, texts, chart
// points and files that follow with exact expectations. Most tests open paused, so the step moves
// only when StepTo or a single action moves it. The later tests feed the session's own repeat
// command to the view parser or to the lab's replay and compare the worlds, output and pictures
// that come back. The seed and its UTC time are spelled out in the expected strings and file
// names, so a new SEED means changing those too.
constexpr std::uint32_t SEED = 1714564800;  // 2024-05-01 12:00:00 UTC

// Whatever is not set here keeps its default, and the expected texts lean on those defaults: a 40
// by 40 world, threshold 0.3 and vacancy 0.1.
SViewOptions Options(bool paused = true) {
    SViewOptions options;
    options.seed = SEED;
    options.paused = paused;
    return options;
}

// Walks by the step keys, so a session that has to move ends up paused. The target must be
// reachable: a converged world ignores StepForward and step 0 ignores StepBack, and then the loop
// would not end.
void StepTo(CSession& session, std::int64_t step) {
    while (session.Timeline().Step() < step) session.Act(EAction::StepForward);
    while (session.Timeline().Step() > step) session.Act(EAction::StepBack);
}

TEST(SessionTest, StepKeysPauseAndMoveOneStep) {
    CSession session(Options(false));
    EXPECT_EQ(session.State(), EState::Running);
    session.Act(EAction::StepForward);
    EXPECT_EQ(session.State(), EState::Paused);
    EXPECT_EQ(session.Timeline().Step(), 1);
    // Set running again so that StepBack, too, is seen to pause a run and not merely to move a
    // paused one.
    session.Act(EAction::TogglePause);
    EXPECT_EQ(session.State(), EState::Running);
    session.Act(EAction::StepBack);
    EXPECT_EQ(session.State(), EState::Paused);
    EXPECT_EQ(session.Timeline().Step(), 0);
    // At step 0 a further step back changes nothing but the message.
    session.Act(EAction::StepBack);
    EXPECT_EQ(session.Timeline().Step(), 0);
    EXPECT_EQ(session.Message(), "step 0: the run starts here");
    EXPECT_FALSE(session.RunStep()) << "a paused run took a step";
}

TEST(SessionTest, RunningStopsAtThePauseStep) {
    SViewOptions options = Options(false);
    // RunStep must return true for the step that reaches pauseAt and false only on the call after
    // it, which is why the loop counts 5 and not 4.
    options.pauseAt = 5;
    CSession session(options);
    int steps = 0;
    while (session.RunStep()) ++steps;
    EXPECT_EQ(steps, 5);
    EXPECT_EQ(session.State(), EState::Paused);
    EXPECT_EQ(session.Timeline().Step(), 5);
}

TEST(SessionTest, SmallWorldsChartEveryStepEvenWhenFramesShowFew) {
    CSession session(Options(false));
    // Nothing between the steps asks for figures or status lines, so the points counted below can
    // only come from RunStep itself.
    for (int i = 0; i < 100; ++i) ASSERT_TRUE(session.RunStep());
    const std::vector<SChartPoint>& points = session.Chart().Points();
    ASSERT_EQ(points.size(), 100u);
    // Step 0 gets no point from running: 100 steps give the points 1 to 100.
    EXPECT_EQ(points.front().step, 1);
    EXPECT_EQ(points.back().step, 100);
    // The last point must hold the figures from after step 100, the world the timeline now stands
    // at.
    EXPECT_DOUBLE_EQ(points.back().unhappy, session.Timeline().World().Statistics().UnhappyPercent());
}

TEST(SessionTest, AConvergedRunSaysSoAndTakesNoStep) {
    SViewOptions options = Options(false);
    // No likeness is below 0, so at this threshold every agent is content before the first step
    // and the session is converged as soon as it is made, although it was opened running.
    options.params.threshold[0] = options.params.threshold[1] = 0.0;
    CSession session(options);
    EXPECT_EQ(session.State(), EState::Converged);
    EXPECT_FALSE(session.WantsSteps());
    session.Act(EAction::StepForward);
    EXPECT_EQ(session.Timeline().Step(), 0);
    EXPECT_EQ(session.Message(), "converged: nobody is unhappy, so there is no next step");
    EXPECT_NE(session.Title().find(" - converged"), std::string::npos);
}

TEST(SessionTest, ThresholdKeysMoveToTheNextModelFromTheNextStep) {
    CSession session(Options());
    StepTo(session, 10);
    // With 8 neighbours 0.3 lies between the possible ratios 2/7 and 1/3 and gives the same
    // verdicts as 1/3. The next different model upwards is therefore 3/8, not 1/3.
    session.Act(EAction::ThresholdUp);
    // The world takes the new threshold at once, while the texts say step 11, because step 10 has
    // already been made under the old one.
    EXPECT_EQ(session.Timeline().World().Params().threshold[0], 0.375);
    EXPECT_EQ(session.Timeline().World().Params().threshold[1], 0.375);
    EXPECT_EQ(session.Message(), "threshold 0.375 (3/8) from step 11");
    EXPECT_EQ(session.Title(), "Halvarine view - seed 1714564800 - step 10 - threshold 0.375 (3/8) - paused");
    const std::vector<std::string> lines = session.StatusLines();
    EXPECT_EQ(lines[4], "threshold 0.375 (3/8) from step 11");
    EXPECT_EQ(lines[5], "changes: 0.375 (3/8) at 11");
    StepTo(session, 20);
    // The first press goes from 3/8 to 1/3, the second from 1/3 to 2/7. Both are made at step 20,
    // so they leave a single change from step 21 with the last value.
    session.Act(EAction::ThresholdDown);
    session.Act(EAction::ThresholdDown);
    EXPECT_EQ(session.Timeline().World().Params().threshold[0], 2.0 / 7.0);
    // The readable part rounds 2/7 to 0.2857, but the command carries 0.2857142857142857, enough
    // digits to read back as the same double. With the rounded number the repeated run would have
    // another threshold.
    EXPECT_EQ(session.Summary(),
              "view: paused, seed 1714564800 (2024-05-01 12:00:00 UTC), step 20; threshold 0.3, 0.375 (3/8) from step "
              "11, 0.2857 (2/7) from step 21; repeat: halvarine-lab view --seed 1714564800 --change 11:0.375 --change "
              "21:0.2857142857142857 --pause-at 20");
    // Back before the first change: the starting threshold, and the later
    // changes stay for the steps ahead.
    StepTo(session, 5);
    EXPECT_EQ(session.StatusLines()[4], "threshold 0.3");
    // The command covers the run only up to the step shown: at step 5 neither change has acted
    // yet, so neither is passed on.
    EXPECT_EQ(session.Summary(),
              "view: paused, seed 1714564800 (2024-05-01 12:00:00 UTC), step 5; threshold 0.3; repeat: halvarine-lab "
              "view --seed 1714564800 --pause-at 5");
}

TEST(SessionTest, ThresholdKeysStopAtTheEnds) {
    SViewOptions options = Options();
    options.params.threshold[0] = options.params.threshold[1] = 1.0;
    CSession session(options);
    session.Act(EAction::ThresholdUp);
    // A key that cannot move the threshold explains itself and must not record a change, or the
    // repeat command would carry one that does nothing.
    EXPECT_EQ(session.Message(), "the threshold is already 1, its highest");
    EXPECT_TRUE(session.Timeline().Changes().empty());
    // Per kind: one at 0 stays there while the other moves.
    options.params.threshold[0] = 0.0;
    options.params.threshold[1] = 0.5;
    CSession perKind(options);
    perKind.Act(EAction::ThresholdDown);
    EXPECT_EQ(perKind.Timeline().World().Params().threshold[0], 0.0);
    // The largest ratio below 1/2 with at most 8 neighbours is 3/7, about 0.4286; 2/5 and 3/8 are
    // lower.
    EXPECT_EQ(perKind.Timeline().World().Params().threshold[1], 3.0 / 7.0);
    // Thresholds that differ are shown as a pair, and the change counts as one from step 1
    // although only the second kind moved.
    EXPECT_EQ(perKind.StatusLines()[4], "threshold 0 / 0.4286 (3/7) from step 1");
}

TEST(SessionTest, RestartKeysStartAgainAtStepZero) {
    CSession session(Options());
    StepTo(session, 30);
    session.Act(EAction::ThresholdUp);
    // Called for its effect on the chart, not its result: the old run has a point at its current
    // step before the restart, so the size check further down can tell whether the chart was
    // emptied.
    session.Figures();
    session.Act(EAction::RestartNextSeed);
    EXPECT_EQ(session.Timeline().Seed(), SEED + 1);
    EXPECT_EQ(session.Timeline().Step(), 0);
    EXPECT_TRUE(session.Timeline().Changes().empty());
    // The change made at step 30 belonged to the old run; the new one starts from the threshold in
    // the options.
    EXPECT_EQ(session.Timeline().World().Params().threshold[0], 0.3);
    session.Figures();
    EXPECT_EQ(session.Chart().Points().size(), 1u) << "the old run's chart points are still there";
    StepTo(session, 3);
    session.Act(EAction::RestartSameSeed);
    // The same seed means the one now running, SEED + 1, not the one the session was opened with.
    EXPECT_EQ(session.Timeline().Seed(), SEED + 1);
    EXPECT_EQ(session.Timeline().Step(), 0);
    // The seed is read as seconds, so the next seed shows a time one second later.
    EXPECT_EQ(session.StatusLines()[0], "seed 1714564801  (2024-05-01 12:00:01 UTC)");
}

TEST(SessionTest, TheStatusLinesNameEveryFigure) {
    CSession session(Options(false));
    session.Act(EAction::Slower);
    const std::vector<std::string> lines = session.StatusLines();
    const SStatistics figures = session.Timeline().World().Statistics();
    char likeness[32];
    // These two figures are taken from the world's statistics instead of being written out, so the
    // test checks the wording and the two decimals without fixing what the run produces.
    std::snprintf(likeness, sizeof likeness, "likeness %.2f %%", figures.LikenessPercent());
    char unhappy[64];
    std::snprintf(unhappy, sizeof unhappy, "unhappy %.2f %% (%lld agents)", figures.UnhappyPercent(),
                  static_cast<long long>(figures.unhappy));
    // The order matters as much as the texts: other tests pick lines by index, such as 4 for the
    // threshold and 5 for the changes. The 160 empty cells are 0.1 of 40 times 40.
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "seed 1714564800  (2024-05-01 12:00:00 UTC)",
                         "step 0",
                         "state running",
                         "rule window, moore r1, 40 \u00d7 40",
                         "threshold 0.3",
                         "changes: none",
                         "vacancy 0.1: 160 empty cells",
                         likeness,
                         unhappy,
                         "speed 10 steps/s",
                     }));
}

TEST(SessionTest, TheCellUnderThePointerIsDescribedFromTheWorld) {
    CSession session(Options());
    StepTo(session, 50);
    const CWorld& world = session.Timeline().World();
    EXPECT_EQ(session.CellLines(std::nullopt)[0], "point at a cell to see its agent");
    bool sawEmpty = false;
    bool sawContent = false;
    bool sawUnhappy = false;
    for (int y = 0; y < world.Height(); ++y)
        for (int x = 0; x < world.Width(); ++x) {
            const std::vector<std::string> lines = session.CellLines(std::make_pair(x, y));
            const SCell& c = world.At(x, y);
            const std::string where = "cell (" + std::to_string(x) + ", " + std::to_string(y) + "): ";
            // Kind 0 marks an empty cell; agents have kinds from 1 up, while the count array
            // starts at 0, so kind 1 is counted in count[0].
            if (c.kind == 0) {
                EXPECT_EQ(lines[0], where + "empty");
                sawEmpty = true;
                continue;
            }
            // The verdict is worked out here from the likeness, independently of the session's
            // text. An agent exactly at the threshold is content, and 0.3 has to match the default
            // threshold.
            const bool content = world.LikenessAt(x, y) >= 0.3;
            EXPECT_EQ(lines[0], where + "kind " + std::to_string(c.kind) + (c.kind == 1 ? " (red), " : " (green), ") +
                                    (content ? "content" : "unhappy"));
            sawContent = sawContent || content;
            sawUnhappy = sawUnhappy || !content;
            const int occupied = c.count[0] + c.count[1];
            // An agent with no neighbours has no ratio to print, so only its first line is
            // checked.
            if (occupied == 0) continue;
            char expected[96];
            // For example, an agent of kind 1 with counts 2 and 3 should read "likeness 0.4: 2 of
            // 5 neighbours alike".
            std::snprintf(expected, sizeof expected, "likeness %.4g: %d of %d neighbours alike", world.LikenessAt(x, y),
                          c.kind == 1 ? c.count[0] : c.count[1], occupied);
            EXPECT_EQ(lines[1], expected);
        }
    // Without this the loop could pass while never having met one of the three cases.
    EXPECT_TRUE(sawEmpty && sawContent && sawUnhappy);
}

// More kinds and thresholds of the agents' own: the panel names the kinds
// and the wants, the hover a kind's colour and an agent's own threshold, and
// the threshold keys say why they do nothing.
TEST(SessionTest, AWorldOfMoreKindsAndOwnThresholdsIsDescribed) {
    SViewOptions options = Options();
    options.params.width = options.params.height = 20;
    options.params.kinds = 4;
    for (double& share : options.params.share) share = 0.25;
    options.params.thresholdDraw = EThresholdDraw::Uniform;
    options.params.drawA = 0.2;
    options.params.drawB = 0.6;
    for (double& most : options.params.maxLikeness) most = 0.9;
    CSession session(options);
    const std::vector<std::string> lines = session.StatusLines();
    EXPECT_EQ(lines[3], "rule window, moore r1, 20 \u00d7 20, 4 kinds");
    EXPECT_EQ(lines[4], "threshold each its own, uniform:0.2:0.6, at most 0.9");
    const CWorld& world = session.Timeline().World();
    bool sawKindFour = false;
    for (int y = 0; y < world.Height(); ++y)
        for (int x = 0; x < world.Width(); ++x) {
            const SCell& c = world.At(x, y);
            if (c.kind != 4) continue;
            sawKindFour = true;
            const std::string first = session.CellLines(std::make_pair(x, y))[0];
            // Searching backwards from position 0 can match only at the very start, so this asks
            // whether the line begins with the text.
            EXPECT_EQ(first.rfind("cell (" + std::to_string(x) + ", " + std::to_string(y) + "): kind 4 (cream), ", 0), 0u)
                << first;
            // The threshold is the agent's own, read from the world, so a line showing one shared
            // value for all would not match.
            EXPECT_NE(first.find(", wants " + ShortestNumber(world.ThresholdAt(x, y))), std::string::npos) << first;
        }
    EXPECT_TRUE(sawKindFour);
    session.Act(EAction::ThresholdUp);
    EXPECT_EQ(session.Message(), "each agent has its own threshold: no threshold to move");
    EXPECT_EQ(session.StatusLines()[5], "changes: none");
    // The key leaves the params' shared threshold at its default, as well as recording no change.
    EXPECT_EQ(session.Timeline().World().Params().threshold[0], 0.3);
}

// The repeat command, read back by the lab's own command line, makes the same run.
TEST(SessionTest, TheRepeatCommandRepeatsTheRun) {
    SViewOptions options = Options();
    // Size, thresholds, rule and draws are all set here so that the command has to carry each of
    // them for the runs to agree.
    options.params.width = 30;
    options.params.height = 24;
    options.params.threshold[0] = 0.25;
    options.params.threshold[1] = 0.4;
    options.params.rule = ERule::Satisfying;
    options.params.draws = EDraws::Indexed;
    CSession session(options);
    StepTo(session, 20);
    session.Act(EAction::ThresholdUp);
    StepTo(session, 45);
    session.Act(EAction::ThresholdDown);
    StepTo(session, 60);
    session.Act(EAction::ThresholdUp);
    // Stepped back before the last change: it no longer shows.
    StepTo(session, 55);
    // The three keys made changes from steps 21, 46 and 61. At step 55 the first two have acted
    // and the third has not, so only those two belong in the command.
    const std::string command = session.RepeatCommand();
    EXPECT_EQ(command.find("--change 61"), std::string::npos) << command;

    std::vector<std::string> words = Words(command);
    ASSERT_GE(words.size(), 2u);
    ASSERT_EQ(words[0], "halvarine-lab");
    CLI::App app;
    // The parse below fills the options that line points to, so the command must be registered
    // first and the options built afterwards.
    const auto line = AddViewCommand(app);
    // Stopping one short of rend leaves out the first word, the program's name: {halvarine-lab,
    // view, --seed} becomes {--seed, view}.
    std::vector<std::string> args(words.rbegin(), words.rend() - 1);  // CLI11 takes them reversed
    app.parse(args);
    SViewOptions again = MakeViewOptions(*line);
    // A paused session takes no step from RunStep, so the replay must be set running; the
    // command's --pause-at 55 then ends the loop.
    again.paused = false;
    CSession replay(again);
    while (replay.RunStep()) {
    }
    EXPECT_EQ(replay.Timeline().Step(), 55);
    EXPECT_EQ(replay.State(), EState::Paused);
    const CWorld& a = session.Timeline().World();
    const CWorld& b = replay.Timeline().World();
    // Checked before the loop, which uses one index for both worlds.
    ASSERT_EQ(a.Cells().size(), b.Cells().size());
    for (std::size_t i = 0; i < a.Cells().size(); ++i) {
        ASSERT_EQ(a.Cells()[i].kind, b.Cells()[i].kind) << "cell " << i;
        ASSERT_EQ(a.Cells()[i].content, b.Cells()[i].content) << "cell " << i;
    }
    EXPECT_EQ(a.Params().threshold[0], b.Params().threshold[0]);
    EXPECT_EQ(a.Params().threshold[1], b.Params().threshold[1]);
    // From the first semicolon on, the summary holds the thresholds and the repeat command, so the
    // replayed session must also offer the same command again.
    EXPECT_EQ(replay.Summary().substr(replay.Summary().find(';')), session.Summary().substr(session.Summary().find(';')));
}

class SessionReplayTest : public ScratchTest {};

// The repeat command's options given to replay instead of view (--pause-at N
// becoming --max-steps N) make the run the viewer showed: every statistics
// line the viewer's timeline stood at, threshold changes included, and the
// picture of the step on screen.
TEST_F(SessionReplayTest, ReplayWithTheChangesMakesTheViewersRun) {
    SViewOptions options = Options();
    options.params.width = 30;
    options.params.height = 24;
    CSession session(options);
    StepTo(session, 12);
    session.Act(EAction::ThresholdUp);
    StepTo(session, 30);
    session.Act(EAction::ThresholdDown);
    session.Act(EAction::ThresholdDown);
    StepTo(session, 50);
    const std::vector<SThresholdChange> changes = session.Timeline().Changes();
    // Three key presses but two changes: one from step 13, and one from step 31 in which the
    // second press down replaced the first.
    ASSERT_EQ(changes.size(), 2u);

    std::vector<std::string> args = {"replay"};
    const std::vector<std::string> words = Words(session.RepeatCommand());
    ASSERT_GE(words.size(), 2u);
    ASSERT_EQ(words[1], "view");
    for (std::size_t i = 2; i < words.size(); ++i)
        args.push_back(words[i] == "--pause-at" ? "--max-steps" : words[i]);
    // Besides the lines on its output, replay is asked for the picture of step 50, where the
    // session stands.
    args.insert(args.end(), {"--png", Path("run.png"), "--png-frame", "50"});
    const LabResult result = RunLab(args);
    ASSERT_EQ(result.status, 0) << result.err;

    // Frame f's line describes the world at step f - 1, after the changes
    // that step f is the first to use.
    CTimeline timeline(options.params, options.seed, changes);
    std::string expected;
    // The line is written before Forward, so frame 1 tells of step 0 and frame 50 of step 49; the
    // last Forward brings the timeline to step 50.
    for (int frame = 1; frame <= 50; ++frame) {
        char* text = nullptr;
        std::size_t size = 0;
        FILE* line = open_memstream(&text, &size);
        ASSERT_NE(line, nullptr);
        PrintLine(line, timeline.World().Statistics());
        // The buffer and its size are only sure to be current once the stream is flushed or
        // closed, so it is closed before they are read. The buffer then belongs to the caller and
        // is freed below.
        std::fclose(line);
        expected += std::string(text, size);
        std::free(text);
        ASSERT_TRUE(timeline.Forward()) << "converged before step " << frame;
    }
    EXPECT_EQ(result.out, expected);
    EXPECT_TRUE(ReadPng(Path("run.png")).words == PictureOf(session.Timeline().World(), 12).words);
}

class SessionSaveTest : public ScratchTest {};

TEST_F(SessionSaveTest, SWritesTheLabsPictureWithTheRunsStory) {
    CSession session(Options());
    StepTo(session, 12);
    session.Act(EAction::ThresholdUp);
    const SSaved saved = session.Save(Dir());
    ASSERT_TRUE(saved.ok) << session.MessageDetail();
    EXPECT_EQ(saved.path, Path("halvarine-1714564800-12.png"));
    // Exactly one entry: the save must leave no other file beside the picture.
    EXPECT_EQ(Files(), std::vector<std::string>{"halvarine-1714564800-12.png"});
    EXPECT_EQ(session.Message(), "saved halvarine-1714564800-12.png");
    EXPECT_EQ(session.MessageDetail(), "in " + Dir());
    EXPECT_FALSE(session.MessageIsError());

    const Image written = ReadPng(saved.path);
    const Image expected = PictureOf(session.Timeline().World(), 12);
    // 40 cells at 12 pixels each.
    EXPECT_EQ(written.width, 480);
    EXPECT_EQ(written.height, 480);
    EXPECT_TRUE(written.words == expected.words);
    const std::map<std::string, std::string> texts = ReadPngTexts(saved.path);
    EXPECT_EQ(texts.at("Description"), session.Story());
    // The change made at step 12 is part of the saved story, although no step has used it yet.
    EXPECT_NE(texts.at("Description").find("0.375 (3/8) from step 13"), std::string::npos);
    EXPECT_EQ(texts.at("Title"), "Halvarine seed 1714564800, step 12");
    EXPECT_EQ(texts.at("Software"), "halvarine-lab view");
}

TEST_F(SessionSaveTest, AFailedSaveSaysWhyAndLeavesNoFile) {
    CSession session(Options());
    const std::string missing = Path("no-such-folder");
    const SSaved saved = session.Save(missing);
    EXPECT_FALSE(saved.ok);
    EXPECT_TRUE(session.MessageIsError());
    EXPECT_EQ(session.Message(), "could not save halvarine-1714564800-0.png");
    EXPECT_EQ(session.MessageDetail(), "cannot write " + missing + "/halvarine-1714564800-0.png: No such file or directory");
    // The failure must not create the folder or leave part of a picture elsewhere in the scratch
    // folder.
    EXPECT_EQ(Files(), std::vector<std::string>{});

    // A folder where the picture would go.
    ASSERT_EQ(mkdir(Path("halvarine-1714564800-0.png").c_str(), 0755), 0);
    EXPECT_FALSE(session.Save(Dir()).ok);
    EXPECT_EQ(session.MessageDetail(), "cannot write " + Path("halvarine-1714564800-0.png") + ": Is a directory");
    // The one entry is the folder made above; nothing from the failed attempt is left next to it.
    EXPECT_EQ(Files(), std::vector<std::string>{"halvarine-1714564800-0.png"});
}

TEST_F(SessionSaveTest, ASecondSaveReplacesTheFirstWhole) {
    CSession session(Options());
    ASSERT_TRUE(session.Save(Dir()).ok);
    // The step stays at 0, so the second picture gets the same file name, while the story now
    // includes a change. That difference shows which of the two saves the file holds.
    session.Act(EAction::ThresholdUp);
    const SSaved again = session.Save(Dir());
    ASSERT_TRUE(again.ok);
    EXPECT_EQ(Files(), std::vector<std::string>{"halvarine-1714564800-0.png"});
    EXPECT_EQ(ReadPngTexts(again.path).at("Description"), session.Story());
}

// A line is shown as its history. Walking back and forth, across the steps
// where its pace doubles and with a threshold changed on the way, gives at
// every step the rows and the painted window of a session that went straight
// there; its saved picture is replay's PNG of that step.
SViewOptions LineOptions() {
    SViewOptions options = Options();
    options.params.width = 24;
    options.params.height = 1;
    options.params.neighbourhood = ENeighbourhood::Line;
    options.params.radius = 2;
    options.params.wrap = true;
    options.params.vacancy = 0.2;
    options.params.threshold[0] = options.params.threshold[1] = 0.6;
    return options;
}

// Each row's step and kinds.
std::vector<std::pair<std::int64_t, std::vector<std::uint8_t>>> HistoryRows(const CSession& session) {
    const CLineHistory* history = session.History();
    std::vector<std::pair<std::int64_t, std::vector<std::uint8_t>>> rows;
    // A session without a history gives no rows, and two such sessions would compare equal; the
    // test therefore first asserts that the history is there.
    if (history == nullptr) return rows;
    for (int r = 0; r < history->Rows(); ++r)
        rows.emplace_back(history->RowStep(r),
                          std::vector<std::uint8_t>(history->Row(r), history->Row(r) + history->Cells()));
    return rows;
}

// Needs a session with a history, since it is used here without a check.
std::vector<std::uint32_t> Painted(const CSession& session) {
    const SGridGeometry grid = FitGrid(300, 300, session.PictureCols(), session.PictureRows());
    // Every pixel starts in the window's colour, so those the painter leaves alone are equal in
    // both pictures.
    std::vector<CColor> pixels(300 * 300, WINDOW_COLOUR);
    CCanvas canvas;
    canvas.width = 300;
    canvas.height = 300;
    // The canvas only points into the vector, which must keep its size and outlive the painting.
    canvas.pixels = pixels.data();
    PaintHistory(canvas, grid, *session.History());
    std::vector<std::uint32_t> words;
    // Packs red, green and blue into one number that can be compared: 1, 2, 3 becomes 0x010203.
    for (const CColor& c : pixels) words.push_back(std::uint32_t{c.r} << 16 | std::uint32_t{c.g} << 8 | c.b);
    return words;
}

class SessionLineTest : public ScratchTest {};

TEST_F(SessionLineTest, StepBackShowsTheHistoryOfStraightAhead) {
    const SViewOptions options = LineOptions();
    CSession walked(options);
    ASSERT_NE(walked.History(), nullptr);
    // The picture has its full number of rows from step 0, before the history could fill them.
    EXPECT_EQ(walked.PictureRows(), ViewRows(24));
    StepTo(walked, 20);
    walked.Act(EAction::ThresholdUp);  // from step 21 on
    // Past 64 rows the pace doubles (to 2 from step 64, to 4 from step 127).
    for (const std::int64_t step : {150, 140, 100, 60, 150, 5, 80}) {
        // The steps cross 64 and 127 in both directions, and the walk to 5 also goes back past the
        // threshold change, which must act again on the way up to 80.
        StepTo(walked, step);
        ASSERT_EQ(walked.Timeline().Step(), step) << "the run converged before step " << step;
        SViewOptions straightOptions = options;
        // The change is given as planned from the outset, so the second session reaches the step
        // by going forward only.
        straightOptions.changes = walked.Timeline().Changes();
        CSession straight(straightOptions);
        StepTo(straight, step);
        EXPECT_EQ(HistoryRows(walked), HistoryRows(straight)) << "step " << step;
        EXPECT_TRUE(Painted(walked) == Painted(straight)) << "step " << step;
    }
    // Step 80 lies between the two doublings. The pace had been 4 at step 150, so stepping back
    // must also have lowered it.
    EXPECT_EQ(walked.History()->Pace(), 2);

    // Saved, at step 80: replay's picture of the same run and changes.
    const SSaved saved = walked.Save(Dir());
    ASSERT_TRUE(saved.ok) << walked.MessageDetail();
    std::vector<std::string> args = {"replay"};
    const std::vector<std::string> words = Words(walked.RepeatCommand());
    for (std::size_t i = 2; i < words.size(); ++i)
        args.push_back(words[i] == "--pause-at" ? "--max-steps" : words[i]);
    args.insert(args.end(), {"--png", Path("run.png"), "--png-frame", "80"});
    const LabResult result = RunLab(args);
    ASSERT_EQ(result.status, 0) << result.err;
    const Image replayed = ReadPng(Path("run.png"));
    // Steps 0 to 80 make 81 rows, 972 pixels high.
    EXPECT_EQ(replayed.height, 81 * 12);  // every step up to 80: room for all in the lab's 1024 rows
    // The saved picture has a row for every step even though the window's pace is 2 here, so it is
    // not a copy of what the window shows.
    EXPECT_TRUE(ReadPng(saved.path).words == replayed.words);
}

}  // namespace
