#include "gfx/input.h"

#include "gfx/sdl.h"

CInput input;

void CInput::Poll() {
    SDL_Event event;
    if (sdl.PollEvent(&event) == 0) return;
    if (event.type == SDL_QUIT) {
        quit = true;
    } else if (event.type == SDL_MOUSEMOTION) {
        mouseX = event.motion.x;
        mouseY = event.motion.y;
    }
}

void CInput::Delay(std::uint32_t ms) { sdl.Delay(ms); }
