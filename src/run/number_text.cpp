/*
 * Converts strictly between numbers and text: a parse succeeds when strtod or strtoll consumes the
 * whole string without a range error, and formatting searches for the shortest text that survives
 * the round trip.
 */
#include "run/number_text.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

bool ParseNumber(const std::string& text, double& value) {
    // strtod skips leading white space by itself, so it is refused here; an empty text would
    // otherwise pass the end test below as 0.
    if (text.empty() || std::isspace(static_cast<unsigned char>(text.front()))) return false;
    errno = 0;
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    return end == text.c_str() + text.size() && errno == 0 && std::isfinite(value);
}

bool ParseWholeNumber(const std::string& text, std::int64_t& value) {
    if (text.empty() || text.find_first_not_of("-0123456789") != std::string::npos) return false;
    errno = 0;
    char* end = nullptr;
    value = std::strtoll(text.c_str(), &end, 10);
    return errno == 0 && end == text.c_str() + text.size();
}

std::string ShortestNumber(double value) {
    char text[40];
    // Whole numbers as such ("50", not "5e+01").
    if (std::fabs(value) < 1e15 && value == std::floor(value)) {
        std::snprintf(text, sizeof text, "%.0f", value);
        return text;
    }
    // Seventeen significant digits are enough to tell any two doubles apart, so a finite value
    // returns inside the loop: 0.1 with one digit, 0.25 with two.
    for (int digits = 1; digits <= 17; ++digits) {
        std::snprintf(text, sizeof text, "%.*g", digits, value);
        if (std::strtod(text, nullptr) == value) return text;
    }
    return text;
}

std::vector<std::string> SplitText(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = text.find(separator, start);
        // After the last separator at is npos, and substr cuts the oversized length to what is
        // left of the text.
        parts.push_back(text.substr(start, at - start));
        if (at == std::string::npos) return parts;
        start = at + 1;
    }
}
