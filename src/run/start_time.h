// A run's start second: the value the window hands to srand, its calendar time
// in whole seconds. The lab names it either by that number or by the UTC date.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

// The window seeds with time() cast to unsigned int, so only the seconds from
// 1970-01-01 00:00:00 to 2106-02-07 06:28:15 UTC name a seed one to one.
using Seed = std::uint32_t;
constexpr std::uint64_t SEED_COUNT = 1ull << 32;
constexpr std::int64_t LAST_SEED = static_cast<std::int64_t>(SEED_COUNT - 1);  // 4294967295

constexpr const char* UTC_DATE_FORMAT = "%Y-%m-%d %H:%M:%S";

// "YYYY-MM-DD HH:MM:SS" (UTC), exactly, with a real date and time; nothing when
// the text is anything else or the second is out of the seed range.
std::optional<Seed> ParseUtcDate(const std::string& text);

// The same second back in that form.
std::string FormatUtcDate(Seed seed);

// A start second given either as a date (above) or as a plain decimal number.
std::optional<Seed> ParseStartSecond(const std::string& text);
