// One picture as an 8-bit RGB PNG through libpng, with text chunks when asked:
// the replay's --png and the viewer's 'S' alike. The canvas's alpha is always
// opaque, so it is left out.
#pragma once

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "picture/pixel_buffer.h"

// (keyword, text) pairs for tEXt chunks; keywords of 1 to 79 Latin-1 characters.
using PngTexts = std::vector<std::pair<std::string, std::string>>;

// What a PNG says beside its pixels.
struct SPngInfo {
    // An sRGB chunk: the colours are sRGB, as every picture here is. The
    // replay's pictures have always said so and the viewer's saved ones never
    // have; each keeps its bytes.
    bool srgb = true;
    PngTexts texts;
};

// Writes width x height pixels, row-major with stride width. Throws
// CWriteError with libpng's reason when it fails.
void WritePng(FILE* out, const CColor* pixels, int width, int height, const SPngInfo& info = {});
