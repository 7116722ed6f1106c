#include "engine/params.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

namespace {

std::string Number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

SParamsProblem Problem(const char* option, const std::string& message) {
    return {option, std::string("--") + option + ": " + message};
}

}  // namespace

std::int64_t SWorldParams::Empties() const {
    return std::llround(vacancy * static_cast<double>(Cells()));
}

std::int64_t SWorldParams::KindCount(int kind) const {
    if (kind < kinds) return std::llround(share[kind - 1] * static_cast<double>(Agents()));
    std::int64_t rest = Agents();
    for (int k = 1; k < kinds; ++k) rest -= KindCount(k);
    return rest;
}

int SWorldParams::NeighbourCount() const {
    if (neighbourhood == ENeighbourhood::Line) return 2 * radius;
    if (neighbourhood == ENeighbourhood::Hex) return 3 * radius * (radius + 1);
    const int side = 2 * radius + 1;
    return neighbourhood == ENeighbourhood::Moore ? side * side - 1 : 2 * radius * (radius + 1);
}

bool SWorldParams::IsWindowModel() const {
    const SWorldParams window;
    return width == window.width && height == window.height && vacancy == window.vacancy &&
           kinds == window.kinds && share[0] == window.share[0] && threshold[0] == window.threshold[0] &&
           threshold[1] == window.threshold[1] && maxLikeness[0] == window.maxLikeness[0] &&
           maxLikeness[1] == window.maxLikeness[1] && likeCount == window.likeCount &&
           thresholdDraw == window.thresholdDraw && neighbourhood == window.neighbourhood &&
           radius == window.radius && wrap == window.wrap && rule == window.rule && draws == window.draws &&
           noise == window.noise;
}

