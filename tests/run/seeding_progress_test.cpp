// The seeding line on a terminal: quiet for its first moments, then the share
// done redrawn in place, and cleared at the end so that the run's own lines
// start on a clean one; never a byte where standard error is not a terminal.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "engine/world.h"
#include "run/progress.h"

namespace {

// What progress wrote into a temporary file while a 300 x 300 world was seeded.
std::string Seeded(bool terminal, std::chrono::milliseconds quiet) {
    std::FILE* out = std::tmpfile();
    EXPECT_NE(out, nullptr);
    {
        SWorldParams p;
        p.width = p.height = 300;
        CWorld world(p);
        CSeedingProgress progress("the 300 x 300 world", terminal, quiet, out);
        world.Seed(1, progress.Callback());
    }
    std::string text;
    std::rewind(out);
    for (int c; (c = std::fgetc(out)) != EOF;) text += static_cast<char>(c);
    std::fclose(out);
    return text;
}

TEST(SeedingProgress, OnATerminalTheShareRisesAndTheLineIsCleared) {
    const std::string text = Seeded(true, std::chrono::milliseconds(0));
    EXPECT_EQ(text.rfind("\rhalvarine-lab: seeding the 300 x 300 world: 0%", 0), 0u) << text;
    EXPECT_NE(text.find("\rhalvarine-lab: seeding the 300 x 300 world: 45%"), std::string::npos) << text;
    EXPECT_NE(text.find("world: 90%"), std::string::npos) << text;
    EXPECT_EQ(text.find("100%"), std::string::npos) << "done clears the line instead";
    const std::string clear = "\r\033[K";
    ASSERT_GE(text.size(), clear.size());
    EXPECT_EQ(text.substr(text.size() - clear.size()), clear);
    EXPECT_EQ(text.find('\n'), std::string::npos) << "one line, redrawn";
}

TEST(SeedingProgress, SilentOffATerminalAndForQuickSeeding) {
    EXPECT_EQ(Seeded(false, std::chrono::milliseconds(0)), "");
    EXPECT_EQ(Seeded(true, std::chrono::hours(1)), "");
}

}  // namespace
