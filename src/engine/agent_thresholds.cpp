#include "engine/agent_thresholds.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace {

constexpr double TWO_TO_31 = 2147483648.0;

// A uniform number from 0 to below 1 from one draw.
double Unit(CLibcRandom& random) { return static_cast<double>(random.Next()) / TWO_TO_31; }

// Marsaglia's polar method: two draws make a point of the square -1..1; a
// point outside the unit circle, or at its centre, is drawn again. One normal
// number from each point kept (its second is not used).
double Normal(CLibcRandom& random) {
    for (;;) {
        const double v1 = 2.0 * Unit(random) - 1.0;
        const double v2 = 2.0 * Unit(random) - 1.0;
        const double s = v1 * v1 + v2 * v2;
        if (s > 0.0 && s < 1.0) return v1 * std::sqrt(-2.0 * PortableLog(s) / s);
    }
}

}  // namespace

double PortableLog(double x) {
    int exponent = 0;
    double m = std::frexp(x, &exponent);  // x = m 2^exponent, m from 1/2 to below 1: exact
    if (m < 0.70710678118654752440) {
        m *= 2.0;
        --exponent;
    }
    // log m = 2 atanh(y), y = (m - 1) / (m + 1), |y| < 0.172: the series'
    // terms shrink by y^2 < 0.03 each, so 14 of them reach far below an ulp.
    const double y = (m - 1.0) / (m + 1.0);
    const double y2 = y * y;
    double sum = 0.0;
    for (int k = 27; k >= 1; k -= 2) sum = sum * y2 + 1.0 / k;
    constexpr double LN2_HIGH = 0.693147180369123816490;  // ln 2 to 32 bits: exact times any exponent
    constexpr double LN2_LOW = 1.90821492927058770002e-10;
    const double e = exponent;
    return e * LN2_HIGH + (2.0 * y * sum + e * LN2_LOW);
}

std::vector<double> DrawAgentThresholds(const SWorldParams& p, const std::vector<std::uint8_t>& kinds,
                                        CLibcRandom& random) {
    std::vector<double> thresholds(kinds.size(), 0.0);
    switch (p.thresholdDraw) {
        case EThresholdDraw::PerKind:
            for (std::size_t i = 0; i < kinds.size(); ++i)
                if (kinds[i] != 0) thresholds[i] = p.threshold[kinds[i] - 1];
            break;
        case EThresholdDraw::Uniform:
            for (std::size_t i = 0; i < kinds.size(); ++i)
                if (kinds[i] != 0) thresholds[i] = p.drawA + (p.drawB - p.drawA) * Unit(random);
            break;
        case EThresholdDraw::Normal:
            for (std::size_t i = 0; i < kinds.size(); ++i)
                if (kinds[i] != 0) thresholds[i] = std::clamp(p.drawA + p.drawB * Normal(random), 0.0, 1.0);
            break;
        case EThresholdDraw::Mix:
            for (int kind = 1; kind <= p.kinds; ++kind) {
                // Reserved to the kind's count: seeding's bound on its memory
                // (CWorld::EstimateBytes) counts no growth by doubling.
                std::vector<std::size_t> agents;
                agents.reserve(static_cast<std::size_t>(std::count(kinds.begin(), kinds.end(), static_cast<std::uint8_t>(kind))));
                for (std::size_t i = 0; i < kinds.size(); ++i)
                    if (kinds[i] == kind) agents.push_back(i);
                const auto n = static_cast<double>(agents.size());
                // Level j takes the places from round(n x shares before it) to
                // round(n x shares up to it): never a negative number of agents.
                std::vector<double> levels;
                levels.reserve(agents.size());
                double before = 0.0;
                for (int j = 0; j < p.mixLevels; ++j) {
                    const double upTo = j + 1 == p.mixLevels ? 1.0 : before + p.mixShare[j];
                    const long long from = std::llround(before * n);
                    const long long to = j + 1 == p.mixLevels ? static_cast<long long>(agents.size())
                                                               : std::llround(upTo * n);
                    for (long long a = from; a < to; ++a) levels.push_back(p.mixThreshold[j]);
                    before = upTo;
                }
                for (std::size_t i = levels.size(); i > 1; --i)
                    std::swap(levels[i - 1], levels[static_cast<std::size_t>(random.Below(static_cast<std::uint32_t>(i)))]);
                for (std::size_t a = 0; a < agents.size(); ++a) thresholds[agents[a]] = levels[a];
            }
            break;
    }
    return thresholds;
}
