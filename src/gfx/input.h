// CInput: takes SDL events one at a time, latches the quit request and keeps the
// last mouse position; also sleeps on behalf of the frame loop.
#pragma once

#include <cstdint>

class CInput {
public:
    int mouseX = 0;  // from the last mouse-motion event taken
    int mouseY = 0;
    bool quit = false;  // set by the first quit event; never cleared

    // Takes at most one event off SDL's queue: quit latches the request, mouse
    // motion records the position, anything else is dropped. Call only between
    // CCanvas::Init and CCanvas::Close.
    void Poll();
    bool IsQuit() const { return quit; }
    void Delay(std::uint32_t ms);
};

extern CInput input;
