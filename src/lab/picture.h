// The window's picture without a window: a CCanvas whose buffer is owned here,
// cleared to the background as the window's set-up does and drawn with the
// window's own DrawGrid and palette. Its pixels are the ones the window presents.
#pragma once

#include <vector>

#include "frame.h"

class CPicture {
public:
    CPicture();
    CPicture(const CPicture&) = delete;
    CPicture& operator=(const CPicture&) = delete;

    // Redraws every cell of the model's current grid.
    void Draw();

    int Width() const { return canvas_.width; }
    int Height() const { return canvas_.height; }
    const CColor* Pixels() const { return canvas_.pixels; }
    CColor Pixel(int x, int y) const { return canvas_.GetPixel(x, y); }

private:
    std::vector<CColor> buffer_;
    CCanvas canvas_;  // no window, renderer or texture: only the buffer fields are set
};
