// What the viewer's tests share: the text chunks of a PNG, and a picture as
// the lab draws it for comparison.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "tests/lab/lab_support.h"
#include "engine/world.h"

// keyword -> text of every tEXt chunk; empty on failure (which fails the test).
std::map<std::string, std::string> ReadPngTexts(const std::string& path);

// The lab's picture of a world at a pitch, as 0xAARRGGBB words.
Image PictureOf(const CWorld& world, int pitch);

// Splits a command line made of plain words (no quotes).
std::vector<std::string> Words(const std::string& line);
