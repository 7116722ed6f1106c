/*
 * Refuses a run whose worlds would not fit in memory, before they are built. The memory available
 * comes from an environment variable if set, otherwise from the tighter of the system's figure and
 * the cgroup's remaining room. Throughout, 0 stands for "not known", and an unknown amount refuses
 * nothing.
 */
#include "run/memory_limit.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "engine/world.h"
#include "run/lab_error.h"

namespace {

// A whole number of bytes from text, or 0 when the text is not one.
std::uint64_t Bytes(const std::string& text) {
    // The digit test comes first because strtoull alone would take "-1" and wrap it to a huge
    // count, or read "12abc" as 12.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return 0;
    return std::strtoull(text.c_str(), nullptr, 10);
}

std::uint64_t FromMeminfo() {
    std::ifstream in("/proc/meminfo");
    std::string key;
    std::uint64_t kilobytes = 0;
    std::string unit;
    // Reads three fields at a time, so it relies on every line before MemAvailable having a unit.
    while (in >> key >> kilobytes >> unit)
        if (key == "MemAvailable:") return kilobytes * 1024;
    return 0;
}

// Room left under the cgroup's limit; 0 when there is no limit.
std::uint64_t FromCgroup() {
    std::string max, current;
    std::ifstream("/sys/fs/cgroup/memory.max") >> max;
    std::ifstream("/sys/fs/cgroup/memory.current") >> current;
    const std::uint64_t limit = Bytes(max);  // "max" when unlimited
    if (limit == 0) return 0;
    const std::uint64_t used = Bytes(current);
    // A group at or over its limit gives 1, not 0, which the caller would take for no limit: limit
    // 1000 with 1200 used leaves 1.
    return limit > used ? limit - used : 1;
}

}  // namespace

std::uint64_t AvailableMemoryBytes() {
    if (const char* set = std::getenv(MEMORY_AVAILABLE_VARIABLE); set != nullptr && *set != '\0') {
        const std::uint64_t bytes = Bytes(set);
        if (bytes == 0)
            throw CLabError(EXIT_USAGE, std::string(MEMORY_AVAILABLE_VARIABLE) + ": must be a number of bytes, not " + set);
        return bytes;
    }
    const std::uint64_t meminfo = FromMeminfo();
    const std::uint64_t cgroup = FromCgroup();
    // With one figure missing, max picks the other; min would pick the 0 and lose it.
    if (meminfo == 0 || cgroup == 0) return std::max(meminfo, cgroup);
    return std::min(meminfo, cgroup);
}

std::string MemoryText(std::uint64_t bytes) {
    static const char* const UNITS[] = {"bytes", "kB", "MB", "GB", "TB"};
    double value = static_cast<double>(bytes);
    int unit = 0;
    // Steps of 1000, stopping at TB, then about three digits: 1536000000 is divided three times
    // and shown as "1.54 GB".
    while (value >= 1000 && unit < 4) {
        value /= 1000;
        ++unit;
    }
    char text[32];
    if (unit == 0)
        std::snprintf(text, sizeof text, "%llu bytes", static_cast<unsigned long long>(bytes));
    else
        std::snprintf(text, sizeof text, value < 10 ? "%.2f %s" : value < 100 ? "%.1f %s" : "%.0f %s", value,
                      UNITS[unit]);
    return text;
}

void RequireMemoryFor(const SWorldParams& params, std::int64_t worlds, std::uint64_t extraBytesEach, bool checked,
                      const std::string& lower) {
    const std::uint64_t available = AvailableMemoryBytes();
    if (available == 0) return;
    const std::uint64_t each = CWorld::EstimateBytes(params, checked) + extraBytesEach;
    // A count below 1 is taken as one world, so the check never passes on a product of zero.
    const auto count = static_cast<std::uint64_t>(std::max<std::int64_t>(worlds, 1));
    // In long double: a thousand workers of the largest worlds overflow no sum.
    if (static_cast<long double>(each) * static_cast<long double>(count) <= static_cast<long double>(available)) return;
    std::ostringstream line;
    if (count == 1)
        line << "a " << params.width << " x " << params.height << " world needs about " << MemoryText(each);
    else
        line << count << " worlds of " << params.width << " x " << params.height << " need about "
             << MemoryText(each * count);
    if (count > 1) line << " (" << MemoryText(each) << " each)";
    line << ", more than the " << MemoryText(available) << " of memory available; use " << lower;
    throw CLabError(EXIT_USAGE, line.str());
}
