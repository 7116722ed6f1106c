// JSON string literals: what a parser must read back as the same text.
#include <gtest/gtest.h>

#include <string>

#include "output/json_text.h"

namespace {

TEST(JsonTextTest, EscapesQuotesBackslashesAndControlCharacters) {
    const struct {
        std::string text;
        std::string literal;
    } cases[] = {
        {"", "\"\""},
        {"likeness: 50.1% unhappy: 3%", "\"likeness: 50.1% unhappy: 3%\""},
        {"say \"hi\"", "\"say \\\"hi\\\"\""},
        {"C:\\dir", "\"C:\\\\dir\""},
        {"line\n\ttab\r", "\"line\\u000a\\u0009tab\\u000d\""},
        {std::string("nul\0end", 7), "\"nul\\u0000end\""},
        {"\x1f", "\"\\u001f\""},
        {"× ünïcode", "\"× ünïcode\""},
    };
    for (const auto& c : cases) EXPECT_EQ(JsonString(c.text), c.literal) << c.literal;
}

}  // namespace
