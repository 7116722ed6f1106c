#include "run/start_time.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

struct DateCase {
    const char* text;
    std::optional<Seed> seed;
};

TEST(StartTimeTest, UtcDatesNameTheirSecondExactly) {
    const DateCase cases[] = {
        {"1970-01-01 00:00:00", 0u},
        {"2024-05-01 12:00:00", 1714564800u},
        {"2024-02-29 23:59:59", 1709251199u},
        {"2106-02-07 06:28:15", 4294967295u},
        {"2106-02-07 06:28:16", std::nullopt},  // past what srand's unsigned holds
        {"1969-12-31 23:59:59", std::nullopt},
        {"2023-02-29 12:00:00", std::nullopt},  // strptime takes it, the calendar does not
        {"2024-04-31 12:00:00", std::nullopt},
        {"2024-05-01 24:00:00", std::nullopt},
        {"2024-5-1 12:00:00", std::nullopt},
        {"2024-05-01T12:00:00", std::nullopt},
        {"2024-05-01 12:00", std::nullopt},
        {"2024-05-01 12:00:00 ", std::nullopt},
        {"", std::nullopt},
    };
    for (const DateCase& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseUtcDate(c.text), c.seed);
        if (c.seed) {
            EXPECT_EQ(FormatUtcDate(*c.seed), c.text);
        }
    }
}

TEST(StartTimeTest, StartSecondsAreNumbersOrDates) {
    const DateCase cases[] = {
        {"0", 0u},
        {"1714564800", 1714564800u},
        {"4294967295", 4294967295u},
        {"2024-05-01 12:00:00", 1714564800u},
        {"4294967296", std::nullopt},
        {"99999999999999999999999", std::nullopt},
        {"-1", std::nullopt},
        {"+5", std::nullopt},
        {"12a", std::nullopt},
        {"", std::nullopt},
    };
    for (const DateCase& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseStartSecond(c.text), c.seed);
    }
}

}  // namespace
