// The threshold ladder against the verdicts themselves: for every likeness an
// agent can have, whether a threshold makes it content.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <set>
#include <vector>

#include "viewer/core/threshold_ladder.h"

namespace {

// The verdict of every possible neighbourhood (same, other) at threshold t,
// with the engine's division: likeness 0 for an agent alone.
std::vector<bool> Verdicts(int neighbours, double t) {
    std::vector<bool> content;
    for (int same = 0; same <= neighbours; ++same)
        for (int other = 0; same + other <= neighbours; ++other) {
            const double likeness = same + other == 0 ? 0.0 : static_cast<double>(same) / (same + other);
            content.push_back(likeness >= t);
        }
    return content;
}

// Every likeness an agent can have, ascending, each once. A threshold t acts
// as the least of them at or above it: the verdicts change only where t
// passes one of them.
std::vector<double> Likenesses(int neighbours) {
    std::set<double> values;
    for (int same = 0; same <= neighbours; ++same)
        for (int other = 0; same + other <= neighbours; ++other)
            values.insert(same + other == 0 ? 0.0 : static_cast<double>(same) / (same + other));
    return std::vector<double>(values.begin(), values.end());
}

std::vector<double> Samples(unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> threshold(0.0, 1.0);
    std::vector<double> samples = {0.0, 0.3, 0.5, 1.0 / 3.0, 1e-12, 1.0 - 1e-12, 1.0};
    for (int i = 0; i < 200; ++i) samples.push_back(threshold(random));
    return samples;
}

const int NEIGHBOURHOODS[] = {4, 8, 12, 24, 48, 120};  // von Neumann and Moore, radius 1 to 5

TEST(ThresholdLadderTest, UpAndDownGoToTheNeighbouringModels) {
    for (const int n : NEIGHBOURHOODS) {
        const CThresholdLadder ladder(n);
        const std::vector<double> values = Likenesses(n);
        for (const double t : Samples(static_cast<unsigned>(n))) {
            SCOPED_TRACE(std::to_string(n) + " neighbours, threshold " + std::to_string(t));
            const auto acting = std::lower_bound(values.begin(), values.end(), t);
            ASSERT_NE(acting, values.end());
            EXPECT_EQ(ladder.Effective(t).Value(), *acting);
            EXPECT_EQ(Verdicts(n, t), Verdicts(n, *acting));

            const std::optional<double> up = ladder.Up(t);
            if (acting + 1 == values.end()) {
                EXPECT_FALSE(up.has_value());
            } else {
                ASSERT_TRUE(up.has_value());
                EXPECT_EQ(*up, *(acting + 1));
                EXPECT_NE(Verdicts(n, *up), Verdicts(n, t));
                // Every threshold between the two acts as one or the other.
                EXPECT_EQ(Verdicts(n, std::nextafter(*acting, 1.0)), Verdicts(n, *up));
            }
            const std::optional<double> down = ladder.Down(t);
            if (acting == values.begin()) {
                EXPECT_FALSE(down.has_value());
            } else {
                ASSERT_TRUE(down.has_value());
                EXPECT_EQ(*down, *(acting - 1));
                EXPECT_NE(Verdicts(n, *down), Verdicts(n, t));
                EXPECT_EQ(Verdicts(n, std::nextafter(*down, 1.0)), Verdicts(n, t));
            }
        }
    }
}

TEST(ThresholdLadderTest, TheWindowsThresholdMovesToItsNeighbouringRatios) {
    // 0.3 acts as 1/3 with 8 neighbours: 1/3 itself changes nothing.
    const CThresholdLadder moore(8);
    EXPECT_EQ(moore.Effective(0.3).k, 1);
    EXPECT_EQ(moore.Effective(0.3).m, 3);
    EXPECT_EQ(moore.Up(0.3), 3.0 / 8.0);
    EXPECT_EQ(moore.Up(1.0 / 3.0), 3.0 / 8.0);
    EXPECT_EQ(moore.Down(0.3), 2.0 / 7.0);
    const CThresholdLadder vonNeumann(4);
    EXPECT_EQ(vonNeumann.Up(0.3), 0.5);
    EXPECT_EQ(vonNeumann.Down(0.3), 0.25);
}

TEST(ThresholdLadderTest, EndsHaveNoFurtherStep) {
    const CThresholdLadder ladder(8);
    EXPECT_FALSE(ladder.Down(0.0).has_value());
    EXPECT_FALSE(ladder.Up(1.0).has_value());
    // Just above 7/8, the threshold acts as 1 already.
    EXPECT_FALSE(ladder.Up(0.9).has_value());
    EXPECT_EQ(ladder.Up(0.0), 1.0 / 8.0);
    EXPECT_EQ(ladder.Down(1.0), 7.0 / 8.0);
}

TEST(ThresholdLadderTest, DescribesRatiosWithTheirFraction) {
    const CThresholdLadder ladder(8);
    const struct {
        double threshold;
        const char* text;
    } cases[] = {
        {0.3, "0.3"},          {3.0 / 8.0, "0.375 (3/8)"}, {1.0 / 3.0, "0.3333 (1/3)"},
        {0.0, "0"},            {1.0, "1"},                 {0.5, "0.5 (1/2)"},
        {1.0 / 9.0, "0.1111111111111111"},  // a ratio, but not of 8 neighbours
    };
    for (const auto& c : cases) EXPECT_EQ(ladder.Describe(c.threshold), c.text) << c.threshold;
}

}  // namespace
