// The viewer's 'S': a picture written as an 8-bit RGB PNG with text chunks
// that tell its story, under a temporary name beside the file and renamed onto
// it when complete, so a failed save leaves no partial file.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "gfx/canvas.h"

// (keyword, text) pairs for tEXt chunks; keywords of 1 to 79 Latin-1 characters.
using PngTexts = std::vector<std::pair<std::string, std::string>>;

// Writes width x height pixels (row-major, stride width). False with the
// reason when the file cannot be made; nothing is left behind then.
bool SavePngFile(const std::string& path, const CColor* pixels, int width, int height, const PngTexts& texts,
                 std::string& error);
