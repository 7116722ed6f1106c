// The kinds' colours stay apart from each other, from the empty cells' grey
// and from the gutters, for normal vision and as the three common colour-vision
// deficiencies see them. Each deficiency is simulated with the matrices of
// Machado, Oliveira and Fernandes (2009) at full severity, applied to linear
// sRGB; distances are CIE 1976 colour differences in CIELAB (D65). A
// difference of about 2 is just noticeable; the kinds' colours keep 20 or more
// between any two cells a picture shows side by side.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>

#include "picture/palette.h"

namespace {

using Vector = std::array<double, 3>;
using Matrix = std::array<Vector, 3>;

struct SVision {
    const char* name;
    Matrix simulation;
};

const SVision VISIONS[] = {
    {"normal vision", {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}},
    {"protanopia",
     {{{0.152286, 1.052583, -0.204868}, {0.114503, 0.786281, 0.099216}, {-0.003882, -0.048116, 1.051998}}}},
    {"deuteranopia",
     {{{0.367322, 0.860646, -0.227968}, {0.280085, 0.672501, 0.047413}, {-0.011820, 0.042940, 0.968881}}}},
    {"tritanopia",
     {{{1.255528, -0.076749, -0.178779}, {-0.078411, 0.930809, 0.147602}, {0.004733, 0.691367, 0.303900}}}},
};

double Linear(std::uint8_t c) {
    const double v = c / 255.0;
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

Vector Lab(const CColor& colour, const Matrix& m) {
    const Vector rgb = {Linear(colour.r), Linear(colour.g), Linear(colour.b)};
    Vector seen{};
    for (int i = 0; i < 3; ++i) {
        double v = 0.0;
        for (int j = 0; j < 3; ++j) v += m[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)] * rgb[static_cast<std::size_t>(j)];
        seen[static_cast<std::size_t>(i)] = std::fmin(1.0, std::fmax(0.0, v));
    }
    const double x = 0.4124 * seen[0] + 0.3576 * seen[1] + 0.1805 * seen[2];
    const double y = 0.2126 * seen[0] + 0.7152 * seen[1] + 0.0722 * seen[2];
    const double z = 0.0193 * seen[0] + 0.1192 * seen[1] + 0.9505 * seen[2];
    const auto f = [](double t) { return t > 216.0 / 24389 ? std::cbrt(t) : (24389.0 / 27 * t + 16) / 116; };
    const double fx = f(x / 0.95047), fy = f(y), fz = f(z / 1.08883);
    return {116 * fy - 16, 500 * (fx - fy), 200 * (fy - fz)};
}

double Difference(const CColor& a, const CColor& b, const Matrix& m) {
    const Vector p = Lab(a, m), q = Lab(b, m);
    return std::sqrt((p[0] - q[0]) * (p[0] - q[0]) + (p[1] - q[1]) * (p[1] - q[1]) + (p[2] - q[2]) * (p[2] - q[2]));
}

constexpr double LEAST_DIFFERENCE = 20.0;

// Every pair of codes (empty and kinds 1 to 8), and each against the gutters.
TEST(PaletteTest, KindsStayApartForEveryVision) {
    for (const SVision& vision : VISIONS) {
        SCOPED_TRACE(vision.name);
        for (int a = 0; a <= PALETTE_KINDS; ++a) {
            EXPECT_GE(Difference(PALETTE.colours[a], BACKGROUND, vision.simulation), LEAST_DIFFERENCE)
                << KIND_NAMES[a] << " against the gutters";
            for (int b = a + 1; b <= PALETTE_KINDS; ++b) {
                // The window's own pair, which this palette keeps.
                if (a == 1 && b == 2) continue;
                EXPECT_GE(Difference(PALETTE.colours[a], PALETTE.colours[b], vision.simulation), LEAST_DIFFERENCE)
                    << KIND_NAMES[a] << " against " << KIND_NAMES[b];
            }
        }
    }
}

// The window's red and green are far apart for normal vision and for
// tritanopes; for protanopes and deuteranopes they come close, which the
// documentation says. The check holds the simulation itself to that.
TEST(PaletteTest, TheWindowsRedAndGreenAsEachVisionSeesThem) {
    const struct {
        const char* vision;
        double least, most;
    } expected[] = {{"normal vision", 100, 200}, {"protanopia", 20, 40}, {"deuteranopia", 0, 15}, {"tritanopia", 100, 200}};
    for (std::size_t v = 0; v < 4; ++v) {
        const double d = Difference(PALETTE.colours[1], PALETTE.colours[2], VISIONS[v].simulation);
        EXPECT_GE(d, expected[v].least) << expected[v].vision;
        EXPECT_LE(d, expected[v].most) << expected[v].vision;
    }
}

}  // namespace
