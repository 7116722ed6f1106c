// Text through SDL_ttf: CFont renders a line into a coverage mask (how much of
// each pixel the glyphs cover), and DrawCoverage blends a mask into a canvas's
// buffer in any colour. The canvas keeps its one upload per frame: no text
// texture is made.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gfx/canvas.h"

typedef struct _TTF_Font TTF_Font;

// Row-major coverage, 0 (untouched) to 255 (covered), stride width.
struct CCoverage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> alpha;

    std::uint8_t At(int x, int y) const {
        return alpha[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)];
    }
};

// A rectangle [x, x + w) x [y, y + h) that drawing must stay inside.
struct SClip {
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
};

class CFont {
public:
    // Starts SDL_ttf and opens the font file at pointSize. A missing or
    // unreadable file is fatal, like a failed SDL call. Call after CCanvas::Init.
    void Open(const char* path, int pointSize);
    // Closes the font and stops SDL_ttf; before CCanvas::Close.
    void Close();
    bool IsOpen() const { return font_ != nullptr; }

    // The distance from one line's top to the next's, in pixels.
    int LineSkip() const { return lineSkip_; }
    // One line of UTF-8 text, anti-aliased. An empty text gives an empty mask
    // without asking SDL_ttf, which refuses to render nothing.
    CCoverage Render(const std::string& text) const;

private:
    TTF_Font* font_ = nullptr;
    int lineSkip_ = 0;
};

// Blends colour into target's buffer at (x, y) in proportion to mask, keeping
// inside both clip and the buffer; the rest of the mask is cut off.
void DrawCoverage(CCanvas& target, int x, int y, const CCoverage& mask, CColor colour, const SClip& clip);
