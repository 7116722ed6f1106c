// One picture as an 8-bit RGB PNG through libpng. The canvas's alpha is always
// opaque, so it is left out.
#pragma once

#include <cstdio>
#include <string>

#include "gfx/canvas.h"

// Writes width x height pixels, row-major with stride width. Returns false with
// libpng's reason when it fails.
bool WritePng(FILE* out, const CColor* pixels, int width, int height, std::string& error);
