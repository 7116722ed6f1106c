// CSDL: the one door to SDL 2. Each method wraps the SDL function of the same
// name and takes its arguments unchanged. Where SDL can report a failure the
// method tests the result itself: on failure it prints
// "Error in CSDL::<Method> : <SDL's text>" to standard output and ends the
// process with status 1, so a method that returns has succeeded.
#pragma once

#include <SDL.h>

// SDL_ttf's font handle, as its header declares it; the header itself is
// included only where the text calls are defined (sdl_ttf.cpp).
typedef struct _TTF_Font TTF_Font;

class CSDL {
public:
    // Also fatal when the video subsystem came up on SDL's "offscreen" or
    // "dummy" driver although SDL_VIDEODRIVER did not name one: SDL takes
    // those when no display answers, and a program would then run with no
    // window anyone can see. Unasked, and with nothing that could lead
    // libwayland to a compositor (WAYLAND_SOCKET, an absolute
    // WAYLAND_DISPLAY, XDG_RUNTIME_DIR), SDL is told its other drivers in its
    // own order, so that the Wayland driver's doomed attempt prints nothing.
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

    // Waits at most timeoutMs (-1: for as long as it takes) for an event and
    // takes it: 1 with an event, 0 without. SDL 2 reports a failure as 0 too,
    // so nothing here is fatal.
    int WaitEventTimeout(SDL_Event* event, int timeoutMs);
    void SetWindowTitle(SDL_Window* window, const char* title);
    void SetWindowMinimumSize(SDL_Window* window, int w, int h);
    void GetRendererOutputSize(SDL_Renderer* renderer, int* w, int* h);
    void GetDisplayUsableBounds(int displayIndex, SDL_Rect* rect);
    void FreeSurface(SDL_Surface* surface);

    // SDL_ttf. Defined in sdl_ttf.cpp, so that a program without text never
    // links the library. SDL_ttf reports its failures through SDL_GetError.
    void TtfInit();
    void TtfQuit();
    TTF_Font* OpenFont(const char* file, int pointSize);
    void CloseFont(TTF_Font* font);
    int FontLineSkip(const TTF_Font* font);
    SDL_Surface* RenderUTF8_Blended(TTF_Font* font, const char* text, SDL_Color colour);

    // The fatal exit for a failed SDL call: Fatal with SDL's current error text.
    [[noreturn]] void Error(const char* where);
    // The single fatal exit: prints "Error in <where> : <text>", then exit(1),
    // which flushes standard output. Releases nothing and does not quit SDL.
    [[noreturn]] void Fatal(const char* where, const char* text);
};

extern CSDL sdl;
