/*
 * Turns one line of text into a mask of coverage bytes and blends such a mask into the canvas's
 * pixel buffer, pixel by pixel. Open has to come before Render, which passes the font on
 * unchecked. A mask owns its bytes, so it can be drawn again, in another colour or after the font
 * is closed.
 */
#include "gfx/text.h"

#include <algorithm>
#include <cstring>

#include "gfx/sdl.h"

void CFont::Open(const char* path, int pointSize) {
    sdl.TtfInit();
    font_ = sdl.OpenFont(path, pointSize);
    lineSkip_ = sdl.FontLineSkip(font_);
}

// The null check makes a second Close do nothing, so TtfQuit runs once for the font opened. The
// font goes first, since SDL_ttf must still be running to close it.
void CFont::Close() {
    if (font_ == nullptr) return;
    sdl.CloseFont(font_);
    font_ = nullptr;
    sdl.TtfQuit();
}

CCoverage CFont::Render(const std::string& text) const {
    CCoverage mask;
    if (text.empty()) return mask;
    // Rendered white: only the alpha channel, the coverage, is kept.
    SDL_Surface* surface = sdl.RenderUTF8_Blended(font_, text.c_str(), SDL_Color{255, 255, 255, 255});
    // SDL_ttf documents its blended surfaces as 32-bit ARGB, which the
    // alpha offset below depends on.
    if (surface->format->format != SDL_PIXELFORMAT_ARGB8888) {
        sdl.FreeSurface(surface);
        sdl.Fatal("CFont::Render", "SDL_ttf gave a surface that is not ARGB8888");
    }
    mask.width = surface->w;
    mask.height = surface->h;
    mask.alpha.resize(static_cast<std::size_t>(mask.width) * static_cast<std::size_t>(mask.height));
    const auto* bytes = static_cast<const std::uint8_t*>(surface->pixels);
    for (int y = 0; y < mask.height; ++y) {
        // Rows lie pitch bytes apart, which can be more than 4 * width; the mask packs them
        // without that padding.
        const auto* row = reinterpret_cast<const std::uint32_t*>(bytes + static_cast<std::ptrdiff_t>(y) * surface->pitch);
        for (int x = 0; x < mask.width; ++x) {
            std::uint32_t word;
            std::memcpy(&word, row + x, sizeof word);
            mask.alpha[static_cast<std::size_t>(y) * static_cast<std::size_t>(mask.width) + static_cast<std::size_t>(x)] =
                static_cast<std::uint8_t>(word >> 24);
        }
    }
    sdl.FreeSurface(surface);
    return mask;
}

void DrawCoverage(CCanvas& target, int x, int y, const CCoverage& mask, CColor colour, const SClip& clip) {
    if (target.pixels == nullptr) return;
    // The loops stay where mask, clip and buffer overlap, which At relies on, as it checks no
    // bounds. With x = -3, left is at least 0, so the first mask column read is 3 or later.
    const int left = std::max({x, clip.x, 0});
    const int top = std::max({y, clip.y, 0});
    const int right = std::min({x + mask.width, clip.x + clip.w, target.width});
    const int bottom = std::min({y + mask.height, clip.y + clip.h, target.height});
    for (int py = top; py < bottom; ++py) {
        for (int px = left; px < right; ++px) {
            const unsigned a = mask.At(px - x, py - y);
            if (a == 0) continue;
            const CColor under = target.GetPixel(px, py);
            const auto mix = [a](unsigned back, unsigned front) {
                // Adding 127 rounds to the nearest value: back 0, front 255 and a 128 give 32767 /
                // 255 = 128.
                return static_cast<std::uint8_t>((back * (255 - a) + front * a + 127) / 255);
            };
            target.SetPixel(px, py, CColor(mix(under.r, colour.r), mix(under.g, colour.g), mix(under.b, colour.b),
                                           under.a));
        }
    }
}
