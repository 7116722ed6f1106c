// Halvarine: watch segregation emerge in a Schelling neighbourhood model.
// The run is fixed by the second at which it starts; closing the window ends it.
#include <cstdlib>
#include <ctime>

#include "gfx/canvas.h"
#include "gfx/input.h"
#include "model/model.h"
#include "app/frame.h"

int main(int, char**) {
    canvas.Init(WINDOW_TITLE, WINDOW_SIZE, WINDOW_SIZE);
    canvas.CreateBuffer();
    canvas.Clear(BACKGROUND);
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    const Palette palette = PALETTE;
    ClearGrid();
    SeedGrid();

    while (RunFrame(palette)) {
    }

    // Converged (or quit): keep showing the last picture until the window closes.
    while (!input.IsQuit()) {
        input.Delay(FRAME_DELAY_MS);
        input.Poll();
    }

    canvas.Close();
    return 0;
}
