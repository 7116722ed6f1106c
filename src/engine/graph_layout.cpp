#include "engine/graph_layout.h"

namespace {

// pi / 2, the double nearest it.
constexpr double HALF_PI = 1.5707963267948966;
// Terms of each series: the 13th of the sine is below 1e-20 at pi / 2.
constexpr int TERMS = 13;

}  // namespace

void PortableSinCos(std::uint32_t i, std::uint32_t n, double& sine, double& cosine) {
    const std::uint64_t quarters = std::uint64_t{i} * 4;
    const auto quarter = static_cast<int>(quarters / n);
    const auto rest = static_cast<double>(quarters % n);
    const double angle = HALF_PI * (rest / static_cast<double>(n));
    const double square = angle * angle;
    // Horner's form from the smallest term: sin a = a (1 - a^2/3! + a^4/5! - ...),
    // cos a = 1 - a^2/2! + a^4/4! - ..., each coefficient (-1)^k / (2k + 1)!
    // and (-1)^k / (2k)! built by divisions from 1.
    double sinTerms[TERMS];
    double cosTerms[TERMS];
    sinTerms[0] = 1.0;
    cosTerms[0] = 1.0;
    for (int k = 1; k < TERMS; ++k) {
        sinTerms[k] = sinTerms[k - 1] / -static_cast<double>((2 * k) * (2 * k + 1));
        cosTerms[k] = cosTerms[k - 1] / -static_cast<double>((2 * k - 1) * (2 * k));
    }
    double s = 0.0;
    double c = 0.0;
    for (int k = TERMS - 1; k >= 0; --k) {
        s = s * square + sinTerms[k];
        c = c * square + cosTerms[k];
    }
    s = s * angle;
    switch (quarter) {
        case 0: sine = s; cosine = c; break;
        case 1: sine = c; cosine = -s; break;
        case 2: sine = -s; cosine = -c; break;
        default: sine = -c; cosine = s; break;
    }
}

std::vector<double> CircleLayout(std::uint32_t nodes) {
    std::vector<double> xy(2 * std::size_t{nodes});
    for (std::uint32_t i = 0; i < nodes; ++i) {
        double sine = 0.0;
        double cosine = 0.0;
        PortableSinCos(i, nodes, sine, cosine);
        xy[2 * std::size_t{i}] = 0.5 + 0.5 * sine;
        xy[2 * std::size_t{i} + 1] = 0.5 - 0.5 * cosine;
    }
    return xy;
}

std::vector<double> GraphLayout(const CGraph& graph) {
    return graph.HasPositions() ? graph.Positions() : CircleLayout(graph.Nodes());
}
