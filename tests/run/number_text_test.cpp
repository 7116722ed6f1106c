#include "run/number_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

TEST(ShortestNumberTest, ReadsBackAsTheSameNumberWithTheFewestDigits) {
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {0.3, "0.3"},
        {19.4, "19.4"},  // %.17g: 19.399999999999999
        {0.1 + 0.2, "0.30000000000000004"},
        {1.0 / 3.0, "0.3333333333333333"},
        {1e-5, "1e-05"},
        {123456.75, "123456.75"},
        {50.0, "50"},  // whole numbers in full, not 5e+01
        {0.0, "0"},
        {-2.5, "-2.5"},
        {1e20, "1e+20"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ShortestNumber(c.value), c.text);
        EXPECT_EQ(std::strtod(ShortestNumber(c.value).c_str(), nullptr), c.value) << c.text;
    }
}

TEST(ParseWholeNumberTest, TakesOnlyDigitsWithinSixtyFourBits) {
    const struct {
        const char* text;
        bool ok;
        std::int64_t value;
    } cases[] = {
        {"0", true, 0},          {"120", true, 120},      {"-3", true, -3},
        {"9223372036854775807", true, INT64_MAX},         {"9223372036854775808", false, 0},
        {"", false, 0},          {"1.0", false, 0},       {" 1", false, 0},
        {"1e3", false, 0},       {"--1", false, 0},       {"1-", false, 0},
    };
    for (const auto& c : cases) {
        std::int64_t value = -99;
        EXPECT_EQ(ParseWholeNumber(c.text, value), c.ok) << '"' << c.text << '"';
        if (c.ok) {
            EXPECT_EQ(value, c.value) << c.text;
        }
    }
}

TEST(ParseNumberTest, TakesOnlyAWholeFiniteNumber) {
    const struct {
        const char* text;
        bool ok;
        double value;
    } cases[] = {
        {"0.3", true, 0.3}, {"1e-2", true, 0.01}, {"-4", true, -4.0}, {"", false, 0},     {" 0.3", false, 0},
        {"0.3 ", false, 0}, {"0.3x", false, 0},   {"nan", false, 0},  {"inf", false, 0}, {"1e400", false, 0},
    };
    for (const auto& c : cases) {
        double value = -1.0;
        EXPECT_EQ(ParseNumber(c.text, value), c.ok) << "'" << c.text << "'";
        if (c.ok) {
            EXPECT_EQ(value, c.value) << c.text;
        }
    }
}

}  // namespace
