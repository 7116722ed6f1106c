// What the viewer's tests share: a picture as the lab draws it for comparison,
// and a command line split into words.
#pragma once

#include <string>
#include <vector>

#include "tests/lab/lab_support.h"
#include "engine/world.h"

// The lab's picture of a world at a pitch, as 0xAARRGGBB words.
Image PictureOf(const CWorld& world, int pitch);

// Splits a command line made of plain words (no quotes).
std::vector<std::string> Words(const std::string& line);
