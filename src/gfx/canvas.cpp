#include "canvas.h"

#include <cstdlib>

#include "sdl.h"

CCanvas canvas;

namespace {

constexpr Uint32 INIT_FLAGS = SDL_INIT_TIMER | SDL_INIT_VIDEO;
constexpr int BYTES_PER_PIXEL = 4;

}  // namespace

void CCanvas::Init(const char* title, int w, int h) {
    sdl.Init(INIT_FLAGS);
    width = w;
    height = h;
    window = sdl.CreateWindow(title, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, w, h,
                              SDL_WINDOW_SHOWN);
    renderer = sdl.CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
}

void CCanvas::CreateBuffer() {
    texture = sdl.CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC,
                                width, height);
    const std::size_t count =
        width > 0 && height > 0 ? static_cast<std::size_t>(width) * static_cast<std::size_t>(height)
                                : 0;
    // calloc zeroes every byte: each pixel reads 0x00000000 until drawn.
    pixels = static_cast<CColor*>(std::calloc(count > 0 ? count : 1, sizeof(CColor)));
    if (pixels == nullptr) sdl.Fatal("CCanvas::CreateBuffer", "Out of memory");
}

void CCanvas::Clear(CColor colour) {
    if (pixels != nullptr) {
        const int count = width * height;
        for (int i = 0; i < count; ++i) pixels[i] = colour;
        return;
    }
    sdl.SetRenderDrawColor(renderer, colour.r, colour.g, colour.b, colour.a);
    sdl.RenderClear(renderer);
}

void CCanvas::Present() {
    if (pixels != nullptr) {
        sdl.UpdateTexture(texture, nullptr, pixels, width * BYTES_PER_PIXEL);
        sdl.RenderCopy(renderer, texture, nullptr, nullptr);
    }
    sdl.RenderPresent(renderer);
}

void CCanvas::Close() {
    if (pixels != nullptr) {
        std::free(pixels);
        pixels = nullptr;
        sdl.DestroyTexture(texture);
        texture = nullptr;
    }
    sdl.DestroyRenderer(renderer);
    sdl.DestroyWindow(window);
    renderer = nullptr;
    window = nullptr;
    sdl.Quit();
}

void CCanvas::FillRect(int x1, int y1, int x2, int y2, CColor colour) {
    for (int y = y1; y < y2; ++y) {
        CColor* row = pixels + Index(0, y);
        for (int x = x1; x < x2; ++x) row[x] = colour;
    }
}
