// A line's pictures from replay (--png, --png-frame, --gif) against a plain
// twin: an engine world stepped by hand, its cells copied at every step, and
// each picture's rows and pixels worked out from those copies.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "picture/palette.h"
#include "engine/world.h"
#include "output/picture.h"
#include "tests/lab/lab_support.h"

namespace {

const std::vector<std::string> LINE = {"--seed", "1714564800", "--size", "24x1", "--neighbourhood", "line",
                                       "--radius", "2", "--wrap", "--vacancy", "0.2", "--threshold", "0.6"};
constexpr int CELLS = 24;
constexpr int STEPS = 40;  // --max-steps: the run has not converged by then

std::vector<std::vector<std::uint8_t>> LineAtEveryStep() {
    SWorldParams params;
    params.width = CELLS;
    params.height = 1;
    params.neighbourhood = ENeighbourhood::Line;
    params.radius = 2;
    params.wrap = true;
    params.vacancy = 0.2;
    params.threshold[0] = params.threshold[1] = 0.6;
    CWorld world(params);
    world.Seed(1714564800u);
    std::vector<std::vector<std::uint8_t>> lines;
    for (int step = 0; step <= STEPS; ++step) {
        if (step > 0) world.Step();
        std::vector<std::uint8_t> line;
        for (const SCell& c : world.Cells()) line.push_back(c.kind);
        lines.push_back(line);
    }
    return lines;
}

// Steps 0, every, 2 every, ... up to step, and step itself (no run here is
// long enough to thin its rows).
std::vector<int> RowSteps(int step, int every) {
    std::vector<int> steps;
    for (int s = 0; s <= step; s += every) steps.push_back(s);
    if (steps.back() != step) steps.push_back(step);
    return steps;
}

std::uint32_t Word(CColor c) {
    return std::uint32_t{c.a} << 24 | std::uint32_t{c.r} << 16 | std::uint32_t{c.g} << 8 | std::uint32_t{c.b};
}

// The picture of step at a pitch, `height` rows tall (its own rows when 0).
Image TwinPicture(const std::vector<std::vector<std::uint8_t>>& lines, int step, int every, int pitch,
                  int height = 0) {
    const std::vector<int> rows = RowSteps(step, every);
    const int size = pitch - GutterFor(pitch);
    Image image;
    image.width = CELLS * pitch;
    image.height = (height > 0 ? height : static_cast<int>(rows.size())) * pitch;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            const std::size_t row = static_cast<std::size_t>(y / pitch);
            CColor colour = BACKGROUND;
            if (row < rows.size() && x % pitch < size && y % pitch < size)
                colour = PALETTE.colours[lines[static_cast<std::size_t>(rows[row])][static_cast<std::size_t>(x / pitch)]];
            image.words.push_back(Word(colour));
        }
    return image;
}

int WrongPixels(const Image& got, const Image& want) {
    EXPECT_EQ(got.width, want.width);
    EXPECT_EQ(got.height, want.height);
    if (got.width != want.width || got.height != want.height) return -1;
    int wrong = 0;
    for (std::size_t i = 0; i < want.words.size(); ++i) wrong += got.words[i] != want.words[i];
    return wrong;
}

struct SLineCase {
    const char* name;
    int every;
    int pitch;   // pixels a cell: the default for 24 cells is the window's 12
    int pngFrame;  // 0: the end
};

class ReplayLineTest : public ScratchTest, public ::testing::WithParamInterface<SLineCase> {};

// The PNG is the picture of its step; every GIF frame, at steps 1, every + 1,
// ... and the last, is the picture of its own step on a canvas as tall as the
// run can fill, the rows it has not reached yet background.
TEST_P(ReplayLineTest, PicturesAreTheHistoryOfTheirStep) {
    const SLineCase& c = GetParam();
    std::vector<std::string> args = {"replay"};
    args.insert(args.end(), LINE.begin(), LINE.end());
    args.insert(args.end(), {"--max-steps", std::to_string(STEPS), "--every", std::to_string(c.every), "--png",
                             Path("line.png"), "--gif", Path("line.gif")});
    if (c.pitch != 12) args.insert(args.end(), {"--cell", std::to_string(c.pitch)});
    if (c.pngFrame > 0) args.insert(args.end(), {"--png-frame", std::to_string(c.pngFrame)});
    const LabResult lab = RunLab(args);
    ASSERT_EQ(lab.status, 0) << lab.err;
    const std::vector<std::vector<std::uint8_t>> lines = LineAtEveryStep();

    EXPECT_EQ(WrongPixels(ReadPng(Path("line.png")),
                          TwinPicture(lines, c.pngFrame > 0 ? c.pngFrame : STEPS, c.every, c.pitch)),
              0);

    std::vector<int> steps;
    for (int s = 1; s <= STEPS; s += c.every) steps.push_back(s);
    if (steps.back() != STEPS) steps.push_back(STEPS);
    std::vector<int> all(steps.size());
    for (std::size_t i = 0; i < all.size(); ++i) all[i] = static_cast<int>(i);
    const std::vector<GifFrame> frames = ReadGif(Path("line.gif"), all);
    ASSERT_EQ(frames.size(), steps.size());
    const int height = static_cast<int>(RowSteps(STEPS, c.every).size());
    for (std::size_t i = 0; i < frames.size(); ++i)
        EXPECT_EQ(WrongPixels(frames[i].composed, TwinPicture(lines, steps[i], c.every, c.pitch, height)), 0)
            << "frame " << i << ", step " << steps[i];
}

INSTANTIATE_TEST_SUITE_P(Lines, ReplayLineTest,
                         ::testing::Values(SLineCase{"EveryStep", 1, 12, 0}, SLineCase{"EverySeventh", 7, 12, 0},
                                           SLineCase{"SmallCells", 3, 3, 0}, SLineCase{"AtAFrame", 7, 12, 13}),
                         [](const ::testing::TestParamInfo<SLineCase>& info) { return std::string(info.param.name); });

}  // namespace
