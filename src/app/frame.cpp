#include "app/frame.h"

#include "gfx/input.h"

void DrawGrid(CCanvas& target, const Palette& palette) {
    for (int y = 0; y < GRID_SIZE; ++y) {
        for (int x = 0; x < GRID_SIZE; ++x) {
            const int px = x * CELL_PITCH;
            const int py = y * CELL_PITCH;
            target.FillRect(px, py, px + CELL_SIZE, py + CELL_SIZE, palette.colours[grid[x][y]]);
        }
    }
}

bool RunFrame(const Palette& palette) {
    if (input.IsQuit()) return false;
    const Evaluation pass = EvaluateAgents();
    PrintStatistics(pass.likenessSum, pass.unhappyCount);
    if (pass.unhappyCount == 0) return false;
    AttemptRelocation();
    DrawGrid(canvas, palette);
    canvas.Present();
    input.Delay(FRAME_DELAY_MS);
    input.Poll();
    return true;
}
