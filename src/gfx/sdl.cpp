#include "gfx/sdl.h"

#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

CSDL sdl;

namespace {

// Whether libwayland could find a compositor (wl_display_connect(3)): through
// the socket WAYLAND_SOCKET hands over, an absolute WAYLAND_DISPLAY, or a
// display name under XDG_RUNTIME_DIR. Without any of them SDL's Wayland driver
// cannot connect, and libwayland says so on standard error ("XDG_RUNTIME_DIR
// is invalid or not set") before SDL goes on to its next driver.
bool WaylandReachable() {
    const char* socket = std::getenv("WAYLAND_SOCKET");
    const char* display = std::getenv("WAYLAND_DISPLAY");
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    return (socket != nullptr && socket[0] != '\0') || (display != nullptr && display[0] == '/') ||
           (runtime != nullptr && runtime[0] == '/');
}

// SDL's video drivers in the order SDL tries them, Wayland's left out; empty
// when SDL has no Wayland driver to leave out.
std::string DriversButWayland() {
    std::string drivers;
    bool left = false;
    const int count = SDL_GetNumVideoDrivers();
    for (int i = 0; i < count; ++i) {
        const char* name = SDL_GetVideoDriver(i);
        if (name == nullptr) continue;
        if (strcasecmp(name, "wayland") == 0) {
            left = true;
            continue;
        }
        drivers += (drivers.empty() ? "" : ",") + std::string(name);
    }
    return left ? drivers : std::string();
}

// SDL reports failure as a non-zero result or a null handle.
void CheckZero(int result, const char* where) {
    if (result != 0) sdl.Error(where);
}

template <typename T>
T* CheckHandle(T* handle, const char* where) {
    if (handle == nullptr) sdl.Error(where);
    return handle;
}

}  // namespace

void CSDL::Error(const char* where) { Fatal(where, SDL_GetError()); }

void CSDL::Fatal(const char* where, const char* text) {
    std::printf("Error in %s : %s\n", where, text);
    std::exit(1);
}

void CSDL::Init(Uint32 flags) {
    // A driver named in SDL_VIDEODRIVER was asked for (SDL tries only the
    // drivers named there); an empty value counts as unset, as it does for SDL.
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    const bool driverAsked = asked != nullptr && asked[0] != '\0';
    // Unasked, SDL tries every driver in turn. The Wayland driver, when it
    // cannot connect, is left out of the turn, so that libwayland's line is
    // not said; every other driver is tried as before (should all fail, SDL's
    // error names the list it was given).
    if ((flags & SDL_INIT_VIDEO) != 0 && !driverAsked && !WaylandReachable()) {
        const std::string drivers = DriversButWayland();
        if (!drivers.empty()) SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
    }
    CheckZero(SDL_Init(flags), "CSDL::Init");
    if ((flags & SDL_INIT_VIDEO) == 0 || driverAsked) return;
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver == nullptr) return;
    if (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0) {
        char text[96];
        std::snprintf(text, sizeof text, "no display: SDL fell back to the %s video driver", driver);
        Fatal("CSDL::Init", text);
    }
}

SDL_Window* CSDL::CreateWindow(const char* title, int x, int y, int w, int h, Uint32 flags) {
    return CheckHandle(SDL_CreateWindow(title, x, y, w, h, flags), "CSDL::CreateWindow");
}

void CSDL::DestroyWindow(SDL_Window* window) { SDL_DestroyWindow(window); }

SDL_Renderer* CSDL::CreateRenderer(SDL_Window* window, int index, Uint32 flags) {
    return CheckHandle(SDL_CreateRenderer(window, index, flags), "CSDL::CreateRenderer");
}

void CSDL::DestroyRenderer(SDL_Renderer* renderer) { SDL_DestroyRenderer(renderer); }

void CSDL::Quit() { SDL_Quit(); }

void CSDL::Delay(Uint32 ms) { SDL_Delay(ms); }

int CSDL::PollEvent(SDL_Event* event) { return SDL_PollEvent(event); }

void CSDL::SetRenderDrawColor(SDL_Renderer* renderer, Uint8 r, Uint8 g, Uint8 b, Uint8 a) {
    CheckZero(SDL_SetRenderDrawColor(renderer, r, g, b, a), "CSDL::SetRenderDrawColor");
}

void CSDL::RenderClear(SDL_Renderer* renderer) {
    CheckZero(SDL_RenderClear(renderer), "CSDL::RenderClear");
}

void CSDL::RenderPresent(SDL_Renderer* renderer) { SDL_RenderPresent(renderer); }

SDL_Texture* CSDL::CreateTexture(SDL_Renderer* renderer, Uint32 format, int access, int w, int h) {
    return CheckHandle(SDL_CreateTexture(renderer, format, access, w, h), "CSDL::CreateTexture");
}

void CSDL::UpdateTexture(SDL_Texture* texture, const SDL_Rect* rect, const void* pixels,
                         int pitch) {
    CheckZero(SDL_UpdateTexture(texture, rect, pixels, pitch), "CSDL::UpdateTexture");
}

void CSDL::DestroyTexture(SDL_Texture* texture) { SDL_DestroyTexture(texture); }

void CSDL::RenderCopy(SDL_Renderer* renderer, SDL_Texture* texture, const SDL_Rect* srcrect,
                      const SDL_Rect* dstrect) {
    CheckZero(SDL_RenderCopy(renderer, texture, srcrect, dstrect), "CSDL::RenderCopy");
}

Uint64 CSDL::GetPerformanceCounter() { return SDL_GetPerformanceCounter(); }

Uint64 CSDL::GetPerformanceFrequency() { return SDL_GetPerformanceFrequency(); }

int CSDL::WaitEventTimeout(SDL_Event* event, int timeoutMs) { return SDL_WaitEventTimeout(event, timeoutMs); }

void CSDL::SetWindowTitle(SDL_Window* window, const char* title) { SDL_SetWindowTitle(window, title); }

void CSDL::SetWindowMinimumSize(SDL_Window* window, int w, int h) { SDL_SetWindowMinimumSize(window, w, h); }

void CSDL::GetRendererOutputSize(SDL_Renderer* renderer, int* w, int* h) {
    CheckZero(SDL_GetRendererOutputSize(renderer, w, h), "CSDL::GetRendererOutputSize");
}

void CSDL::GetDisplayUsableBounds(int displayIndex, SDL_Rect* rect) {
    CheckZero(SDL_GetDisplayUsableBounds(displayIndex, rect), "CSDL::GetDisplayUsableBounds");
}

void CSDL::FreeSurface(SDL_Surface* surface) { SDL_FreeSurface(surface); }
