// CColor and CPixelBuffer: the pixels every picture is drawn into, with plain
// stores and nothing else. The window's canvas (gfx/canvas.h) is one of these
// with a window behind it; the lab's pictures, the viewer's painter, the
// browser and Python draw into one over memory of their own.
#pragma once

#include <cstdint>

// One pixel in SDL_PIXELFORMAT_ARGB8888: the bytes lie in memory as blue, green,
// red, alpha, so a little-endian word reads 0xAARRGGBB. Exactly four bytes: the
// buffer goes to the window (and to the writers) as raw memory in that layout.
struct CColor {
    std::uint8_t b, g, r, a;

    constexpr CColor(std::uint8_t red = 0, std::uint8_t green = 0, std::uint8_t blue = 0,
                     std::uint8_t alpha = 255)
        : b(blue), g(green), r(red), a(alpha) {}
    // From a packed 0xAARRGGBB word.
    constexpr explicit CColor(std::uint32_t argb)
        : b(static_cast<std::uint8_t>(argb)),
          g(static_cast<std::uint8_t>(argb >> 8)),
          r(static_cast<std::uint8_t>(argb >> 16)),
          a(static_cast<std::uint8_t>(argb >> 24)) {}

    // The packed 0xAARRGGBB word.
    constexpr std::uint32_t Word() const {
        return static_cast<std::uint32_t>(a) << 24 | static_cast<std::uint32_t>(r) << 16 |
               static_cast<std::uint32_t>(g) << 8 | b;
    }
};
static_assert(sizeof(CColor) == 4, "CColor must be one 32-bit pixel");

// A width x height buffer of pixels that it does not own: whoever sets pixels
// keeps the memory alive and sized for as long as it draws.
//
// Drawing writes straight into pixels and neither clips nor tests coordinates:
// callers keep every pixel inside [0, width) x [0, height) and call only once
// pixels is set. DrawRect and DrawLine are the exceptions documented below.
class CPixelBuffer {
public:
    int width = 0;
    int height = 0;
    CColor* pixels = nullptr;  // row-major, stride width

    // Fills the whole buffer with colour.
    void Fill(CColor colour);

    int Index(int x, int y) const { return y * width + x; }
    void SetPixel(int x, int y, CColor colour) { pixels[Index(x, y)] = colour; }
    CColor GetPixel(int x, int y) const { return pixels[Index(x, y)]; }
    // Fills the half-open rectangle [x1, x2) x [y1, y2); nothing when empty.
    void FillRect(int x1, int y1, int x2, int y2, CColor colour);
    // Outlines the closed rectangle [x1, x2] x [y1, y2], corners taken as given:
    // the rows y1 and y2 when x1 <= x2, the columns x1 and x2 strictly between
    // them. Reversed corners thus draw only the sides (x reversed), only the
    // rows (y reversed) or nothing (both).
    void DrawRect(int x1, int y1, int x2, int y2, CColor colour);
    // A one-pixel line including both end points, one pixel per step along the
    // major axis (x on an exact diagonal); an exact half on the minor axis
    // rounds towards (x2, y2), so A->B and B->A may differ. Coincident end
    // points draw nothing.
    //
    // Unlike the other drawing operations these two test their input once per
    // call: with no buffer, or either corner or end point outside the buffer,
    // they draw nothing at all.
    void DrawLine(int x1, int y1, int x2, int y2, CColor colour);

private:
    // True when a buffer exists and (x, y) lies in it.
    bool Holds(int x, int y) const;
};
