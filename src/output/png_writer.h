// One picture as an 8-bit RGB PNG through libpng. The canvas's alpha is always
// opaque, so it is left out.
#pragma once

#include <cstdio>

#include "gfx/canvas.h"

// Writes width x height pixels, row-major with stride width. Throws
// CWriteError with libpng's reason when it fails.
void WritePng(FILE* out, const CColor* pixels, int width, int height);
