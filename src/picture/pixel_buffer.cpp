// The drawing into a pixel buffer: plain stores, so that the window, the lab,
// the browser and Python draw the same pixels.
#include "picture/pixel_buffer.h"

#include <cstring>

namespace {

int Sign(int value) { return (value > 0) - (value < 0); }
int Abs(int value) { return value < 0 ? -value : value; }

}  // namespace

void CPixelBuffer::Fill(CColor colour) {
    const int count = width * height;
    for (int i = 0; i < count; ++i) pixels[i] = colour;
}

void CPixelBuffer::FillRect(int x1, int y1, int x2, int y2, CColor colour) {
    // Stored as whole 32-bit words, which the compiler vectorises; assigning the
    // CColor struct itself stays one scalar store per pixel.
    std::uint32_t word;
    std::memcpy(&word, &colour, sizeof word);
    for (int y = y1; y < y2; ++y) {
        CColor* row = pixels + Index(0, y);
        for (int x = x1; x < x2; ++x) std::memcpy(static_cast<void*>(row + x), &word, sizeof word);
    }
}

bool CPixelBuffer::Holds(int x, int y) const {
    return pixels != nullptr && x >= 0 && x < width && y >= 0 && y < height;
}

void CPixelBuffer::DrawRect(int x1, int y1, int x2, int y2, CColor colour) {
    if (!Holds(x1, y1) || !Holds(x2, y2)) return;
    // The rows, corners included; none when x1 > x2.
    CColor* top = pixels + Index(x1, y1);
    CColor* bottom = pixels + Index(x1, y2);
    for (int i = 0; i <= x2 - x1; ++i) {
        top[i] = colour;
        bottom[i] = colour;
    }
    // Indices rather than pointers: with the rows adjacent or reversed the
    // first side pixel may lie outside the buffer, and is then never formed.
    for (int y = y1 + 1, left = Index(x1, y), right = Index(x2, y); y < y2;
         ++y, left += width, right += width) {
        pixels[left] = colour;
        pixels[right] = colour;
    }
}

void CPixelBuffer::DrawLine(int x1, int y1, int x2, int y2, CColor colour) {
    if (!Holds(x1, y1) || !Holds(x2, y2)) return;
    const int dx = x2 - x1;
    const int dy = y2 - y1;
    if (dx == 0 && dy == 0) return;

    // Bresenham along the major axis, walking an index into the buffer: one
    // step along x moves by 1 element, one along y by a row of width elements.
    const bool xMajor = Abs(dx) >= Abs(dy);
    const int major = xMajor ? Abs(dx) : Abs(dy);
    const int minor = xMajor ? Abs(dy) : Abs(dx);
    const int xStep = Sign(dx);
    const int yStep = Sign(dy) * width;
    const int majorStep = xMajor ? xStep : yStep;
    const int minorStep = xMajor ? yStep : xStep;

    int index = Index(x1, y1);
    int error = -major;
    // The last pixel is stored after the loop, so the walk never steps past
    // the end point.
    for (int k = 0; k < major; ++k) {
        error += 2 * minor;
        pixels[index] = colour;
        if (error >= 0) {
            index += minorStep;
            error -= 2 * major;
        }
        index += majorStep;
    }
    pixels[index] = colour;
}
