// A string as a JSON string literal, for the few small JSON texts this program
// writes (a sweep's manifest, the browser's replies to its page).
#pragma once

#include <string>

// In double quotes, with '"' and '\' escaped by a backslash and every other
// control character as \u00XX; everything else, UTF-8 included, as it is.
std::string JsonString(const std::string& text);
