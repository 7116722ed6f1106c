// CCanvas::DrawLine and CCanvas::DrawRect, pixel by pixel, on a canvas whose
// buffer is made through the fake SDL.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

#include "gfx/canvas.h"
#include "tests/fakes/fake_sdl.h"

namespace {

using Pixel = std::pair<int, int>;  // (x, y)
using Pixels = std::vector<Pixel>;

// Not square, so that a swapped stride shows; room for a 24-pixel line in
// every direction from START with a margin all round.
constexpr int WIDTH = 53;
constexpr int HEIGHT = 51;
constexpr Pixel START{26, 25};
// A line of REACH pixels from START covers x 2 to 50 and y 1 to 49, inside the canvas's 0 to 52
// and 0 to 50. Raising it needs a larger canvas, since a line with an end point off the canvas
// draws nothing.
constexpr int REACH = 24;

// Drawn() takes a pixel as drawn because its word differs from this one, so INK must never equal
// it.
const CColor BACKGROUND(0xFF101010u);
const CColor INK(0x80FF00FFu);  // alpha below 255: stored unchanged, not blended

// In the canvas's index order, to compare with Drawn().
Pixels Sorted(Pixels pixels) {
    // A pair compares its first member first, which would order by x, so the comparison puts y
    // first: (3, 1) comes before (0, 2). Duplicates stay in, and a pixel listed twice can never
    // match Drawn(), which lists each pixel once.
    std::sort(pixels.begin(), pixels.end(), [](const Pixel& a, const Pixel& b) {
        return a.second != b.second ? a.second < b.second : a.first < b.first;
    });
    return pixels;
}

// Both ends are included, and x1 > x2 gives an empty list, so cases drawn from right to left still
// pass the smaller x first.
Pixels Row(int y, int x1, int x2) {
    Pixels row;
    for (int x = x1; x <= x2; ++x) row.emplace_back(x, y);
    return row;
}

// Like Row, takes both ends and gives nothing when y1 > y2.
Pixels Column(int x, int y1, int y2) {
    Pixels column;
    for (int y = y1; y <= y2; ++y) column.emplace_back(x, y);
    return column;
}

// Keeps overlaps, so the parts must share no pixel: a rectangle's corners belong to its rows or to
// its columns, not to both.
Pixels Join(std::initializer_list<Pixels> parts) {
    Pixels all;
    for (const Pixels& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

class CanvasDrawTest : public ::testing::Test {
protected:
    void SetUp() override {
        fake_sdl::Reset();
        // The order matters: the texture that CreateBuffer makes needs the renderer from Init, and
        // Clear writes to the buffer only once there is one. The new buffer holds zeros, which are
        // not BACKGROUND, so without Clear every pixel would count as drawn.
        canvas.Init("Halvarine", WIDTH, HEIGHT);
        canvas.CreateBuffer();
        canvas.Clear(BACKGROUND);
    }
    void TearDown() override { canvas.Close(); }

    // The pixels that are no longer BACKGROUND, in index order. Any of them
    // that is not exactly INK is a failure of its own.
    Pixels Drawn() const {
        Pixels drawn;
        for (int y = 0; y < HEIGHT; ++y) {
            for (int x = 0; x < WIDTH; ++x) {
                const std::uint32_t word = canvas.GetPixel(x, y).Word();
                if (word == BACKGROUND.Word()) continue;
                drawn.emplace_back(x, y);
                // A wrong colour is reported without ending the test, and the pixel stays in the
                // list, so the shape is still compared.
                if (word != INK.Word())
                    ADD_FAILURE() << "pixel (" << x << ", " << y << ") holds 0x" << std::hex
                                  << word << ", expected 0x" << INK.Word();
            }
        }
        return drawn;
    }

    CCanvas canvas;
};

// The expected pixels may be in any order, as the tests sort them, but each may appear only once.
struct Case {
    const char* name;
    int x1, y1, x2, y2;
    Pixels expected;
};

// Both end points are drawn, yet a line whose end points coincide draws nothing. A minor
// coordinate exactly half-way between two pixels steps away from the starting point, so direction
// matters: (10, 10) to (12, 11) passes through (11, 11), while the way back passes through (11,
// 10). With an odd major length, as in the 7 by 3 cases, no tie arises and both directions set the
// same pixels.
TEST_F(CanvasDrawTest, LinesSetExactlyTheirPixels) {
    const Case cases[] = {
        {"row right", 10, 10, 15, 10, Row(10, 10, 15)},
        {"row left", 15, 10, 10, 10, Row(10, 10, 15)},
        {"column down", 10, 10, 10, 14, Column(10, 10, 14)},
        {"column up", 10, 14, 10, 10, Column(10, 10, 14)},
        {"coincident end points", 10, 10, 10, 10, {}},
        {"two pixels across", 10, 10, 11, 10, {{10, 10}, {11, 10}}},
        {"two pixels diagonal", 10, 10, 11, 11, {{10, 10}, {11, 11}}},
        {"diagonal down right", 10, 10, 14, 14, {{10, 10}, {11, 11}, {12, 12}, {13, 13}, {14, 14}}},
        {"diagonal down left", 10, 10, 6, 14, {{10, 10}, {9, 11}, {8, 12}, {7, 13}, {6, 14}}},
        {"diagonal up left", 10, 10, 6, 6, {{10, 10}, {9, 9}, {8, 8}, {7, 7}, {6, 6}}},
        {"diagonal up right", 10, 10, 14, 6, {{10, 10}, {11, 9}, {12, 8}, {13, 7}, {14, 6}}},
        {"x-major",
         10, 10, 17, 13,
         {{10, 10}, {11, 10}, {12, 11}, {13, 11}, {14, 12}, {15, 12}, {16, 13}, {17, 13}}},
        {"x-major reversed, no tie",
         17, 13, 10, 10,
         {{10, 10}, {11, 10}, {12, 11}, {13, 11}, {14, 12}, {15, 12}, {16, 13}, {17, 13}}},
        {"y-major",
         10, 10, 13, 17,
         {{10, 10}, {10, 11}, {11, 12}, {11, 13}, {12, 14}, {12, 15}, {13, 16}, {13, 17}}},
        {"x-major tie", 10, 10, 12, 11, {{10, 10}, {11, 11}, {12, 11}}},
        {"x-major tie reversed", 12, 11, 10, 10, {{12, 11}, {11, 10}, {10, 10}}},
        {"y-major tie", 10, 10, 11, 12, {{10, 10}, {11, 11}, {11, 12}}},
        {"y-major tie reversed", 11, 12, 10, 10, {{11, 12}, {10, 11}, {10, 10}}},
        {"step at the half-way pixel",
         10, 10, 16, 11,
         {{10, 10}, {11, 10}, {12, 10}, {13, 11}, {14, 11}, {15, 11}, {16, 11}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one canvas, so the pixels of the case before must go first.
        canvas.Clear(BACKGROUND);
        canvas.DrawLine(c.x1, c.y1, c.x2, c.y2, INK);
        EXPECT_EQ(Drawn(), Sorted(c.expected));
    }
}

// Corners are not swapped into order. The rows at y1 and y2 run from x1 up to x2 and vanish when
// x1 > x2; the sides cover only the rows strictly between y1 and y2 and vanish when there are
// none. Reversing x from 14 to 10 over y 10 to 14 therefore leaves just the sides at y 11 to 13.
TEST_F(CanvasDrawTest, RectanglesTakeTheirCornersAsGiven) {
    const Case cases[] = {
        {"outline", 10, 10, 14, 13,
         Join({Row(10, 10, 14), Row(13, 10, 14), {{10, 11}, {14, 11}, {10, 12}, {14, 12}}})},
        {"single pixel", 10, 10, 10, 10, {{10, 10}}},
        {"one column", 10, 10, 10, 14, Column(10, 10, 14)},
        {"one row", 10, 10, 14, 10, Row(10, 10, 14)},
        {"two adjacent rows", 10, 10, 14, 11, Join({Row(10, 10, 14), Row(11, 10, 14)})},
        {"x reversed: sides only", 14, 10, 10, 14,
         {{14, 11}, {10, 11}, {14, 12}, {10, 12}, {14, 13}, {10, 13}}},
        {"y reversed: rows only", 10, 14, 14, 10, Join({Row(14, 10, 14), Row(10, 10, 14)})},
        {"both reversed", 14, 14, 10, 10, {}},
        {"x reversed, adjacent rows", 14, 10, 10, 11, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        canvas.Clear(BACKGROUND);
        canvas.DrawRect(c.x1, c.y1, c.x2, c.y2, INK);
        EXPECT_EQ(Drawn(), Sorted(c.expected));
    }
}

// FillRect leaves out x2 and y2, DrawRect includes them. For the same corners the fill covers 4 x
// 3 = 12 pixels, while the outline is that of a 5 x 4 block: two rows of 5 and two sides of 2, 14
// in all.
TEST_F(CanvasDrawTest, OutlineReachesOneFurtherThanFill) {
    canvas.FillRect(10, 10, 14, 13, INK);
    Pixels filled;
    for (int y = 10; y <= 12; ++y)
        for (int x = 10; x <= 13; ++x) filled.emplace_back(x, y);
    EXPECT_EQ(Drawn(), filled);

    // The fill covered (12, 11), which the last check expects the outline to leave untouched.
    canvas.Clear(BACKGROUND);
    canvas.DrawRect(10, 10, 14, 13, INK);
    const Pixels outline = Drawn();
    EXPECT_EQ(outline.size(), 14u);
    EXPECT_NE(std::find(outline.begin(), outline.end(), Pixel{14, 13}), outline.end());
    EXPECT_EQ(std::find(outline.begin(), outline.end(), Pixel{12, 11}), outline.end());
}

// Every line of up to REACH pixels each way from START against the closed
// form: the k-th pixel lies k steps along the major axis and
// floor((2mk + M) / 2M) along the minor one, towards the end point.
TEST_F(CanvasDrawTest, EveryShortLineMatchesTheClosedForm) {
    for (int dy = -REACH; dy <= REACH; ++dy) {
        for (int dx = -REACH; dx <= REACH; ++dx) {
            SCOPED_TRACE(::testing::Message() << "dx " << dx << ", dy " << dy);
            // Exact diagonals count as x-major, but either choice gives the same pixels, because
            // across then equals along.
            const bool xMajor = std::abs(dx) >= std::abs(dy);
            const int major = std::max(std::abs(dx), std::abs(dy));
            const int minor = std::min(std::abs(dx), std::abs(dy));
            const int sx = (dx > 0) - (dx < 0);
            const int sy = (dy > 0) - (dy < 0);
            Pixels expected;
            // The test on major keeps the list empty for dx = dy = 0, where nothing is drawn, and
            // keeps the division below from dividing by zero.
            for (int k = 0; major > 0 && k <= major; ++k) {
                const int along = k;
                // All operands are non-negative, so integer division is the floor; the signs come
                // in afterwards, which makes ties step away from START in every direction. For dx
                // -4, dy 2 and k 1 this is (4 + 4) / 8 = 1, giving the pixel (25, 26).
                const int across = (2 * minor * k + major) / (2 * major);
                const int ox = xMajor ? along : across;
                const int oy = xMajor ? across : along;
                expected.emplace_back(START.first + sx * ox, START.second + sy * oy);
            }

            canvas.Clear(BACKGROUND);
            canvas.DrawLine(START.first, START.second, START.first + dx, START.second + dy, INK);
            // Stops at the first line that differs, rather than reporting up to 49 x 49 = 2401 of
            // them.
            ASSERT_EQ(Drawn(), Sorted(expected));
        }
    }
}

// Outside the contract: with no buffer, or any corner or end point off the
// canvas, both operations draw nothing at all rather than clip.
TEST_F(CanvasDrawTest, OffCanvasCallsDrawNothing) {
    const int right = WIDTH - 1;
    const int bottom = HEIGHT - 1;
    const Case cases[] = {
        {"left of the canvas", -1, 10, 10, 10, {}},
        {"right of the canvas", 10, 10, WIDTH, 10, {}},
        {"above the canvas", 10, -1, 10, 10, {}},
        {"below the canvas", 10, 10, 10, HEIGHT, {}},
        {"far out both ends", -1000000, 2000000, 3000000, -4000000, {}},
    };
    // Each case runs in both directions. No Clear is needed between them, since the canvas must
    // still be as SetUp left it. The first four cases have one end on the canvas, so clipping
    // would leave visible pixels.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        canvas.DrawLine(c.x1, c.y1, c.x2, c.y2, INK);
        canvas.DrawLine(c.x2, c.y2, c.x1, c.y1, INK);
        canvas.DrawRect(c.x1, c.y1, c.x2, c.y2, INK);
        canvas.DrawRect(c.x2, c.y2, c.x1, c.y1, INK);
        EXPECT_EQ(Drawn(), Pixels{});
    }

    // The edges themselves are inside.
    canvas.DrawRect(0, 0, right, bottom, INK);
    // The columns start at 1 and stop at bottom - 1 because the rows already hold the four
    // corners.
    EXPECT_EQ(Drawn(), Sorted(Join({Row(0, 0, right), Row(bottom, 0, right),
                                    Column(0, 1, bottom - 1), Column(right, 1, bottom - 1)})));
    canvas.Clear(BACKGROUND);
    // A diagonal from (52, 50) to (2, 0) sets one pixel in each of the 51 rows, the last corner
    // included.
    canvas.DrawLine(right, bottom, right - bottom, 0, INK);
    EXPECT_EQ(Drawn().size(), static_cast<std::size_t>(HEIGHT));
}

TEST(CanvasDrawWithoutBufferTest, DrawsNothingAndCallsNoSdl) {
    fake_sdl::Reset();
    CCanvas canvas;
    canvas.Init("Halvarine", WIDTH, HEIGHT);
    // Drops the calls made by Init, so the log checked below holds only what the two draw calls
    // cause.
    fake_sdl::Reset();
    canvas.DrawLine(1, 1, 10, 5, INK);
    canvas.DrawRect(1, 1, 10, 5, INK);
    EXPECT_EQ(canvas.pixels, nullptr);
    EXPECT_EQ(fake_sdl::Log(), std::vector<fake_sdl::Call>{});
    canvas.Close();
}

}  // namespace
