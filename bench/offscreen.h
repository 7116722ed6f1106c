// A canvas whose pixel buffer belongs to the benchmark: drawing touches only
// width, height and pixels, so no window, renderer or SDL initialisation is needed.
#pragma once

#include <vector>

#include "gfx/canvas.h"

class OffscreenCanvas {
public:
    OffscreenCanvas(int w, int h) : buffer_(static_cast<std::size_t>(w) * static_cast<std::size_t>(h)) {
        target.width = w;
        target.height = h;
        target.pixels = buffer_.data();
    }
    // The canvas points into buffer_: neither may be copied apart.
    OffscreenCanvas(const OffscreenCanvas&) = delete;
    OffscreenCanvas& operator=(const OffscreenCanvas&) = delete;

    CCanvas target;

private:
    std::vector<CColor> buffer_;
};
