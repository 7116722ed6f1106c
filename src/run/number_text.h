// Numbers as text, one way for the whole lab: read only when the whole text is
// a number, and written with the fewest digits that read back as the same
// double, wherever a person or a table is to read them exactly (options echoed
// back, the sweep's rows and summary, the metric columns of every CSV).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A number in full ("0.3", "1e-2"); false for anything else, or a value that is
// not finite.
bool ParseNumber(const std::string& text, double& value);
// A whole number in full, digits and an optional minus ("-3", "120"); false
// for anything else or a value beyond 64 bits.
bool ParseWholeNumber(const std::string& text, std::int64_t& value);

// The shortest decimal that reads back as the same double; whole numbers in
// full ("50", not "5e+01").
std::string ShortestNumber(double value);

// The parts of a text between separators, empty ones too: "a,,b" is "a", "",
// "b"; "" is one empty part. Lists of numbers and of options are read so.
std::vector<std::string> SplitText(const std::string& text, char separator);
