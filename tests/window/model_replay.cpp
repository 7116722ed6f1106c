/*
 * Replays the model in-process for a start second and converts between grids and pictures. Both
 * replays reseed the process-wide rand and the global grid, then alternate evaluation and
 * relocation until no agent is unhappy or the frame limit is reached. Each replay therefore
 * overwrites the state of the one before, and two must not overlap. Drawing and decoding share the
 * same layout constants, so a picture made from a grid of codes 0 to 2 decodes to that grid.
 */
#include "tests/window/model_replay.h"

#include <cstdio>
#include <cstdlib>

namespace {

constexpr int PITCH = 12;
constexpr int SQUARE = 10;
// Each cell brings its own gutter to its right and below, so the picture ends in a 2-pixel gutter
// on those sides and has none at the left or top.
constexpr int SIDE = GRID_SIZE * PITCH;

// Written out here rather than taken from the program, so that a wrong colour
// in the program shows up as a mismatch.
constexpr std::uint32_t GUTTER_RGB = 0x000000;
// Indexed by cell code, so only codes 0 to 2 can be drawn.
constexpr std::uint32_t CELL_RGB[3] = {0x464646, 0xDC0000, 0x009600};

void SeedLikeTheProgram(std::time_t second) {
    std::srand(static_cast<unsigned>(second));
    ClearGrid();
    SeedGrid();
}

GridCells Snapshot() {
    GridCells cells;
    for (int x = 0; x < GRID_SIZE; ++x)
        for (int y = 0; y < GRID_SIZE; ++y) cells[x][y] = grid[x][y];
    return cells;
}

std::string StatisticsLine(const Evaluation& pass) {
    char line[128];
    std::snprintf(line, sizeof line, STATISTICS_FORMAT, LikenessPercent(pass.likenessSum),
                  UnhappyPercent(pass.unhappyCount));
    std::string text = line;
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

// Columns 0 to 9 belong to a square, 10 and 11 are gutter, and 12 starts the next square; rows
// work the same way.
bool IsGutter(int px, int py) { return px % PITCH >= SQUARE || py % PITCH >= SQUARE; }

}  // namespace

SModelRun ReplayRun(std::time_t second, int maxFrames) {
    SModelRun run;
    SeedLikeTheProgram(second);
    run.grids.push_back(Snapshot());
    for (int frame = 0; frame < maxFrames; ++frame) {
        const Evaluation pass = EvaluateAgents();
        run.lines.push_back(StatisticsLine(pass));
        // Leaves before relocating, so a run converging on frame 3 has 3 lines and 3 grids, while
        // one cut off after 3 frames has 3 lines and 4 grids.
        if (pass.unhappyCount == 0) {
            run.converged = true;
            break;
        }
        AttemptRelocation();
        run.grids.push_back(Snapshot());
    }
    return run;
}

int LinesUntilConverged(std::time_t second, int maxFrames) {
    SeedLikeTheProgram(second);
    // Counts from 1 so that the result is a line count and 0 stays free for no convergence.
    for (int frame = 1; frame <= maxFrames; ++frame) {
        if (EvaluateAgents().unhappyCount == 0) return frame;
        AttemptRelocation();
    }
    return 0;
}

CImage ExpectedPicture(const GridCells& cells) {
    CImage image;
    image.width = SIDE;
    image.height = SIDE;
    image.rgb.resize(static_cast<std::size_t>(SIDE) * SIDE);
    for (int py = 0; py < SIDE; ++py)
        for (int px = 0; px < SIDE; ++px)
            image.rgb[static_cast<std::size_t>(py) * SIDE + static_cast<std::size_t>(px)] =
                IsGutter(px, py) ? GUTTER_RGB : CELL_RGB[cells[px / PITCH][py / PITCH]];
    return image;
}

bool DecodePicture(const CImage& image, GridCells* cells, std::string* error) {
    char text[160];
    if (image.width != SIDE || image.height != SIDE) {
        std::snprintf(text, sizeof text, "picture is %dx%d, expected %dx%d", image.width,
                      image.height, SIDE, SIDE);
        *error = text;
        return false;
    }
    // Cells are stored during the scan, so a failure can leave the output partly filled.
    for (int py = 0; py < SIDE; ++py) {
        for (int px = 0; px < SIDE; ++px) {
            const std::uint32_t colour = image.At(px, py);
            if (IsGutter(px, py)) {
                if (colour == GUTTER_RGB) continue;
                std::snprintf(text, sizeof text, "gutter pixel (%d, %d) is 0x%06X, expected black",
                              px, py, colour);
                *error = text;
                return false;
            }
            // A square's colour is fixed by its top-left pixel; the rest must agree.
            const int x = px / PITCH;
            const int y = py / PITCH;
            // Pixel (27, 14) lies in cell (2, 1), whose corner is (24, 12).
            const std::uint32_t corner = image.At(x * PITCH, y * PITCH);
            if (colour != corner) {
                std::snprintf(text, sizeof text,
                              "square of cell (%d, %d) is not uniform: pixel (%d, %d) is 0x%06X, "
                              "its corner 0x%06X",
                              x, y, px, py, colour, corner);
                *error = text;
                return false;
            }
            // Only the corner goes on to the palette lookup, so each cell is stored once.
            if (px % PITCH != 0 || py % PITCH != 0) continue;
            int code = -1;
            for (int c = 0; c < 3; ++c)
                if (colour == CELL_RGB[c]) code = c;
            if (code < 0) {
                std::snprintf(text, sizeof text, "cell (%d, %d) has 0x%06X, not a palette colour",
                              x, y, colour);
                *error = text;
                return false;
            }
            (*cells)[x][y] = code;
        }
    }
    return true;
}
