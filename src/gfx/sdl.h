// CSDL: the one door to SDL 2. Each method wraps the SDL function of the same
// name and takes its arguments unchanged. Where SDL can report a failure the
// method tests the result itself: on failure it prints
// "Error in CSDL::<Method> : <SDL's text>" to standard output and ends the
// process with status 1, so a method that returns has succeeded.
#pragma once

#include <SDL.h>

class CSDL {
public:
    void Init(Uint32 flags);
    SDL_Window* CreateWindow(const char* title, int x, int y, int w, int h, Uint32 flags);
    void DestroyWindow(SDL_Window* window);
    SDL_Renderer* CreateRenderer(SDL_Window* window, int index, Uint32 flags);
    void DestroyRenderer(SDL_Renderer* renderer);
    void Quit();
    void Delay(Uint32 ms);
    int PollEvent(SDL_Event* event);
    void SetRenderDrawColor(SDL_Renderer* renderer, Uint8 r, Uint8 g, Uint8 b, Uint8 a);
    void RenderClear(SDL_Renderer* renderer);
    void RenderPresent(SDL_Renderer* renderer);
    SDL_Texture* CreateTexture(SDL_Renderer* renderer, Uint32 format, int access, int w, int h);
    void UpdateTexture(SDL_Texture* texture, const SDL_Rect* rect, const void* pixels, int pitch);
    void DestroyTexture(SDL_Texture* texture);
    void RenderCopy(SDL_Renderer* renderer, SDL_Texture* texture, const SDL_Rect* srcrect,
                    const SDL_Rect* dstrect);
    Uint64 GetPerformanceCounter();
    Uint64 GetPerformanceFrequency();

    // The fatal exit for a failed SDL call: Fatal with SDL's current error text.
    [[noreturn]] void Error(const char* where);
    // The single fatal exit: prints "Error in <where> : <text>", then exit(1),
    // which flushes standard output. Releases nothing and does not quit SDL.
    [[noreturn]] void Fatal(const char* where, const char* text);
};

extern CSDL sdl;
