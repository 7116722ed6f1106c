#include "run/start_time.h"

#include <cerrno>
#include <cstdlib>
#include <ctime>

std::optional<Seed> ParseUtcDate(const std::string& text) {
    std::tm fields{};
    const char* end = strptime(text.c_str(), UTC_DATE_FORMAT, &fields);
    if (end == nullptr || *end != '\0') return std::nullopt;
    const std::time_t seconds = timegm(&fields);
    if (seconds < 0 || static_cast<std::uint64_t>(seconds) >= SEED_COUNT) return std::nullopt;
    // strptime takes 2023-02-30 or single-digit fields and timegm normalises them;
    // only a date that reads back the same is the one meant.
    if (FormatUtcDate(static_cast<Seed>(seconds)) != text) return std::nullopt;
    return static_cast<Seed>(seconds);
}

std::string FormatUtcDate(Seed seed) {
    const std::time_t seconds = static_cast<std::time_t>(seed);
    std::tm fields{};
    gmtime_r(&seconds, &fields);
    char text[32];
    const std::size_t length = std::strftime(text, sizeof text, UTC_DATE_FORMAT, &fields);
    return std::string(text, length);
}

std::optional<Seed> ParseStartSecond(const std::string& text) {
    if (!text.empty() && text.find_first_not_of("0123456789") == std::string::npos) {
        errno = 0;
        char* end = nullptr;
        const unsigned long long value = std::strtoull(text.c_str(), &end, 10);
        if (errno != 0 || *end != '\0' || value >= SEED_COUNT) return std::nullopt;
        return static_cast<Seed>(value);
    }
    return ParseUtcDate(text);
}
