// A canvas over a vector, as the lab's pictures make one: pixels to draw on
// and read back, no window.
#pragma once

#include <cstddef>
#include <vector>

#include "gfx/canvas.h"

struct SCanvasBuffer {
    SCanvasBuffer(int w, int h, CColor fill)
        : pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), fill) {
        canvas.width = w;
        canvas.height = h;
        canvas.pixels = pixels.data();
    }
    ~SCanvasBuffer() { canvas.pixels = nullptr; }
    SCanvasBuffer(const SCanvasBuffer&) = delete;
    SCanvasBuffer& operator=(const SCanvasBuffer&) = delete;
    std::vector<CColor> pixels;
    CCanvas canvas;
};
