// Text echoed in a one-line message: printable text as it is, anything that
// would break or hide part of the line escaped so that it reads back exactly.
#include <gtest/gtest.h>

#include "run/shown_text.h"

namespace {

TEST(ShownTextTest, EscapesControlBytesOnlyAndKeepsTheRest) {
    const std::pair<std::string, std::string> cases[] = {
        {"runs.csv", "runs.csv"},
        {"", ""},
        {"C:\\sweeps\\a.csv", "C:\\sweeps\\a.csv"},  // nothing to escape: a backslash as typed
        {"caf\xc3\xa9 \xe2\x80\x94 ok", "caf\xc3\xa9 \xe2\x80\x94 ok"},  // UTF-8 is not control
        {"a\nb", "a\\nb"},
        {"a\r\nb\t", "a\\r\\nb\\t"},
        {std::string("nul\0here", 8), "nul\\x00here"},
        {"bell\x07 del\x7f esc\x1b[2J", "bell\\x07 del\\x7f esc\\x1b[2J"},
        {"dir\\a\nb", "dir\\\\a\\nb"},  // once escaped, a backslash is doubled so that it reads back
    };
    for (const auto& [text, shown] : cases) EXPECT_EQ(ShownText(text), shown) << shown;
}

}  // namespace
