// The memory available and its text: the environment's figure wins, a bad
// one is refused, and a figure reads as the user's units.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "run/lab_error.h"
#include "run/memory_limit.h"

namespace {

TEST(MemoryLimit, TheEnvironmentSetsTheMemoryAvailable) {
    setenv("HALVARINE_MEMORY_AVAILABLE", "123456789", 1);
    EXPECT_EQ(AvailableMemoryBytes(), 123456789u);
    for (const char* bad : {"12k", "-5", "0", "lots"}) {
        setenv("HALVARINE_MEMORY_AVAILABLE", bad, 1);
        try {
            AvailableMemoryBytes();
            ADD_FAILURE() << bad << " taken";
        } catch (const CLabError& e) {
            EXPECT_EQ(e.Status(), EXIT_USAGE);
            EXPECT_EQ(std::string(e.what()), std::string("HALVARINE_MEMORY_AVAILABLE: must be a number of bytes, not ") + bad);
        }
    }
    unsetenv("HALVARINE_MEMORY_AVAILABLE");
    // The machine's own figure: this test runs on Linux, where it is known.
    EXPECT_GT(AvailableMemoryBytes(), 0u);
}

TEST(MemoryLimit, RefusesAboveTheMemoryAvailableOnly) {
    SWorldParams p;
    p.width = p.height = 1000;
    setenv("HALVARINE_MEMORY_AVAILABLE", "100000000", 1);
    EXPECT_NO_THROW(RequireMemoryFor(p, 1, 0, false, "a smaller --size"));
    EXPECT_THROW(RequireMemoryFor(p, 8, 0, false, "fewer --jobs"), CLabError);
    EXPECT_THROW(RequireMemoryFor(p, 1, 90000000, false, "a smaller --size"), CLabError);
    unsetenv("HALVARINE_MEMORY_AVAILABLE");
}

TEST(MemoryLimit, TextInDecimalUnits) {
    const struct {
        unsigned long long bytes;
        const char* text;
    } cases[] = {{0, "0 bytes"},          {999, "999 bytes"},      {1000, "1.00 kB"},
                 {70000000, "70.0 MB"},   {999499999, "999 MB"},   {1293000000, "1.29 GB"},
                 {22724000000ull, "22.7 GB"}};
    for (const auto& c : cases) EXPECT_EQ(MemoryText(c.bytes), c.text) << c.bytes;
}

}  // namespace