SParamsProblem CheckParams(const SWorldParams& p) {
    const bool line = p.neighbourhood == ENeighbourhood::Line;
    if (line && p.height != 1)
        return Problem("neighbourhood", "line needs a grid one cell tall (--size Nx1), not " + std::to_string(p.width) +
               "x" + std::to_string(p.height));
    if (line && (p.width < MIN_SIDE || p.width > MAX_SIDE))
        return Problem("size", "a line must be from " + std::to_string(MIN_SIDE) + " to " + std::to_string(MAX_SIDE) +
               " cells long, not " + std::to_string(p.width));
    if (!line && p.height == 1 && p.width >= MIN_SIDE && p.width <= MAX_SIDE)
        return Problem("size", "a grid one cell tall needs --neighbourhood line, not " +
               std::string(NeighbourhoodName(p.neighbourhood)));
    if (!line && (p.width < MIN_SIDE || p.width > MAX_SIDE || p.height < MIN_SIDE || p.height > MAX_SIDE))
        return Problem("size", "each side must be from " + std::to_string(MIN_SIDE) + " to " +
               std::to_string(MAX_SIDE) + " cells, not " + std::to_string(p.width) + "x" +
               std::to_string(p.height));
    const bool needsEmpty = RuleNeedsEmptyCell(p.rule);
    if (needsEmpty ? !(p.vacancy > 0.0 && p.vacancy < 1.0) : !(p.vacancy >= 0.0 && p.vacancy < 1.0))
        return needsEmpty ? Problem("vacancy", "must lie strictly between 0 and 1, not " + Number(p.vacancy) +
                                                   (p.vacancy == 0.0 ? " (only --rule swap runs without empty cells)" : ""))
                          : Problem("vacancy", "must lie from 0 to below 1, not " + Number(p.vacancy));
    if (p.kinds < 2 || p.kinds > MAX_KINDS)
        return Problem("kinds", "must be from 2 to " + std::to_string(MAX_KINDS) + ", not " + std::to_string(p.kinds));
    double shares = 0.0;
    for (int k = 0; k + 1 < p.kinds; ++k) {
        if (!(p.share[k] > 0.0 && p.share[k] < 1.0))
            return Problem("share", "must lie strictly between 0 and 1, not " + Number(p.share[k]));
        shares += p.share[k];
    }
    if (!(shares < 1.0))
        return Problem("share", "the first " + std::to_string(p.kinds - 1) + " shares sum to " + Number(shares) +
               ", which leaves nothing for kind " + std::to_string(p.kinds));
    for (int k = 0; k < p.kinds; ++k) {
        if (!(p.threshold[k] >= 0.0 && p.threshold[k] <= 1.0))
            return Problem("threshold", "must lie from 0 to 1, not " + Number(p.threshold[k]));
        if (!(p.maxLikeness[k] >= 0.0 && p.maxLikeness[k] <= 1.0))
            return Problem("max-likeness", "must lie from 0 to 1, not " + Number(p.maxLikeness[k]));
        if (!p.PerAgentThresholds() && p.likeCount < 0 && p.maxLikeness[k] < p.threshold[k])
            return Problem("max-likeness", Number(p.maxLikeness[k]) + " for kind " + std::to_string(k + 1) +
                   " lies below its threshold " + Number(p.threshold[k]) + ", so no agent of it could be content");
    }
    switch (p.thresholdDraw) {
        case EThresholdDraw::PerKind: break;
        case EThresholdDraw::Uniform:
            if (!(p.drawA >= 0.0 && p.drawA <= p.drawB && p.drawB <= 1.0))
                return Problem("threshold", "uniform:A:B needs 0 <= A <= B <= 1, not uniform:" + Number(p.drawA) + ":" +
                       Number(p.drawB));
            break;
        case EThresholdDraw::Normal:
            if (!(p.drawA >= 0.0 && p.drawA <= 1.0 && p.drawB >= 0.0 && p.drawB <= 1.0))
                return Problem("threshold", "normal:MEAN:SD needs a mean and a deviation from 0 to 1, not normal:" +
                       Number(p.drawA) + ":" + Number(p.drawB));
            break;
        case EThresholdDraw::Mix: {
            if (p.mixLevels < 1 || p.mixLevels > MAX_MIX_LEVELS)
                return Problem("threshold", "mix: takes 1 to " + std::to_string(MAX_MIX_LEVELS) + " levels F@S");
            double sum = 0.0;
            for (int j = 0; j < p.mixLevels; ++j) {
                if (!(p.mixThreshold[j] >= 0.0 && p.mixThreshold[j] <= 1.0))
                    return Problem("threshold", "a mix: level must lie from 0 to 1, not " + Number(p.mixThreshold[j]));
                if (!(p.mixShare[j] > 0.0 && p.mixShare[j] <= 1.0))
                    return Problem("threshold", "a mix: share must lie above 0 and at most 1, not " + Number(p.mixShare[j]));
                sum += p.mixShare[j];
            }
            if (std::abs(sum - 1.0) > 1e-9) return Problem("threshold", "the mix: shares sum to " + Number(sum) + ", not 1");
            break;
        }
    }
    if (p.likeCount >= 0 && p.PerAgentThresholds())
        return Problem("like-count", "counts like neighbours instead of a threshold; give it or --threshold, not both");
    const int maxRadius = line ? MAX_LINE_RADIUS : MAX_RADIUS;
    if (p.radius < 1 || p.radius > maxRadius)
        return Problem("radius", "must be from 1 to " + std::to_string(maxRadius) + (line ? " for the line" : "") +
               ", not " + std::to_string(p.radius));
    if (line && 2 * p.radius + 1 > p.width)
        return Problem("radius", std::to_string(p.radius) + " is too large for a line of " + std::to_string(p.width) +
               " cells (it needs at least " + std::to_string(2 * p.radius + 1) + ")");
    if (!line && (2 * p.radius + 1 > p.width || 2 * p.radius + 1 > p.height))
        return Problem("radius", std::to_string(p.radius) + " is too large for a " + std::to_string(p.width) + "x" +
               std::to_string(p.height) + " grid (each side needs at least " + std::to_string(2 * p.radius + 1) +
               " cells)");
    if (p.neighbourhood == ENeighbourhood::Hex && p.wrap && p.height % 2 != 0)
        return Problem("wrap", "a hexagonal lattice wraps only with an even number of rows (odd rows are shifted by half "
               "a hexagon, so the row after the last must be an even one), not " +
               std::to_string(p.height));
    // Its neighbours are listed site by site, and a list's places are counted in 32 bits.
    if (p.neighbourhood == ENeighbourhood::Hex &&
        static_cast<std::uint64_t>(p.Cells()) * static_cast<std::uint64_t>(p.NeighbourCount()) > UINT32_MAX)
        return Problem("size", std::to_string(p.width) + "x" + std::to_string(p.height) +
               " hexagons of radius " + std::to_string(p.radius) + " have " +
               std::to_string(static_cast<std::uint64_t>(p.Cells()) * static_cast<std::uint64_t>(p.NeighbourCount())) +
               " neighbours in all, more than the lattice lists (4294967295)");
    if (!(p.noise >= 0.0 && p.noise <= 1.0)) return Problem("noise", "must lie from 0 to 1, not " + Number(p.noise));
    if (p.Empties() < 1 && needsEmpty)
        return Problem("vacancy", Number(p.vacancy) + " of " + std::to_string(p.Cells()) +
               " cells leaves no empty cell (only --rule swap runs without one)");
    if (p.Empties() < 1 && p.noise > 0.0)
        return Problem("noise", "moves an agent to an empty cell, and --vacancy " + Number(p.vacancy) + " leaves none");
    if (p.likeCount > p.NeighbourCount())
        return Problem("like-count", std::to_string(p.likeCount) + " is more than the " +
               std::to_string(p.NeighbourCount()) + " neighbours a cell has");
    for (int k = 1; k <= p.kinds; ++k)
        if (p.KindCount(k) < 1) {
            std::string shares = Number(p.share[0]);
            for (int j = 1; j + 1 < p.kinds; ++j) shares += "," + Number(p.share[j]);
            // The vacancy and the shares together: no one option to blame.
            return {"", "--vacancy " + Number(p.vacancy) + " and --share " + shares + " leave no agent of kind " +
                            std::to_string(k)};
        }
    return {};
}

std::string Validate(const SWorldParams& p) { return CheckParams(p).text; }

const char* RuleName(ERule rule) {
    switch (rule) {
        case ERule::Window: return "window";
        case ERule::Random: return "random";
        case ERule::Satisfying: return "satisfying";
        case ERule::Sequential: return "sequential";
        case ERule::Nearest: return "nearest";
        case ERule::Swap: return "swap";
    }
    return "?";
}

bool RuleNeedsEmptyCell(ERule rule) { return rule != ERule::Swap; }

const char* DrawsName(EDraws draws) { return draws == EDraws::Rejection ? "rejection" : "indexed"; }

const char* NeighbourhoodName(ENeighbourhood n) {
    switch (n) {
        case ENeighbourhood::Moore: return "moore";
        case ENeighbourhood::VonNeumann: return "von-neumann";
        case ENeighbourhood::Line: return "line";
        case ENeighbourhood::Hex: return "hex";
    }
    return "?";
}
